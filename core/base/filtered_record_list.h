#pragma once

#include "core/base/record_list.h"

#include <QPointer>
#include <functional>

namespace tarvik {

// The rows of another RecordList that pass a test, in the source's order, kept in step with it:
// its loading state and failure follow the source's, a changed row is changed here in place, and
// rows that come, go or stop passing the test come and go here. A page that shows one loaded list
// in several sections gives each section's grid one of these. Not a place to add rows: what is
// written into it directly is overwritten at the source's next change.
class FilteredRecordList : public RecordList {
  Q_OBJECT
public:
  using Accepts = std::function<bool(const Json &record)>;

  // `idKey` is the source's id key.
  FilteredRecordList(RecordList *source, Accepts accepts, QObject *parent = nullptr, std::string idKey = "id");

  // Runs the test over the source again (after what it judges by changed).
  void refilter();

private:
  Json passing() const;
  void onSourceRowChanged(int index);
  void followState();

  QPointer<RecordList> m_source;
  Accepts m_accepts;
};

} // namespace tarvik
