#include "standin_backend/host_list.h"

#include "standin_backend/clock.h"
#include "standin_backend/list_copy.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <vector>

namespace standin {

namespace {

// The columns a record reads. Texts come as their stored UTF-8 bytes, which the record holds as
// they are (as text they would be turned into UTF-16 and back, which costs more than the rest of
// reading a row).
constexpr auto RecordColumns =
    "id, CAST(name AS BLOB) AS name, CAST(alias AS BLOB) AS alias, port, CAST(user AS BLOB) AS user, "
    "CAST(password AS BLOB) AS password, ssh_id, CAST(panel_name AS BLOB) AS panel_name, "
    "CAST(bt_username AS BLOB) AS bt_username, install_done, cpu, mem, CAST(os AS BLOB) AS os, "
    "CAST(config AS BLOB) AS config, add_time";

// Where the two fields that are filled per answer stand in a record (see `readRows`).
constexpr std::size_t PasswordField = 5;
constexpr std::size_t BtStatusField = 9;

// More servers than this are read for each search instead of being kept.
constexpr std::size_t MaxKeptServers = 10000;
// More changed servers than this, and the copy is read again whole.
constexpr qsizetype MaxPatchedServers = 500;
// The changes the log keeps.
constexpr int LogWindow = 1000;

// Where each column stands in a query's rows, found once per query (reading a value by name looks
// the whole record up each time).
struct HostColumns {
  explicit HostColumns(const QSqlQuery &q)
  {
    const QSqlRecord columns = q.record();
    const auto at = [&](const char *name) { return columns.indexOf(QLatin1String(name)); };
    id = at("id"), name = at("name"), alias = at("alias"), port = at("port"), user = at("user"),
    password = at("password");
    sshId = at("ssh_id"), panelName = at("panel_name"), btUsername = at("bt_username"),
    installDone = at("install_done");
    cpu = at("cpu"), mem = at("mem"), os = at("os"), config = at("config"), addTime = at("add_time");
  }
  int id, name, alias, port, user, password, sshId, panelName, btUsername, installDone, cpu, mem, os, config, addTime;
};

// A server's settings as the client reads them. Servers mostly hold the same settings text, so a
// list decodes each distinct text once.
class HostSettings {
public:
  Json operator()(const QByteArray &text)
  {
    if (const auto known = m_decoded.constFind(text); known != m_decoded.cend())
      return *known;
    Json config = Json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (!config.is_object())
      config = Json::object();
    if (!config.contains("fail2Ban") || !config["fail2Ban"].is_object())
      config["fail2Ban"] = defaultFail2ban();
    if (m_decoded.size() < MaxKept)
      m_decoded.insert(text, config);
    return config;
  }

private:
  static constexpr qsizetype MaxKept = 64;
  QHash<QByteArray, Json> m_decoded;
};

struct HostRow {
  qint64 id = 0;
  qint64 installDone = 0;
  // The name and alias with ASCII letters in lower case, which is how LIKE compares them.
  QByteArray foldedName;
  QByteArray foldedAlias;
  QString sealedPassword;
  // Whether the record's password is enciphered for the list's current key.
  bool enciphered = false;
  Json record;
};

// Rows of the host table as records, newest first. The keys are written straight in their order
// (each is written once, so none is looked for first).
std::vector<HostRow> readRows(Call &call, const QString &where, const QVariantList &values)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT %1 FROM host").arg(QLatin1String(RecordColumns)) + where +
                               QStringLiteral(" ORDER BY id DESC"),
                           values);
  const HostColumns at(q);
  HostSettings settings;
  std::vector<HostRow> rows;
  while (q.next()) {
    HostRow &row = rows.emplace_back();
    row.id = q.value(at.id).toLongLong();
    row.installDone = q.value(at.installDone).toLongLong();
    const QByteArray name = q.value(at.name).toByteArray();
    const QByteArray alias = q.value(at.alias).toByteArray();
    row.foldedName = name.toLower();
    row.foldedAlias = alias.toLower();
    row.sealedPassword = q.value(at.password).toString();
    row.record = Json(Json::value_t::object);
    auto &fields = row.record.get_ref<Json::object_t &>();
    fields.reserve(15);
    const auto put = [&](const char *key, Json value) { fields.emplace_back(key, std::move(value)); };
    const auto text = [&](int column) { return Json(q.value(column).toByteArray().toStdString()); };
    put("id", row.id);
    put("name", name.toStdString());
    put("alias", alias.toStdString());
    put("port", q.value(at.port).toLongLong());
    put("user", text(at.user));
    put("password", std::string()); // PasswordField
    put("ssh_id", q.value(at.sshId).toLongLong());
    put("panel_name", text(at.panelName));
    put("bt_username", text(at.btUsername));
    put("bt_status", 1); // BtStatusField
    put("cpu", q.value(at.cpu).toLongLong());
    put("mem", q.value(at.mem).toLongLong());
    put("os", text(at.os));
    put("config", settings(q.value(at.config).toByteArray()));
    put("add_time", q.value(at.addTime).toLongLong());
  }
  return rows;
}

void encipher(Call &call, HostRow &row, const QString &key)
{
  const QString plain = call.backend.unseal(row.sealedPassword).value_or(QString());
  row.record.get_ref<Json::object_t &>().begin()[PasswordField].second =
      plain.isEmpty() ? std::string() : Backend::encryptForClient(plain, key).toStdString();
  row.enciphered = true;
}

Json answered(const HostRow &row, qint64 now)
{
  Json record = row.record;
  record.get_ref<Json::object_t &>().begin()[BtStatusField].second = now < row.installDone ? 0 : 1;
  return record;
}

