#pragma once

#include "standin_backend/standin.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// An in-memory copy of the columns a list filters by, for lists whose searches SQLite cannot
// answer from an index at 100,000 rows: words of one or two characters in a title (most Chinese
// searches), categories kept as a JSON list, and a total that counts tens of thousands of hits.
// One pass over the copy gives the page and its total together, whatever the page's depth.
//
// The copy follows its table through a log of changed ids that the table's triggers keep (as the
// websites' search copy does): a search after a change reads the changed rows only. It only moves
// forward on committed data: inside an open transaction that has changed the table, it answers
// nothing and the caller runs its SQL instead.
namespace standin {

struct ListCopyShape {
  QString name;  // the backend's area state that holds the copy, e.g. "articles.list"
  QString table; // e.g. "articles"
  QString log;   // the log of changed ids, e.g. "article_change_log"
  QString text;  // the searched column; words match it as LIKE '%word%' does (ASCII letters in any case)
  // Up to three integer expressions over a row (column names or conditions such as
  // "status = 0 OR msg <> ''"); an empty one stands for 0.
  std::array<QString, 3> values;
  QString idList;  // a column holding a JSON list of ids (such as category ids), or empty
  QString watched; // the columns whose change the log records, e.g. "title, status, msg"
};

struct CopyRow {
  qint64 id = 0;
  std::array<qint64, 3> values{};
  quint32 listAt = 0; // the whole numbers of its JSON list, in its order, in the copy's list pool
  quint32 listCount = 0;
  quint32 entry = 0; // its text in the copy's text store
  bool live = false;
};

struct CopyPage {
  qint64 total = 0;  // every row that matches
  QList<qint64> ids; // those from the offset on, at most `limit`, in the asked order
};

class CopyData;

// A table's copy as a search reads it.
class ListCopy {
public:
  ListCopy();
  ~ListCopy();

  // The rows `keep` accepts whose text holds every one of `words`, by id (newest first when
  // `descending`), counted, with the page from `offset`.
  template <typename Keep>
  CopyPage page(const QStringList &words, bool descending, qint64 offset, qint64 limit, Keep keep) const
  {
    std::vector<quint32> held;
    if (!wordsHeld(words, held))
      return {};
    const auto allWords = quint32(words.size());
    const std::vector<CopyRow> &rows = this->rows();
    CopyPage page;
    const auto visit = [&](quint32 slot) {
      const CopyRow &row = rows[slot];
      if (!row.live || (allWords > 0 && held[slot] != allWords) || !keep(row))
        return;
      if (page.total++ >= offset && page.ids.size() < limit)
        page.ids.append(row.id);
    };
    const std::vector<quint32> &order = this->order();
    if (descending)
      std::for_each(order.rbegin(), order.rend(), visit);
    else
      std::for_each(order.begin(), order.end(), visit);
    return page;
  }

  // The numbers of the row's JSON list.
  const qint64 *listBegin(const CopyRow &row) const { return lists().data() + row.listAt; }
  const qint64 *listEnd(const CopyRow &row) const { return listBegin(row) + row.listCount; }

  CopyData &data() { return *m_data; }

private:
  const std::vector<CopyRow> &rows() const;
  const std::vector<quint32> &order() const; // every slot, by id
  const std::vector<qint64> &lists() const;
  // How many of the words each slot holds, counted in order (a row counts a word only when it held
  // every one before it); false when no row holds them all.
  bool wordsHeld(const QStringList &words, std::vector<quint32> &held) const;

  std::unique_ptr<CopyData> m_data;
};

// The records of `ids`, in that order (a page found by id): `select` is a query whose rows have
// the id in their first column, to which " WHERE <idColumn> IN (...)" is added; `record` makes the
// record of the current row. Ids without a row are left out.
Json rowsInOrder(const Call &call, const QString &select, const QString &idColumn, const QList<qint64> &ids,
                 const std::function<Json(const QSqlQuery &)> &record);

// A log of a table's changed rows, kept by the table's triggers: each insert, delete and update of
// a watched column adds the row's id (and the old id too when the id itself changed), and the
// oldest entries beyond the window go.
struct ChangeLog {
  QString table;    // e.g. "host"
  QString log;      // the log's table, e.g. "host_change_log"
  QString triggers; // the start of the triggers' names, e.g. "host_change"
  QString idColumn; // the log's column for the id, e.g. "host_id"
  QString watched;  // the columns besides `id` whose update counts; empty: every column
  // Each entry also holds a random `mark`: an undone change gives its `seq` back to the next one,
  // and the mark tells the two apart.
  bool marked = false;
  int window = 20000; // the entries kept
};

// The migration step that makes a change log and its triggers.
void addChangeLog(Call &call, const ChangeLog &log);
// The migration step of a table's copy: the log and its triggers.
void addChangeLog(Call &call, const ListCopyShape &shape);

// Runs `read` on the table's copy, brought up to date first, while no change of the copy can
// happen. False (and `read` is not run) inside a transaction that changed the table since the copy
// was last brought up to date: the caller then asks SQL.
bool readCopy(const Call &call, const ListCopyShape &shape, const std::function<void(const ListCopy &)> &read);

} // namespace standin
