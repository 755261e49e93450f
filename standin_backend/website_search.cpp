#include "standin_backend/website_search.h"

#include "standin_backend/list_copy.h"
#include "standin_backend/text_store.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <vector>

namespace standin {

namespace {

constexpr int kTrigram = 3;
constexpr quint32 kNone = kNoSlot;
// How many changes the log keeps. A copy further behind than that is read again whole.
constexpr int kLogWindow = 20000;
constexpr int kOrders = 5;

struct Row {
  qint64 id = 0;
  qint64 upTime = 0;
  qint64 createdAt = 0;
  qint64 status = 0;
  qint64 gid = 0;
  qint64 hostId = 0;
  quint32 asciiEntry = kNone; // texts with ASCII letters in lower case
  quint32 foldEntry = kNone;  // texts in lower case, for the rows where that differs from the above
  bool live = false;
  bool tip = false;
  bool task = false;
};

using Less = bool (*)(const Row &, const Row &);

Less lessFor(WebsiteQuery::Order order)
{
  switch (order) {
  case WebsiteQuery::Order::IdAsc:
    return [](const Row &a, const Row &b) { return a.id < b.id; };
  case WebsiteQuery::Order::UpTimeDesc:
    return [](const Row &a, const Row &b) { return a.upTime != b.upTime ? a.upTime > b.upTime : a.id > b.id; };
  case WebsiteQuery::Order::UpTimeAsc:
    return [](const Row &a, const Row &b) { return a.upTime != b.upTime ? a.upTime < b.upTime : a.id < b.id; };
  case WebsiteQuery::Order::CreatedDesc:
    return
        [](const Row &a, const Row &b) { return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id; };
  case WebsiteQuery::Order::IdDesc:
    break;
  }
  return [](const Row &a, const Row &b) { return a.id > b.id; };
}

const QString kRowColumns = QStringLiteral(
    "SELECT id, up_time, created_at, status, gid, host_id, tip <> '', msg <> '', domain, title FROM websites");

// The websites as of one position in the change log. Rows keep their slot while they live; the
// slot of a deleted one is given to the next new one.
class SearchCopy {
public:
  qint64 version = -1; // the last change of the log it holds

  const std::vector<Row> &rows() const { return m_rows; }
  const QHash<qint64, quint32> &slotOfId() const { return m_slotOfId; }
  bool hasOrder(WebsiteQuery::Order order) const { return m_made[size_t(order)]; }
  // The live slots in the order, once made.
  const std::vector<quint32> &inOrder(WebsiteQuery::Order order) const { return m_orders[size_t(order)]; }

  void makeOrder(WebsiteQuery::Order order)
  {
    const auto i = size_t(order);
    if (m_made[i])
      return;
    std::vector<quint32> &sorted = m_orders[i];
    sorted.clear();
    for (quint32 slot = 0; slot < m_rows.size(); ++slot)
      if (m_rows[slot].live)
        sorted.push_back(slot);
    const Less less = lessFor(order);
    std::sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) { return less(m_rows[a], m_rows[b]); });
    m_made[i] = true;
  }

  // Every row from `q` (the columns of kRowColumns), in place of what the copy held.
  void readAll(QSqlQuery &q)
  {
    const std::array<bool, kOrders> made = m_made;
    *this = SearchCopy();
    while (q.next())
      put(q);
    m_changed.clear();
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i])
        makeOrder(WebsiteQuery::Order(i));
  }

  // The rows of `ids` as `q` (the columns of kRowColumns) holds them now; those it does not hold
  // are gone.
  void readChanged(const QSet<qint64> &ids, QSqlQuery &q)
  {
    QSet<qint64> gone = ids;
    while (q.next())
      gone.remove(put(q));
    for (qint64 id : std::as_const(gone))
      remove(id);
    settleChanges();
  }

