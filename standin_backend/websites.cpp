/*
 * Stores websites and their domain index, and runs timed website tasks that do no real work: a
 * task is a web_tasks row with a start, a duration and a list of step texts. Starting a task
 * writes the row and puts its first step in the website's msg, which marks the site busy.
 * settleWebsiteTasks, run before a site is read, moves msg through the steps as time passes. Once
 * the duration is over it removes the row and applies the final tip, status and ssl, or deletes
 * the website. Changes that touch several tables run in call.transaction, so they succeed or fail
 * together.
 */
#include "standin_backend/clock.h"
#include "standin_backend/site_file_tree.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QRegularExpression>

namespace standin {

namespace {

// Reads `key` as text: missing or null gives an empty string, a string gives its value, and any
// other JSON value gives its serialised form, e.g. 5 gives "5".
QString textField(const Json &site, const char *key)
{
  const auto it = site.find(key);
  if (it == site.end() || it->is_null())
    return {};
  if (it->is_string())
    return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Reads `key` as an integer: missing or null gives `fallback`, true/false give 1/0, then whatever
// integerOf yields, then the string "true" (spaces trimmed) gives 1, and anything else gives
// `fallback`.
qint64 intField(const Json &site, const char *key, qint64 fallback = 0)
{
  const auto it = site.find(key);
  if (it == site.end() || it->is_null())
    return fallback;
  if (it->is_boolean())
    return it->get<bool>() ? 1 : 0;
  if (const auto number = integerOf(*it))
    return *number;
  if (it->is_string() && QString::fromStdString(it->get<std::string>()).trimmed() == u"true")
    return 1;
  return fallback;
}

} // namespace

// Turns a ';'-separated string, or an array of such strings, into trimmed lower-case domains with
// no empties or repeats, keeping the first occurrence; e.g. " A.com;a.com;;b.com" gives [a.com,
// b.com]. Other JSON types give an empty list.
QStringList splitDomains(const Json &value)
{
  QStringList raw;
  if (value.is_array()) {
    for (const Json &item : value)
      if (item.is_string())
        raw += QString::fromStdString(item.get<std::string>()).split(u';');
  } else if (value.is_string()) {
    raw = QString::fromStdString(value.get<std::string>()).split(u';');
  }
  QStringList domains;
  for (const QString &d : raw) {
    const QString domain = d.trimmed().toLower();
    if (!domain.isEmpty() && !domains.contains(domain))
      domains.append(domain);
  }
  return domains;
}

QList<WebsiteDomains> websiteDomains(const Call &call, const QList<qint64> &ids)
{
  Filter filter;
  filter.idIn(QStringLiteral("id"), ids);
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, domain FROM websites") + filter.where() + QStringLiteral(" ORDER BY id"),
                 filter.values());
  QList<WebsiteDomains> sites;
  while (q.next())
    sites.append({q.value(0).toLongLong(), splitDomains(Json(q.value(1).toString().toStdString()))});
  return sites;
}

// Whether `domain` has the shape the pattern accepts: one or more labels, each followed by a dot,
// then a last part of two to six Latin letters or CJK characters.
bool isBindableDomain(const QString &domain)
{
  static const QRegularExpression pattern(
      QStringLiteral("^((?!-)([A-Za-z\\d_-]{1,63}|^[*])(?<!-)\\.)+[A-Za-z\\x{4e00}-\\x{9fa5}]{2,6}$"));
  return pattern.match(domain).hasMatch();
}

// Returns the first of `domains` already in this server's domain index, as stored, or an empty
// string when none is; the same name on another server does not count.
QString boundDomain(const Call &call, qint64 hostId, const QStringList &domains)
{
  for (const QString &domain : domains) {
    QSqlQuery q = call.query(QStringLiteral("SELECT domain FROM web_domains WHERE host_id = ? AND domain = ?"),
                             {hostId, domain.toLower()});
    if (q.next())
      return q.value(0).toString();
  }
  return {};
}

qint64 addWebsite(const Call &call, const Json &site)
{
  // A missing "domain" key goes through as null, which splitDomains turns into an empty list and
  // so into the refusal below.
  const QStringList domains = splitDomains(site.contains("domain") ? site.at("domain") : Json());
  if (domains.isEmpty())
    reject(BadRequestCode, QStringLiteral("请填写网站域名"));
  // host_id is 0 when absent.
  const qint64 hostId = intField(site, "host_id");
  const qint64 now = nowSecs();
  qint64 id = 0;
  // The domain check, the website and its domain index stand or fall together.
  call.transaction([&] {
    // Checked inside the transaction, so the check and the inserts see the same data.
    const QString taken = boundDomain(call, hostId, domains);
    if (!taken.isEmpty())
      reject(BadRequestCode, QStringLiteral("域名「%1」已存在，请不要重复绑定。").arg(taken));
    // domain stores the cleaned names joined by ';' and status defaults to 1; up_time and
    // created_at get the same seconds value.
    QSqlQuery q = call.query(
        QStringLiteral("INSERT INTO websites (domain, title, gid, host_id, host_name, image, app_base, app_pack, "
                       "ssl, ssl_auto, status, msg, tip, up_time, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {domains.join(u';'), textField(site, "title"), intField(site, "gid"), hostId, textField(site, "host_name"),
         textField(site, "image"), textField(site, "app_base"), textField(site, "app_pack"), intField(site, "ssl"),
         intField(site, "ssl_auto"), intField(site, "status", 1), textField(site, "msg"), textField(site, "tip"), now,
         now});
    // The new row's id, used by the domain index rows and the updates below.
    id = q.lastInsertId().toLongLong();
    // One web_domains row per name; boundDomain looks these up for later websites on the same
    // host.
    for (const QString &domain : domains)
      call.query(QStringLiteral("INSERT INTO web_domains (web_id, host_id, domain) VALUES (?, ?, ?)"),
                 {id, hostId, domain});
    // Root folder and back-office account: columns of a later version, written only when given, so
    // that sample data made before them still goes in.
    if (site.contains("path"))
      call.query(QStringLiteral("UPDATE websites SET path = ? WHERE id = ?"), {textField(site, "path"), id});
    // The password is stored as sealed by the backend; websiteFromRow unseals it before sending it
    // out.
    if (site.contains("a_user"))
      call.query(QStringLiteral("UPDATE websites SET a_user = ?, a_pwd = ? WHERE id = ?"),
                 {textField(site, "a_user"), call.backend.seal(textField(site, "a_pwd")), id});
  });
  return id;
}

void deleteWebsitesOfHosts(const Call &call, const QList<qint64> &hostIds)
{
  // Nothing to delete for an empty list, so it returns before any filter or transaction.
  if (hostIds.isEmpty())
    return;
  Filter filter;
  filter.idIn(QStringLiteral("host_id"), hostIds);
  call.transaction([&] {
    // The domain index follows by its foreign key; stated here too, so that it never depends on
    // the connection's foreign-key setting.
    call.query(QStringLiteral("DELETE FROM web_domains") + filter.where(), filter.values());
    call.query(QStringLiteral("DELETE FROM websites") + filter.where(), filter.values());
  });
}

void deleteWebsites(const Call &call, const QList<qint64> &webIds)
{
  if (webIds.isEmpty())
    return;
  Filter byWeb;
  byWeb.idIn(QStringLiteral("web_id"), webIds);
  Filter byId;
  byId.idIn(QStringLiteral("id"), webIds);
  call.transaction([&] {
    // Tasks and domain rows go before the websites rows they refer to. All three run in one
    // transaction, so a failure leaves every table as it was.
    call.query(QStringLiteral("DELETE FROM web_tasks") + byWeb.where(), byWeb.values());
    call.query(QStringLiteral("DELETE FROM web_domains") + byWeb.where(), byWeb.values());
    call.query(QStringLiteral("DELETE FROM websites") + byId.where(), byId.values());
  });
}

// The select list that websiteRecord uses and websiteFromRow reads through rowToJson. It expects
// websites as w and web_groups as g, and group_name is empty when the website has no group.
QString websiteColumns()
{
  return QStringLiteral(
      "w.id, w.domain, w.title, w.gid, COALESCE(g.name, '') AS group_name, w.host_id, w.host_name, "
      "w.image, w.app_base, w.app_pack, w.ssl, w.ssl_auto, w.status, w.msg, w.tip, w.up_time, w.created_at, "
      "w.path, w.a_user, w.a_pwd, "
      // the articles still waiting to be published there (methods_media.cpp)
      "(SELECT COUNT(*) FROM article_publish p WHERE p.web_id = w.id AND p.status = 0) AS article_remain");
}

Json websiteFromRow(const Call &call, const QSqlQuery &query)
{
  Json record = rowToJson(query);
  Json domainList = Json::array();
  // The stored ';'-joined domain becomes a JSON array, with empty parts skipped.
  for (const QString &d : QString::fromStdString(record["domain"].get<std::string>()).split(u';', Qt::SkipEmptyParts))
    domainList.push_back(d.toStdString());
  record["domain"] = domainList;
  // ssl goes out as a boolean: any non-zero value is true.
  record["ssl"] = record["ssl"].get<qint64>() != 0;
  // An empty or non-text path falls back to the default root of the first domain; with no domains
  // the value stays as stored.
  if ((!record["path"].is_string() || record["path"].get<std::string>().empty()) && !domainList.empty())
    record["path"] = defaultSiteRoot(QString::fromStdString(domainList[0].get<std::string>())).toStdString();
  // The back-office password goes out encrypted for this caller only.
  const std::optional<QString> password = call.backend.unseal(
      record["a_pwd"].is_string() ? QString::fromStdString(record["a_pwd"].get<std::string>()) : QString());
  // Only a non-empty password that unseals is sent, encrypted with this caller's session key; in
  // every other case an empty string is sent.
  record["a_pwd"] = password && !password->isEmpty()
                        ? Backend::encryptForClient(*password, call.sessionKey()).toStdString()
                        : std::string();
  // A stored picture path is a file this backend serves; outside addresses stay as they are.
  const std::string image = record["image"].get<std::string>();
  if (!image.empty() && image.front() == '/')
    record["image"] = QStringLiteral("http://127.0.0.1:%1").arg(call.backend.port()).toStdString() + image;
  return record;
}

Json websiteRecord(const Call &call, qint64 id)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT ") + websiteColumns() +
                               QStringLiteral(" FROM websites w LEFT JOIN web_groups g ON g.id = w.gid WHERE w.id = ?"),
                           {id});
  // A missing website gives JSON null rather than a refusal.
  if (!q.next())
    return nullptr;
  return websiteFromRow(call, q);
}

