#include "standin_backend/list_copy.h"

#include "standin_backend/text_store.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace standin {

namespace {

// How many changes the log keeps. A copy further behind than that is read again whole.
constexpr int kLogWindow = 20000;
// Rows read again whole once this many deleted ones lie in the copy, and they outnumber the live.
constexpr qint64 kDeadBeforeRereading = 4096;

} // namespace

// What the copy holds, and how it takes in the table's rows.
class CopyData {
public:
  qint64 version = -1; // the last change of the log the copy holds
  std::vector<CopyRow> rows;
  std::vector<quint32> order; // every slot, live or not, by id
  std::vector<qint64> lists;  // the rows' JSON lists, one after another
  TextStore texts;

  // Every row from `q` (the columns of rowSql), in place of what the copy held.
  void readAll(QSqlQuery &q)
  {
    rows.clear();
    order.clear();
    lists.clear();
    m_slotOfId.clear();
    texts = TextStore();
    m_dead = 0;
    m_sorted = true;
    while (q.next())
      put(q);
    settle();
  }

  // The rows of `ids` as `q` holds them now; those it does not hold are gone.
  void readChanged(const QSet<qint64> &ids, QSqlQuery &q)
  {
    QSet<qint64> gone = ids;
    while (q.next())
      gone.remove(put(q));
    for (qint64 id : std::as_const(gone))
      remove(id);
    settle();
  }

  // Deleted rows stay in the order until the copy is read again whole, and a changed row's list
  // leaves its old numbers in the pool: both are dropped by reading the table again, once they
  // outweigh what is live.
  bool wantsRereading() const
  {
    return (m_dead > kDeadBeforeRereading && m_dead > qint64(m_slotOfId.size())) ||
           (m_staleNumbers > kDeadBeforeRereading && m_staleNumbers > qint64(lists.size()) / 2);
  }

private:
  // Rows that came out of id order (an id below one already held) are put in their place.
  void settle()
  {
    if (!m_sorted) {
      std::sort(order.begin(), order.end(), [this](quint32 a, quint32 b) { return rows[a].id < rows[b].id; });
      m_sorted = true;
    }
    if (texts.wantsCompacting())
      texts = texts.compacted([this](quint32 slot, quint32 entry) { rows[slot].entry = entry; });
  }

  qint64 put(const QSqlQuery &q)
  {
    const qint64 id = q.value(0).toLongLong();
    quint32 slot;
    if (const auto known = m_slotOfId.constFind(id); known != m_slotOfId.cend()) {
      slot = *known;
      texts.drop(rows[slot].entry);
      m_staleNumbers += rows[slot].listCount;
    } else {
      slot = quint32(rows.size());
      if (!order.empty() && rows[order.back()].id > id)
        m_sorted = false;
      rows.emplace_back();
      order.push_back(slot);
      m_slotOfId.insert(id, slot);
    }
    CopyRow &row = rows[slot];
    row.id = id;
    for (size_t i = 0; i < row.values.size(); ++i)
      row.values[i] = q.value(int(i) + 2).toLongLong();
    row.listAt = quint32(lists.size());
    if (const QString list = q.value(5).toString(); !list.isEmpty() && list != u"[]")
      if (const auto parsed = parseJsonBounded(list.toStdString(), 4); parsed && parsed->is_array())
        for (const Json &item : *parsed)
          if (const auto number = integerOf(item))
            lists.push_back(*number);
    row.listCount = quint32(lists.size()) - row.listAt;
    row.entry = texts.add(slot, asciiLower(q.value(1).toString().toUtf8()), {});
    row.live = true;
    return id;
  }

  void remove(qint64 id)
  {
    const auto known = m_slotOfId.find(id);
    if (known == m_slotOfId.end())
      return;
    CopyRow &row = rows[*known];
    texts.drop(row.entry);
    m_staleNumbers += row.listCount;
    row = CopyRow();
    m_slotOfId.erase(known);
    ++m_dead;
  }

  QHash<qint64, quint32> m_slotOfId;
  qint64 m_dead = 0;
  qint64 m_staleNumbers = 0;
  bool m_sorted = true;
};

ListCopy::ListCopy() : m_data(std::make_unique<CopyData>()) {}
ListCopy::~ListCopy() = default;

const std::vector<CopyRow> &ListCopy::rows() const
{
  return m_data->rows;
}

const std::vector<quint32> &ListCopy::order() const
{
  return m_data->order;
}

const std::vector<qint64> &ListCopy::lists() const
{
  return m_data->lists;
}

bool ListCopy::wordsHeld(const QStringList &words, std::vector<quint32> &held) const
{
  if (words.isEmpty())
    return true;
  held.assign(m_data->rows.size(), 0);
  std::vector<quint32> candidates; // the rows that hold every word so far, once they are few
  quint32 done = 0;
  for (const QString &word : words) {
    const QByteArray needle = asciiLower(word.toUtf8());
    std::vector<quint32> found;
    if (done > 0 && candidates.size() < m_data->rows.size() / 8) {
      // Few rows are left: each is looked at, rather than every text.
      for (quint32 slot : candidates)
        if (m_data->texts.holds(m_data->rows[slot].entry, needle))
          found.push_back(slot);
    } else {
      m_data->texts.find(needle, [&](quint32 slot) {
        if (held[slot] == done)
          found.push_back(slot);
      });
    }
    if (found.empty()) // no row holds every word so far: none will
      return false;
    ++done;
    for (quint32 slot : found)
      held[slot] = done;
    candidates = std::move(found);
  }
  return true;
}

