#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

namespace tarvik {

class AlertBox;
class LabeledCheckbox;
class TextInputField;

// The form of the panel account alert ("绑定宝塔账号"). It checks ("bt.account.check", without a
// server) or binds ("host.bt.bind") the account, then has the backend remember it
// ("bt.account.save"). A binding that went through is not repeated when only remembering failed
// and the operator tries again with the same account.
class BtAccountBindForm : public QWidget {
  Q_OBJECT
public:
  // `account` is {"username", "password", "cache"} as remembered; `result` receives the bound
  // account when the alert closes after success.
  BtAccountBindForm(qint64 hostId, Json account, std::shared_ptr<Json> result, QWidget *parent = nullptr);

  QCoro::Task<void> submit(AlertBox *alert);

  // Tests.
  TextInputField *phoneField() const { return m_phone; }
  TextInputField *passwordField() const { return m_password; }
  LabeledCheckbox *cacheBox() const { return m_cache; }

private:
  qint64 m_hostId;
  Json m_account;
  std::shared_ptr<Json> m_result;
  // The account the backend has already accepted (checked or bound) in this alert.
  QString m_acceptedUser;
  QString m_acceptedPassword;
  bool m_accepted = false;
  bool m_busy = false;
  TextInputField *m_phone;
  TextInputField *m_password;
  LabeledCheckbox *m_cache;
};

} // namespace tarvik
