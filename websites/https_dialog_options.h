#pragma once

#include "core/base/ssl_auto.h"

#include <QList>
#include <QString>

namespace tarvik {

// One button of the HTTPS choice dialog.
struct HttpsDialogOption {
  HttpsSource source;
  QString label;
  bool lastUsed; // the choice the website used last: marked and green
};

// The dialog's title and buttons for a website whose HTTPS is on (`ssl`) with the choice last
// used (`sslAuto`; 0 for the bulk dialog, which marks nothing). "关闭SSL" is offered only while
// HTTPS is on.
QString httpsDialogTitle(bool ssl);
QList<HttpsDialogOption> httpsOptions(bool ssl, qint64 sslAuto);

} // namespace tarvik