void startWebsiteTask(const Call &call, qint64 webId, const WebsiteTask &task)
{
  // With no steps the task still gets one step text, so msg is non-empty and the site reads as
  // busy.
  const QStringList steps = task.steps.isEmpty() ? QStringList{QStringLiteral("任务执行中...")} : task.steps;
  Json stepList = Json::array();
  for (const QString &step : steps)
    stepList.push_back(step.toStdString());
  const qint64 now = nowMs();
  call.transaction([&] {
    // INSERT OR REPLACE replaces a row that clashes on the table's key. duration_ms is at least 1,
    // so settleWebsiteTasks never divides by zero. An absent final status or ssl is bound as NULL,
    // which settling reads as keeping the current value.
    call.query(
        QStringLiteral("INSERT OR REPLACE INTO web_tasks (web_id, kind, started_ms, duration_ms, steps, final_tip, "
                       "final_status, final_ssl, remove_when_done) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {webId, task.kind, now, qMax<qint64>(1, task.durationMs), QString::fromStdString(stepList.dump()),
         task.finalTip, task.finalStatus ? QVariant(*task.finalStatus) : QVariant(),
         task.finalSsl ? QVariant(qint64(*task.finalSsl)) : QVariant(), qint64(task.removeWhenDone)});
    // The first step goes into msg at once; up_time is in seconds, while task times are in
    // milliseconds.
    call.query(QStringLiteral("UPDATE websites SET msg = ?, up_time = ? WHERE id = ?"),
               {steps.first(), now / 1000, webId});
  });
}

