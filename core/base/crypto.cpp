#include "core/base/crypto.h"

#include "core/base/app_state.h"
#include "core/base/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

// The block routines alone: the cipher objects of the high-level interface set up OpenSSL's
// provider and configuration machinery (some MB of the library paged in, for every start) to
// decrypt a few hundred bytes with a fixed AES-CBC.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <memory>
#include <optional>

#include <openssl/aes.h>
#include <openssl/crypto.h>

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

std::optional<QString> decrypt(const QString &input, const QString &keyText)
{
  if (keyText.size() < 16)
    return std::nullopt;
  const QByteArray key = keyText.toUtf8();
  QByteArray iv = keyText.left(16).toUtf8();
  if ((key.size() != 16 && key.size() != 24 && key.size() != 32) || iv.size() != AES_BLOCK_SIZE)
    return std::nullopt;

  const auto decoded = QByteArray::fromBase64Encoding(input.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty() || input.toLatin1() != input.toUtf8())
    return std::nullopt;
  const QByteArray &cipherText = decoded.decoded;
  if (cipherText.size() % AES_BLOCK_SIZE != 0)
    return std::nullopt;

  AES_KEY schedule;
  if (AES_set_decrypt_key(reinterpret_cast<const unsigned char *>(key.constData()), int(key.size()) * 8, &schedule) !=
      0)
    return std::nullopt;
  QByteArray plain(cipherText.size(), Qt::Uninitialized);
  AES_cbc_encrypt(reinterpret_cast<const unsigned char *>(cipherText.constData()),
                  reinterpret_cast<unsigned char *>(plain.data()), size_t(cipherText.size()), &schedule,
                  reinterpret_cast<unsigned char *>(iv.data()), AES_DECRYPT);
  OPENSSL_cleanse(&schedule, sizeof schedule);

  // PKCS#7 padding: 1 to 16 bytes, each holding the count.
  const int pad = static_cast<unsigned char>(plain.back());
  if (pad < 1 || pad > AES_BLOCK_SIZE || pad > plain.size())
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
