#pragma once

#include <QtGlobal>
#include <optional>

namespace tarvik {

// Where a website's certificate comes from. The backend keeps the choice as one number,
// `ssl_auto`: the Cloudflare account's id (above 0), -1 automatic (ZeroSSL, then Let's Encrypt
// when ZeroSSL fails), -2 ZeroSSL, -3 Let's Encrypt, and 0 for no certificate (HTTPS closed).
// Every page decodes and encodes `ssl_auto` through these two functions.
enum class HttpsSource { Auto, Cloudflare, ZeroSsl, LetsEncrypt, Close };

qint64 sslAutoValue(HttpsSource source, qint64 cloudflareAccountId = 0);
// The source a stored choice names; nothing for 0 and unknown values.
std::optional<HttpsSource> httpsSourceOf(qint64 sslAuto);

} // namespace tarvik