private:
  qint64 put(const QSqlQuery &q)
  {
    const qint64 id = q.value(0).toLongLong();
    quint32 slot;
    if (const auto known = m_slotOfId.constFind(id); known != m_slotOfId.cend()) {
      slot = *known;
      dropTexts(m_rows[slot]);
    } else if (!m_freeSlots.empty()) {
      slot = m_freeSlots.back();
      m_freeSlots.pop_back();
      m_slotOfId.insert(id, slot);
    } else {
      slot = quint32(m_rows.size());
      m_rows.emplace_back();
      m_slotOfId.insert(id, slot);
    }
    Row &row = m_rows[slot];
    row = Row{id,
              q.value(1).toLongLong(),
              q.value(2).toLongLong(),
              q.value(3).toLongLong(),
              q.value(4).toLongLong(),
              q.value(5).toLongLong(),
              kNone,
              kNone,
              true,
              q.value(6).toBool(),
              q.value(7).toBool()};
    const QString domain = q.value(8).toString();
    const QString title = q.value(9).toString();
    const QByteArray asciiDomain = asciiLower(domain.toUtf8());
    const QByteArray asciiTitle = asciiLower(title.toUtf8());
    row.asciiEntry = m_ascii.add(slot, asciiDomain, asciiTitle);
    const QByteArray foldedDomain = domain.toLower().toUtf8();
    const QByteArray foldedTitle = title.toLower().toUtf8();
    // Kept apart only where lower case reaches past ASCII (its texts may differ in length).
    if (foldedDomain != asciiDomain || foldedTitle != asciiTitle)
      row.foldEntry = m_folded.add(slot, foldedDomain, foldedTitle);
    m_changed.push_back(slot);
    return id;
  }

  void remove(qint64 id)
  {
    const auto known = m_slotOfId.find(id);
    if (known == m_slotOfId.end())
      return;
    const quint32 slot = *known;
    m_slotOfId.erase(known);
    dropTexts(m_rows[slot]);
    m_rows[slot] = Row();
    m_freeSlots.push_back(slot);
    m_changed.push_back(slot);
  }

  void dropTexts(Row &row)
  {
    if (row.asciiEntry != kNone)
      m_ascii.drop(row.asciiEntry);
    if (row.foldEntry != kNone)
      m_folded.drop(row.foldEntry);
    row.asciiEntry = row.foldEntry = kNone;
  }

  // Moves the changed rows to their places in each order made so far: the others keep theirs, and
  // the changed ones, sorted among themselves, are merged in.
  void settleChanges()
  {
    std::vector<bool> changed(m_rows.size(), false);
    std::vector<quint32> live;
    for (quint32 slot : m_changed) {
      if (changed[slot])
        continue;
      changed[slot] = true;
      if (m_rows[slot].live)
        live.push_back(slot);
    }
    m_changed.clear();
    for (size_t i = 0; i < m_orders.size(); ++i) {
      if (!m_made[i])
        continue;
      const Less less = lessFor(WebsiteQuery::Order(i));
      const auto before = [&](quint32 a, quint32 b) { return less(m_rows[a], m_rows[b]); };
      std::vector<quint32> kept;
      kept.reserve(m_orders[i].size());
      for (quint32 slot : m_orders[i])
        if (!changed[slot])
          kept.push_back(slot);
      std::vector<quint32> moved = live;
      std::sort(moved.begin(), moved.end(), before);
      m_orders[i].clear();
      m_orders[i].reserve(kept.size() + moved.size());
      std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), std::back_inserter(m_orders[i]), before);
    }
    if (m_ascii.wantsCompacting())
      m_ascii = m_ascii.compacted([&](quint32 slot, quint32 entry) { m_rows[slot].asciiEntry = entry; });
    if (m_folded.wantsCompacting())
      m_folded = m_folded.compacted([&](quint32 slot, quint32 entry) { m_rows[slot].foldEntry = entry; });
  }

