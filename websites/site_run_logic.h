#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The rules of the SQL and TDK runners, without widgets: how a script becomes the requests that
// carry it, how TDK lines are checked and batched, and a run that stops at its first failure and
// says how far it got.
namespace tarvik {

// The requests of an SQL script. One script for all websites goes whole, in one request (an empty
// line between statements means nothing); a script per website is cut only between website blocks,
// that is at a run of blank lines followed by a line that is a domain, and each block loses the
// blank lines around it (blank lines inside a statement stay). Windows line ends count as line
// breaks. A script of blanks gives no block.
QStringList sqlScriptBlocks(const QString &script, bool allSame);

// Whether a dropped file's name (after its last slash or backslash) ends in ".xlsx", in any case.
bool isExcelWorkbookName(const QString &path);

// The editor text of the TDK runner as lines (split at line breaks; a trailing "\r" goes with the
// break). Lines are not trimmed: a line of spaces is a line.
QStringList tdkLines(const QString &text);
// The first line that is not empty and does not split at "||" into exactly five fields, as the
// notice that names it ("第3行:...设置出错请检查后重试！"); nothing when every line passes.
std::optional<QString> tdkFormatError(const QStringList &lines);
// The lines that go to the backend, empty ones left out, in batches of at most `size`.
QList<QStringList> tdkBatches(const QStringList &lines, int size = 100);

// A run of requests sent one after another.
struct RunOutcome {
  int sent = 0; // requests answered with success
  int total = 0;
  std::optional<Json> failure; // the answer that stopped the run
};
// Sends request 0, 1, ... in order, each after the previous answer, and stops at the first answer
// that is not a success. `send` is given the index.
QCoro::Task<RunOutcome> runInOrder(int total, std::function<QCoro::Task<Json>(int index)> send);

// The notice of a run that stopped: the backend's message and how far the run got.
QString sqlRunFailureText(const RunOutcome &outcome);
QString tdkRunFailureText(const RunOutcome &outcome, const QList<QStringList> &batches);

} // namespace tarvik
