/*
 * Handles the server methods: adding, editing and deleting servers, their fail2ban settings, panel
 * logins, the saved vendor account, and the per-server status messages. Servers live in the host
 * table with their passwords sealed by the backend. A new server gets probe figures and, when a
 * panel is to be installed, an install_done time InstallSeconds ahead. Until then, panel methods
 * are refused and the status shows an install log. Methods that write read the row first through
 * findHost as a finished record. Deleting servers removes their websites in the same transaction.
 */
#include "standin_backend/clock.h"
#include "standin_backend/host_list.h"
#include "standin_backend/server_status.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// The servers area: "host.*", the panel account methods and the status stream. Server passwords and
// panel passwords are kept sealed with the stand-in's own key; passwords that go back to the client
// for editing are encrypted with the session key of the logged-in administrator.

namespace standin {

namespace {

constexpr int InstallSeconds = 15; // how long the simulated panel installation takes
// Tells the client a vendor account must be bound first; hostAdd answers with it for a bt panel
// without a matching saved account.
constexpr int PanelNeedsAccountCode = -10;
// Code of most refusals here; malformed parameters use BadRequestCode instead.
constexpr int RefusedCode = -1;

// install_done is the time in seconds when the simulated installation ends, or 0 when nothing
// installs. config holds JSON with a fail2Ban object. password, bt_password and panel_password are
// stored sealed.
const char *const HostSchema = R"(CREATE TABLE IF NOT EXISTS host (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  alias TEXT NOT NULL DEFAULT '',
  port INTEGER NOT NULL DEFAULT 22,
  user TEXT NOT NULL DEFAULT 'root',
  password TEXT NOT NULL DEFAULT '',
  ssh_id INTEGER NOT NULL DEFAULT 0,
  panel_name TEXT NOT NULL DEFAULT 'bt',
  bt_username TEXT NOT NULL DEFAULT '',
  bt_password TEXT NOT NULL DEFAULT '',
  install_done INTEGER NOT NULL DEFAULT 0,
  cpu INTEGER NOT NULL DEFAULT 1,
  mem INTEGER NOT NULL DEFAULT 1,
  os TEXT NOT NULL DEFAULT '',
  panel_url TEXT NOT NULL DEFAULT '',
  panel_user TEXT NOT NULL DEFAULT '',
  panel_password TEXT NOT NULL DEFAULT '',
  config TEXT NOT NULL DEFAULT '{}',
  add_time INTEGER NOT NULL DEFAULT 0
))";

// CHECK (id = 1) allows a single row, which btAccountSave overwrites with INSERT OR REPLACE.
const char *const BtAccountSchema = R"(CREATE TABLE IF NOT EXISTS bt_account (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  username TEXT NOT NULL,
  password TEXT NOT NULL
))";

// Times in this file are whole seconds.
qint64 now()
{
  return nowSecs();
}

// Non-string values read as an empty string, so a port list sent as the number 22 fails
// isPortList.
QString fromStd(const Json &value)
{
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Draws from 32 characters that leave out l, o, 0 and 1; sizeof(letters) - 1 excludes the
// terminating null from the range.
QString randomText(int length)
{
  static constexpr char letters[] = "abcdefghijkmnpqrstuvwxyz23456789";
  QString text;
  for (int i = 0; i < length; ++i)
    text += QChar::fromLatin1(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
  return text;
}

QString atRest(Call &call, const QString &plain)
{
  return call.backend.seal(plain);
}

// A value that fails to unseal reads as an empty string.
QString fromRest(Call &call, const QString &stored)
{
  return call.backend.unseal(stored).value_or(QString());
}

// The server's row as values: the query is finished before the caller writes, since a connection
// that still holds a read cannot take the write lock once another writer committed.
QSqlRecord findHost(Call &call, qint64 id)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT * FROM host WHERE id = ?"), {id});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("服务器不存在或已被删除"));
  return q.record();
}

// Answers with the host built by findHostRecord and rejects unknown ids.
Json hostAnswer(Call &call, qint64 id)
{
  auto record = findHostRecord(call, id);
  if (!record)
    reject(NotFoundCode, QStringLiteral("服务器不存在或已被删除"));
  return ok(Json{{"host", std::move(*record)}});
}

// An empty port and a bad one get different messages. "0", "70000" and "22a" are refused; " 22 "
// is accepted after trimming.
qint64 needPort(Call &call)
{
  const QString text = call.text("port").trimmed();
  bool isNumber = false;
  const int port = text.toInt(&isNumber);
  if (text.isEmpty())
    reject(RefusedCode, QStringLiteral("请输入端口"));
  if (!isNumber || port < 1 || port > 65535)
    reject(RefusedCode, QStringLiteral("SSH端口必须是1到65535之间的数字：%1").arg(text));
  return port;
}

// exceptId lets an update keep its own name; hostAdd passes 0, which no AUTOINCREMENT row has.
void refuseDuplicateName(Call &call, const QString &name, qint64 exceptId)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM host WHERE name = ? AND id <> ?"), {name, exceptId});
  if (q.next())
    reject(RefusedCode, QStringLiteral("服务器%1已存在").arg(name));
}

