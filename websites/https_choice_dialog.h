#pragma once

#include "core/dialogs/form_dialog.h"
#include "websites/https_dialog_options.h"

#include <QCoro/QCoroTask>
#include <optional>

class QPushButton;

namespace tarvik {

// Asks where a website's certificate comes from (or whether HTTPS closes). Closes with the
// `ssl_auto` value of the choice; the Cloudflare button first has an account picked or created
// (cloudflare_picker.h) and closes with its id.
class HttpsChoiceDialog : public FormDialog {
  Q_OBJECT
public:
  HttpsChoiceDialog(bool ssl, qint64 sslAuto, QWidget *parent = nullptr);

  QList<QPushButton *> optionButtons() const { return m_buttons; }
  void choose(HttpsSource source);

private:
  QCoro::Task<void> chooseCloudflare();

  qint64 m_sslAuto;
  QList<QPushButton *> m_buttons;
};

// The chosen `ssl_auto` value, or nothing when the dialog was closed without a choice.
QCoro::Task<std::optional<qint64>> showHttpsChoiceDialog(bool ssl, qint64 sslAuto);

} // namespace tarvik