public:
  // How many of the search words each row holds (in its domains or in its title, never across the
  // two), counted in order: a row counts a word only when it held every one before it.
  std::vector<quint32> wordsHeld(const QStringList &words) const
  {
    std::vector<quint32> held(m_rows.size(), 0);
    quint32 done = 0;
    for (const QString &word : words) {
      // As the trigram index reads words of three characters or more: any case; shorter words as
      // LIKE reads them: ASCII letters in any case.
      const bool anyCase = word.toUcs4().size() >= kTrigram;
      const QByteArray needle = anyCase ? word.toLower().toUtf8() : asciiLower(word.toUtf8());
      bool any = false;
      const auto mark = [&](quint32 slot) {
        if (held[slot] == done) {
          held[slot] = done + 1;
          any = true;
        }
      };
      m_ascii.find(needle, [&](quint32 slot) {
        if (!anyCase || m_rows[slot].foldEntry == kNone)
          mark(slot);
      });
      if (anyCase)
        m_folded.find(needle, mark);
      ++done;
      if (!any) // no row holds every word so far: none will
        break;
    }
    return held;
  }

private:
  std::vector<Row> m_rows;
  std::vector<quint32> m_freeSlots;
  QHash<qint64, quint32> m_slotOfId;
  TextStore m_ascii;
  TextStore m_folded;
  std::array<std::vector<quint32>, kOrders> m_orders;
  std::array<bool, kOrders> m_made{};
  std::vector<quint32> m_changed; // slots changed since the orders were last settled
};

// The backend's copy. Searches read it together; bringing it up to date is done by one at a time.
struct SearchState {
  QReadWriteLock lock;
  SearchCopy copy;
};

// The changes the log holds: the first and the last.
struct LogSpan {
  qint64 first = 0;
  qint64 last = 0;
};

LogSpan logSpan(const Call &call)
{
  // Two lookups: min and max together would read the whole log.
  QSqlQuery q =
      call.query(QStringLiteral("SELECT (SELECT min(seq) FROM web_change_log), (SELECT max(seq) FROM web_change_log)"));
  return q.next() ? LogSpan{q.value(0).toLongLong(), q.value(1).toLongLong()} : LogSpan{};
}

// Reads the changes after the copy's version up to `span.last` (a change made meanwhile comes
// again with its own later entry: reading a row twice does no harm). A copy the log no longer
// reaches back to is read whole.
void bringUpToDate(const Call &call, SearchCopy &copy, const LogSpan &span)
{
  if (copy.version >= span.last)
    return;
  if (copy.version < 0 || span.first > copy.version + 1) {
    QSqlQuery all = call.query(kRowColumns);
    copy.readAll(all);
  } else {
    QSet<qint64> ids;
    QSqlQuery changed =
        call.query(QStringLiteral("SELECT DISTINCT web_id FROM web_change_log WHERE seq > ? AND seq <= ?"),
                   {copy.version, span.last});
    while (changed.next())
      ids.insert(changed.value(0).toLongLong());
    QSqlQuery rows = call.query(
        kRowColumns + QStringLiteral(" WHERE id IN (SELECT web_id FROM web_change_log WHERE seq > ? AND seq <= ?)"),
        {copy.version, span.last});
    copy.readChanged(ids, rows);
  }
  copy.version = span.last;
}

