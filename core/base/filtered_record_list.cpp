#include "core/base/filtered_record_list.h"

#include <algorithm>

namespace tarvik {

FilteredRecordList::FilteredRecordList(RecordList *source, Accepts accepts, QObject *parent, std::string idKey)
    : RecordList(parent, std::move(idKey)), m_source(source), m_accepts(std::move(accepts))
{
  if (!m_source)
    return;
  connect(m_source, &RecordList::rowsReset, this, &FilteredRecordList::refilter);
  connect(m_source, &RecordList::rowsInserted, this, &FilteredRecordList::refilter);
  connect(m_source, &RecordList::rowRemoved, this, &FilteredRecordList::refilter);
  connect(m_source, &RecordList::rowChanged, this, &FilteredRecordList::onSourceRowChanged);
  connect(m_source, &RecordList::stateChanged, this, &FilteredRecordList::followState);
  connect(m_source, &QObject::destroyed, this, [this] { clear(); });
  refilter();
  followState();
}

Json FilteredRecordList::passing() const
{
  Json kept = Json::array();
  if (m_source)
    for (const Json &record : m_source->rows())
      if (!m_accepts || m_accepts(record))
        kept.push_back(record);
  return kept;
}

void FilteredRecordList::refilter()
{
  const Json wanted = passing();
  if (wanted == rows())
    return;
  // Rows added at the end (the common case: a record appended to the source) keep the others as
  // they are; anything else is a new set of rows.
  const size_t held = rows().size();
  if (held < wanted.size() && std::equal(rows().begin(), rows().end(), wanted.begin())) {
    Json added = Json::array();
    for (size_t i = held; i < wanted.size(); ++i)
      added.push_back(wanted[i]);
    if (appendRecords(added) == int(added.size()))
      return;
  }
  setRows(wanted);
}

void FilteredRecordList::onSourceRowChanged(int index)
{
  const Json &record = m_source->at(index);
  const bool passes = !m_accepts || m_accepts(record);
  // A passing row listed here changes in place; anything else changes which rows pass.
  if (passes && replace(record))
    return;
  refilter();
}

void FilteredRecordList::followState()
{
  if (!m_source)
    return;
  switch (m_source->state()) {
  case State::NotLoaded:
    break;
  case State::Loading:
    markLoading();
    break;
  case State::Loaded:
    markLoaded();
    break;
  case State::Failed:
    markFailed(m_source->failureMessage());
    break;
  }
}

} // namespace tarvik
