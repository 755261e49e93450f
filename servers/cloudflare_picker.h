#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace tarvik {

class FormDialog;
class TextInputField;

// The form the Cloudflare picker shows while there is no account: e-mail and Global API Key. Its
// 提交 saves the account and closes the picker it stands in with the saved record, so the new
// account becomes the choice.
class CloudflareAccountForm : public QWidget {
  Q_OBJECT
public:
  explicit CloudflareAccountForm(QWidget *parent = nullptr);

  QCoro::Task<void> submit();
  // Gives the form its foot from `picker`, the dialog it stands in: the help link and 提交, which
  // Enter in a field presses; the picker's close button waits while the account is saved.
  void placeFooter(FormDialog *picker);

  TextInputField *accountField() const { return m_account; }
  TextInputField *keyField() const { return m_key; }

private:
  Json m_form{{"account", ""}, {"key", ""}};
  QVBoxLayout *m_column;
  TextInputField *m_account;
  TextInputField *m_key;
};

// The accounts as the picker lists them: an account without a name is shown by its e-mail.
Json cloudflarePickerItems(const Json &accounts);

// The Cloudflare account picker of the HTTPS choices (new websites and the website list): lists the
// accounts with `current` highlighted, or offers the form above while there is none, and gives the
// id of the account picked or created; nothing when closed without a choice, when loading the
// list failed, or once `context` (the dialog it serves) is gone.
QCoro::Task<std::optional<qint64>> chooseCloudflareAccount(QPointer<QWidget> context, qint64 current);

} // namespace tarvik
