// Secrets at rest: sealed with the stand-in's own key, which lives beside the database and is
// readable only by the user. The shared key of backend.json, which ships with the application,
// never protects anything stored.

#include "standin_backend/backend_impl.h"
#include "standin_backend/keyed_cipher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace standin {

namespace {

constexpr int keyBytes = 32;
constexpr int nonceBytes = 12;
constexpr int tagBytes = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Looked up once: OpenSSL 3 looks a cipher named by its old getter up again on every use, under a
// lock, which costs more than sealing a short secret.
const EVP_CIPHER *aesGcm()
{
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  static const EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
#else
  static const EVP_CIPHER *const cipher = EVP_aes_256_gcm();
#endif
  return cipher;
}

const unsigned char *bytes(const QByteArray &data)
{
  return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

QString sealWith(const QByteArray &key, const QString &plain)
{
  if (key.size() != keyBytes)
    return {};
  QByteArray nonce(nonceBytes, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonceBytes) != 1)
    return {};
  const QByteArray in = plain.toUtf8();
  QByteArray out(in.size() + tagBytes, Qt::Uninitialized);
  QByteArray tag(tagBytes, Qt::Uninitialized);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, fin = 0;
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), aesGcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &len, bytes(in), int(in.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, tag.data()) != 1)
    return {};
  out.truncate(len + fin);
  return QString::fromLatin1((nonce + tag + out).toBase64());
}

namespace {

// The bytes of a sealed text (always padded base64). OpenSSL's decoder: Qt's costs as much as the
// deciphering, which counts in a list of a thousand servers.
std::optional<QByteArray> sealedBytes(const QString &sealed)
{
  const QByteArray text = sealed.toLatin1();
  if (text.isEmpty() || text.size() % 4 != 0)
    return std::nullopt;
  QByteArray raw(text.size() / 4 * 3, Qt::Uninitialized);
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(raw.data()), bytes(text), int(text.size()));
  const int padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
  if (length < padding)
    return std::nullopt;
  raw.truncate(length - padding);
  return raw;
}

} // namespace

std::optional<QString> unsealWith(const QByteArray &key, const QString &sealed)
{
  const auto decoded = sealedBytes(sealed);
  if (key.size() != keyBytes || !decoded || decoded->size() < nonceBytes + tagBytes)
    return std::nullopt;
  const QByteArray &raw = *decoded;
  const QByteArray nonce = raw.left(nonceBytes), tag = raw.mid(nonceBytes, tagBytes),
                   in = raw.mid(nonceBytes + tagBytes);
  QByteArray out(in.size() + tagBytes, Qt::Uninitialized);
  thread_local KeyedCipher opening;
  EVP_CIPHER_CTX *ctx = opening.ready(aesGcm(), key, nonce, false);
  int len = 0, fin = 0;
  auto *o = reinterpret_cast<unsigned char *>(out.data());
  if (!ctx || EVP_DecryptUpdate(ctx, o, &len, bytes(in), int(in.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, tagBytes, const_cast<char *>(tag.constData())) != 1 ||
      EVP_DecryptFinal_ex(ctx, o + len, &fin) != 1) {
    opening.forget();
    return std::nullopt;
  }
  out.truncate(len + fin);
  return QString::fromUtf8(out);
}

QByteArray legacySealingKey(const QString &sharedKey)
{
  return QCryptographicHash::hash((sharedKey + QStringLiteral("|stored-secrets")).toUtf8(), QCryptographicHash::Sha256);
}

namespace {

std::optional<QByteArray> readKeyFile(QFile &file)
{
  const QByteArray text = file.read(1024).trimmed();
  const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != keyBytes)
    return std::nullopt;
  return decoded.decoded;
}

} // namespace

std::optional<QByteArray> loadOrCreateSecretKey(const QString &path, QString *error)
{
  constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
    QByteArray key(keyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), keyBytes) != 1 ||
        file.write(key.toBase64() + '\n') < 0 || !file.flush()) {
      file.remove();
      *error = QStringLiteral("cannot write the key file %1").arg(path);
      return std::nullopt;
    }
    return key;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot create or read the key file %1").arg(path);
    return std::nullopt;
  }
  // A key file that does not hold a key is never replaced: the data sealed under it would be lost.
  const auto key = readKeyFile(file);
  if (!key) {
    *error = QStringLiteral("the key file %1 holds no key; move it away to start with a new one").arg(path);
    return std::nullopt;
  }
  if (file.permissions() != ownerOnly)
    file.setPermissions(ownerOnly);
  return key;
}

QString Backend::seal(const QString &plain) const
{
  if (plain.isEmpty())
    return {};
  const QString sealed = sealWith(d->secretKey, plain);
  if (sealed.isEmpty())
    reject(InternalErrorCode, QStringLiteral("加密失败"));
  return sealed;
}

std::optional<QString> Backend::unseal(const QString &sealed) const
{
  if (sealed.isEmpty())
    return QString();
  return unsealWith(d->secretKey, sealed);
}

void resealLegacyColumn(Call &call, const QString &table, const QString &column, LegacySecret format)
{
  const QString sharedKey = call.backend.sharedKey();
  QSqlQuery rows = call.query(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 <> ''").arg(column, table));
  QList<QPair<qint64, QString>> resealed;
  while (rows.next()) {
    const QString stored = rows.value(1).toString();
    const auto plain = format == LegacySecret::ClientCipher ? Backend::decryptFromClient(stored, sharedKey)
                                                            : unsealWith(legacySealingKey(sharedKey), stored);
    // What the old key cannot open stays as it is: unreadable either way, and not ours to drop.
    if (plain)
      resealed.append({rows.value(0).toLongLong(), call.backend.seal(*plain)});
  }
  for (const auto &[rowid, sealed] : resealed)
    call.query(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(table, column), {sealed, rowid});
}

} // namespace standin
