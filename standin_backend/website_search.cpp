#include "standin_backend/website_search.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <string_view>
#include <cstring>
#include <vector>

namespace standin {

namespace {

constexpr int kTrigram = 3;
constexpr quint32 kNoFold = 0xFFFFFFFF;

QByteArray asciiLower(QByteArray utf8)
{
  // Bytes of multi-byte UTF-8 sequences are never ASCII, so this touches only ASCII letters.
  for (char &c : utf8)
    if (c >= 'A' && c <= 'Z')
      c = char(c + ('a' - 'A'));
  return utf8;
}

struct Row {
  qint64 id;
  qint64 upTime;
  qint64 createdAt;
  qint64 status;
  qint64 gid;
  qint64 hostId;
  quint32 textAt;   // domain then title in `ascii`
  quint32 domainLength;
  quint32 titleLength;
  quint32 foldAt;   // domain then title in `folded`, when lower case differs from `ascii`
  quint32 foldDomainLength;
  quint32 foldTitleLength;
  bool tip;
  bool task;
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
    return [](const Row &a, const Row &b) { return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id; };
  case WebsiteQuery::Order::IdDesc:
    break;
  }
  return [](const Row &a, const Row &b) { return a.id > b.id; };
}

// The websites as of one value of the change counter.
struct Snapshot {
  qint64 version = -1;
  std::vector<Row> rows;
  QByteArray ascii;  // texts with ASCII letters in lower case
  QByteArray folded; // texts in lower case, for the rows where that differs from `ascii`
  QHash<qint64, quint32> indexOfId;

  // Row indexes in each order, made when first asked for.
  const std::vector<quint32> &inOrder(WebsiteQuery::Order order) const
  {
    const auto i = size_t(order);
    std::call_once(m_made[i], [&] {
      std::vector<quint32> &sorted = m_orders[i];
      sorted.resize(rows.size());
      for (quint32 r = 0; r < sorted.size(); ++r)
        sorted[r] = r;
      const Less less = lessFor(order);
      std::sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) { return less(rows[a], rows[b]); });
    });
    return m_orders[i];
  }

private:
  mutable std::array<std::once_flag, 5> m_made;
  mutable std::array<std::vector<quint32>, 5> m_orders;
};

// The backend's latest snapshot.
struct SnapshotCache {
  QMutex mutex;
  std::shared_ptr<const Snapshot> latest;
};

qint64 changeCount(const Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT n FROM web_change_count"));
  return q.next() ? q.value(0).toLongLong() : -1;
}

std::shared_ptr<const Snapshot> readSnapshot(const Call &call, qint64 version)
{
  auto snapshot = std::make_shared<Snapshot>();
  QSqlQuery q = call.query(QStringLiteral(
    "SELECT id, up_time, created_at, status, gid, host_id, tip <> '', msg <> '', domain, title FROM websites"));
  while (q.next()) {
    const QString domain = q.value(8).toString();
    const QString title = q.value(9).toString();
    const QByteArray domainBytes = domain.toUtf8();
    const QByteArray titleBytes = title.toUtf8();
    const QByteArray ascii = asciiLower(domainBytes + titleBytes);
    Row row{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(),
            q.value(4).toLongLong(), q.value(5).toLongLong(), quint32(snapshot->ascii.size()), quint32(domainBytes.size()),
            quint32(titleBytes.size()), kNoFold, 0, 0, q.value(6).toBool(), q.value(7).toBool()};
    snapshot->ascii += ascii;
    const QByteArray domainFolded = domain.toLower().toUtf8();
    const QByteArray titleFolded = title.toLower().toUtf8();
    if (domainFolded + titleFolded != ascii) {
      // Kept apart only where lower case reaches past ASCII (its texts may differ in length).
      row.foldAt = quint32(snapshot->folded.size());
      row.foldDomainLength = quint32(domainFolded.size());
      row.foldTitleLength = quint32(titleFolded.size());
      snapshot->folded += domainFolded + titleFolded;
    }
    snapshot->indexOfId.insert(row.id, quint32(snapshot->rows.size()));
    snapshot->rows.push_back(row);
  }
  snapshot->version = version;
  return snapshot;
}

std::shared_ptr<const Snapshot> currentSnapshot(const Call &call)
{
  auto cache = std::static_pointer_cast<SnapshotCache>(
    call.backend.areaState(QStringLiteral("websites.search"), [] { return std::make_shared<SnapshotCache>(); }));
  const qint64 before = changeCount(call);
  {
    QMutexLocker lock(&cache->mutex);
    if (cache->latest && before >= 0 && cache->latest->version == before)
      return cache->latest;
  }
  auto snapshot = readSnapshot(call, before);
  // Kept only when nothing changed while it was read.
  if (before >= 0 && changeCount(call) == before) {
    QMutexLocker lock(&cache->mutex);
    cache->latest = snapshot;
  }
  return snapshot;
}