// An entry of the change log: its number and the random mark it was written with. A change that is
// undone takes its number back, and the next change is given the same number again; the mark
// tells the two apart.
struct LogPoint {
  qint64 seq = 0;
  qint64 mark = 0;
  bool operator==(const LogPoint &) const = default;
};

struct HostListState {
  QMutex lock;
  std::optional<LogPoint> version; // the log's last entry when `rows` were brought up to date
  std::vector<HostRow> rows;
  QString cipherKey;
};

LogPoint lastChange(Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT seq, mark FROM host_change_log ORDER BY seq DESC LIMIT 1"));
  return q.next() ? LogPoint{q.value(0).toLongLong(), q.value(1).toLongLong()} : LogPoint{};
}

// Whether every change after `point` is still in the log (the oldest go, and undone ones vanish).
bool loggedSince(Call &call, LogPoint point)
{
  if (point.seq == 0) {
    QSqlQuery q = call.query(QStringLiteral("SELECT min(seq) FROM host_change_log"));
    return q.next() && (q.value(0).isNull() || q.value(0).toLongLong() == 1);
  }
  QSqlQuery q = call.query(QStringLiteral("SELECT mark FROM host_change_log WHERE seq = ?"), {point.seq});
  return q.next() && q.value(0).toLongLong() == point.mark;
}

// The servers changed after `point`, or nullopt when there are more than are worth reading one by one.
std::optional<QList<qint64>> changedSince(Call &call, LogPoint point)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT DISTINCT host_id FROM host_change_log WHERE seq > ? LIMIT ?"),
                           {point.seq, MaxPatchedServers + 1});
  QList<qint64> ids;
  while (q.next())
    ids.append(q.value(0).toLongLong());
  if (ids.size() > MaxPatchedServers)
    return std::nullopt;
  return ids;
}

// `rows` with the servers `ids` read again: gone, changed or new. Gives how many rows there are now.
std::size_t patchRows(Call &call, std::vector<HostRow> &rows, const QList<qint64> &ids)
{
  Filter filter;
  filter.idIn(QStringLiteral("id"), ids);
  std::vector<HostRow> fresh = readRows(call, filter.where(), filter.values());
  const QSet<qint64> changed(ids.cbegin(), ids.cend());
  std::erase_if(rows, [&](const HostRow &row) { return changed.contains(row.id); });
  for (HostRow &row : fresh) {
    const auto at =
        std::lower_bound(rows.begin(), rows.end(), row.id, [](const HostRow &kept, qint64 id) { return kept.id > id; });
    rows.insert(at, std::move(row));
  }
  return rows.size();
}

} // namespace

Json defaultFail2ban()
{
  return Json{{"status", false},     {"cc", false},         {"scan", false},   {"cc_max_try", 0},
              {"cc_find_time", 0},   {"cc_band_time", 0},   {"cc_port", ""},   {"scan_max_try", 0},
              {"scan_find_time", 0}, {"scan_band_time", 0}, {"scan_port", ""}, {"web_old", false},
              {"web_new", false}};
}

std::optional<Json> findHostRecord(Call &call, qint64 id)
{
  std::vector<HostRow> rows = readRows(call, QStringLiteral(" WHERE id = ?"), {id});
  if (rows.empty())
    return std::nullopt;
  encipher(call, rows.front(), call.sessionKey());
  return answered(rows.front(), nowSecs());
}

Json hostList(Call &call, const QString &keyword)
{
  auto state = std::static_pointer_cast<HostListState>(
      call.backend.areaState(QStringLiteral("servers.list"), [] { return std::make_shared<HostListState>(); }));
  // Read before the rows: a change that lands in between makes the copy newer than its point in
  // the log says, which costs reading that change once more and never serves an older copy.
  const LogPoint version = lastChange(call);
  const QString key = call.sessionKey();
  QMutexLocker lock(&state->lock);
  std::vector<HostRow> unkept;
  std::vector<HostRow> *rows = &state->rows;
  // What a transaction reads may still be undone: it is neither kept nor read from the copy.
  if (call.transactionDepth > 0) {
    unkept = readRows(call, {}, {});
    rows = &unkept;
  } else if (state->version != version) {
    const auto changed =
        state->version && loggedSince(call, *state->version) ? changedSince(call, *state->version) : std::nullopt;
    if (changed && patchRows(call, state->rows, *changed) <= MaxKeptServers) {
      state->version = version;
    } else {
      std::vector<HostRow> read = readRows(call, {}, {});
      if (read.size() <= MaxKeptServers) {
        state->rows = std::move(read);
        state->version = version;
        state->cipherKey = key;
      } else {
        unkept = std::move(read);
        rows = &unkept;
        state->rows = {};
        state->version.reset();
      }
    }
  }
  if (rows == &state->rows && state->cipherKey != key) {
    for (HostRow &row : state->rows)
      row.enciphered = false;
    state->cipherKey = key;
  }
  const QByteArray needle = keyword.toUtf8().toLower();
  const qint64 now = nowSecs();
  Json list = Json::array();
  auto &items = list.get_ref<Json::array_t &>();
  items.reserve(needle.isEmpty() ? rows->size() : 0);
  for (HostRow &row : *rows) {
    if (!needle.isEmpty() && !row.foldedName.contains(needle) && !row.foldedAlias.contains(needle))
      continue;
    if (!row.enciphered)
      encipher(call, row, key);
    items.push_back(answered(row, now));
  }
  return list;
}

void addHostChangeLog(Call &call)
{
  addChangeLog(call, ChangeLog{.table = QStringLiteral("host"),
                               .log = QStringLiteral("host_change_log"),
                               .triggers = QStringLiteral("host_change"),
                               .idColumn = QStringLiteral("host_id"),
                               .watched = {},
                               .marked = true,
                               .window = LogWindow});
}

} // namespace standin