// Checked only when a key pair is chosen and an ssh table exists; without that table any ssh_id is
// accepted.
void refuseMissingKeyPair(Call &call, qint64 sshId)
{
  if (sshId <= 0)
    return;
  QSqlQuery tables = call.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ssh'"));
  if (!tables.next())
    return;
  QSqlQuery q = call.query(QStringLiteral("SELECT 1 FROM ssh WHERE id = ?"), {sshId});
  if (!q.next())
    reject(RefusedCode, QStringLiteral("所选SSH密钥对不存在"));
}

// What a connection to the server would find out about it.
struct Probe {
  int cpu;
  int mem;
  QString os;
};

Probe probeServer(const QString &name)
{
  if (isThisMachine(name)) {
    const MachineFacts facts = thisMachine();
    return {facts.cores, facts.memoryGb, facts.os};
  }
  const uint seed = qHash(name);
  static const int cores[] = {1, 2, 4, 8};
  static const int memory[] = {2, 4, 8, 16};
  static const char *const systems[] = {"CentOS Linux 7.9.2009", "Ubuntu 22.04.4 LTS", "Debian GNU/Linux 12",
                                        "AlmaLinux 9.3"};
  return {cores[seed % 4], memory[(seed / 4) % 4], QString::fromLatin1(systems[(seed / 16) % 4])};
}

// The saved vendor account, when one is saved.
std::optional<QString> savedAccount(Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT username FROM bt_account WHERE id = 1"));
  if (!q.next())
    return std::nullopt;
  return q.value(0).toString();
}

// The username must be 1 followed by ten digits; the password only has to be non-empty.
void checkAccountShape(const QString &username, const QString &password)
{
  static const QRegularExpression phone(QStringLiteral("^1\\d{10}$"));
  if (!phone.match(username).hasMatch())
    reject(RefusedCode, QStringLiteral("宝塔账号必须是11位手机号"));
  if (password.isEmpty())
    reject(RefusedCode, QStringLiteral("请输入宝塔账号密码"));
}

// The password the client sent back for an update: the client may hand back the text it was given
// when it could not decrypt it; that text stands for the stored password, not a new one.
QString postedPassword(Call &call, const QString &posted)
{
  // An empty password stays empty, which needHostLogin accepts only together with a key pair.
  if (posted.isEmpty())
    return posted;
  // Text that decrypts with the session key is the plain password; any other text is kept as sent.
  if (auto plain = Backend::decryptFromClient(posted, call.sessionKey()))
    return *plain;
  return posted;
}

// Does nothing for an empty list.
void deleteHosts(Call &call, const QList<qint64> &ids)
{
  if (ids.isEmpty())
    return;
  // The websites on these servers go with them, or not at all.
  call.transaction([&] {
    deleteWebsitesOfHosts(call, ids);
    Filter filter;
    filter.idIn(QStringLiteral("id"), ids);
    call.query(QStringLiteral("DELETE FROM host") + filter.where(), filter.values());
  });
}

