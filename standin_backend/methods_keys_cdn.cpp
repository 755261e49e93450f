/*
 * Stores SSH RSA key pairs and Cloudflare API accounts in SQLite, sealing the private-key and
 * API-key columns with the backend's seal and unsealing them on read. Private keys travel to and
 * from the client encrypted with the current session key: encryptedForClient and clientPrivateKey
 * are the two ends of that path, and a call without a session key gets no private key back.
 * OpenSSL parses or generates the RSA keys, and the public key is assembled by hand in OpenSSH
 * wire form from the key's exponent and modulus. Each update or delete first looks the row up by
 * id, so a missing row is rejected as not found before any write.
 */
#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

// SSH key pairs and Cloudflare accounts. Secrets (private keys, API keys) are kept sealed with the
// stand-in's own key and never written to a log. The panel account methods (bt.*, host.bt.*) live with the
// servers, whose records they change.

namespace standin {

namespace {

// ---- database helpers ----

QString nowText()
{
  // Local time in the shared clock's terms, stored as text in the create_time columns, e.g.
  // "2024-01-31 09:05:00" in this format.
  return nowDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Shorthand for building JSON string values from Qt text.
std::string s(const QString &text)
{
  return text.toStdString();
}

// The key the client decrypts private keys with: the current login's session key. Without one a
// private key is never handed out (not even in the clear).
QString clientKey(Call &call)
{
  return call.sessionKey();
}

QString encryptedForClient(Call &call, const QString &privateKey)
{
  const QString key = clientKey(call);
  // With no session key the result is an empty string rather than plain text; keyPairRecord then
  // sends an empty private_key, and makeKeyPair treats it as an expired login.
  return key.isEmpty() ? QString() : Backend::encryptForClient(privateKey, key);
}

// A private key as the client sends it back: encrypted with the client key when it came from us,
// plain when the operator pasted it.
QString clientPrivateKey(Call &call, const QString &text)
{
  // PEM text is recognised by its "PRIVATE KEY" header and used as pasted; anything else is taken
  // as client-encrypted text.
  if (text.contains(QStringLiteral("PRIVATE KEY")))
    return text;
  // When decryption fails the text comes back unchanged, so readRsaPrivateKey then fails on it and
  // ssh.add reports an invalid RSA private key.
  return Backend::decryptFromClient(text, clientKey(call)).value_or(text);
}

// ---- RSA keys ----

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

int noPassphrase(char *, int, int, void *)
{
  return -1; // never prompt on a terminal: an encrypted key is simply refused
}

PKey readRsaPrivateKey(const QString &pem)
{
  const QByteArray bytes = pem.trimmed().toUtf8();
  // The BIO reads straight from bytes, so bytes must stay alive while the key is parsed; it does,
  // since both live until the function returns.
  Bio bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
  PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr, EVP_PKEY_free);
  // Only RSA keys are accepted; an EC or Ed25519 key parses but is dropped here, so callers see
  // the same null as for unreadable text.
  if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
    key.reset();
  return key;
}

QByteArray sshString(const QByteArray &data)
{
  // SSH wire string: a 4-byte big-endian length, then the bytes, e.g. "ssh-rsa" becomes 00 00 00
  // 07 followed by its 7 characters.
  QByteArray out(4, 0);
  const quint32 n = quint32(data.size());
  out[0] = char(n >> 24);
  out[1] = char(n >> 16);
  out[2] = char(n >> 8);
  out[3] = char(n);
  return out + data;
}

QByteArray sshMpint(const BIGNUM *bn)
{
  QByteArray bytes(BN_num_bytes(bn), 0);
  BN_bn2bin(bn, reinterpret_cast<unsigned char *>(bytes.data()));
  // An SSH mpint is signed, so a top byte with its high bit set gets a zero byte in front to stay
  // positive; e.g. 65537 is 01 00 01 and needs none, while a 2048-bit modulus starts at 0x80 or
  // above and always gets one.
  if (!bytes.isEmpty() && (uchar(bytes[0]) & 0x80))
    bytes.prepend('\0');
  return sshString(bytes);
}

// "ssh-rsa <base64 blob> <comment>", as OpenSSH writes it into authorized_keys.
QString openSshPublicKey(EVP_PKEY *key, const QString &comment)
{
  BIGNUM *n = nullptr, *e = nullptr;
  // Both numbers are owned by the caller once fetched; they are freed on every path, and BN_free
  // accepts the null left by a failed fetch.
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
      EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
    BN_free(n);
    BN_free(e);
    return {};
  }
  // The blob order, type then e then n, is the one OpenSSH expects for ssh-rsa keys.
  const QByteArray blob = sshString("ssh-rsa") + sshMpint(e) + sshMpint(n);
  BN_free(n);
  BN_free(e);
  QString line = QStringLiteral("ssh-rsa ") + QString::fromLatin1(blob.toBase64());
  // With an empty comment the line ends after the base64 blob, with no trailing space.
  if (!comment.isEmpty())
    line += u' ' + comment;
  return line;
}

QString privateKeyPem(EVP_PKEY *key)
{
  Bio bio(BIO_new(BIO_s_mem()), BIO_free);
  // The traditional writer produces the "RSA PRIVATE KEY" PEM form, unencrypted because no cipher
  // is passed.
  if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return {};
  char *data = nullptr;
  // The memory BIO still owns data, so the text is copied into the QString before bio is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return QString::fromLatin1(data, int(size));
}

QString publicKeyBlob(const QString &line)
{
  // Only the base64 blob is compared between keys, so differing comments or extra spaces do not
  // count as a mismatch; a line with no second field gives an empty string.
  const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
  return parts.size() >= 2 ? parts[1] : QString();
}

// ---- records ----

Json keyPairRecord(Call &call, const QSqlQuery &q)
{
  // Columns are read by position: id, name, private_key, public_key, create_time, the order both
  // SELECTs in this file use. A value that cannot be unsealed is sent as an empty private key.
  const QString privateKey = call.backend.unseal(q.value(2).toString()).value_or(QString());
  return Json{{"id", q.value(0).toLongLong()},
              {"name", s(q.value(1).toString())},
              {"create_time", s(q.value(4).toString())},
              {"private_key", s(encryptedForClient(call, privateKey))},
              {"public_key", s(q.value(3).toString())}};
}

Json keyPairById(Call &call, qint64 id)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, name, private_key, public_key, create_time FROM ssh WHERE id = ?"), {id});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("密钥对不存在"));
  return keyPairRecord(call, q);
}

