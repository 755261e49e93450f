#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tarvik {

class TextInputField;

// The form that stands in the Cloudflare picker while no account exists: an e-mail account and
// its Global API Key (masked, with a show control). 提交 saves a new account and closes the picker
// with the saved account map.
class CloudflareAccountForm : public QWidget {
  Q_OBJECT
public:
  explicit CloudflareAccountForm(QWidget *parent = nullptr);

  TextInputField *accountField() const { return m_account; }
  TextInputField *keyField() const { return m_key; }
  QCoro::Task<void> submit();

private:
  TextInputField *m_account;
  TextInputField *m_key;
  QString m_accountText;
  QString m_keyText;
};

// Lists the Cloudflare accounts (the one last used, `sslAuto`, highlighted), or offers the form
// when there are none, and gives the id of the account picked or created; nothing otherwise.
// Opens nothing once `context` (the dialog it serves) is gone.
QCoro::Task<std::optional<qint64>> chooseCloudflareAccount(QPointer<QWidget> context, qint64 sslAuto);

} // namespace tarvik