// "80,443" and " 80 , 443" pass. "", "80," and "0" fail, because the empty item after a trailing
// comma does not parse as a number.
bool isPortList(const QString &text)
{
  const QStringList items = text.split(QLatin1Char(','));
  for (const QString &item : items) {
    bool isNumber = false;
    const int port = item.trimmed().toInt(&isNumber);
    if (!isNumber || port < 1 || port > 65535)
      return false;
  }
  return !text.trimmed().isEmpty();
}

// Checks the protection settings and folds them into the stored ones.
Json checkedFail2ban(const Json &stored, const Json &given)
{
  if (!given.is_object())
    reject(BadRequestCode, QStringLiteral("参数格式错误: fail2ban"));
  // Given keys overwrite the stored ones, unknown keys included. When nothing object-shaped is
  // stored, the settings start from defaultFail2ban.
  Json settings = stored.is_object() ? stored : defaultFail2ban();
  for (auto &[key, value] : given.items())
    settings[key] = value;
  for (const char *key : {"status", "cc", "scan", "web_old", "web_new"})
    if (!settings[key].is_boolean())
      reject(BadRequestCode, QStringLiteral("参数格式错误: fail2ban.%1").arg(QLatin1String(key)));
  for (const char *key :
       {"cc_max_try", "cc_find_time", "cc_band_time", "scan_max_try", "scan_find_time", "scan_band_time"}) {
    const Json &value = settings[key];
    // Strings are refused even when they hold digits; accepted numbers are stored back as
    // integers.
    const auto number = value.is_number() ? integerOf(value) : std::nullopt;
    if (!number || *number < 1)
      reject(RefusedCode, QStringLiteral("%1必须是大于0的整数").arg(QLatin1String(key)));
    settings[key] = *number;
  }
  for (const char *key : {"cc_port", "scan_port"})
    if (!isPortList(fromStd(settings[key])))
      reject(RefusedCode, QStringLiteral("端口必须是1到65535之间的数字，多个用英文逗号分隔"));
  // At least one of web_old and web_new must be on.
  if (!settings["web_old"].get<bool>() && !settings["web_new"].get<bool>())
    reject(RefusedCode, QStringLiteral("请选择适用范围"));
  return settings;
}

// Refuses while now is before install_done; rows with install_done 0 never wait.
void requireInstalledPanel(const QSqlRecord &q)
{
  if (now() < q.value(QStringLiteral("install_done")).toLongLong())
    reject(RefusedCode, QStringLiteral("宝塔面板正在安装，请稍等。"));
}

Json hostSearch(Call &call)
{
  // hostList applies the keyword; the total is the size of the returned list.
  Json list = hostList(call, call.text("keyword").trimmed());
  const auto total = qint64(list.size());
  // Filled key by key: an object made from a list of pairs copies the first value whole when its
  // room grows for the second.
  Json answer = ok();
  answer["host_list"] = std::move(list);
  answer["total"] = total;
  return answer;
}

// What adding and editing a server both send: its address, SSH port, account and password or key
// pair; refused unless each is there (and the key pair exists).
struct HostLogin {
  QString name;
  qint64 port = 0;
  QString user;
  QString password;
  qint64 sshId = 0;
};

// The password comes in as an argument because add uses it as sent, while update passes it through
// postedPassword first.
HostLogin needHostLogin(Call &call, const QString &password)
{
  HostLogin login;
  login.name = call.text("name").trimmed();
  if (login.name.isEmpty())
    reject(RefusedCode, QStringLiteral("请输入服务器IP"));
  login.port = needPort(call);
  login.user = call.text("user").trimmed();
  if (login.user.isEmpty())
    reject(RefusedCode, QStringLiteral("请输入SSH账号"));
  login.password = password;
  login.sshId = call.integer("ssh_id");
  if (login.password.isEmpty() && login.sshId <= 0)
    reject(RefusedCode, QStringLiteral("请输入密钥或者选择私钥"));
  refuseMissingKeyPair(call, login.sshId);
  return login;
}