Json cdnRecord(Call &call, const QSqlQuery &q)
{
  // Columns by position: id, base, name, account, api_key, create_time; the API key is unsealed
  // and returned as plain text inside api.
  return Json{{"id", q.value(0).toLongLong()},
              {"base", s(q.value(1).toString())},
              {"name", s(q.value(2).toString())},
              {"api", Json{{"account", s(q.value(3).toString())},
                           {"key", s(call.backend.unseal(q.value(4).toString()).value_or(QString()))}}},
              {"create_time", s(q.value(5).toString())}};
}

Json cdnById(Call &call, qint64 id)
{
  QSqlQuery q = call.query(
      QStringLiteral("SELECT id, base, name, account, api_key, create_time FROM cdn_account WHERE id = ?"), {id});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("Cloudflare账号不存在"));
  return cdnRecord(call, q);
}

// ---- ssh.* and rsa.make ----

Json searchKeyPairs(Call &call)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, name, private_key, public_key, create_time FROM ssh ORDER BY id"));
  Json list = Json::array();
  while (q.next())
    list.push_back(keyPairRecord(call, q));
  return ok({{"ssh_list", list}});
}

Json addKeyPair(Call &call)
{
  const QString name = call.text("name").trimmed();
  if (name.isEmpty())
    reject(1, QStringLiteral("请输入密钥对名称"));
  const QString privateKey = clientPrivateKey(call, call.text("private_key"));
  PKey key = readRsaPrivateKey(privateKey);
  if (!key)
    reject(1, QStringLiteral("RSA私钥不正确"));
  // The public key is always derived from the private key, so a sent public key only has to match
  // it, and an empty one is replaced by it.
  const QString derived = openSshPublicKey(key.get(), QStringLiteral("tarvik"));
  QString publicKey = call.text("public_key").trimmed();
  if (publicKey.isEmpty())
    publicKey = derived;
  else if (publicKeyBlob(publicKey) != publicKeyBlob(derived))
    reject(1, QStringLiteral("RSA公钥与私钥不匹配"));
  QSqlQuery q =
      call.query(QStringLiteral("INSERT INTO ssh (name, private_key, public_key, create_time) VALUES (?, ?, ?, ?)"),
                 {name, call.backend.seal(privateKey.trimmed() + u'\n'), publicKey, nowText()});
  // The record is read back through keyPairById, so the response carries the private key
  // re-encrypted for this session rather than the sealed value.
  return ok({{"ssh", keyPairById(call, q.lastInsertId().toLongLong())}});
}

