/*
 * Tracks the sites of an AI build as rows in a RecordList keyed by `row_key`, next to `m_sites`,
 * the site map the rows came from. A stage machine drives the work. startStage prepares every row,
 * and beginTitles and finishTitles bracket one title run. In the Sites stage, takeBuilds hands out
 * builds and finishBuild settles each one, either accepting the site, scheduling a retry or ending
 * the stage once every row has an id. A per-row generation, bumped on every restart or rebuild,
 * lets finishBuild drop answers meant for an older attempt.
 */
#include "site_packs/ai_build_queue.h"

#include "core/base/api_client.h"
#include "core/base/record_list.h"
#include "site_packs/ai_build_setup.h"

namespace tarvik {

namespace {

constexpr auto keyName = "row_key";

QString rowDomain(const Json &row)
{
  return jsonText(jsonAt(row, "domain"));
}

bool isGenerated(const Json &row)
{
  // A row counts as built as soon as it carries an `id` key.
  return row.contains("id");
}

} // namespace

QList<AiBuildAccount> aiBuildAccounts(const Json &setup)
{
  QList<AiBuildAccount> accounts;
  for (const Json &account : jsonAt(setup, "ai_list"))
    accounts.append({jsonInt(jsonAt(account, "id")), jsonText(jsonAt(account, "alias"))});
  return accounts;
}

QString AiBuildQueue::stageText(Stage stage)
{
  switch (stage) {
  case Stage::Idle:
    return {};
  case Stage::Titles:
    return QStringLiteral("生成标题");
  case Stage::TitlesRunning:
    return QStringLiteral("正在生成标题");
  case Stage::Sites:
    return QStringLiteral("生成网站");
  }
  return {};
}

AiBuildQueue::AiBuildQueue(QObject *parent) : QObject(parent), m_rows(new RecordList(this, keyName)) {}

void AiBuildQueue::setSites(const Json &siteMap)
{
  // Generations and retry times go with the old sites. `m_lastKey` keeps counting, so new rows
  // never reuse a key.
  m_sites.clear();
  m_generation.clear();
  m_retryAt.clear();
  if (siteMap.is_object()) {
    for (auto it = siteMap.begin(); it != siteMap.end(); ++it) {
      // Servers whose value is not an array, and entries that are not objects, are left out.
      if (!it.value().is_array())
        continue;
      for (const Json &site : it.value())
        if (site.is_object())
          m_sites.append({++m_lastKey, it.key(), site});
    }
  }
  Json rows = Json::array();
  for (const Site &site : m_sites)
    rows.push_back(rowFor(site, {}));
  m_rows->setRows(rows);
}

Json AiBuildQueue::siteMap() const
{
  Json map = Json::object();
  for (const Site &site : m_sites) {
    // Sites are regrouped by server in list order, so a server whose sites were all removed no
    // longer appears.
    if (!map.contains(site.server))
      map[site.server] = Json::array();
    map[site.server].push_back(site.site);
  }
  return map;
}

int AiBuildQueue::rowCount() const
{
  return m_rows->size();
}

int AiBuildQueue::indexOf(qint64 rowKey) const
{
  return m_rows->indexOf(Json(rowKey));
}

Json AiBuildQueue::rowAt(int index) const
{
  return index >= 0 && index < m_rows->size() ? m_rows->at(index) : Json();
}

Json AiBuildQueue::rowFor(const Site &site, const QString &message) const
{
  Json row = site.site;
  row["msg"] = toStd(message);
  row[keyName] = site.key;
  return row;
}

int AiBuildQueue::siteIndex(qint64 key) const
{
  for (int i = 0; i < m_sites.size(); ++i)
    if (m_sites[i].key == key)
      return i;
  return -1;
}

void AiBuildQueue::setStage(Stage stage)
{
  if (m_stage == stage)
    return;
  m_stage = stage;
  emit stageChanged();
}

void AiBuildQueue::setMessage(int index, const QString &message)
{
  Json row = m_rows->at(index);
  row["msg"] = toStd(message);
  m_rows->replace(row);
}

void AiBuildQueue::startStage(Stage stage)
{
  const QString prepared = QStringLiteral("准备") + stageText(stage);
  Json rows = Json::array();
  for (const Site &site : m_sites) {
    // Bumping every generation makes any build still in flight from an earlier stage stale.
    ++m_generation[site.key];
    rows.push_back(rowFor(site, prepared));
  }
  m_retryAt.clear();
  m_rows->setRows(rows);
  setStage(stage);
}

bool AiBuildQueue::beginTitles()
{
  if (m_stage != Stage::Titles)
    return false;
  setStage(Stage::TitlesRunning);
  return true;
}

bool AiBuildQueue::finishTitles(const std::optional<QStringList> &titles)
{
  if (m_stage != Stage::TitlesRunning)
    return false;
  // Titles are applied only when there is one for every row, and extra titles are ignored. With
  // too few, every title stays as it was, though the messages are still cleared.
  const bool applied = titles && titles->size() >= m_rows->size();
  Json rows = Json::array();
  for (int i = 0; i < m_rows->size(); ++i) {
    Json row = m_rows->at(i);
    row["msg"] = "";
    if (applied) {
      row["title"] = toStd((*titles)[i]);
      // The title also goes into `m_sites`, so siteMap and any later restart keep it.
      if (const int site = siteIndex(jsonInt(row[keyName])); site >= 0)
        m_sites[site].site["title"] = row["title"];
    }
    rows.push_back(row);
  }
  m_rows->setRows(rows);
  setStage(Stage::Idle);
  return applied;
}

bool AiBuildQueue::isBuilding(qint64 rowKey) const
{
  for (const Running &running : m_running)
    if (running.rowKey == rowKey)
      return true;
  return false;
}

QList<AiBuildQueue::Build> AiBuildQueue::takeBuilds(const QList<AiBuildAccount> &accounts, int modelCount,
                                                    bool ringLinks, int maxNew, qint64 nowMs)
{
  QList<Build> builds;
  if (m_stage != Stage::Sites)
    return builds;
  endIfDone();
  if (m_stage != Stage::Sites || modelCount <= 0)
    return builds;
  for (int i = 0; i < m_rows->size() && builds.size() < maxNew && buildsRunning() < modelCount; ++i) {
    const Json &row = m_rows->at(i);
    const qint64 key = jsonInt(jsonAt(row, keyName));
    const QString domain = rowDomain(row);
    if (jsonText(jsonAt(row, "title")).isEmpty() || isGenerated(row) || m_retryAt.value(key, 0) > nowMs)
      continue;
    const bool domainBusy = std::any_of(m_running.cbegin(), m_running.cend(),
                                        [&domain](const Running &running) { return running.domain == domain; });
    // Rows are spread over the accounts by position, not by load: with 2 models, row 3 takes slot
    // 1. A slot beyond the accounts list, or a domain that already has a build running, waits for
    // a later call.
    const int slot = i % modelCount;
    if (domainBusy || slot >= accounts.size())
      continue;
    Build build;
    build.ticket = ++m_lastTicket;
    build.rowKey = key;
    // A row with no entry in `m_generation` takes generation 0, which is the same value
    // finishBuild reads for it.
    build.generation = m_generation.value(key);
    build.index = i;
    build.site = row;
    build.account = accounts[slot];
    if (ringLinks)
      build.ringLink = ringLinkText(m_rows->rows(), i);
    m_running.insert(build.ticket, Running{key, domain});
    setMessage(i, QStringLiteral("正在生成网站 [") + build.account.alias + u']');
    builds.append(build);
  }
  return builds;
}

bool AiBuildQueue::finishBuild(const Build &build, const Json &answer, qint64 nowMs)
{
  m_running.remove(build.ticket);
  const int index = indexOf(build.rowKey);
  // An answer for a removed row, or for a row restarted since the build began, is discarded.
  if (index < 0 || m_generation.value(build.rowKey) != build.generation)
    return false;
  const Json &web = jsonAt(answer, "web");
  if (isSuccess(answer) && web.is_object() && web.contains("id")) {
    Json row = web;
    row["msg"] = "";
    row[keyName] = build.rowKey;
    if (!row.contains("host_name"))
      row["host_name"] = jsonAt(m_rows->at(index), "host_name");
    m_rows->replace(row);
    m_retryAt.remove(build.rowKey);
    if (const int site = siteIndex(build.rowKey); site >= 0 && !jsonText(jsonAt(row, "title")).isEmpty())
      m_sites[site].site["title"] = row["title"];
    endIfDone();
    return true;
  }
  // Outside the Sites stage, such as after stop, a failure only clears the row's message and
  // schedules no retry.
  if (m_stage != Stage::Sites) {
    setMessage(index, {});
    return true;
  }
  const QString message = isSuccess(answer) ? QStringLiteral("生成结果无效") : answerMessage(answer);
  setMessage(index, QStringLiteral("准备重试 [") + build.account.alias + QStringLiteral("] ") + message);
  // takeBuilds skips the row until nowMs passes this time.
  m_retryAt.insert(build.rowKey, nowMs + m_retryDelayMs);
  return true;
}

void AiBuildQueue::stop()
{
  if (m_stage != Stage::Sites)
    return;
  setStage(Stage::Idle);
  for (int i = 0; i < m_rows->size(); ++i) {
    const Json &row = m_rows->at(i);
    // Rows still building keep their message; finishBuild clears it when their answer comes back.
    if (!isGenerated(row) && !isBuilding(jsonInt(jsonAt(row, keyName))) && !jsonText(jsonAt(row, "msg")).isEmpty())
      setMessage(i, {});
  }
  m_retryAt.clear();
}

bool AiBuildQueue::allGenerated() const
{
  const Json &rows = m_rows->rows();
  return std::all_of(rows.begin(), rows.end(), [](const Json &row) { return isGenerated(row); });
}

void AiBuildQueue::endIfDone()
{
  if (m_stage == Stage::Sites && allGenerated())
    setStage(Stage::Idle);
}

bool AiBuildQueue::removeRow(qint64 rowKey)
{
  if (const int site = siteIndex(rowKey); site >= 0)
    m_sites.removeAt(site);
  m_generation.remove(rowKey);
  m_retryAt.remove(rowKey);
  // Removal goes by key, so a build still in flight for this row finds no index and is dropped.
  const bool removed = m_rows->remove(Json(rowKey));
  endIfDone();
  return removed;
}

bool AiBuildQueue::markRebuilt(qint64 rowKey)
{
  const int index = indexOf(rowKey);
  if (index < 0 || !isGenerated(m_rows->at(index)))
    return false;
  Json row = m_rows->at(index);
  row.erase("id");
  // Without its id the row counts as unbuilt again. The new generation makes any older answer
  // stale, and the stage switches back to Sites.
  row["msg"] = "准备重构网站";
  ++m_generation[rowKey];
  m_retryAt.remove(rowKey);
  m_rows->replace(row);
  setStage(Stage::Sites);
  return true;
}

std::optional<AiBuildAccount> AiBuildQueue::rebuildAccount(int index, const QList<AiBuildAccount> &accounts)
{
  if (accounts.isEmpty() || index < 0)
    return std::nullopt;
  // Accounts are taken round robin by row index: index 5 with 2 accounts uses the second one.
  return accounts[index % accounts.size()];
}

} // namespace tarvik