Json hostAdd(Call &call)
{
  const auto [name, port, user, password, sshId] = needHostLogin(call, call.text("password"));
  const QString panel = call.text("panel_name", QStringLiteral("installed"));
  if (panel != u"bt" && panel != u"aaPanel" && panel != u"installed")
    reject(RefusedCode, QStringLiteral("不支持的面板：%1").arg(panel));
  refuseDuplicateName(call, name, 0);

  QString btUsername;
  QString btPassword;
  if (panel == u"bt") {
    // The Chinese edition cannot be installed without a vendor account.
    const QString wanted = call.text("bt_username").trimmed();
    const auto saved = savedAccount(call);
    // The requested username must equal the saved one exactly. Its password is then copied from
    // bt_account as stored, still sealed.
    if (wanted.isEmpty() || !saved || *saved != wanted)
      reject(PanelNeedsAccountCode, QStringLiteral("宝塔中文版面板需要先绑定宝塔账号"));
    QSqlQuery account = call.query(QStringLiteral("SELECT password FROM bt_account WHERE id = 1"));
    account.next();
    btUsername = wanted;
    btPassword = account.value(0).toString();
  }

  const Probe probe = probeServer(name);
  const bool installs = panel != u"installed";
  // An installed panel is found to be the Chinese edition, with no account bound yet.
  const QString storedPanel = installs ? panel : QStringLiteral("bt");
  // aaPanel answers on 7800 and the bt edition on 8888. The path is eight random characters.
  const int panelPort = storedPanel == u"aaPanel" ? 7800 : 8888;
  const QString panelUrl = QStringLiteral("https://%1:%2/%3").arg(name).arg(panelPort).arg(randomText(8));
  const QString alias = call.text("alias").trimmed();
  // fail2Ban starts from the defaults, with status switched on only when fail2ban_status is true.
  Json config{{"fail2Ban", defaultFail2ban()}};
  if (call.boolean("fail2ban_status"))
    config["fail2Ban"]["status"] = true;

  // The panel login is generated here: an eight-character user and a ten-character password,
  // sealed like the others.
  QSqlQuery q =
      call.query(QStringLiteral("INSERT INTO host (name, alias, port, user, password, ssh_id, panel_name, bt_username, "
                                "bt_password, install_done, cpu, mem, os, panel_url, panel_user, panel_password, "
                                "config, add_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {name, alias, port, user, atRest(call, password), sshId, storedPanel, btUsername, btPassword,
                  installs ? now() + InstallSeconds : 0, probe.cpu, probe.mem, probe.os, panelUrl, randomText(8),
                  atRest(call, randomText(10)), QString::fromStdString(config.dump()), now()});
  return hostAnswer(call, q.lastInsertId().toLongLong());
}

Json hostUpdate(Call &call)
{
  // Either id or host_id names the server. The old name is read first, so a rename re-probes cpu,
  // memory and system while an unchanged name keeps them.
  const qint64 id = call.has("id") ? call.needInt("id") : call.needInt("host_id");
  const QString oldName = findHost(call, id).value(QStringLiteral("name")).toString();
  const auto [name, port, user, password, sshId] = needHostLogin(call, postedPassword(call, call.text("password")));
  refuseDuplicateName(call, name, id);

  call.query(
      QStringLiteral("UPDATE host SET name = ?, alias = ?, port = ?, user = ?, password = ?, ssh_id = ? WHERE id = ?"),
      {name, call.text("alias").trimmed(), port, user, atRest(call, password), sshId, id});
  if (name != oldName) {
    const Probe probe = probeServer(name);
    call.query(QStringLiteral("UPDATE host SET cpu = ?, mem = ?, os = ? WHERE id = ?"),
               {probe.cpu, probe.mem, probe.os, id});
  }
  return hostAnswer(call, id);
}

