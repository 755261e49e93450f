#pragma once

#include "core/base/json.h"
#include "core/controls/form_binding.h"
#include "core/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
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
  // What the backend has accepted (checked or bound) in this alert, shared with the running
  // binding so that it outlives the form.
  struct Accepted {
    QString username, password;
    bool any = false;
  };
  static QCoro::Task<void> bind(DialogBase::Action action, qint64 hostId, Json account,
                                std::shared_ptr<Accepted> accepted, std::shared_ptr<Json> result);
  qint64 m_hostId;
  FormBinding m_form; // {"username", "password", "cache"}
  std::shared_ptr<Json> m_result;
  std::shared_ptr<Accepted> m_accepted = std::make_shared<Accepted>();
  TextInputField *m_phone;
  TextInputField *m_password;
  LabeledCheckbox *m_cache;
};

} // namespace tarvik