// Starts the same task on every website whose id `idsSql` yields, with `values` as its parameters.
// When `tipWithoutProgram` is non-empty, websites whose app_base is blank (spaces, tabs and line
// breaks ignored) get it as their final tip instead of the task's.
void startWebsiteTasksWhere(const Call &call, const QString &idsSql, const QVariantList &values,
                            const WebsiteTask &task, const QString &tipWithoutProgram)
{
  const QStringList steps = task.steps.isEmpty() ? QStringList{QStringLiteral("任务执行中...")} : task.steps;
  Json stepList = Json::array();
  for (const QString &step : steps)
    stepList.push_back(step.toStdString());
  const qint64 now = nowMs();
  // idsSql is spliced in as a subquery or list, so its parameters come after all fixed ones in
  // both statements below.
  const QString chosen = QStringLiteral(" IN (") + idsSql + u')';
  call.transaction([&] {
    // The CASE binds tipWithoutProgram twice, once for the test and once as the result, then
    // finalTip; the bound list must keep exactly this order.
    call.query(
        QStringLiteral("INSERT OR REPLACE INTO web_tasks (web_id, kind, started_ms, duration_ms, steps, final_tip, "
                       "final_status, final_ssl, remove_when_done) SELECT w.id, ?, ?, ?, ?, "
                       "CASE WHEN ? <> '' AND trim(w.app_base, ' ' || char(9, 10, 13)) = '' THEN ? ELSE ? END, ?, ?, ? "
                       "FROM websites w WHERE w.id") +
            chosen,
        QVariantList{task.kind, now, qMax<qint64>(1, task.durationMs), QString::fromStdString(stepList.dump()),
                     tipWithoutProgram, tipWithoutProgram, task.finalTip,
                     task.finalStatus ? QVariant(*task.finalStatus) : QVariant(),
                     task.finalSsl ? QVariant(qint64(*task.finalSsl)) : QVariant(), qint64(task.removeWhenDone)} +
            values);
    call.query(QStringLiteral("UPDATE websites SET msg = ?, up_time = ? WHERE id") + chosen,
               QVariantList{steps.first(), now / 1000} + values);
  });
}

