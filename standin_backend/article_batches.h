#pragma once

// Calls over many articles at once (a ticked select-all reaches the whole library, each article up
// to 4 million characters) read and change them a batch at a time: a batch holds a bounded share of
// the articles' text and keeps the write lock for a bounded time, so that neither the memory such a
// call takes nor the time a quick write waits behind it grows with the library. A change of a row
// rewrites the whole row, its text included, and the undo data of one statement stays in memory
// until that statement ends: a statement that changed every article at once held all their text
// there. Such a method is registered with `Access::Batches`: it runs without the method's own
// transaction, and each batch that writes commits on its own. Once the backend stops, each of
// these ends before its next batch with a Rejection (`StoppedCode`): the batches committed stay.

#include "standin_backend/standin.h"

#include <functional>

namespace standin {

// What one batch may take: the text it read, and the time it keeps the write lock (or a reader
// open, which holds back the log's checkpoint). A batch ends at the first row past either.
struct BatchBounds {
  qint64 maxBytes = 8 * 1024 * 1024;
  qint64 maxMs = 250;
};

// Reads the articles of `ids` in id order, a batch at a time. Each batch runs `select` (columns
// with the id first, "FROM articles", no WHERE) over the next ids and calls `row` with each row it
// finds, which returns the bytes of text that row took; then `batchDone` runs, once that reading
// has ended: the place to write what the batch changed. With `writes`, each batch, its reading and
// its writing together, is one immediate transaction of its own, and the writers that waited for
// it go first before the next begins. Between batches an article may change or go: a batch reads
// it as it then stands and skips it when it is gone.
void readArticlesInBatches(const Call &call, const QList<qint64> &ids, const QString &select, bool writes,
                           const std::function<qint64(const QSqlQuery &)> &row,
                           const std::function<void()> &batchDone = {}, const BatchBounds &bounds = {});

// Changes the articles of `ids` a batch at a time, in id order, each batch in an immediate
// transaction of its own after which the writers that waited go first: `change(batch)` gets a
// filter on `idColumn` that names the batch's ids and returns how many rows it changed. Batches
// grow and shrink with the time they take. Returns the rows changed in all.
qint64 changeArticlesInBatches(const Call &call, const QList<qint64> &ids, const QString &idColumn,
                               const std::function<qint64(const Filter &batch)> &change,
                               const BatchBounds &bounds = {});

// Runs `step(i)` for each i below `count`, in order, as many steps to an immediate transaction of
// their own as fit in a batch's time, with the writers that waited going first between batches:
// for work over many articles that is not one statement (tasks that end, each with its article).
void stepInBatches(const Call &call, qsizetype count, const std::function<void(qsizetype)> &step,
                   const BatchBounds &bounds = {});

} // namespace standin
