/*
 * Holds the widget-free rules of the SQL and TDK runners. A script or TDK text is first made into
 * Unix lines. SQL text is cut into request blocks. TDK lines are checked with tdkFormatError and
 * then grouped by tdkBatches. runInOrder sends the pieces one by one. The failure texts turn its
 * RunOutcome into a notice, and the TDK text must get the same batches that were sent.
 */
#include "websites/site_run_logic.h"

#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"
#include "websites/site_tool_checks.h"

#include <QRegularExpression>

namespace tarvik {

namespace {

// "\r\n" is replaced first so that it becomes a single break. Only then do lone "\r" become
// breaks: "a\r\nb\rc" gives "a\nb\nc".
QString withUnixLineEnds(QString text)
{
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

} // namespace

QStringList sqlScriptBlocks(const QString &script, bool allSame)
{
  const QString text = withUnixLineEnds(script);
  if (text.trimmed().isEmpty())
    return {};
  if (allSame)
    return {text};
  QStringList blocks;
  QStringList current;
  QStringList blanks; // blank lines not yet known to be a separator or part of a statement
  const auto close = [&] {
    if (!current.isEmpty())
      blocks.append(current.join(u'\n'));
    current.clear();
  };
  // Blank lines wait in `blanks` until the next text line decides their fate. Take
  // "a.com\nx;\n\nb.com\ny;": the blank before "b.com" closes the first block, giving "a.com\nx;"
  // and "b.com\ny;". Blanks before a non-domain line are kept inside the block. Leading blanks are
  // dropped because `current` is still empty, and trailing blanks are dropped because no line
  // follows them.
  for (const QString &line : text.split(u'\n')) {
    if (line.trimmed().isEmpty()) {
      blanks.append(line);
      continue;
    }
    // Only a website's domain opens a new block: an empty line inside a statement (a text value
    // spanning lines) keeps the statement whole.
    if (!blanks.isEmpty() && isSiteDomain(line.trimmed()))
      close();
    else if (!current.isEmpty())
      current.append(blanks);
    blanks.clear();
    current.append(line);
  }
  close();
  return blocks;
}

bool isExcelWorkbookName(const QString &path)
{
  // When there is no slash, `cut` is -1 and the whole path is the name. A size above 5 rules out a
  // bare ".xlsx".
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  const QString name = path.mid(cut + 1);
  return name.size() > 5 && name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

QStringList tdkLines(const QString &text)
{
  return withUnixLineEnds(text).split(u'\n');
}

std::optional<QString> tdkFormatError(const QStringList &lines)
{
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    // Only a fully empty line is skipped, so a line of spaces fails. A line with four "||" splits
    // into five fields and passes. The line number given is counted from one.
    if (!line.isEmpty() && line.split(QStringLiteral("||")).size() != 5)
      return QStringLiteral("第%1行:%2设置出错请检查后重试！").arg(i + 1).arg(line);
  }
  return std::nullopt;
}

QList<QStringList> tdkBatches(const QStringList &lines, int size)
{
  QList<QStringList> batches;
  QStringList batch;
  // With 250 non-empty lines and size 100, the batches hold 100, 100 and 50 lines.
  for (const QString &line : lines) {
    if (line.isEmpty())
      continue;
    batch.append(line);
    if (batch.size() == size) {
      batches.append(batch);
      batch.clear();
    }
  }
  if (!batch.isEmpty())
    batches.append(batch);
  return batches;
}

QCoro::Task<RunOutcome> runInOrder(int total, std::function<QCoro::Task<Json>(int index)> send)
{
  RunOutcome outcome;
  outcome.total = total;
  // `sent` ends as the index of the failing request, or as `total` when all succeed. A total of 0
  // sends nothing and reports no failure.
  for (int i = 0; i < total; ++i) {
    const Json answer = co_await send(i);
    if (!isSuccess(answer)) {
      outcome.failure = answer;
      co_return outcome;
    }
    ++outcome.sent;
  }
  co_return outcome;
}

QString sqlRunFailureText(const RunOutcome &outcome)
{
  const QString message = outcome.failure ? answerMessage(*outcome.failure) : QString();
  // With total 5 and sent 2, the text reads "共5段脚本，前2段已执行，第3段执行失败，后续未执行。".
  if (outcome.total <= 1)
    return message;
  return QStringLiteral("%1\n共%2段脚本，前%3段已执行，第%4段执行失败，后续未执行。")
      .arg(message)
      .arg(outcome.total)
      .arg(outcome.sent)
      .arg(outcome.sent + 1);
}

QString tdkRunFailureText(const RunOutcome &outcome, const QList<QStringList> &batches)
{
  const QString message = outcome.failure ? answerMessage(*outcome.failure) : QString();
  qsizetype done = 0;
  qsizetype all = 0;
  // Only the lines of batches before the failing one count as done. With batches of 100, 100 and
  // 50 and sent 1, the text reads "共250行，前100行已设置".
  for (int i = 0; i < batches.size(); ++i) {
    all += batches[i].size();
    if (i < outcome.sent)
      done += batches[i].size();
  }
  if (batches.size() <= 1)
    return message;
  return QStringLiteral("%1\n共%2行，前%3行已设置，其余未提交。").arg(message).arg(all).arg(done);
}

} // namespace tarvik
