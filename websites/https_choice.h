#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tarvik {

// Where a website's certificate comes from. The backend keeps the choice as one number,
// `ssl_auto`: the Cloudflare account's id (above 0), -1 automatic (ZeroSSL, then Let's Encrypt
// when ZeroSSL fails), -2 ZeroSSL, -3 Let's Encrypt, and 0 for no certificate (HTTPS closed).
enum class HttpsSource { Auto, Cloudflare, ZeroSsl, LetsEncrypt, Close };

qint64 sslAutoValue(HttpsSource source, qint64 cloudflareAccountId = 0);
// The source a stored choice names; nothing for 0 and unknown values.
std::optional<HttpsSource> httpsSourceOf(qint64 sslAuto);

// One button of the HTTPS choice dialog.
struct HttpsOption {
  HttpsSource source;
  QString label;
  bool lastUsed; // the choice the website used last: marked and green
};

// The dialog's title and buttons for a website whose HTTPS is on (`ssl`) with the choice last
// used (`sslAuto`; 0 for the bulk dialog, which marks nothing). "关闭SSL" is offered only while
// HTTPS is on.
QString httpsDialogTitle(bool ssl);
QList<HttpsOption> httpsOptions(bool ssl, qint64 sslAuto);

} // namespace tarvik
