/*
 * Works out what a publish task's status line shows, from the task's row and a map of progress
 * texts filed under a hash of the row. publishStatusLine first writes the progress text and the
 * "due" and "done" messages into the row's msg. It then returns tags for the row's additions when
 * there is no text, or marks the text as done, failed or busy, with isFailedPublishTask deciding
 * failure.
 */
#include "media/publish_task_status.h"

#include <QCryptographicHash>

namespace tarvik {

namespace {
bool aboveZero(const Json &value)
{
  return value.is_number() && value.get<double>() > 0;
}
} // namespace

QString publishStatusKey(const Json &row)
{
  const QString text = QString::number(jsonInt(jsonAt(row, "id"))) + u'_' + jsonText(jsonAt(row, "title")) + u'_' +
                       QString::number(jsonInt(jsonAt(row, "article_id")));
  // toHex gives 32 ASCII hex digits and left(16) keeps the first 16, so reading them as Latin-1 is
  // exact; rows equal in id, title and article id share one key.
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
}

bool isFailedPublishTask(const Json &row)
{
  // A status of -1 counts as failed whatever the text says.
  if (jsonInt(jsonAt(row, "status")) == -1)
    return true;
  const QString msg = jsonText(jsonAt(row, "msg"));
  // The English word is matched in any case and anywhere in the text, so "Network Error" counts as
  // a failure.
  return msg.contains(QLatin1String("error"), Qt::CaseInsensitive) || msg.contains(QStringLiteral("错误")) ||
         msg.contains(QStringLiteral("失败"));
}

PublishStatusLine publishStatusLine(Json &row, const Json &progress, const QDateTime &now)
{
  const std::string key = publishStatusKey(row).toStdString();
  // Only a string filed under the row's key replaces msg; a progress value that is not an object,
  // or a non-string entry, leaves the row as it was.
  if (progress.is_object() && progress.contains(key) && progress[key].is_string())
    row["msg"] = progress[key];
  if (jsonText(jsonAt(row, "msg")).isEmpty()) {
    // send_time must parse as ISO date-time; an unparsable or future time leaves the text empty,
    // so the line falls back to tags.
    const QDateTime sendAt = QDateTime::fromString(jsonText(jsonAt(row, "send_time")), Qt::ISODate);
    if (sendAt.isValid() && sendAt < now)
      row["msg"] = "准备发布文章到网站";
  }
  const qint64 status = jsonInt(jsonAt(row, "status"));
  // Status 1 overrides every other text, including a progress text taken just above.
  if (status == 1)
    row["msg"] = "发布完成";

  PublishStatusLine line;
  line.text = jsonText(jsonAt(row, "msg"));
  // With no text the mark stays None and failed stays false; only the additions set on the row
  // show, as tags.
  if (line.text.isEmpty()) {
    if (!jsonText(jsonAt(row, "trans_name")).isEmpty())
      line.tags << QStringLiteral("翻译");
    if (aboveZero(jsonAt(row, "img_every")) || jsonBool(jsonAt(row, "img_replace")))
      line.tags << QStringLiteral("插入图片");
    if (aboveZero(jsonAt(row, "code_every")))
      line.tags << QStringLiteral("插入代码");
    return line;
  }
  // A finished task is never failed, even when an older text still holds an error word.
  line.failed = status != 1 && isFailedPublishTask(row);
  if (status == 1 || line.text == u"发布完成")
    line.mark = PublishStatusLine::Mark::Done;
  else if (line.failed)
    line.mark = PublishStatusLine::Mark::Error;
  else
    line.mark = PublishStatusLine::Mark::Busy;
  return line;
}

} // namespace tarvik
