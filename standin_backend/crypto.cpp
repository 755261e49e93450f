#include "standin_backend/keyed_cipher.h"
#include "standin_backend/standin.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

namespace standin {

namespace {

// Each cipher is looked up once: OpenSSL 3 looks one named by its old getter up again on every
// use, under a lock, which costs more than enciphering a short text (a list of a thousand servers
// enciphers a thousand passwords).
const EVP_CIPHER *cipherFor(qsizetype keyBytes)
{
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  static const EVP_CIPHER *const aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  static const EVP_CIPHER *const aes192 = EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr);
  static const EVP_CIPHER *const aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
#else
  static const EVP_CIPHER *const aes128 = EVP_aes_128_cbc();
  static const EVP_CIPHER *const aes192 = EVP_aes_192_cbc();
  static const EVP_CIPHER *const aes256 = EVP_aes_256_cbc();
#endif
  switch (keyBytes) {
  case 16:
    return aes128;
  case 24:
    return aes192;
  case 32:
    return aes256;
  default:
    return nullptr;
  }
}

// AES-CBC with PKCS7 padding; key = the key text's UTF-8 bytes, IV = those of its first 16 chars.
std::optional<QByteArray> runCipher(const QByteArray &input, const QString &key, bool encrypt)
{
  const QByteArray keyBytes = key.toUtf8();
  const EVP_CIPHER *cipher = cipherFor(keyBytes.size());
  if (!cipher || key.size() < 16)
    return std::nullopt;
  const QByteArray iv = key.left(16).toUtf8();
  if (iv.size() != 16)
    return std::nullopt;

  thread_local KeyedCipher contexts[2]; // one per direction
  KeyedCipher &context = contexts[encrypt ? 1 : 0];
  EVP_CIPHER_CTX *ctx = context.ready(cipher, keyBytes, iv, encrypt);
  if (!ctx)
    return std::nullopt;
  QByteArray out(input.size() + 32, Qt::Uninitialized);
  int written = 0;
  int finalWritten = 0;
  auto *outData = reinterpret_cast<unsigned char *>(out.data());
  if (EVP_CipherUpdate(ctx, outData, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                       int(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx, outData + written, &finalWritten) != 1) {
    context.forget();
    return std::nullopt;
  }
  out.truncate(written + finalWritten);
  return out;
}

} // namespace

QString Backend::encryptForClient(const QString &plain, const QString &key)
{
  // Two throw-away characters in front, which the client drops.
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString text;
  for (int i = 0; i < 2; ++i)
    text += QChar::fromLatin1(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
  text += plain;
  const auto cipher = runCipher(text.toUtf8(), key, true);
  return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}

std::optional<QString> Backend::decryptFromClient(const QString &cipher, const QString &key)
{
  const auto decoded = QByteArray::fromBase64Encoding(cipher.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty())
    return std::nullopt;
  const auto plain = runCipher(decoded.decoded, key, false);
  if (!plain)
    return std::nullopt;
  const QString text = QString::fromUtf8(*plain);
  if (text.size() < 2)
    return std::nullopt;
  return text.mid(2);
}

} // namespace standin
