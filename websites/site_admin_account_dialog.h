#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class QPushButton;

namespace tarvik {

class TextInputField;

// The back-office account of one website: its login address (opens in the browser), account and
// password (masked, with a show control), a reset of both through the backend, and a copy of the
// three with the website's title. The opener gets the website's record of the last successful
// reset, however the dialog is closed.
class SiteAdminAccountDialog : public FormDialog {
  Q_OBJECT
public:
  // What outlives the dialog: the values last applied and the record of the last reset.
  struct Outcome {
    QString user;
    QString password;
    std::optional<Json> web;
  };

  SiteAdminAccountDialog(const Json &site, std::shared_ptr<Outcome> outcome, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> reset();
  // The title, address, account and password last applied, on the clipboard.
  void copy();
  QString copyText() const;

  TextInputField *userField() const { return m_user; }
  TextInputField *passwordField() const { return m_password; }

private:
  qint64 m_webId;
  QString m_title;
  QString m_url;
  std::shared_ptr<Outcome> m_outcome;
  TextInputField *m_user;
  TextInputField *m_password;
};

// The password of a website record as plain text; nothing when it cannot be decrypted.
std::optional<QString> siteAdminPassword(const Json &site);

// Opens the dialog; the website's record after the last successful reset, or nothing.
QCoro::Task<std::optional<Json>> showSiteAdminAccountDialog(QWidget *context, Json site);

} // namespace tarvik