Json updateKeyPair(Call &call)
{
  const qint64 id = call.needInt("ssh_id");
  const QString name = call.text("name").trimmed();
  if (name.isEmpty())
    reject(1, QStringLiteral("请输入密钥对名称"));
  // Called only for its rejection: an unknown id fails as not found before the update.
  keyPairById(call, id);
  call.query(QStringLiteral("UPDATE ssh SET name = ? WHERE id = ?"), {name, id});
  return ok({{"ssh", keyPairById(call, id)}});
}

Json deleteKeyPair(Call &call)
{
  const qint64 id = call.needInt("ssh_id");
  keyPairById(call, id);
  // A server that logs in with this pair would be left without a way in.
  QSqlQuery hostTable =
      call.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'host'"));
  if (hostTable.next() && call.query(QStringLiteral("SELECT 1 FROM host WHERE ssh_id = ?"), {id}).next())
    reject(1, QStringLiteral("该密钥对正在被服务器使用，请先修改服务器的登录方式"));
  call.query(QStringLiteral("DELETE FROM ssh WHERE id = ?"), {id});
  return ok();
}

Json makeKeyPair(Call &call)
{
  // A fresh 2048-bit RSA pair; it is not stored here and reaches the client only encrypted, to be
  // sent back through ssh.add.
  PKey key(EVP_RSA_gen(2048), EVP_PKEY_free);
  if (!key)
    reject(InternalErrorCode, QStringLiteral("生成密钥对失败"));
  const QString privateKey = privateKeyPem(key.get());
  const QString publicKey = openSshPublicKey(key.get(), QStringLiteral("tarvik"));
  if (privateKey.isEmpty() || publicKey.isEmpty())
    reject(InternalErrorCode, QStringLiteral("生成密钥对失败"));
  const QString sealedForClient = encryptedForClient(call, privateKey);
  // Without a session key the pair cannot be handed out, so the call asks for a new login rather
  // than returning the private key in the clear.
  if (sealedForClient.isEmpty())
    reject(1, QStringLiteral("登录已失效，请重新登录"));
  return ok({{"private_key", s(sealedForClient)}, {"public_key", s(publicKey)}});
}

// ---- cdn.account.* ----

Json searchCdnAccounts(Call &call)
{
  const QString base = call.text("base");
  // An empty base lists every account; otherwise only accounts of that base are listed. Both forms
  // list the newest first.
  QSqlQuery q = base.isEmpty()
                    ? call.query(QStringLiteral(
                          "SELECT id, base, name, account, api_key, create_time FROM cdn_account ORDER BY id DESC"))
                    : call.query(QStringLiteral("SELECT id, base, name, account, api_key, create_time FROM cdn_account "
                                                "WHERE base = ? ORDER BY id DESC"),
                                 {base});
  Json list = Json::array();
  while (q.next())
    list.push_back(cdnRecord(call, q));
  return ok({{"account_list", list}});
}

Json getCdnAccount(Call &call)
{
  return ok({{"account", cdnById(call, call.needInt("id"))}});
}

