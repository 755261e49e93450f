#include "articles/article_list_state.h"

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/shell/paged_list.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <limits>
#include <vector>

namespace tarvik {

namespace {

qint64 idOf(const Json &record)
{
  return jsonInt(jsonAt(record, "id"));
}

qint64 statusOf(const Json &record)
{
  return jsonInt(jsonAt(record, "status"));
}

void followOnce(QList<qint64> &running, qint64 id)
{
  if (!running.contains(id))
    running.append(id);
}

// The answer with its rows in the order the list shows them.
QCoro::Task<Json> pageInOrder(QCoro::Task<Json> request, QList<qint64> running)
{
  Json answer = co_await request;
  if (isSuccess(answer) && jsonAt(answer, "article_list").is_array())
    answer["article_list"] = runningFirst(answer["article_list"], running);
  co_return answer;
}

} // namespace

bool isArticleRunning(const Json &article)
{
  return statusOf(article) == 0 || !jsonText(jsonAt(article, "msg")).isEmpty();
}

Json runningFirst(const Json &rows, QList<qint64> &running)
{
  Json first = Json::array();
  Json rest = Json::array();
  for (const Json &row : rows) {
    const qint64 id = idOf(row);
    if (isArticleRunning(row) && !running.contains(id)) {
      running.append(id);
      first.push_back(row);
    } else {
      rest.push_back(row);
    }
  }
  for (Json &row : rest)
    first.push_back(std::move(row));
  return first;
}

int applyFollowedRefresh(RecordList &rows, QList<qint64> &running, const Json &records, const WritingOrder &order)
{
  if (!records.is_array())
    return 0;
  int changed = 0;
  QSet<qint64> ended;
  for (const Json &fresh : records) {
    const qint64 id = idOf(fresh);
    const int index = rows.indexOf(Json(id));
    if (index < 0)
      continue;
    const Json &listed = rows.at(index);
    if (statusOf(listed) == 0 && statusOf(fresh) != 0) {
      rows.replace(fresh);
      ended.insert(id);
      ++changed;
    } else if (statusOf(listed) > 0 && jsonText(jsonAt(listed, "msg")).isEmpty()) {
      running.removeAll(id);
    } else {
      rows.replace(fresh);
      ++changed;
    }
  }
  if (ended.isEmpty())
    return changed;
  for (qint64 id : std::as_const(ended))
    running.removeAll(id);
  // Rows whose writing ended go just below the rows still followed of the run they stand in: the
  // followed rows, with the rows whose writing ended earlier just below them. The ended rows of a
  // run stand in the order they were written (their rank; else as they stood), whatever order
  // the answer lists them in and whatever order their writing ends in; no row outside a run moves.
  const QSet<qint64> followed(running.cbegin(), running.cend());
  const auto rankOf = [&order](qint64 id) { return order.value(id, std::numeric_limits<qint64>::max()); };
  int row = 0;
  while (row < rows.size()) {
    const auto inRun = [&](int at) {
      const qint64 id = idOf(rows.at(at));
      return followed.contains(id) || ended.contains(id) || order.contains(id);
    };
    // A run starts at a followed or ended row: a finished row above it stays where it is.
    const qint64 first = idOf(rows.at(row));
    if (!followed.contains(first) && !ended.contains(first)) {
      ++row;
      continue;
    }
    int end = row;
    bool endedHere = false;
    for (; end < rows.size() && inRun(end); ++end)
      endedHere = endedHere || ended.contains(idOf(rows.at(end)));
    if (!endedHere) {
      row = end;
      continue;
    }
    Json arranged = Json::array();
    std::vector<Json> done;
    for (int at = row; at < end; ++at) {
      const qint64 id = idOf(rows.at(at));
      if (followed.contains(id))
        arranged.push_back(rows.at(at));
      else
        done.push_back(rows.at(at));
    }
    std::stable_sort(done.begin(), done.end(),
                     [&](const Json &a, const Json &b) { return rankOf(idOf(a)) < rankOf(idOf(b)); });
    for (Json &record : done)
      arranged.push_back(std::move(record));
    // Place by place: the row moved in comes from below, so the places above stay as they are.
    for (int at = row; at < end; ++at)
      if (idOf(rows.at(at)) != idOf(arranged[size_t(at - row)]))
        rows.insert(at, arranged[size_t(at - row)]); // a move: no row leaves the list
    row = end;
  }
  return changed;
}

ArticleListState::ArticleListState(Json args, QObject *parent)
    : QObject(parent), m_args(args.is_object() ? std::move(args) : Json::object())
{
  const qint64 tab = jsonInt(jsonAt(m_args, "status"));
  m_tab = tab >= Drafts && tab <= Tasks ? int(tab) : Drafts;
  m_tasksBySearch = m_tab == Tasks;
  m_shownTab = m_tab;

  PagedList::Options paged;
  paged.listKey = "article_list";
  paged.pageSize = kPageSize;
  // The rows of a later page come in behind those loaded; its running ones lead it.
  m_articles = new PagedList(this, paged, [this](qint64 page, qint64 limit) {
    return pageInOrder(searchArticles(searchFor(page, limit)), page == 1 ? QList<qint64>() : m_running);
  });
  PagedList::Options whole;
  whole.listKey = "article_list";
  // The backend lists at most 1000 running tasks; the footer says how many run in all.
  whole.wholeListTotal = true;
  m_tasks = new PagedList(this, whole, [this](qint64, qint64) -> QCoro::Task<Json> {
    if (m_tasksBySearch) {
      m_tasksBySearch = false;
      return searchArticles(searchFor(1, kPageSize));
    }
    return searchArticleTasks();
  });

  m_selection = new SelectionModel(this);
  m_articles->attachSelection(m_selection, true);
  m_tasks->attachSelection(m_selection, true);
  m_selection->addSelectAllRefusal([this] { return m_tab != Tasks && !m_running.isEmpty(); },
                                   QStringLiteral("正在执行任务不支持全选"));

  // Page 1 follows anew; a later page adds its running rows, which it brought first.
  // Rows being written are ranked as they come: a row put on top above every other, a later
  // page's below every other.
  connect(m_articles, &PagedList::reloaded, this, [this] {
    m_running.clear();
    m_writingOrder.clear();
    m_topRank = m_bottomRank = 0;
    for (const Json &row : m_articles->rows()) {
      if (isArticleRunning(row))
        followOnce(m_running, idOf(row));
      if (statusOf(row) == 0)
        m_writingOrder.insert(idOf(row), ++m_bottomRank);
    }
  });
  connect(m_articles, &RecordList::rowsInserted, this, [this](int first, int count) {
    for (int row = first; row < first + count; ++row) {
      const Json &record = m_articles->at(row);
      if (isArticleRunning(record))
        followOnce(m_running, idOf(record));
      if (statusOf(record) == 0 && !m_writingOrder.contains(idOf(record)))
        m_writingOrder.insert(idOf(record), first == 0 ? --m_topRank : ++m_bottomRank);
    }
  });
}

qint64 ArticleListState::cateId() const
{
  return jsonInt(jsonAt(m_args, "cate_id"));
}

qint64 ArticleListState::keywordId() const
{
  return jsonInt(jsonAt(m_args, "keyword_id"));
}

ArticleScope ArticleListState::scope() const
{
  ArticleScope scope;
  scope.selection = m_selection->snapshot();
  scope.status = m_tab + 1;
  scope.cateId = cateId();
  scope.keywordId = keywordId();
  scope.searchText = m_applied;
  return scope;
}

ArticleSearch ArticleListState::searchFor(qint64 page, qint64 limit) const
{
  ArticleSearch search;
  search.page = page;
  search.limit = limit;
  search.keywordId = keywordId();
  search.cateId = cateId();
  // Status 3: the articles with running work, the rows of the 任务 tab.
  search.statuses = m_tab == Drafts ? QList<qint64>{0, 1} : m_tab == Published ? QList<qint64>{2} : QList<qint64>{3};
  search.searchText = m_applied;
  return search;
}

QCoro::Task<bool> ArticleListState::showTab(int tab)
{
  const QString shownSearch = m_applied;
  const bool tabChanged = tab != m_tab || tab != m_shownTab;
  m_tab = tab;
  m_applied = m_typed;
  emit filtersChanged();
  if (tab == Tasks) {
    m_running.clear();
    m_selection->clear();
    m_tasks->clear();
  } else if (tabChanged) {
    // Rows of another tab never stand under this one, not even while it loads.
    m_articles->clear();
  }
  PagedList *list = rows();
  QPointer<ArticleListState> self(this);
  const quint64 generation = list->generation() + 1; // the one reload() starts
  const bool applied = co_await list->reload();
  if (!self)
    co_return false;
  if (applied) {
    self->m_shownTab = tab;
  } else if (list->generation() == generation && !tabChanged && self->m_applied != shownSearch) {
    // A failed search: the rows shown keep the search that produced them.
    self->m_applied = shownSearch;
    emit self->filtersChanged();
  }
  co_return applied;
}

QCoro::Task<void> ArticleListState::refresh()
{
  QPointer<ArticleListState> self(this);
  const int tab = m_tab;
  const quint64 changes = m_rowChanges;
  if (tab == Tasks) {
    if (!m_selection->checkIds().isEmpty())
      co_return;
    const quint64 generation = m_tasks->generation();
    const Json answer = co_await searchArticleTasks();
    if (!self || !isSuccess(answer) || self->m_tab != tab || self->m_rowChanges != changes ||
        !self->m_selection->checkIds().isEmpty())
      co_return;
    if (self->m_tasks->replaceRows(jsonAt(answer, "article_list"), generation))
      self->m_tasks->setTotal(jsonInt(jsonAt(answer, "total")));
    co_return;
  }
  if (m_running.isEmpty())
    co_return;
  ArticleSearch followed;
  followed.limit = kMaxFollowed;
  followed.ids = m_running.mid(0, kMaxFollowed);
  const quint64 generation = m_articles->generation();
  const Json answer = co_await searchArticles(followed);
  if (!self || !isSuccess(answer) || self->m_tab != tab || self->m_rowChanges != changes ||
      self->m_articles->generation() != generation)
    co_return;
  self->applyFollowed(jsonAt(answer, "article_list"));
}

void ArticleListState::applyFollowed(const Json &records)
{
  applyFollowedRefresh(*m_articles, m_running, records, m_writingOrder);
}

void ArticleListState::replaceRow(const Json &record)
{
  ++m_rowChanges;
  rows()->replace(record);
}

void ArticleListState::removeRow(qint64 id)
{
  ++m_rowChanges;
  m_running.removeAll(id);
  rows()->remove(Json(id));
}

void ArticleListState::insertRow(int index, const Json &record)
{
  ++m_rowChanges;
  rows()->insert(index, record);
}

void ArticleListState::addRowOnTop(const Json &record)
{
  PagedList *list = rows();
  if (list->indexOf(Json(idOf(record))) >= 0)
    return;
  const qint64 total = list->total();
  insertRow(0, record);
  list->setTotal(total + 1);
}

void ArticleListState::dropRow(qint64 id)
{
  PagedList *list = rows();
  if (list->indexOf(Json(id)) < 0)
    return;
  const qint64 total = list->total();
  removeRow(id);
  list->setTotal(std::max<qint64>(0, total - 1));
}

QCoro::Task<void> ArticleListState::followEditor(Json result, qint64 editedId)
{
  const bool deleted = result.contains("is_delete");
  if (!deleted && statusOf(result) == 1 && m_tab == Published) {
    showTab(Drafts);
    co_return;
  }
  const qint64 savedId = deleted ? 0 : idOf(result);
  QList<qint64> ids;
  if (editedId > 0)
    ids << editedId;
  if (savedId > 0 && savedId != editedId)
    ids << savedId;
  if (ids.isEmpty())
    co_return;
  QPointer<ArticleListState> self(this);
  const int tab = m_tab;
  PagedList *list = rows();
  const quint64 generation = list->generation();
  ArticleSearch concerned = searchFor(1, ids.size());
  concerned.ids = ids;
  const Json answer = co_await searchArticles(concerned);
  if (!self || self->m_tab != tab || list->generation() != generation)
    co_return;
  if (!isSuccess(answer)) {
    if (deleted) {
      self->dropRow(editedId);
    } else if (list->indexOf(Json(savedId)) >= 0) {
      self->replaceRow(result);
    } else {
      self->addRowOnTop(result);
    }
    co_return;
  }
  QHash<qint64, Json> held;
  for (const Json &record : jsonAt(answer, "article_list"))
    if (record.is_object())
      held.insert(idOf(record), record);
  for (qint64 id : std::as_const(ids)) {
    const auto found = held.constFind(id);
    if (found == held.cend())
      self->dropRow(id);
    else if (list->indexOf(Json(id)) >= 0)
      self->replaceRow(*found);
    else
      self->addRowOnTop(*found);
  }
}

void ArticleListState::addWritten(const Json &queued)
{
  if (!queued.is_array() || m_tab == Published)
    return;
  PagedList *list = rows();
  const qint64 total = list->total();
  qint64 added = 0;
  // Each on top in the list's order, so the last one ends up first; the insertion follows them.
  for (const Json &article : queued) {
    if (!article.is_object() || list->indexOf(Json(idOf(article))) >= 0)
      continue;
    insertRow(0, article);
    ++added;
  }
  list->setTotal(total + added);
}

void ArticleListState::markQueued(const SelectionSnapshot &chosen, const QString &msg)
{
  PagedList *list = rows();
  const Json loaded = list->rows();
  for (const Json &row : loaded) {
    const qint64 id = idOf(row);
    if (!chosen.selects(id))
      continue;
    Json queued = row;
    queued["status"] = -1;
    queued["msg"] = toStd(msg);
    replaceRow(queued);
    followOnce(m_running, id);
  }
  m_selection->clear();
}

int ArticleListState::removeAfter(Removal operation, const SelectionSnapshot &chosen)
{
  if ((operation == Removal::Export || operation == Removal::Publish) && m_tab != Drafts) {
    m_selection->clear();
    return 0;
  }
  const bool titledOnly = operation == Removal::Export;
  QList<qint64> leaving;
  for (const Json &row : rows()->rows())
    if (chosen.selects(idOf(row)) && (!titledOnly || !jsonText(jsonAt(row, "title")).trimmed().isEmpty()))
      leaving << idOf(row);
  const qint64 total = rows()->total();
  for (qint64 id : leaving)
    removeRow(id);
  rows()->setTotal(std::max<qint64>(0, total - leaving.size()));
  m_selection->clear();
  return int(leaving.size());
}

QList<qint64> ArticleListState::selectedLoadedIds(const SelectionSnapshot &chosen) const
{
  if (!chosen.checkIds().isEmpty())
    return chosen.checkIds();
  QList<qint64> ids;
  for (const Json &row : rows()->rows())
    if (chosen.selects(idOf(row)))
      ids << idOf(row);
  return ids;
}

} // namespace tarvik
