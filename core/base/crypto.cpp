#include "core/base/crypto.h"

#include "core/base/app_state.h"
#include "core/base/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

// libgcrypt, not OpenSSL: the toolkit's own libraries map libgcrypt into every process already
// (through the system log library), while OpenSSL's libcrypto, loaded for these few hundred bytes
// of AES-CBC, kept over 1 MB resident (its symbol tables and relocated data) from the first moment.
#include <gcrypt.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace tarvik {

Q_LOGGING_CATEGORY(lcCrypto, "tarvik.crypto")

namespace {

std::optional<QString> s_testKey;
// Kept once read; a failed read is tried again at the next use (the file may be put back, or a
// slow disk may answer), and logged only the first time.
std::optional<QString> s_fileKey;
bool s_keyFailureLogged = false;

std::optional<QString> readKeyFile()
{
  const QString path = QDir(assetDir()).filePath(QStringLiteral("backend.json"));
  QFile file(path);
  QString problem;
  std::optional<QString> key;
  if (!file.open(QIODevice::ReadOnly)) {
    problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
  } else {
    const Json config = parseJson(file.readAll());
    const Json &shared = jsonAt(config, "shared_key");
    if (shared.is_string() && !shared.get<std::string>().empty())
      key = toQString(shared.get<std::string>());
    else
      problem = QStringLiteral("has no shared key");
  }
  if (!key && !s_keyFailureLogged) {
    s_keyFailureLogged = true;
    qCWarning(lcCrypto).noquote() << "Backend configuration" << path << problem << "; read again at the next use";
  }
  return key;
}

constexpr qsizetype kAesBlockSize = 16;

// Once per process, before the first cipher: the version check is what initialises the library.
// Secure memory stays off: it needs locked pages, and the key is in ordinary memory already.
bool gcryptReady()
{
  static const bool ready = [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
      return true;
    if (!gcry_check_version(GCRYPT_VERSION))
      return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

// AES-CBC without padding removal; nullopt when the cipher cannot be set up.
std::optional<QByteArray> aesCbcDecrypt(const QByteArray &cipherText, const QByteArray &key, const QByteArray &iv)
{
  const int algorithm = key.size() == 16 ? GCRY_CIPHER_AES128 : key.size() == 24 ? GCRY_CIPHER_AES192 : GCRY_CIPHER_AES256;
  gcry_cipher_hd_t cipher = nullptr;
  if (!gcryptReady() || gcry_cipher_open(&cipher, algorithm, GCRY_CIPHER_MODE_CBC, 0) != 0)
    return std::nullopt;
  // Closing wipes the key schedule.
  std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, decltype(&gcry_cipher_close)> closer(cipher, gcry_cipher_close);
  QByteArray plain(cipherText.size(), Qt::Uninitialized);
  if (gcry_cipher_setkey(cipher, key.constData(), size_t(key.size())) != 0 ||
      gcry_cipher_setiv(cipher, iv.constData(), size_t(iv.size())) != 0 ||
      gcry_cipher_decrypt(cipher, plain.data(), size_t(plain.size()), cipherText.constData(), size_t(cipherText.size())) != 0)
    return std::nullopt;
  return plain;
}

std::optional<QString> decrypt(const QString &input, const QString &keyText)
{
  if (keyText.size() < 16)
    return std::nullopt;
  const QByteArray key = keyText.toUtf8();
  const QByteArray iv = keyText.left(16).toUtf8();
  if ((key.size() != 16 && key.size() != 24 && key.size() != 32) || iv.size() != kAesBlockSize)
    return std::nullopt;

  const auto decoded = QByteArray::fromBase64Encoding(input.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty() || input.toLatin1() != input.toUtf8())
    return std::nullopt;
  const QByteArray &cipherText = decoded.decoded;
  if (cipherText.size() % kAesBlockSize != 0)
    return std::nullopt;
  std::optional<QByteArray> decrypted = aesCbcDecrypt(cipherText, key, iv);
  if (!decrypted)
    return std::nullopt;
  QByteArray &plain = *decrypted;

  // PKCS#7 padding: 1 to 16 bytes, each holding the count.
  const int pad = static_cast<unsigned char>(plain.back());
  if (pad < 1 || pad > kAesBlockSize || pad > plain.size())
    return std::nullopt;
  for (qsizetype i = plain.size() - pad; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain.at(i)) != pad)
      return std::nullopt;
  }
  plain.truncate(plain.size() - pad);

  const QString text = QString::fromUtf8(plain);
  if (text.size() < 2)
    return std::nullopt;
  return text.mid(2);
}

} // namespace

QString builtInKey()
{
  if (s_testKey)
    return *s_testKey;
  if (!s_fileKey)
    s_fileKey = readKeyFile();
  return s_fileKey.value_or(QString());
}

void setBuiltInKeyForTesting(const QString &key)
{
  if (key.isEmpty())
    s_testKey.reset();
  else
    s_testKey = key;
  s_fileKey.reset();
  s_keyFailureLogged = false;
}

QString decryptText(const QString &input, bool withSessionKey)
{
  const QString keyText = withSessionKey ? sessionKey : builtInKey();
  return decrypt(input, keyText).value_or(input);
}

Json decryptText(const Json &input, bool withSessionKey)
{
  if (!input.is_string())
    return input;
  return toStd(decryptText(toQString(input.get<std::string>()), withSessionKey));
}

bool applySessionKey(const QString &uniKey)
{
  const QStringList parts = decryptText(uniKey).split(QLatin1Char('_'));
  if (parts.size() != 3)
    return false;
  sessionKey = parts.at(1);
  return true;
}

QString md5Hex(const QString &text)
{
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace tarvik