Json saveCdnAccount(Call &call)
{
  // An id of 0 or an absent id saves a new account; a positive id updates that row after checking
  // that it exists.
  const qint64 id = call.integer("id", 0);
  QString base = call.text("base").trimmed();
  if (base.isEmpty())
    base = QStringLiteral("Cloudflare");
  QString name = call.text("name").trimmed();
  const Json api = call.needJson("api");
  if (!api.is_object())
    reject(BadRequestCode, QStringLiteral("参数api格式错误"));
  // A missing key or a non-string value reads as empty text, so it then fails the empty-account or
  // empty-key check below.
  const auto field = [&](const char *key) {
    const auto it = api.find(key);
    return it != api.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  const QString account = field("account").trimmed();
  const QString key = field("key");
  static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (account.isEmpty())
    reject(1, QStringLiteral("请输入Cloudflare邮箱账号"));
  if (!email.match(account).hasMatch())
    reject(1, QStringLiteral("Cloudflare邮箱账号格式错误"));
  if (key.isEmpty())
    reject(1, QStringLiteral("请输入API令牌"));
  // An account saved without a name is listed under its e-mail address.
  if (name.isEmpty())
    name = account;
  if (id > 0) {
    cdnById(call, id);
    // Every update rewrites and reseals the API key too, so the client must always send the full
    // key.
    call.query(QStringLiteral("UPDATE cdn_account SET base = ?, name = ?, account = ?, api_key = ? WHERE id = ?"),
               {base, name, account, call.backend.seal(key), id});
    return ok({{"account", cdnById(call, id)}});
  }
  QSqlQuery q = call.query(
      QStringLiteral("INSERT INTO cdn_account (base, name, account, api_key, create_time) VALUES (?, ?, ?, ?, ?)"),
      {base, name, account, call.backend.seal(key), nowText()});
  return ok({{"account", cdnById(call, q.lastInsertId().toLongLong())}});
}

Json deleteCdnAccount(Call &call)
{
  const qint64 id = call.needInt("id");
  cdnById(call, id);
  call.query(QStringLiteral("DELETE FROM cdn_account WHERE id = ?"), {id});
  return ok();
}

} // namespace

void registerKeyCdnMethods(Registry &r)
{
  // These tables are created by registration; the migration below and the methods assume they
  // exist.
  r.addSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS ssh (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "name TEXT NOT NULL, private_key TEXT NOT NULL, public_key TEXT NOT NULL, "
                             "create_time TEXT NOT NULL)"));
  r.addSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS cdn_account (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "base TEXT NOT NULL, name TEXT NOT NULL DEFAULT '', account TEXT NOT NULL, "
                             "api_key TEXT NOT NULL, create_time TEXT NOT NULL)"));

  // Keys of earlier versions were sealed under a key derived from the shared key.
  r.addMigration(3, QStringLiteral("keys_cdn_reseal"), [](Call &call) {
    resealLegacyColumn(call, QStringLiteral("ssh"), QStringLiteral("private_key"), LegacySecret::SharedSeal);
    resealLegacyColumn(call, QStringLiteral("cdn_account"), QStringLiteral("api_key"), LegacySecret::SharedSeal);
  });

  r.add(QStringLiteral("ssh.search"), searchKeyPairs, Access::Reads);
  // ssh.add and rsa.make parse or generate RSA keys, the only costly work here, and are the two
  // registered as slow.
  r.add(QStringLiteral("ssh.add"), addKeyPair, Cost::Slow);
  r.add(QStringLiteral("ssh.update"), updateKeyPair);
  r.add(QStringLiteral("ssh.delete"), deleteKeyPair);
  r.add(QStringLiteral("rsa.make"), makeKeyPair, Cost::Slow);
  r.add(QStringLiteral("cdn.account.search"), searchCdnAccounts, Access::Reads);
  r.add(QStringLiteral("cdn.account.get"), getCdnAccount);
  r.add(QStringLiteral("cdn.account.save"), saveCdnAccount);
  r.add(QStringLiteral("cdn.account.delete"), deleteCdnAccount);
}

} // namespace standin
