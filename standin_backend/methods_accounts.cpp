// Administrator accounts: authentication, login, password reset by e-mailed code, and the
// account list. While no administrator exists the backend runs without a login; once one exists,
// every method outside the open list needs a valid access token.
//
// At rest a password is kept twice, never in plain text: a salted PBKDF2 hash for the login check
// and a copy sealed with the stand-in's own key, from which the answers that hand a password back
// for editing re-encrypt it with the caller's session key. Tokens and reset codes are kept as
// hashes. A wrong password slows the next logins of that account down (a delay that grows with
// each failure) instead of locking it, so that a stranger cannot lock its owner out.

#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace standin {

namespace {

// Oldest client version the stand-in still serves; older ones get the compulsory update.
const QString minimumClientVersion = QStringLiteral("26.01.01");
// The version every authenticate answer reports, and the one the forced-update message names.
const QString latestReleasedVersion = QStringLiteral("26.07.05");

constexpr int sessionCode = -2;       // the client logs out on it
constexpr int forcedUpdateCode = -12; // the client shows the compulsory update alert
// The code for every failed check of input and every wrong credential.
constexpr int refusedCode = -1;
// 30 days, 2,592,000 seconds; past it sessionFor finds no row, and the row is deleted when the
// next session is opened.
constexpr qint64 tokenLifetime = 30LL * 24 * 3600;
// A reset code holds for 600 seconds, a new one can be sent once per 60 seconds per account, and
// after 5 wrong guesses the stored code is refused until replaced.
constexpr qint64 resetCodeLifetime = 10 * 60;
constexpr qint64 resetCodeInterval = 60;
constexpr int resetCodeAttempts = 5;
// The count is not stored with the hash, so changing it makes every stored password fail to match.
constexpr int hashIterations = 60000;
// Counted in UTF-16 units of the trimmed name.
constexpr int maxUsernameLength = 32;

qint64 now()
{
  return nowSecs();
}

// Each character is drawn uniformly from the 62 letters and digits; sizeof minus one leaves out
// the string's closing zero. A 48-character token carries about 285 bits.
QString randomText(int length)
{
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString text;
  text.reserve(length);
  for (int i = 0; i < length; ++i)
    text += QChar::fromLatin1(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
  return text;
}

// Kept as text so that a leading 0 survives; six digits give a million codes.
QString randomDigits(int length)
{
  QString text;
  for (int i = 0; i < length; ++i)
    text += QChar(u'0' + QRandomGenerator::system()->bounded(10));
  return text;
}

// Tokens and reset codes are stored only as this hex digest of their UTF-8 bytes; a lookup hashes
// the presented value the same way.
QString sha256Hex(const QString &text)
{
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Derives 32 bytes from the UTF-8 password and the raw salt with HMAC-SHA256.
QByteArray pbkdf2(const QString &password, const QByteArray &salt)
{
  const QByteArray pass = password.toUtf8();
  QByteArray out(32, Qt::Uninitialized);
  PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                    int(salt.size()), hashIterations, EVP_sha256(), int(out.size()),
                    reinterpret_cast<unsigned char *>(out.data()));
  return out;
}

// Unequal sizes return false at once; otherwise the comparison takes the same time wherever the
// bytes first differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
  return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Zero also when the query yields no row.
qint64 adminCount(Call &call)
{
  QSqlQuery query = call.query(QStringLiteral("SELECT COUNT(*) FROM admin"));
  return query.next() ? query.value(0).toLongLong() : 0;
}

struct AdminRow {
  qint64 id = 0;
  QString username;
  QString email;
  QString passwordHash;
  QString passwordSalt;
  QString passwordEnc;
  bool opened = true;
};

// Advances the query by one row, so repeated calls walk a result set, as searchAccounts does; the
// column indexes follow adminColumns.
std::optional<AdminRow> readAdmin(QSqlQuery &query)
{
  if (!query.next())
    return std::nullopt;
  return AdminRow{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                  query.value(3).toString(),   query.value(4).toString(), query.value(5).toString(),
                  query.value(6).toBool()};
}

// Order matters: readAdmin reads these as columns 0 to 6.
const QString adminColumns = QStringLiteral("id, username, email, password_hash, password_salt, password_enc, opened");

std::optional<AdminRow> adminById(Call &call, qint64 id)
{
  QSqlQuery query = call.query(QStringLiteral("SELECT %1 FROM admin WHERE id = ?").arg(adminColumns), {id});
  return readAdmin(query);
}

std::optional<AdminRow> adminByName(Call &call, const QString &username)
{
  QSqlQuery query = call.query(QStringLiteral("SELECT %1 FROM admin WHERE username = ?").arg(adminColumns), {username});
  return readAdmin(query);
}

// exceptId lets an update keep its own name; addAccount passes 0, which no AUTOINCREMENT id takes
// since they start at 1.
bool usernameTaken(Call &call, const QString &username, qint64 exceptId)
{
  QSqlQuery query =
      call.query(QStringLiteral("SELECT 1 FROM admin WHERE username = ? AND id <> ?"), {username, exceptId});
  return query.next();
}

// The stored forms of a password: hash, salt, and the shared-key copy.
struct StoredPassword {
  QString hash, salt, enc;
};

// A fresh 16-byte salt each call, so the same password stored twice yields different hashes; hash
// and salt are base64 text.
StoredPassword storePassword(Call &call, const QString &password)
{
  QByteArray salt(16, Qt::Uninitialized);
  for (auto &byte : salt)
    byte = char(QRandomGenerator::system()->bounded(256));
  return {QString::fromLatin1(pbkdf2(password, salt).toBase64()), QString::fromLatin1(salt.toBase64()),
          call.backend.seal(password)};
}

// Uses the account's stored salt; a salt or hash that does not decode as expected just fails to
// match.
bool passwordMatches(const AdminRow &admin, const QString &password)
{
  const QByteArray salt = QByteArray::fromBase64(admin.passwordSalt.toLatin1());
  return sameBytes(pbkdf2(password, salt), QByteArray::fromBase64(admin.passwordHash.toLatin1()));
}

// One login: the token the client sends and the session key its encrypted fields use.
struct Session {
  qint64 adminId = 0;
  QString sessionKey;
};

// An unknown or expired token, or a key that cannot be unsealed or is empty, all count as no
// session.
std::optional<Session> sessionFor(Call &call, const QString &token)
{
  if (token.isEmpty())
    return std::nullopt;
  QSqlQuery query = call.query(QStringLiteral("SELECT admin_id, session_key_enc FROM admin_token "
                                              "WHERE token_hash = ? AND expires_at > ?"),
                               {sha256Hex(token), now()});
  if (!query.next())
    return std::nullopt;
  const auto key = call.backend.unseal(query.value(1).toString());
  if (!key || key->isEmpty())
    return std::nullopt;
  return Session{query.value(0).toLongLong(), *key};
}

// The caller's session; it also becomes the backend's current session key, with which the other
// areas encrypt the passwords they hand out.
std::optional<Session> callerSession(Call &call)
{
  // Without a valid session neither the call's key nor the backend's is touched.
  auto session = sessionFor(call, call.text("access_token"));
  if (session) {
    call.callerSessionKey = session->sessionKey;
    call.backend.setSessionKey(session->sessionKey);
  }
  return session;
}

// A fresh token for `adminId` (0: the session of a backend that has no administrator yet).
QString openSession(Call &call, qint64 adminId, QString *sessionKey)
{
  // Expired tokens are purged only here, each time a session opens, not on a timer.
  call.query(QStringLiteral("DELETE FROM admin_token WHERE expires_at <= ?"), {now()});
  const QString token = randomText(48);
  *sessionKey = randomText(32);
  call.query(
      QStringLiteral("INSERT INTO admin_token (token_hash, admin_id, session_key_enc, expires_at) VALUES (?, ?, ?, ?)"),
      {sha256Hex(token), adminId, call.backend.seal(*sessionKey), now() + tokenLifetime});
  return token;
}

// The uni_key the client derives its session key from: "<a>_<key>_<c>", encrypted.
QString uniKeyFor(Call &call, const QString &sessionKey)
{
  // The padding holds only letters and digits, as does the key, so the text splits on '_' into
  // exactly three parts.
  return Backend::encryptForClient(randomText(8) + u'_' + sessionKey + u'_' + randomText(8), call.backend.sharedKey());
}

Json adminJson(const AdminRow &admin)
{
  return Json{{"id", admin.id}, {"username", admin.username.toStdString()}, {"email", admin.email.toStdString()}};
}

// An account as the list shows it, with the password encrypted for the caller's session.
Json adminWithPassword(Call &call, const AdminRow &admin, const std::optional<Session> &session)
{
  // The password field is always present: empty when there is no session or the stored copy cannot
  // be unsealed.
  Json record{{"id", admin.id}, {"username", admin.username.toStdString()}};
  QString password;
  if (session) {
    if (const auto plain = call.backend.unseal(admin.passwordEnc); plain && !plain->isEmpty())
      password = Backend::encryptForClient(*plain, session->sessionKey);
  }
  record["password"] = password.toStdString();
  record["email"] = admin.email.toStdString();
  return record;
}

Json encryptedData(Call &call, const Json &data)
{
  // The whole record is dumped to JSON text and encrypted with the shared key, arriving as the
  // single field "data".
  return ok({{"data",
              Backend::encryptForClient(QString::fromStdString(data.dump()), call.backend.sharedKey()).toStdString()}});
}

// "26.07.05" → 260705; texts that are not dotted digits read as 0.
qint64 versionNumber(const QString &version)
{
  bool ok = false;
  // "26.07.05" gives 260705 and "26.01.01" gives 260101; the order holds only while every part
  // keeps two digits.
  const qint64 number = QString(version).remove(u'.').toLongLong(&ok);
  return ok ? number : 0;
}

QString checkedUsername(Call &call)
{
  // Trimmed before the length check, so surrounding spaces neither count nor get stored.
  const QString username = call.needText("username").trimmed();
  if (username.isEmpty())
    reject(refusedCode, QStringLiteral("请输入用户名"));
  if (username.size() > maxUsernameLength)
    reject(refusedCode, QStringLiteral("用户名不能超过%1个字符").arg(maxUsernameLength));
  return username;
}

QString checkedPassword(Call &call)
{
  const QString password = call.needText("password");
  if (password.isEmpty())
    reject(refusedCode, QStringLiteral("请输入密码"));
  return password;
}

QString checkedEmail(Call &call)
{
  // An account may go without an e-mail address; it then cannot reset its password.
  const QString email = call.text("email").trimmed();
  // The only format check is that an address, when given, contains '@'.
  if (!email.isEmpty() && !email.contains(u'@'))
    reject(refusedCode, QStringLiteral("请输入正确的邮箱账号"));
  return email;
}

QString maskedEmail(const QString &email)
{
  const qsizetype at = email.indexOf(u'@');
  if (at <= 0)
    return email;
  return email.left(1) + QStringLiteral("***") + email.mid(at);
}

Json authenticate(Call &call)
{
  const QString version = call.needText("version");
  // Checked before any token handling, so an old client gets the update code even with a valid
  // session.
  if (versionNumber(version) < versionNumber(minimumClientVersion))
    return fail(forcedUpdateCode, QStringLiteral("当前版本过低，请下载最新版本 v%1 后使用").arg(latestReleasedVersion));

  const QString token = call.text("access_token");
  const auto session = callerSession(call);
  Json data{{"version", latestReleasedVersion.toStdString()}};

  // With no account, any session naming an administrator belongs to a deleted one; only a session
  // of id 0 is kept, any other token is replaced by a new id-0 session.
  if (adminCount(call) == 0) {
    // Nobody to log in yet: the client runs without a login and offers the first set-up.
    QString sessionKey;
    QString issued = token;
    if (session && session->adminId == 0)
      sessionKey = session->sessionKey;
    else
      issued = openSession(call, 0, &sessionKey);
    call.callerSessionKey = sessionKey;
    call.backend.setSessionKey(sessionKey);
    data["status"] = 1;
    data["access_token"] = issued.toStdString();
    data["uni_key"] = uniKeyFor(call, sessionKey).toStdString();
    data["admin"] = Json{{"id", 0}, {"username", ""}};
    return encryptedData(call, data);
  }

  const auto admin = session && session->adminId > 0 ? adminById(call, session->adminId) : std::nullopt;
  // A missing, expired or unknown token, or one whose account is gone, gets status 0 and no token.
  if (!admin) {
    data["status"] = 0;
    data["access_token"] = "";
    data["uni_key"] = "";
    data["admin"] = Json{{"id", 0}, {"username", ""}};
    return encryptedData(call, data);
  }
  data["status"] = 1;
  // The token sent is returned as it is; its expiry is not extended.
  data["access_token"] = token.toStdString();
  data["uni_key"] = uniKeyFor(call, session->sessionKey).toStdString();
  data["admin"] = adminJson(*admin);
  return encryptedData(call, data);
}

Json login(Call &call)
{
  const QString username = call.needText("username").trimmed();
  const QString password = call.needText("password");
  call.needText("version");
  if (username.isEmpty() || password.isEmpty())
    return fail(refusedCode, QStringLiteral("请输入用户名和密码"));

  // Every failure at this account makes the next attempt wait longer; the wait holds no worker.
  FailureThrottle &throttle = call.backend.loginThrottle();
  // The delay is taken before the account is looked up, and failures are recorded for unknown
  // names too, so neither timing nor message tells whether the name exists.
  call.deferOnce(throttle.delayFor(username));

  const auto admin = adminByName(call, username);
  if (!admin || !passwordMatches(*admin, password)) {
    throttle.recordFailure(username);
    return fail(refusedCode, QStringLiteral("用户名或密码错误"));
  }
  throttle.clear(username);

  QString sessionKey;
  const QString token = openSession(call, admin->id, &sessionKey);
  call.callerSessionKey = sessionKey;
  call.backend.setSessionKey(sessionKey);
  return encryptedData(call, Json{{"access_token", token.toStdString()},
                                  {"uni_key", uniKeyFor(call, sessionKey).toStdString()},
                                  {"admin", adminJson(*admin)}});
}

Json roleOf(Call &call)
{
  const auto session = callerSession(call);
  // Stays true without a session, for the id-0 session, and when the account is gone.
  bool opened = true;
  if (session && session->adminId > 0) {
    if (const auto admin = adminById(call, session->adminId))
      opened = admin->opened;
  }
  return ok({{"role", Json{{"opened", opened}}}});
}

Json resetAccount(Call &call)
{
  // The lowest id, i.e. the earliest account still present; only id and name go out, and this
  // method needs no login.
  QSqlQuery query = call.query(QStringLiteral("SELECT %1 FROM admin ORDER BY id LIMIT 1").arg(adminColumns));
  const auto admin = readAdmin(query);
  if (!admin)
    return fail(NotFoundCode, QStringLiteral("尚未设置管理员"));
  return ok({{"admin", Json{{"id", admin->id}, {"username", admin->username.toStdString()}}}});
}

Json sendResetCode(Call &call)
{
  const QString username = call.needText("username").trimmed();
  if (username.isEmpty())
    return fail(refusedCode, QStringLiteral("请输入用户名"));
  const auto admin = adminByName(call, username);
  if (!admin)
    return fail(NotFoundCode, QStringLiteral("用户不存在"));
  if (admin->email.isEmpty())
    return fail(refusedCode, QStringLiteral("该账号没有设置邮箱，无法找回密码"));

  QSqlQuery last = call.query(QStringLiteral("SELECT sent_at FROM admin_reset_code WHERE admin_id = ?"), {admin->id});
  // At most one code per 60 seconds, measured from the last stored code's sent_at.
  if (last.next() && now() - last.value(0).toLongLong() < resetCodeInterval)
    return fail(refusedCode, QStringLiteral("验证码发送过于频繁，请稍后再试"));

  const QString code = randomDigits(6);
  // admin_id is the key, so REPLACE keeps one code per account and resets attempts to 0. The hash
  // covers "<id>:<code>", so the same digits hash differently for another account.
  call.query(
      QStringLiteral("INSERT OR REPLACE INTO admin_reset_code (admin_id, code_hash, sent_at, expires_at, attempts) "
                     "VALUES (?, ?, ?, ?, 0)"),
      {admin->id, sha256Hex(QString::number(admin->id) + u':' + code), now(), now() + resetCodeLifetime});
  // The stand-in has no mail server: the message waits in the outbox table.
  call.query(QStringLiteral("INSERT INTO mail_outbox (to_address, subject, body, created_at) VALUES (?, ?, ?, ?)"),
             {admin->email, QStringLiteral("找回密码验证码"),
              QStringLiteral("您的验证码是 %1，10分钟内有效。如非本人操作，请忽略本邮件。").arg(code), now()});
  // Only the masked address goes back; the code itself is never in the answer.
  return ok({{"to", maskedEmail(admin->email).toStdString()}});
}

Json resetPassword(Call &call)
{
  const QString username = call.needText("username").trimmed();
  const QString password = call.needText("password");
  const QString code = call.needText("code").trimmed();
  if (username.isEmpty())
    return fail(refusedCode, QStringLiteral("请输入用户名"));
  if (password.isEmpty())
    return fail(refusedCode, QStringLiteral("请输入新密码"));
  if (code.isEmpty())
    return fail(refusedCode, QStringLiteral("请输入验证码"));
  const auto admin = adminByName(call, username);
  if (!admin)
    return fail(NotFoundCode, QStringLiteral("用户不存在"));

  QSqlQuery stored = call.query(
      QStringLiteral("SELECT code_hash, expires_at, attempts FROM admin_reset_code WHERE admin_id = ?"), {admin->id});
  const QString wrong = QStringLiteral("验证码错误或已过期");
  // Missing, expired and exhausted codes give the same message as a wrong one.
  if (!stored.next() || stored.value(1).toLongLong() <= now() || stored.value(2).toInt() >= resetCodeAttempts)
    return fail(refusedCode, wrong);
  const QByteArray expected = stored.value(0).toString().toLatin1();
  const QByteArray given = sha256Hex(QString::number(admin->id) + u':' + code).toLatin1();
  if (!sameBytes(expected, given)) {
    // Only a wrong code counts an attempt; the fifth makes the check above refuse the code.
    call.query(QStringLiteral("UPDATE admin_reset_code SET attempts = attempts + 1 WHERE admin_id = ?"), {admin->id});
    return fail(refusedCode, wrong);
  }

  const StoredPassword pw = storePassword(call, password);
  call.query(QStringLiteral("UPDATE admin SET password_hash = ?, password_salt = ?, password_enc = ? WHERE id = ?"),
             {pw.hash, pw.salt, pw.enc, admin->id});
  // Deleted on success, so a code works once.
  call.query(QStringLiteral("DELETE FROM admin_reset_code WHERE admin_id = ?"), {admin->id});
  // A reset password ends every session of the account.
  call.query(QStringLiteral("DELETE FROM admin_token WHERE admin_id = ?"), {admin->id});
  // The throttle is keyed by name, so the new password can be used without the earlier delay.
  call.backend.loginThrottle().clear(admin->username);
  return ok();
}

Json addAccount(Call &call)
{
  const QString username = checkedUsername(call);
  const QString password = checkedPassword(call);
  const QString email = checkedEmail(call);
  if (usernameTaken(call, username, 0))
    return fail(refusedCode, QStringLiteral("用户名已存在"));
  const StoredPassword pw = storePassword(call, password);
  QSqlQuery insert =
      call.query(QStringLiteral("INSERT INTO admin (username, password_hash, password_salt, password_enc, "
                                "email, opened, created_at) VALUES (?, ?, ?, ?, ?, 1, ?)"),
                 {username, pw.hash, pw.salt, pw.enc, email, now()});
  // Read back by lastInsertId so the answer shows the row as stored.
  const auto admin = adminById(call, insert.lastInsertId().toLongLong());
  if (!admin)
    return fail(InternalErrorCode, QStringLiteral("服务内部错误"));
  // Without a caller session the password field comes back empty.
  return ok({{"admin", adminWithPassword(call, *admin, callerSession(call))}});
}

Json searchAccounts(Call &call)
{
  const auto session = callerSession(call);
  QSqlQuery query = call.query(QStringLiteral("SELECT %1 FROM admin ORDER BY id").arg(adminColumns));
  Json list = Json::array();
  while (auto admin = readAdmin(query))
    list.push_back(adminWithPassword(call, *admin, session));
  return ok({{"admin_list", list}});
}

Json updateAccount(Call &call)
{
  // The password is always hashed and sealed again with a new salt, so it is required even when it
  // does not change.
  const qint64 id = call.needInt("admin_id");
  const QString username = checkedUsername(call);
  const QString password = checkedPassword(call);
  const QString email = checkedEmail(call);
  if (!adminById(call, id))
    return fail(NotFoundCode, QStringLiteral("用户不存在"));
  if (usernameTaken(call, username, id))
    return fail(refusedCode, QStringLiteral("用户名已存在"));
  const StoredPassword pw = storePassword(call, password);
  call.query(QStringLiteral("UPDATE admin SET username = ?, password_hash = ?, password_salt = ?, password_enc = ?, "
                            "email = ? WHERE id = ?"),
             {username, pw.hash, pw.salt, pw.enc, email, id});
  return ok({{"admin", adminWithPassword(call, *adminById(call, id), callerSession(call))}});
}

Json deleteAccount(Call &call)
{
  const qint64 id = call.needInt("admin_id");
  if (!adminById(call, id))
    return fail(NotFoundCode, QStringLiteral("用户不存在"));
  const auto session = callerSession(call);
  // A session cannot delete its own account.
  if (session && session->adminId == id)
    return fail(refusedCode, QStringLiteral("不能删除当前登录的账号"));
  // Tokens and reset codes go first, so no row refers to the deleted id.
  call.query(QStringLiteral("DELETE FROM admin_token WHERE admin_id = ?"), {id});
  call.query(QStringLiteral("DELETE FROM admin_reset_code WHERE admin_id = ?"), {id});
  call.query(QStringLiteral("DELETE FROM admin WHERE id = ?"), {id});
  return ok();
}

// Everything outside the open methods needs a logged-in administrator, once one exists. The
// first administrator is added without a login (nobody could log in before).
std::optional<Json> requireLogin(Call &call)
{
  // Called before the count so the caller's key is set even while no account exists.
  const auto session = callerSession(call);
  if (adminCount(call) == 0)
    return std::nullopt;
  // The session must name an account that still exists; a deleted account's token gets the logout
  // code.
  if (session && session->adminId > 0 && adminById(call, session->adminId))
    return std::nullopt;
  return fail(sessionCode, QStringLiteral("登录已失效，请重新登录"));
}

} // namespace

void registerAccountMethods(Registry &r)
{
  // The UNIQUE username backs usernameTaken at the database level.
  r.addSchema(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS admin (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, "
      "password_hash TEXT NOT NULL, password_salt TEXT NOT NULL, password_enc TEXT NOT NULL, "
      "email TEXT NOT NULL DEFAULT '', opened INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL)"));
  r.addSchema(
      QStringLiteral("CREATE TABLE IF NOT EXISTS admin_token (token_hash TEXT PRIMARY KEY, admin_id INTEGER NOT NULL, "
                     "session_key_enc TEXT NOT NULL, expires_at INTEGER NOT NULL)"));
  r.addSchema(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS admin_reset_code (admin_id INTEGER PRIMARY KEY, code_hash TEXT NOT NULL, "
      "sent_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)"));
  r.addSchema(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS mail_outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, to_address TEXT NOT NULL, "
      "subject TEXT NOT NULL, body TEXT NOT NULL, created_at INTEGER NOT NULL)"));

