/*
 * Keeps the rows as a Json array next to m_index, a hash from each row's id text to its row
 * number. Batches pass through normalised, which drops non-maps and repeated ids. Any change that
 * moves rows rebuilds the whole index, while appends only extend it. Each change sends one signal:
 * rowsReset when a listed row moves or the list is replaced, otherwise the narrowest insert,
 * change or remove.
 */
#include "core/base/record_list.h"

#include "core/base/platform.h"

#include <QSet>
#include <algorithm>

namespace tarvik {

namespace {
// at() returns a reference to this for any index out of range, so callers get a null Json rather
// than a dangling reference.
const Json nullRecord;
// A list this long holds some MB (the website pickers hold every website): once it is dropped,
// that memory goes back to the system.
constexpr size_t manyRows = 10000;
} // namespace

RecordList::RecordList(QObject *parent, std::string idKey) : QObject(parent), m_idKey(std::move(idKey)) {}

RecordList::~RecordList()
{
  if (m_rows.size() >= manyRows)
    releaseFreedMemorySoon();
}

const Json &RecordList::at(int index) const
{
  return index >= 0 && index < size() ? m_rows[size_t(index)] : nullRecord;
}

QString RecordList::keyOfId(const Json &id)
{
  // Only scalar ids give a key, so a row whose id is null, a map or an array is kept but cannot be
  // found by indexOf.
  if (id.is_null() || id.is_object() || id.is_array())
    return {};
  return jsonText(id);
}

QString RecordList::keyOf(const Json &record) const
{
  if (m_idKey.empty() || !record.is_object())
    return {};
  const auto found = record.find(m_idKey);
  return found == record.end() ? QString() : keyOfId(*found);
}

QString RecordList::keyAt(int index) const
{
  return keyOf(at(index));
}

int RecordList::indexOf(const Json &id) const
{
  return indexOfKey(keyOfId(id));
}

const Json &RecordList::recordFor(const Json &id) const
{
  return at(indexOf(id));
}

void RecordList::rebuildIndex()
{
  m_index.clear();
  m_index.reserve(size());
  for (int row = 0; row < size(); ++row)
    if (const QString key = keyAt(row); !key.isEmpty())
      m_index.insert(key, row);
}

// The maps among `records`, each id once (the first wins), leaving out listed ids when asked.
Json RecordList::normalised(const Json &records, bool skipListed) const
{
  Json kept = Json::array();
  if (!records.is_array())
    return kept;
  QSet<QString> seen;
  for (const Json &record : records) {
    if (!record.is_object())
      continue;
    const QString key = keyOf(record);
    if (!key.isEmpty()) {
      // Example: [{id:1}, {id:1,x:2}, {name:"a"}] keeps {id:1} and {name:"a"}; the second id 1 is
      // dropped, and the keyless map is kept.
      if (seen.contains(key) || (skipListed && m_index.contains(key)))
        continue;
      seen.insert(key);
    }
    kept.push_back(record);
  }
  return kept;
}

void RecordList::setRows(const Json &records)
{
  // Measured before the assignment, because it is the old rows being dropped that free the memory.
  const bool dropsMany = m_rows.size() >= manyRows;
  m_rows = normalised(records, false);
  rebuildIndex();
  if (dropsMany)
    releaseFreedMemorySoon();
  emit rowsReset();
}

int RecordList::appendRecords(const Json &records)
{
  const Json fresh = normalised(records, true);
  // Nothing is emitted for an empty batch, so listeners never see rowsInserted with a count of
  // zero.
  if (fresh.empty())
    return 0;
  const int first = size();
  for (const Json &record : fresh) {
    if (const QString key = keyOf(record); !key.isEmpty())
      m_index.insert(key, size());
    m_rows.push_back(record);
  }
  emit rowsInserted(first, int(fresh.size()));
  return int(fresh.size());
}

void RecordList::prepend(const Json &record)
{
  if (!record.is_object())
    return;
  const int listed = indexOf(jsonAt(record, m_idKey.c_str()));
  if (listed >= 0)
    m_rows.erase(m_rows.begin() + listed);
  m_rows.insert(m_rows.begin(), record);
  rebuildIndex();
  if (listed >= 0)
    emit rowsReset(); // moved rather than added: every row below it shifted
  else
    emit rowsInserted(0, 1);
}

void RecordList::insert(int index, const Json &record)
{
  if (!record.is_object())
    return;
  const int listed = indexOf(jsonAt(record, m_idKey.c_str()));
  // A copy first: `record` may be the listed row itself, which the erase destroys.
  Json kept = record;
  if (listed >= 0)
    m_rows.erase(m_rows.begin() + listed);
  // Clamped after the erase, so the index counts places in the shortened list: with 5 rows, moving
  // row 1 to index 9 puts it last, at 4.
  const int at = std::clamp(index, 0, int(m_rows.size()));
  m_rows.insert(m_rows.begin() + at, std::move(kept));
  rebuildIndex();
  if (listed >= 0)
    emit rowsReset();
  else
    emit rowsInserted(at, 1);
}

void RecordList::append(const Json &record)
{
  if (!record.is_object())
    return;
  // A listed id moves to the end and resets the view; a new record goes through appendRecords,
  // which sends rowsInserted.
  if (const int listed = indexOf(jsonAt(record, m_idKey.c_str())); listed >= 0) {
    m_rows.erase(m_rows.begin() + listed);
    m_rows.push_back(record);
    rebuildIndex();
    emit rowsReset();
    return;
  }
  appendRecords(Json::array({record}));
}

bool RecordList::replace(const Json &record)
{
  const int index = record.is_object() ? indexOf(jsonAt(record, m_idKey.c_str())) : -1;
  if (index < 0)
    return false;
  // An identical record changes nothing and sends no signal.
  if (m_rows[size_t(index)] != record) {
    m_rows[size_t(index)] = record;
    emit rowChanged(index);
  }
  return true;
}

bool RecordList::remove(const Json &id)
{
  const int index = indexOf(id);
  if (index < 0)
    return false;
  // The key is read before the erase so that rowRemoved can still name the row that left.
  const QString key = keyAt(index);
  m_rows.erase(m_rows.begin() + index);
  rebuildIndex();
  emit rowRemoved(index, key);
  return true;
}

int RecordList::merge(const Json &records, Merge how)
{
  int changed = 0;
  Json fresh = Json::array();
  // Listed ids are not skipped here, because listed records are the ones to be refreshed in place.
  for (const Json &record : normalised(records, false)) {
    const int index = indexOf(jsonAt(record, m_idKey.c_str()));
    if (index < 0) {
      if (how.newRecords != NewRecords::Ignore)
        fresh.push_back(record);
    } else if (how.replaceListed && m_rows[size_t(index)] != record) {
      m_rows[size_t(index)] = record;
      ++changed;
      emit rowChanged(index);
    }
  }
  if (fresh.empty())
    return changed;
  if (how.newRecords == NewRecords::AtEnd)
    return changed + appendRecords(fresh);
  Json onTop = Json::array();
  // Reversed so the last new record ends up topmost: fresh [a, b, c] goes on top as [c, b, a].
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
    onTop.push_back(*it);
  m_rows.insert(m_rows.begin(), onTop.begin(), onTop.end());
  rebuildIndex();
  emit rowsInserted(0, int(fresh.size()));
  return changed + int(fresh.size());
}

void RecordList::setTotal(qint64 total)
{
  // Negative totals become 0, so once a total is set the list cannot go back to counting its rows.
  total = std::max<qint64>(0, total);
  if (total == m_total)
    return;
  m_total = total;
  emit stateChanged();
}

void RecordList::markLoading()
{
  // Only markLoading skips a repeat; markLoaded and markFailed always send stateChanged.
  if (m_state == State::Loading)
    return;
  m_state = State::Loading;
  emit stateChanged();
}

void RecordList::markLoaded()
{
  m_state = State::Loaded;
  m_hasLoaded = true;
  m_failure.clear();
  emit stateChanged();
}

void RecordList::markFailed(const QString &message)
{
  // m_hasLoaded stays as it was, so an earlier successful load still counts after a failure.
  m_state = State::Failed;
  m_failure = message;
  emit stateChanged();
}

} // namespace tarvik