WebsitePage pageOf(const SearchCopy &copy, const WebsiteQuery &query, qint64 offset, qint64 limit)
{
  const std::vector<Row> &rows = copy.rows();
  const std::vector<quint32> held = query.words.isEmpty() ? std::vector<quint32>() : copy.wordsHeld(query.words);
  const auto allWords = quint32(query.words.size());
  const QSet<qint64> statuses(query.statuses.cbegin(), query.statuses.cend());
  auto matches = [&](quint32 slot) {
    const Row &row = rows[slot];
    if (!row.live)
      return false;
    switch (query.tab) {
    case WebsiteQuery::Tab::Installed:
      if (row.status <= 0)
        return false;
      break;
    case WebsiteQuery::Tab::Tip:
      if (!row.tip)
        return false;
      break;
    case WebsiteQuery::Tab::Task:
      if (!row.task)
        return false;
      break;
    case WebsiteQuery::Tab::All:
      break;
    }
    if ((query.gid > 0 && row.gid != query.gid) || (query.hostId > 0 && row.hostId != query.hostId))
      return false;
    if (!statuses.isEmpty() && !statuses.contains(row.status))
      return false;
    return held.empty() || held[slot] == allWords;
  };

  WebsitePage page;
  if (!query.ids.isEmpty()) {
    // Named websites (a refresh of the rows on screen): only those are looked at.
    std::vector<quint32> named;
    for (qint64 id : QSet<qint64>(query.ids.cbegin(), query.ids.cend()))
      if (const auto found = copy.slotOfId().constFind(id); found != copy.slotOfId().cend() && matches(*found))
        named.push_back(*found);
    const Less less = lessFor(query.order);
    std::sort(named.begin(), named.end(), [&](quint32 a, quint32 b) { return less(rows[a], rows[b]); });
    page.total = qint64(named.size());
    for (size_t i = size_t(std::max<qint64>(offset, 0)); i < named.size() && page.ids.size() < limit; ++i)
      page.ids.append(rows[named[i]].id);
    return page;
  }
  // Which rows match, counted in one pass in storage order; then the list's order is walked only
  // as far as the page.
  std::vector<bool> matched(rows.size(), false);
  for (quint32 slot = 0; slot < rows.size(); ++slot)
    if (matches(slot)) {
      matched[slot] = true;
      ++page.total;
    }
  if (offset >= page.total || limit <= 0)
    return page;
  qint64 seen = 0;
  for (quint32 slot : copy.inOrder(query.order)) {
    if (!matched[slot] || seen++ < offset)
      continue;
    page.ids.append(rows[slot].id);
    if (page.ids.size() >= limit)
      break;
  }
  return page;
}

} // namespace

void addWebsiteChangeCounter(Call &call)
{
  call.query(QStringLiteral("CREATE TABLE IF NOT EXISTS web_change_count (n INTEGER NOT NULL)"));
  call.query(
      QStringLiteral("INSERT INTO web_change_count (n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM web_change_count)"));
  call.query(QStringLiteral("CREATE TRIGGER IF NOT EXISTS web_change_insert AFTER INSERT ON websites BEGIN"
                            " UPDATE web_change_count SET n = n + 1; END"));
  call.query(QStringLiteral("CREATE TRIGGER IF NOT EXISTS web_change_delete AFTER DELETE ON websites BEGIN"
                            " UPDATE web_change_count SET n = n + 1; END"));
  call.query(QStringLiteral(
      "CREATE TRIGGER IF NOT EXISTS web_change_update AFTER UPDATE OF id, domain, title, status, gid,"
      " host_id, tip, msg, up_time, created_at ON websites BEGIN UPDATE web_change_count SET n = n + 1; END"));
}

void addWebsiteChangeLog(Call &call)
{
  for (const char *trigger : {"web_change_insert", "web_change_delete", "web_change_update"})
    call.query(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
  call.query(QStringLiteral("DROP TABLE IF EXISTS web_change_count"));
  addChangeLog(
      call, ChangeLog{.table = QStringLiteral("websites"),
                      .log = QStringLiteral("web_change_log"),
                      .triggers = QStringLiteral("web_change_log"),
                      .idColumn = QStringLiteral("web_id"),
                      .watched = QStringLiteral("domain, title, status, gid, host_id, tip, msg, up_time, created_at"),
                      .marked = false,
                      .window = kLogWindow});
}

WebsitePage searchWebsites(const Call &call, const WebsiteQuery &query, qint64 offset, qint64 limit)
{
  auto state = std::static_pointer_cast<SearchState>(
      call.backend.areaState(QStringLiteral("websites.search"), [] { return std::make_shared<SearchState>(); }));
  const LogSpan span = logSpan(call);
  {
    QReadLocker read(&state->lock);
    if (state->copy.version >= span.last && state->copy.hasOrder(query.order))
      return pageOf(state->copy, query, offset, limit);
  }
  QWriteLocker write(&state->lock);
  bringUpToDate(call, state->copy, span);
  state->copy.makeOrder(query.order);
  return pageOf(state->copy, query, offset, limit);
}

} // namespace standin