Json hostDelete(Call &call)
{
  // A positive host_id deletes that one server after checking that it exists.
  if (const auto hostId = call.optInt("host_id"); hostId && *hostId > 0) {
    findHost(call, *hostId);
    deleteHosts(call, {*hostId});
    return ok();
  }
  const bool checkAll = call.boolean("check_all");
  const QList<qint64> checkIds = call.intList("check_ids");
  const QList<qint64> uncheckIds = call.intList("uncheck_ids");
  // The lists may be long: sets and one JSON parameter, never a scan per id.
  const QSet<qint64> unchecked(uncheckIds.cbegin(), uncheckIds.cend());
  QList<qint64> chosen;
  // With check_all, checkIds narrow the selection when given and uncheckIds exclude. Without it,
  // each checked id that is not also unchecked is taken: check [1, 2, 3] with uncheck [2] gives
  // [1, 3].
  if (checkAll) {
    Filter filter;
    if (!checkIds.isEmpty())
      filter.idIn(QStringLiteral("id"), checkIds);
    filter.idNotIn(QStringLiteral("id"), uncheckIds);
    QSqlQuery q = call.query(
        QStringLiteral("SELECT id FROM host") + filter.where() + QStringLiteral(" ORDER BY id DESC"), filter.values());
    while (q.next())
      chosen.append(q.value(0).toLongLong());
  } else {
    for (qint64 id : checkIds)
      if (!unchecked.contains(id))
        chosen.append(id);
  }
  if (chosen.isEmpty())
    reject(RefusedCode, QStringLiteral("请勾选需要删除的服务器"));
  deleteHosts(call, chosen);
  // count is the number of ids chosen above.
  return ok(Json{{"count", qint64(chosen.size())}});
}

Json hostConfigSet(Call &call)
{
  const qint64 id = call.needInt("host_id");
  const QSqlRecord q = findHost(call, id);
  requireInstalledPanel(q);
  // Stored text that does not parse, or is not an object, is replaced by an empty object; other
  // keys of a valid config are kept.
  Json config = Json::parse(q.value("config").toString().toStdString(), nullptr, false);
  if (!config.is_object())
    config = Json::object();
  config["fail2Ban"] = checkedFail2ban(config.value("fail2Ban", Json()), call.needJson("fail2ban"));
  call.query(QStringLiteral("UPDATE host SET config = ? WHERE id = ?"), {QString::fromStdString(config.dump()), id});
  return ok();
}

Json hostBtBind(Call &call)
{
  // Binds a vendor account to this server only; the saved account in bt_account is left as it is.
  const qint64 id = call.needInt("host_id");
  const QString username = call.needText("username").trimmed();
  const QString password = call.needText("password");
  findHost(call, id);
  checkAccountShape(username, password);
  call.query(QStringLiteral("UPDATE host SET bt_username = ?, bt_password = ? WHERE id = ?"),
             {username, atRest(call, password), id});
  return ok();
}

Json btAccountCheck(Call &call)
{
  // Checks the shape only; nothing is stored.
  checkAccountShape(call.needText("username").trimmed(), call.needText("password"));
  return ok();
}

Json btAccountSave(Call &call)
{
  const QString username = call.needText("username").trimmed();
  const QString password = call.needText("password");
  checkAccountShape(username, password);
  // Replaces the single row, so the last saved account wins.
  call.query(QStringLiteral("INSERT OR REPLACE INTO bt_account (id, username, password) VALUES (1, ?, ?)"),
             {username, atRest(call, password)});
  return ok();
}

Json hostBtDefaultGet(Call &call)
{
  // "account" returns the stored panel address and login, with the password unsealed. "temp"
  // returns a login link on the panel's origin with a fresh 48-character token and no credentials.
  const qint64 id = call.needInt("host_id");
  const QString type = call.needText("type");
  if (type != u"account" && type != u"temp")
    reject(BadRequestCode, QStringLiteral("参数格式错误: type"));
  const QSqlRecord q = findHost(call, id);
  requireInstalledPanel(q);
  const QString url = q.value("panel_url").toString();
  Json login;
  if (type == u"account") {
    login = Json{{"panel_url", url.toStdString()},
                 {"username", q.value("panel_user").toString().toStdString()},
                 {"password", fromRest(call, q.value("panel_password").toString()).toStdString()}};
  } else {
    const QString origin = url.section(QLatin1Char('/'), 0, 2);
    login = Json{{"panel_url", QStringLiteral("%1/login?tmp_token=%2").arg(origin, randomText(48)).toStdString()},
                 {"username", ""},
                 {"password", ""}};
  }
  // An empty msg: a non-empty one would tell the operator why the panel cannot be reached.
  return ok(Json{{"msg", ""}, {"bt_default", login}});
}