  // Secrets of earlier versions were encrypted with the shared key; failed logins are counted in
  // memory now.
  r.addMigration(1, QStringLiteral("accounts_reseal"), [](Call &call) {
    resealLegacyColumn(call, QStringLiteral("admin"), QStringLiteral("password_enc"), LegacySecret::ClientCipher);
    resealLegacyColumn(call, QStringLiteral("admin_token"), QStringLiteral("session_key_enc"),
                       LegacySecret::ClientCipher);
  });
  r.addMigration(4, QStringLiteral("accounts_drop_login_failures"),
                 QStringLiteral("DROP TABLE IF EXISTS admin_login_failure"));

  r.add(QStringLiteral("admin.auth"), authenticate);
  // Marked slow are the methods that may run PBKDF2: login, forget, add and update.
  r.add(QStringLiteral("admin.login"), login, Cost::Slow);
  r.add(QStringLiteral("admin.role.get"), roleOf);
  r.add(QStringLiteral("admin.get"), resetAccount);
  r.add(QStringLiteral("captcha.forget.send"), sendResetCode);
  r.add(QStringLiteral("admin.forget"), resetPassword, Cost::Slow);
  r.add(QStringLiteral("admin.add"), addAccount, Cost::Slow);
  r.add(QStringLiteral("admin.search"), searchAccounts, Access::Reads);
  r.add(QStringLiteral("admin.update"), updateAccount, Cost::Slow);
  r.add(QStringLiteral("admin.delete"), deleteAccount);

  // The open list: these five run without the guard, every other method first passes requireLogin.
  r.setGuard(requireLogin, {QStringLiteral("admin.auth"), QStringLiteral("admin.login"), QStringLiteral("admin.get"),
                            QStringLiteral("captcha.forget.send"), QStringLiteral("admin.forget")});
}

} // namespace standin
