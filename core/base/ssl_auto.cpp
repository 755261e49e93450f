/*
 * Converts between an HTTPS source and the integer that stores it. A positive value is a
 * Cloudflare account id, -1 to -3 are the other fixed sources and 0 is closed.
 */
#include "core/base/ssl_auto.h"

namespace tarvik {

qint64 sslAutoValue(HttpsSource source, qint64 cloudflareAccountId)
{
  switch (source) {
  case HttpsSource::Auto:
    return -1;
  case HttpsSource::Cloudflare:
    return cloudflareAccountId;
  case HttpsSource::ZeroSsl:
    return -2;
  case HttpsSource::LetsEncrypt:
    return -3;
  case HttpsSource::Close:
    break;
  }
  return 0;
}

std::optional<HttpsSource> httpsSourceOf(qint64 sslAuto)
{
  // Any positive value is read as Cloudflare. 0 and negatives below -3 give nullopt, so Close does
  // not come back from 0.
  if (sslAuto > 0)
    return HttpsSource::Cloudflare;
  switch (sslAuto) {
  case -1:
    return HttpsSource::Auto;
  case -2:
    return HttpsSource::ZeroSsl;
  case -3:
    return HttpsSource::LetsEncrypt;
  default:
    return std::nullopt;
  }
}

} // namespace tarvik