namespace {

struct CopyState {
  QReadWriteLock lock;
  ListCopy copy;
};

QString rowSql(const ListCopyShape &shape)
{
  QStringList columns = {QStringLiteral("id"), shape.text};
  for (const QString &value : shape.values)
    columns << (value.isEmpty() ? QStringLiteral("0") : u'(' + value + u')');
  columns << (shape.idList.isEmpty() ? QStringLiteral("''") : shape.idList);
  return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + shape.table;
}

// The first and the last change the log holds; two lookups, since min and max together would read
// the whole log.
std::pair<qint64, qint64> logSpan(const Call &call, const ListCopyShape &shape)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT (SELECT min(seq) FROM %1), (SELECT max(seq) FROM %1)").arg(shape.log));
  return q.next() ? std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()} : std::pair<qint64, qint64>{0, 0};
}

// Reads the changes after the copy's version up to `last` (a change made meanwhile comes again with
// its own later entry: reading a row twice does no harm). A copy the log no longer reaches back to,
// or one full of deleted rows, is read whole.
void bringUpToDate(const Call &call, const ListCopyShape &shape, CopyData &copy, qint64 first, qint64 last)
{
  if (copy.version < 0 || first > copy.version + 1 || copy.wantsRereading()) {
    QSqlQuery all = call.query(rowSql(shape) + QStringLiteral(" ORDER BY id"));
    copy.readAll(all);
  } else {
    const QString changed = QStringLiteral("SELECT DISTINCT row_id FROM %1 WHERE seq > ? AND seq <= ?").arg(shape.log);
    QSet<qint64> ids;
    QSqlQuery q = call.query(changed, {copy.version, last});
    while (q.next())
      ids.insert(q.value(0).toLongLong());
    QSqlQuery rows =
        call.query(rowSql(shape) + QStringLiteral(" WHERE id IN (") + changed + u')', {copy.version, last});
    copy.readChanged(ids, rows);
  }
  copy.version = last;
}

} // namespace

Json rowsInOrder(const Call &call, const QString &select, const QString &idColumn, const QList<qint64> &ids,
                 const std::function<Json(const QSqlQuery &)> &record)
{
  Json list = Json::array();
  if (ids.isEmpty())
    return list;
  Filter chosen;
  chosen.idIn(idColumn, ids);
  QSqlQuery q = call.query(select + chosen.where(), chosen.values());
  QHash<qint64, Json> records;
  while (q.next())
    records.insert(q.value(0).toLongLong(), record(q));
  for (qint64 id : ids)
    if (auto found = records.find(id); found != records.end())
      list.push_back(std::move(*found));
  return list;
}

void addChangeLog(Call &call, const ChangeLog &log)
{
  call.query(
      QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, %2 INTEGER NOT NULL%3)")
          .arg(log.log, log.idColumn, log.marked ? QStringLiteral(", mark INTEGER NOT NULL") : QString()));
  const QString forget =
      QStringLiteral(" DELETE FROM %1 WHERE seq <= (SELECT max(seq) FROM %1) - %2;").arg(log.log).arg(log.window);
  const QString into = QStringLiteral(" INSERT INTO %1 (%2%3)")
                           .arg(log.log, log.idColumn, log.marked ? QStringLiteral(", mark") : QString());
  const auto entryOf = [&log](const char *row) {
    return QLatin1String(row) + QStringLiteral(".id") + (log.marked ? QStringLiteral(", random()") : QString());
  };
  const auto trigger = [&log](const char *name, const QString &event) {
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_%2 AFTER %3 ON %4 BEGIN")
        .arg(log.triggers, QLatin1String(name), event, log.table);
  };
  const QString end = forget + QStringLiteral(" END");
  call.query(trigger("insert", QStringLiteral("INSERT")) + into + QStringLiteral(" VALUES (") + entryOf("NEW") +
             QStringLiteral(");") + end);
  call.query(trigger("delete", QStringLiteral("DELETE")) + into + QStringLiteral(" VALUES (") + entryOf("OLD") +
             QStringLiteral(");") + end);
  const QString update =
      log.watched.isEmpty() ? QStringLiteral("UPDATE") : QStringLiteral("UPDATE OF id, ") + log.watched;
  call.query(trigger("update", update) + into + QStringLiteral(" VALUES (") + entryOf("NEW") + QStringLiteral(");") +
             into + QStringLiteral(" SELECT ") + entryOf("OLD") + QStringLiteral(" WHERE OLD.id <> NEW.id;") + end);
}

void addChangeLog(Call &call, const ListCopyShape &shape)
{
  addChangeLog(call, ChangeLog{.table = shape.table,
                               .log = shape.log,
                               .triggers = shape.log,
                               .idColumn = QStringLiteral("row_id"),
                               .watched = shape.watched,
                               .marked = false,
                               .window = kLogWindow});
}

bool readCopy(const Call &call, const ListCopyShape &shape, const std::function<void(const ListCopy &)> &read)
{
  auto state = std::static_pointer_cast<CopyState>(
      call.backend.areaState(shape.name, [] { return std::make_shared<CopyState>(); }));
  const auto [first, last] = logSpan(call, shape);
  {
    QReadLocker reading(&state->lock);
    if (const CopyData &copy = state->copy.data(); copy.version >= 0 && copy.version >= last) {
      read(state->copy);
      return true;
    }
  }
  // What an open transaction sees may yet be undone: the copy never takes it in.
  if (call.transactionDepth > 0)
    return false;
  QWriteLocker writing(&state->lock);
  if (CopyData &copy = state->copy.data(); copy.version < 0 || copy.version < last)
    bringUpToDate(call, shape, copy, first, last);
  read(state->copy);
  return true;
}

} // namespace standin