// How many of the search words each row holds (in its domains or in its title, never across the
// two). Each word is looked for once over all the texts, not row by row.
std::vector<quint32> wordCounts(const Snapshot &s, const QStringList &words)
{
  std::vector<quint32> counts(s.rows.size(), 0);
  quint32 wordsDone = 0;
  // Rows by where their texts start in each buffer, for finding the row of a hit.
  std::vector<std::pair<quint32, quint32>> foldedStarts;
  for (quint32 r = 0; r < s.rows.size(); ++r)
    if (s.rows[r].foldAt != kNoFold)
      foldedStarts.emplace_back(s.rows[r].foldAt, r);
  for (const QString &word : words) {
    // As the trigram index reads words of three characters or more: any case; shorter words as
    // LIKE reads them: ASCII letters in any case.
    const bool anyCase = word.toUcs4().size() >= kTrigram;
    const QByteArray needle = anyCase ? word.toLower().toUtf8() : asciiLower(word.toUtf8());
    qint64 last = -1;
    auto count = [&](quint32 row, quint32 local, quint32 domain, quint32 title) {
      const quint32 end = local + quint32(needle.size());
      const bool inside = end <= domain || (local >= domain && end <= domain + title);
      if (inside && qint64(row) != last) {
        ++counts[row];
        last = row;
      }
    };
    auto scan = [&](const QByteArray &buffer, const std::function<void(quint32)> &hit) {
      const char *begin = buffer.constData();
      const char *end = begin + buffer.size();
      for (const char *at = begin; at < end;) {
        const void *found = memmem(at, size_t(end - at), needle.constData(), size_t(needle.size()));
        if (!found)
          break;
        hit(quint32(static_cast<const char *>(found) - begin));
        at = static_cast<const char *>(found) + 1;
      }
    };
    scan(s.ascii, [&](quint32 offset) {
      const auto it = std::upper_bound(s.rows.begin(), s.rows.end(), offset, [](quint32 o, const Row &r) { return o < r.textAt; });
      const Row &row = *(it - 1);
      const quint32 index = quint32(it - 1 - s.rows.begin());
      if (!anyCase || row.foldAt == kNoFold)
        count(index, offset - row.textAt, row.domainLength, row.titleLength);
    });
    if (anyCase && !foldedStarts.empty()) {
      last = -1;
      scan(s.folded, [&](quint32 offset) {
        const auto it = std::upper_bound(foldedStarts.begin(), foldedStarts.end(), offset,
                                         [](quint32 o, const std::pair<quint32, quint32> &p) { return o < p.first; });
        const Row &row = s.rows[(it - 1)->second];
        count((it - 1)->second, offset - row.foldAt, row.foldDomainLength, row.foldTitleLength);
      });
    }
    // No row holds every word so far: none will.
    ++wordsDone;
    if (std::find(counts.begin(), counts.end(), wordsDone) == counts.end())
      break;
  }
  return counts;
}

} // namespace

void addWebsiteChangeCounter(Call &call)
{
  call.query(QStringLiteral("CREATE TABLE IF NOT EXISTS web_change_count (n INTEGER NOT NULL)"));
  call.query(QStringLiteral("INSERT INTO web_change_count (n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM web_change_count)"));
  call.query(QStringLiteral("CREATE TRIGGER IF NOT EXISTS web_change_insert AFTER INSERT ON websites BEGIN"
                            " UPDATE web_change_count SET n = n + 1; END"));
  call.query(QStringLiteral("CREATE TRIGGER IF NOT EXISTS web_change_delete AFTER DELETE ON websites BEGIN"
                            " UPDATE web_change_count SET n = n + 1; END"));
  call.query(QStringLiteral("CREATE TRIGGER IF NOT EXISTS web_change_update AFTER UPDATE OF id, domain, title, status, gid,"
                            " host_id, tip, msg, up_time, created_at ON websites BEGIN UPDATE web_change_count SET n = n + 1; END"));
}

WebsitePage searchWebsites(const Call &call, const WebsiteQuery &query, qint64 offset, qint64 limit)
{
  const std::shared_ptr<const Snapshot> snapshot = currentSnapshot(call);
  const Snapshot &s = *snapshot;

  const std::vector<quint32> wordsHeld = query.words.isEmpty() ? std::vector<quint32>() : wordCounts(s, query.words);
  const QSet<qint64> statuses(query.statuses.cbegin(), query.statuses.cend());
  auto matches = [&](const Row &row) {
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
    return wordsHeld.empty() || wordsHeld[size_t(&row - s.rows.data())] == quint32(query.words.size());
  };

  WebsitePage page;
  auto take = [&](const Row &row) {
    if (page.total >= offset && page.total - offset < limit)
      page.ids.append(row.id);
    ++page.total;
  };
  if (!query.ids.isEmpty()) {
    // Named websites (a refresh of the rows on screen): only those are looked at.
    std::vector<const Row *> named;
    for (qint64 id : QSet<qint64>(query.ids.cbegin(), query.ids.cend()))
      if (const auto found = s.indexOfId.constFind(id); found != s.indexOfId.cend() && matches(s.rows[*found]))
        named.push_back(&s.rows[*found]);
    const Less less = lessFor(query.order);
    std::sort(named.begin(), named.end(), [&](const Row *a, const Row *b) { return less(*a, *b); });
    for (const Row *row : named)
      take(*row);
    return page;
  }
  for (quint32 index : s.inOrder(query.order))
    if (matches(s.rows[index]))
      take(s.rows[index]);
  return page;
}

} // namespace standin