Json hostBtDefaultSet(Call &call)
{
  const qint64 id = call.needInt("host_id");
  const QString url = call.needNonEmpty("panel_url").trimmed();
  const QString username = call.needText("username");
  const QString password = call.needText("password");
  const QSqlRecord q = findHost(call, id);
  requireInstalledPanel(q);
  // Lengths are counted on the untrimmed text: at least 3 for the user and 5 for the password.
  if (username.size() < 3)
    reject(RefusedCode, QStringLiteral("账号长度不能小于3位"));
  if (password.size() < 5)
    reject(RefusedCode, QStringLiteral("密码长度不能小于5位"));
  call.query(QStringLiteral("UPDATE host SET panel_user = ?, panel_password = ? WHERE id = ?"),
             {username, atRest(call, password), id});
  return ok();
}

// One status message for the server named `name`.
Json hostStatus(Backend &backend, const QString &name)
{
  // Queries backend.database() directly rather than through a Call.
  QSqlQuery q(backend.database());
  q.prepare(
      QStringLiteral("SELECT panel_name, bt_username, install_done, add_time, cpu, mem FROM host WHERE name = ?"));
  q.addBindValue(name);
  const bool known = q.exec() && q.next();
  // An unknown name gets a not-found message, unless it names this machine, which reports its own
  // facts.
  if (!known && !isThisMachine(name))
    return Json{
        {"logs", {{"title", "服务器状态"}, {"content", QStringLiteral("未找到服务器%1").arg(name).toStdString()}}}};
  // The install log is built from the seconds since add_time, which hostAdd sets together with
  // install_done.
  if (known && now() < q.value("install_done").toLongLong()) {
    const qint64 started = q.value("add_time").toLongLong();
    return Json{
        {"logs",
         {{"title", "正在安装宝塔面板"}, {"content", installLog(now() - started, InstallSeconds).toStdString()}}}};
  }
  // authed is false only for a known bt server with no vendor account bound.
  const bool authed =
      !known || q.value("panel_name").toString() != u"bt" || !q.value("bt_username").toString().isEmpty();
  const MachineFacts facts = known ? MachineFacts{q.value("cpu").toInt(), q.value("mem").toInt(), {}} : thisMachine();
  return Json{{"system", systemFigures(name, facts.cores, facts.memoryGb, authed)}};
}

} // namespace

void registerServerMethods(Registry &r)
{
  r.addSchema(QString::fromLatin1(HostSchema));
  r.addSchema(QString::fromLatin1(BtAccountSchema));
  // Passwords of earlier versions were encrypted with the shared key.
  r.addMigration(2, QStringLiteral("servers_reseal"), [](Call &call) {
    // Each sealed column of host and bt_account is resealed from LegacySecret::ClientCipher by
    // resealLegacyColumn.
    for (const char *column : {"password", "bt_password", "panel_password"})
      resealLegacyColumn(call, QStringLiteral("host"), QString::fromLatin1(column), LegacySecret::ClientCipher);
    resealLegacyColumn(call, QStringLiteral("bt_account"), QStringLiteral("password"), LegacySecret::ClientCipher);
  });
  r.addMigration(22, QStringLiteral("servers_change_log"), addHostChangeLog);
  r.add(QStringLiteral("host.search"), hostSearch, Access::Reads);
  r.add(QStringLiteral("host.get"), [](Call &call) { return hostAnswer(call, call.needInt("host_id")); });
  r.add(QStringLiteral("host.add"), hostAdd);
  r.add(QStringLiteral("host.update"), hostUpdate);
  // Deletion is registered with Cost::Slow; the other methods use the registry's default cost.
  r.add(QStringLiteral("host.delete"), hostDelete, Cost::Slow);
  r.add(QStringLiteral("host.config.set"), hostConfigSet);
  r.add(QStringLiteral("host.bt.bind"), hostBtBind);
  r.add(QStringLiteral("host.bt.default.get"), hostBtDefaultGet);
  r.add(QStringLiteral("host.bt.default.set"), hostBtDefaultSet);
  r.add(QStringLiteral("bt.account.check"), btAccountCheck);
  r.add(QStringLiteral("bt.account.save"), btAccountSave);
  // hostStatus serves the status stream and gets the Backend instead of a Call.
  r.setStatusProvider(hostStatus);
}

} // namespace standin
