#include "core/shell/paged_list.h"

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"

#include <algorithm>
#include <optional>

namespace tarvik {

PagedList::PagedList(QObject *owner, Options options, Fetch fetch)
    : RecordList(owner, options.idKey), m_options(std::move(options)), m_fetch(std::move(fetch))
{
  Q_ASSERT(owner);
  Q_ASSERT(m_fetch);
  // Rows taken out locally (deleted on the backend too) shift later pages forward; rows put in
  // above the last one (new on the backend too, such as an article just written) shift them back.
  // A page's own rows and a row moved within the list shift nothing.
  connect(this, &RecordList::rowRemoved, this, [this] {
    ++m_shiftSincePage;
    ++m_shiftSinceReload;
  });
  connect(this, &RecordList::rowsInserted, this, [this](int first, int count) {
    if (!m_applying && first + count < size()) {
      m_shiftSincePage -= count;
      m_shiftSinceReload -= count;
    }
  });
}

QCoro::Task<bool> PagedList::reload()
{
  ++m_generation;
  m_nextPage = 1; // a failed reload is tried again by the next page asked for
  m_appending = false;
  return start(1, m_options.spinnerOnReload);
}

QCoro::Task<bool> PagedList::reloadQuietly()
{
  ++m_generation;
  m_nextPage = 1;
  m_appending = false;
  return start(1, false);
}

QCoro::Task<bool> PagedList::loadMore()
{
  if (m_busy)
    return []() -> QCoro::Task<bool> { co_return true; }();
  if (!hasMore())
    return []() -> QCoro::Task<bool> { co_return false; }();
  // Page 1 asked for again (after a failed reload) replaces the rows, as a reload does.
  m_appending = m_nextPage > 1;
  return start(m_appending ? pageAfterRemovals() : 1, false);
}

void PagedList::fetchMore()
{
  loadMore();
}

QCoro::Task<bool> PagedList::start(qint64 page, bool spinner)
{
  m_busy = true;
  markLoading();
  return run(this, m_fetch, page, m_options.pageSize, m_generation, spinner, m_options.busyStatus);
}

qint64 PagedList::backendPageSize() const
{
  return m_observedPageSize > 0 ? m_observedPageSize : m_options.pageSize;
}

// After k rows were taken out, the first row not yet shown stands k places earlier on the
// backend (k places later after k were put in): ask from the page that holds it (rows shown twice
// are dropped by their id), so that none is skipped and the page brings a row not yet held.
qint64 PagedList::pageAfterRemovals()
{
  m_shiftAsked = m_shiftSincePage;
  const qint64 size = backendPageSize();
  if (m_shiftSincePage == 0 || size <= 0)
    return m_nextPage;
  const qint64 firstUnseen = std::max<qint64>(0, (m_nextPage - 1) * size - m_shiftSincePage);
  return firstUnseen / size + 1;
}

bool PagedList::hasMore() const
{
  if (!isPaged() || m_exhausted || !hasLoaded())
    return false;
  return !m_totalKnown || size() < total();
}

// Static, with everything by value: the list may be gone when the answer comes, and the callable
// is copied here so that its captures outlive a list destroyed meanwhile.
QCoro::Task<bool> PagedList::run(QPointer<PagedList> self, Fetch fetch, qint64 page, qint64 limit, quint64 generation,
                                 bool spinner, QString status)
{
  Json answer;
  {
    std::optional<BusyScope> scope;
    if (spinner)
      scope.emplace(status);
    answer = co_await fetch(page, limit);
  }
  if (!self)
    co_return false;
  co_return self->apply(page, generation, answer);
}

bool PagedList::apply(qint64 page, quint64 generation, const Json &answer)
{
  if (generation != m_generation)
    return false;
  m_busy = false;
  if (!isSuccess(answer)) {
    const QString message = answerMessage(answer);
    markFailed(message);
    showErrorToast(message);
    return false;
  }
  const Json &records = jsonAt(answer, m_options.listKey.c_str());
  const size_t received = records.is_array() ? records.size() : 0;
  const bool replacing = !m_appending;
  const qint64 shiftAsked = m_shiftAsked;
  int added = 0;
  m_applying = true;
  if (replacing) {
    setRows(records);
    m_shiftSincePage = 0;
    m_shiftSinceReload = 0;
  } else {
    added = appendRecords(records);
    m_shiftSincePage -= shiftAsked;
  }
  m_applying = false;
  m_shiftAsked = 0;
  m_nextPage = page + 1;
  if (isPaged()) {
    const Json &total = jsonAt(answer, "total");
    m_totalKnown = total.is_number() || total.is_string();
    const qint64 answerTotal = m_totalKnown ? jsonInt(total) : 0;
    if (m_totalKnown)
      setTotal(answerTotal);
    // The backend's page size, when it chooses it: a first page short of the total is full.
    if (replacing && m_totalKnown && received > 0 && qint64(received) < answerTotal)
      m_observedPageSize = qint64(received);
    // Without a total, a short page is the last one; an empty page always is.
    m_exhausted = received == 0 || (!m_totalKnown && qint64(received) < m_options.pageSize);
    if (replacing) {
      m_fruitlessPages = 0;
      m_totalAtReload = std::max<qint64>(0, answerTotal);
    } else if (added == 0 && received > 0) {
      m_exhausted = m_exhausted || fruitlessPageEndsPaging(page, answerTotal, shiftAsked);
    }
  } else if (m_options.wholeListTotal) {
    const Json &total = jsonAt(answer, "total");
    setTotal(total.is_number() || total.is_string() ? std::max<qint64>(jsonInt(total), size()) : size());
  }
  markLoaded();
  if (replacing)
    emit reloaded();
  return true;
}

// A later page that brought only rows already held. Rows that appeared on the backend above the
// held ones push those into later pages, a page's worth for each page's worth that appeared,
// however many pages they span (the lower part of a tall block comes first as rows not yet held,
// then the held rows behind it). So the rows that appeared are measured from the total of the
// last load of page 1, less the rows the page itself put in and plus those it took out (the
// backend's total counts those too), and every page of held rows since that load is counted:
// paging goes on while that growth holds a page's worth for each of them and the pages asked do
// not cover the total yet. A page asked back to make up for the page's own changes starts
// up to a page short of where paging left off, so its held rows tell nothing of rows that
// appeared and it is not counted; the page's own changes bound how many of those there are.
// A backend that repeats its rows without its total growing is asked no further, and one whose
// total grows is asked at most once for each page's worth it grew by.
bool PagedList::fruitlessPageEndsPaging(qint64 page, qint64 answerTotal, qint64 shiftAsked)
{
  const qint64 size = backendPageSize();
  if (!m_totalKnown || size <= 0)
    return true;
  if (shiftAsked % size == 0)
    ++m_fruitlessPages;
  const bool covered = page >= answerTotal / size + (answerTotal % size != 0 ? 1 : 0);
  const qint64 appeared = std::max<qint64>(0, answerTotal - m_totalAtReload + m_shiftSinceReload);
  return covered || m_fruitlessPages > appeared / size;
}

bool PagedList::mergeRefresh(const Json &records, Merge how, quint64 generation)
{
  if (generation != m_generation)
    return false;
  merge(records, how);
  return true;
}

bool PagedList::replaceRows(const Json &records, quint64 generation)
{
  if (generation != m_generation)
    return false;
  setRows(records);
  return true;
}

void PagedList::attachSelection(SelectionModel *selection, bool clearOnReload)
{
  connect(this, &RecordList::rowRemoved, selection, [selection](int, const QString &key) {
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    if (ok)
      selection->forget(id);
  });
  if (clearOnReload)
    connect(this, &PagedList::reloaded, selection, &SelectionModel::clear);
}

} // namespace tarvik
