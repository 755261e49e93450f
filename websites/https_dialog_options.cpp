/*
 * Builds the HTTPS dialog's title and its ordered option list, marking the option that matches the
 * stored choice.
 */
#include "websites/https_dialog_options.h"

namespace tarvik {

QString httpsDialogTitle(bool ssl)
{
  return ssl ? QStringLiteral("续签SSL") : QStringLiteral("申请SSL证书");
}

QList<HttpsDialogOption> httpsOptions(bool ssl, qint64 sslAuto)
{
  // sslAuto 0 names no source, so the bulk dialog marks nothing and Close is never marked.
  // Example: with HTTPS on and sslAuto -2, the ZeroSSL button reads "继续使用ZeroSSL（上次使用）".
  const std::optional<HttpsSource> last = httpsSourceOf(sslAuto);
  const QString use = ssl ? QStringLiteral("继续使用") : QStringLiteral("使用");
  const auto option = [&last](HttpsSource source, QString label) {
    const bool lastUsed = last == source;
    if (lastUsed)
      label += QStringLiteral("（上次使用）");
    return HttpsDialogOption{source, label, lastUsed};
  };
  QList<HttpsDialogOption> options{
      option(HttpsSource::Auto, QStringLiteral("自动") + (ssl ? QStringLiteral("续签") : QStringLiteral("申请")) +
                                    QStringLiteral("，如果zerossl申请失败则申请let's")),
      option(HttpsSource::Cloudflare, use + QStringLiteral("Cloudflare")),
      option(HttpsSource::ZeroSsl, use + QStringLiteral("ZeroSSL")),
      option(HttpsSource::LetsEncrypt, use + QStringLiteral("Let's Encrypt")),
  };
  if (ssl)
    options.append({HttpsSource::Close, QStringLiteral("关闭SSL"), false});
  return options;
}

} // namespace tarvik
