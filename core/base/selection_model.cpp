/*
 * Keeps a list page's tick state as one SelectionSnapshot value: a select-all flag, the ids ticked
 * one by one and the ids unticked since select-all. Each SelectionModel change copies the current
 * snapshot, edits the copy and passes it to apply(), which swaps it in and emits changed() only
 * when it differs. So callers that tick a row that is already ticked get no signal. Select-all
 * first asks the registered refusal conditions. snapshot() hands out a copy that later ticks leave
 * alone.
 */
#include "core/base/selection_model.h"

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

// Element by element: QList's own comparison hands memcmp a null pointer for an empty list.
bool sameIds(const QList<qint64> &a, const QList<qint64> &b)
{
  return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// Anything but an array gives an empty list. Items that jsonInt reads below 0, including its -1
// fallback, are dropped, and repeats are kept once in first-seen order: [3, 3, -5, 7] gives [3,
// 7].
QList<qint64> idsOf(const Json &value)
{
  QList<qint64> ids;
  if (!value.is_array())
    return ids;
  for (const Json &item : value) {
    const qint64 id = jsonInt(item, -1);
    if (id >= 0 && !ids.contains(id))
      ids.append(id);
  }
  return ids;
}

} // namespace

SelectionSnapshot::SelectionSnapshot(bool checkAll, QList<qint64> checkIds, QList<qint64> uncheckIds)
    : m_checkAll(checkAll), m_checkIds(std::move(checkIds)), m_uncheckIds(std::move(uncheckIds))
{
}

SelectionSnapshot SelectionSnapshot::single(qint64 id)
{
  return SelectionSnapshot(false, {id}, {});
}

SelectionSnapshot SelectionSnapshot::fromMap(const Json &map)
{
  return SelectionSnapshot(jsonBool(jsonAt(map, "check_all")), idsOf(jsonAt(map, "check_ids")),
                           idsOf(jsonAt(map, "uncheck_ids")));
}

bool SelectionSnapshot::operator==(const SelectionSnapshot &other) const
{
  // Order counts here: ticked lists [1, 2] and [2, 1] compare unequal.
  return m_checkAll == other.m_checkAll && sameIds(m_checkIds, other.m_checkIds) &&
         sameIds(m_uncheckIds, other.m_uncheckIds);
}

// An untick beats everything, and a non-empty ticked list wins over the flag. A map with check_all
// true and check_ids [4] selects 4 but not 5.
bool SelectionSnapshot::selects(qint64 id) const
{
  if (m_uncheckIds.contains(id))
    return false;
  if (!m_checkIds.isEmpty())
    return m_checkIds.contains(id);
  return m_checkAll;
}

// With select-all, a total of 50 and unticked ids {3, 9}, this gives 48. The result never goes
// below 0.
qint64 SelectionSnapshot::count(qint64 total) const
{
  if (!m_checkIds.isEmpty())
    return m_checkIds.size();
  if (!m_checkAll)
    return 0;
  // The total comes from the last answer and may already leave out rows unticked before.
  return std::max<qint64>(0, total - m_uncheckIds.size());
}

Json SelectionSnapshot::checkIdsJson() const
{
  return jsonIdList(m_checkIds);
}

Json SelectionSnapshot::uncheckIdsJson() const
{
  return jsonIdList(m_uncheckIds);
}

void SelectionSnapshot::writeTo(Json &request) const
{
  request["check_all"] = m_checkAll;
  request["check_ids"] = checkIdsJson();
  request["uncheck_ids"] = uncheckIdsJson();
}

SelectionModel::SelectionModel(QObject *parent) : QObject(parent) {}

void SelectionModel::apply(SelectionSnapshot next)
{
  // Skipping equal states keeps changed() from firing on a repeated tick, untick or clear.
  if (next == m_state)
    return;
  m_state = std::move(next);
  emit changed();
}

void SelectionModel::tick(qint64 id)
{
  SelectionSnapshot next = m_state;
  next.m_uncheckIds.removeAll(id);
  // Under select-all, dropping the untick is enough to tick the row. Appending it to the ticked
  // list there would switch selects() to the ticked list alone.
  if (!next.m_checkAll && !next.m_checkIds.contains(id))
    next.m_checkIds.append(id);
  apply(std::move(next));
}

void SelectionModel::untick(qint64 id)
{
  SelectionSnapshot next = m_state;
  next.m_checkIds.removeAll(id);
  // Without select-all, removing the id from the ticked list already unticks it, so only
  // select-all records an untick.
  if (next.m_checkAll && !next.m_uncheckIds.contains(id))
    next.m_uncheckIds.append(id);
  apply(std::move(next));
}

void SelectionModel::setTicked(qint64 id, bool ticked)
{
  if (ticked)
    tick(id);
  else
    untick(id);
}

void SelectionModel::addSelectAllRefusal(std::function<bool()> refuses, QString notice)
{
  m_refusals.append({std::move(refuses), std::move(notice)});
}

std::optional<QString> SelectionModel::selectAll(bool value)
{
  if (value) {
    // The first condition that holds decides. Entries with an empty function are skipped.
    for (const Refusal &refusal : std::as_const(m_refusals))
      if (refusal.refuses && refusal.refuses())
        return refusal.notice;
  }
  // Both id lists start empty, so earlier single ticks and unticks are dropped.
  apply(SelectionSnapshot(value, {}, {}));
  return std::nullopt;
}

void SelectionModel::clear()
{
  apply(SelectionSnapshot());
}

void SelectionModel::forget(qint64 id)
{
  SelectionSnapshot next = m_state;
  // Removed from both lists, so a later select-all count no longer subtracts a row that is gone.
  next.m_checkIds.removeAll(id);
  next.m_uncheckIds.removeAll(id);
  apply(std::move(next));
}

} // namespace tarvik
