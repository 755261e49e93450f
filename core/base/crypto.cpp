#include "core/base/crypto.h"

#include "core/base/app_state.h"
#include "core/base/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <openssl/evp.h>

#include <memory>
#include <optional>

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

const EVP_CIPHER *cipherFor(qsizetype keyBytes)
{
  switch (keyBytes) {
  case 16:
    return EVP_aes_128_cbc();
  case 24:
    return EVP_aes_192_cbc();
  case 32:
    return EVP_aes_256_cbc();
  default:
    return nullptr;
  }
}

std::optional<QString> decrypt(const QString &input, const QString &keyText)
{
  if (keyText.size() < 16)
    return std::nullopt;
  const QByteArray key = keyText.toUtf8();
  const QByteArray iv = keyText.left(16).toUtf8();
  const EVP_CIPHER *cipher = cipherFor(key.size());
  if (!cipher || iv.size() != 16)
    return std::nullopt;

  const auto decoded = QByteArray::fromBase64Encoding(input.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty() || input.toLatin1() != input.toUtf8())
    return std::nullopt;
  const QByteArray &cipherText = decoded.decoded;

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                 reinterpret_cast<const unsigned char *>(iv.constData())) != 1)
    return std::nullopt;
  QByteArray plain(cipherText.size() + EVP_CIPHER_block_size(cipher), Qt::Uninitialized);
  int written = 0;
  int finalWritten = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                        reinterpret_cast<const unsigned char *>(cipherText.constData()), int(cipherText.size())) != 1)
    return std::nullopt;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + written, &finalWritten) != 1)
    return std::nullopt;
  plain.truncate(written + finalWritten);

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
