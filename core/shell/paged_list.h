#pragma once

#include "core/base/json.h"
#include "core/base/record_list.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

namespace tarvik {

class SelectionModel;

// The rows of a list page, loaded from the backend: a whole list in one request, or pages
// appended as the view scrolls. The page gives the request as a callable, which reads the page's
// filters when it is called and returns the answer map; the records come from the answer's list
// key (`host_list`, `web_list`, ...) and, for paged lists, `total` from the answer's `total`.
//
// Every reload (a new filter, tab or search) starts a new generation: an answer to a request of
// an older generation (an earlier reload, or a page asked for before it) is dropped, and so is a
// refresh answer merged with an older generation. The list is a child of its owner (normally the
// page): once the owner is gone, answers are dropped too. A failed load keeps the rows there are
// and shows the answer's `msg` as an error toast; the list's state says whether it ever loaded.
class PagedList : public RecordList {
  Q_OBJECT
public:
  // Called with the page number (from 1) and the page size (0 for a whole list). Build the request
  // from values, not references: the request runs on after the call returns. A plain lambda that
  // calls a request wrapper (`return searchSites(search);`) is the expected form.
  using Fetch = std::function<QCoro::Task<Json>(qint64 page, qint64 limit)>;

  struct Options {
    std::string listKey;         // the answer's list, such as "web_list"
    qint64 pageSize = 0;         // rows per page; 0: the whole list comes in one answer
    std::string idKey = "id";    // the records' id; empty: rows are neither de-duplicated nor addressable
    bool spinnerOnReload = true; // a reload keeps the loading overlay's spinner up
    bool wholeListTotal = false; // a whole list whose backend lists at most some of what it counts:
                                 // the total is the answer's `total`
    QString busyStatus = {};     // the spinner's text
  };

  PagedList(QObject *owner, Options options, Fetch fetch);

  // Loads page 1 (or the whole list) anew. It supersedes whatever is under way; the rows are
  // replaced only when the answer succeeds. True when this answer was applied.
  QCoro::Task<bool> reload();
  // reload() without the spinner, whatever the options say: a reload that follows the page's own
  // action (a dialog closed), which the operator did not start as a load.
  QCoro::Task<bool> reloadQuietly();
  // Appends the next page. Sends nothing while a load of the current generation is under way
  // (true then) or when there is nothing more to ask for (false then).
  QCoro::Task<bool> loadMore();

  bool isPaged() const { return m_options.pageSize > 0; }
  // Fewer rows are held than the backend counts, and paging has not ended: the last page was not
  // empty, and brought a row not yet held or came while rows that appeared above the held ones
  // (since page 1 came) may still push held rows into the pages asked.
  bool hasMore() const;
  quint64 generation() const { return m_generation; }

  // A periodic refresh's records folded in, when no reload happened since `generation` was read
  // (take it before sending the refresh). False when dropped.
  bool mergeRefresh(const Json &records, Merge how, quint64 generation);
  // A refresh that brings the shown rows anew; the page number stays where paging left it.
  bool replaceRows(const Json &records, quint64 generation);

  // Rows that leave the list leave `selection`; with `clearOnReload`, every reload that succeeds
  // empties it.
  void attachSelection(SelectionModel *selection, bool clearOnReload);

  bool canFetchMore() const override { return hasMore(); }
  void fetchMore() override;

signals:
  // Page 1 (or the whole list) replaced the rows.
  void reloaded();

private:
  static QCoro::Task<bool> run(QPointer<PagedList> self, Fetch fetch, qint64 page, qint64 limit, quint64 generation,
                               bool spinner, QString status);
  QCoro::Task<bool> start(qint64 page, bool spinner);
  bool apply(qint64 page, quint64 generation, const Json &answer);
  qint64 pageAfterRemovals();
  qint64 backendPageSize() const;
  bool fruitlessPageEndsPaging(qint64 page, qint64 answerTotal, qint64 shiftAsked);

  Options m_options;
  Fetch m_fetch;
  quint64 m_generation = 0;
  bool m_busy = false; // a load of the current generation is under way
  qint64 m_nextPage = 1;
  bool m_totalKnown = false;
  bool m_exhausted = false;      // paging ended: an empty page, or pages that brought nothing new
  bool m_appending = false;      // the load under way adds a page (else it replaces the rows)
  bool m_applying = false;       // an answer's rows are going in
  qint64 m_shiftSincePage = 0;   // rows taken out less rows put in above the last since the last page came
  qint64 m_shiftAsked = 0;       // of those, the ones the load under way makes up for
  qint64 m_shiftSinceReload = 0; // the same since page 1 came
  qint64 m_observedPageSize = 0; // the backend's own page size, once seen
  // Pages since page 1 came that brought only rows already held, those asked back for the page's
  // own changes left out.
  qint64 m_fruitlessPages = 0;
  qint64 m_totalAtReload = 0; // the total of page 1's answer
};

} // namespace tarvik