// Ends the tasks of `webIds` at once without applying their final values; clearing msg makes the
// sites idle again.
void stopWebsiteTasks(const Call &call, const QList<qint64> &webIds)
{
  if (webIds.isEmpty())
    return;
  Filter tasks;
  tasks.idIn(QStringLiteral("web_id"), webIds);
  Filter sites;
  sites.idIn(QStringLiteral("id"), webIds);
  call.transaction([&] {
    call.query(QStringLiteral("DELETE FROM web_tasks") + tasks.where(), tasks.values());
    call.query(QStringLiteral("UPDATE websites SET msg = ''") + sites.where(), sites.values());
  });
}

void settleWebsiteTasks(const Call &call)
{
  const qint64 now = nowMs();
  struct Running {
    qint64 webId;
    qint64 startedMs;
    qint64 durationMs;
    QString steps;
    QString finalTip;
    QVariant finalStatus;
    QVariant finalSsl;
    bool removeWhenDone;
  };
  // Most readers find nothing to settle and take no write lock.
  if (!call.query(QStringLiteral("SELECT 1 FROM web_tasks LIMIT 1")).next())
    return;
  call.transaction([&] {
    // Read under the write lock: a task read before it, then stopped by another writer, would have
    // its step written back once the lock came.
    QList<Running> running;
    QSqlQuery q = call.query(QStringLiteral("SELECT web_id, started_ms, duration_ms, steps, final_tip, final_status, "
                                            "final_ssl, remove_when_done FROM web_tasks"));
    // A NULL comes back as a null text, which would bind as '' rather than NULL: read it as no value.
    const auto optional = [&q](int column) { return q.isNull(column) ? QVariant() : q.value(column); };
    while (q.next())
      running.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toString(),
                      q.value(4).toString(), optional(5), optional(6), q.value(7).toLongLong() != 0});
    for (const Running &task : running) {
      // Time since the task started, in milliseconds, compared below with its duration.
      const qint64 elapsed = now - task.startedMs;
      if (elapsed >= task.durationMs) {
        // The task row goes first: a reader on another worker that settles at the same moment then
        // finds nothing left to finish.
        QSqlQuery gone = call.query(QStringLiteral("DELETE FROM web_tasks WHERE web_id = ? AND started_ms = ?"),
                                    {task.webId, task.startedMs});
        // No row deleted means another worker already settled this task, so its final values are
        // not applied twice.
        if (gone.numRowsAffected() <= 0)
          continue;
        // A task marked remove_when_done deletes the website with its domains and tasks instead of
        // setting final values.
        if (task.removeWhenDone) {
          deleteWebsites(call, {task.webId});
          continue;
        }
        // The tip changes only for a non-empty final tip; status and ssl change only when their
        // value is not NULL, through COALESCE.
        call.query(QStringLiteral("UPDATE websites SET msg = '', up_time = ?, "
                                  "tip = CASE WHEN ? <> '' THEN ? ELSE tip END, status = COALESCE(?, status), "
                                  "ssl = COALESCE(?, ssl) WHERE id = ?"),
                   {now / 1000, task.finalTip, task.finalTip, task.finalStatus, task.finalSsl, task.webId});
        continue;
      }
      const std::optional<Json> steps = parseJsonBounded(task.steps.toStdString(), 2);
      // Steps that are not a non-empty JSON array leave msg as it is.
      if (!steps || !steps->is_array() || steps->empty())
        continue;
      // The step is chosen by the share of the duration that has passed, clamped to the list. With
      // 3 steps and 9000 ms, 4000 ms elapsed gives 4000*3/9000 = 1, the second step.
      const qint64 index =
          qBound<qint64>(0, elapsed * qint64(steps->size()) / task.durationMs, qint64(steps->size()) - 1);
      const Json &step = (*steps)[size_t(index)];
      // Only a text step is written, and only when msg differs, so an unchanged step causes no row
      // change.
      if (step.is_string())
        call.query(QStringLiteral("UPDATE websites SET msg = ? WHERE id = ? AND msg <> ?"),
                   {QString::fromStdString(step.get<std::string>()), task.webId,
                    QString::fromStdString(step.get<std::string>())});
    }
  });
}

} // namespace standin
