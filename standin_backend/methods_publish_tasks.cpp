// The article publish tasks' list, progress log, retry and deletion. A waiting task is due at its
// `send_time`; as with the websites' tasks, time is judged when the tasks are read: a task that has
// been due for kPublishMs is published (its article too), or fails with an error text when its
// website is gone or its article has no content. While it runs, the progress log names it.

#include "standin_backend/article_batches.h"
#include "standin_backend/clock.h"
#include "standin_backend/publish_tasks.h"
#include "standin_backend/website_selection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>

namespace standin {

namespace {

constexpr qint64 kPublishMs = 4000;
constexpr int kCaughtUpPerRead = 500;
constexpr int kMaxSelected = 100000;

qint64 sendMs(const QString &sendTime)
{
  const QDateTime at = QDateTime::fromString(sendTime, Qt::ISODate);
  return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

// The key the client looks a task's progress up by: the first 16 hex digits of the MD5 of
// "id_title_articleId".
std::string statusKey(qint64 id, const QString &title, qint64 articleId)
{
  const QByteArray text = (QString::number(id) + u'_' + title + u'_' + QString::number(articleId)).toUtf8();
  return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(16).toStdString();
}

struct Running {
  qint64 id;
  QString title;
  qint64 articleId;
  QString domain;
  qint64 dueMs;
  bool websiteGone;
  bool emptyArticle;
};

// Waiting tasks that are due, oldest first, with what decides how they end.
QList<Running> dueTasks(const Call &call, qint64 now)
{
  QSqlQuery q = call.query(
      QStringLiteral(
          "SELECT p.id, p.title, p.article_id, p.web_domain, p.send_time,"
          " (p.web_id > 0 AND NOT EXISTS (SELECT 1 FROM websites w WHERE w.id = p.web_id)),"
          " COALESCE((SELECT length(a.content) FROM articles a WHERE a.id = p.article_id), 0) = 0"
          " FROM article_publish p WHERE p.status = 0 AND p.send_time <= ? ORDER BY p.send_time, p.id LIMIT %1")
          .arg(kCaughtUpPerRead),
      {QDateTime::fromMSecsSinceEpoch(now).toString(Qt::ISODate)});
  QList<Running> due;
  while (q.next()) {
    const qint64 dueMs = sendMs(q.value(4).toString());
    if (dueMs > now)
      break; // ordered by send_time: the rest lie ahead too
    due.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(), dueMs,
                q.value(5).toBool(), q.value(6).toBool()});
  }
  return due;
}

// Ends the due tasks whose publishing time is over; returns the progress of those still running.
Json catchUpPublishing(Call &call)
{
  const qint64 now = nowMs();
  Json progress = Json::object();
  // Read before the lock is taken: telling whether an article is empty reads its whole text.
  QList<Running> ended;
  for (const Running &task : dueTasks(call, now)) {
    if (now - task.dueMs < kPublishMs)
      progress[statusKey(task.id, task.title, task.articleId)] =
          QStringLiteral("正在发布文章到网站 %1").arg(task.domain).toStdString();
    else
      ended << task;
  }
  // Each task published rewrites its article, text and all: a batch at a time. A task that another
  // reader ended, or that was deleted meanwhile, is left as it is.
  stepInBatches(call, ended.size(), [&](qsizetype i) {
    const Running &task = ended.at(i);
    QString error;
    if (task.websiteGone)
      error = QStringLiteral("error: 网站 %1 不存在或已删除").arg(task.domain);
    else if (task.emptyArticle)
      error = QStringLiteral("error: 文章内容为空，无法发布");
    if (!error.isEmpty()) {
      call.query(QStringLiteral("UPDATE article_publish SET status = -1, msg = ? WHERE id = ? AND status = 0"),
                 {error, task.id});
      return;
    }
    if (call.query(QStringLiteral("UPDATE article_publish SET status = 1, msg = '' WHERE id = ? AND status = 0"),
                   {task.id})
            .numRowsAffected() > 0)
      call.query(QStringLiteral("UPDATE articles SET status = 2, msg = '' WHERE id = ?"), {task.articleId});
  });
  return progress;
}

QList<qint64> statusList(const Call &call)
{
  QList<qint64> statuses = call.intList("status");
  for (qint64 status : statuses) {
    if (status < -1 || status > 1)
      reject(BadRequestCode, QStringLiteral("参数错误: status"));
  }
  return statuses;
}

qint64 jobId(const Call &call)
{
  const qint64 gid = call.optInt("gid").value_or(0);
  if (gid < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: gid"));
  return gid;
}

// The list's filters: the job, the statuses of the tab, and the words (in the article's title, the
// website's domain or the job's name).
Filter taskFilter(const Call &call)
{
  Filter filter;
  if (const qint64 gid = jobId(call); gid > 0)
    filter.add(QStringLiteral("p.gid = ?"), {gid});
  const QList<qint64> statuses = statusList(call);
  if (!statuses.isEmpty()) {
    QStringList marks;
    QVariantList values;
    for (qint64 status : statuses) {
      marks << QStringLiteral("?");
      values << status;
    }
    // "+" keeps the planner on the id order of the list, which finds a page without sorting the tab.
    filter.add(QStringLiteral("+p.status IN (") + marks.join(u',') + u')', values);
  }
  filter.likeAll({QStringLiteral("a.title"), QStringLiteral("p.web_domain"), QStringLiteral("p.title")},
                 requestWords(call));
  return filter;
}

const QString fromTasks = QStringLiteral(" FROM article_publish p LEFT JOIN articles a ON a.id = p.article_id");

Json publishSearch(Call &call)
{
  const Paging paging = call.paging(20, 200);
  catchUpPublishing(call);
  const Filter filter = taskFilter(call);
  // The article's title is only needed to match search words; without them the total comes from
  // the counts the triggers keep, not from a count over the tab's tasks.
  const bool words = !requestWords(call).isEmpty();
  const QString countFrom = words ? fromTasks : QStringLiteral(" FROM article_publish p");
  qint64 total = 0;
  if (words) {
    QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*)") + countFrom + filter.where(), filter.values());
    total = count.next() ? count.value(0).toLongLong() : 0;
  } else {
    Filter counted;
    if (const qint64 gid = jobId(call); gid > 0)
      counted.add(QStringLiteral("gid = ?"), {gid});
    if (const QList<qint64> statuses = statusList(call); !statuses.isEmpty())
      counted.idIn(QStringLiteral("status"), statuses);
    QSqlQuery count = call.query(
        QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM article_publish_counts") + counted.where(), counted.values());
    total = count.next() ? count.value(0).toLongLong() : 0;
  }
  // The page's ids first: the rows skipped on the way to a deep page then cost no article lookup.
  QSqlQuery ids = call.query(QStringLiteral("SELECT p.id") + countFrom + filter.where() +
                                 QStringLiteral(" ORDER BY p.id DESC LIMIT ? OFFSET ?"),
                             filter.values() + QVariantList{paging.limit, paging.offset});
  QList<qint64> pageIds;
  while (ids.next())
    pageIds.append(ids.value(0).toLongLong());
  Json list = Json::array();
  if (!pageIds.isEmpty()) {
    Filter onPage;
    onPage.idIn(QStringLiteral("p.id"), pageIds);
    QSqlQuery q = call.query(
        QStringLiteral(
            "SELECT p.id, p.gid, p.title, p.article_id, COALESCE(a.title, '') AS article_title, p.web_domain,"
            " p.send_time, p.status, p.msg, p.trans_name, p.img_every, p.img_replace = 1 AS img_replace,"
            " p.code_every") +
            fromTasks + onPage.where() + QStringLiteral(" ORDER BY p.id DESC"),
        onPage.values());
    list = rowsToJson(q);
  }
  for (Json &row : list)
    row["img_replace"] = row.value("img_replace", Json(0)) == Json(1);
  return ok({{"publish_list", list}, {"total", total}});
}

Json publishLog(Call &call)
{
  return ok({{"cron_msg", catchUpPublishing(call)}});
}

Json publishRetry(Call &call)
{
  const qint64 id = call.needInt("publish_id");
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: publish_id"));
  // Due again now, so the next reads publish it once more.
  const QString now = QDateTime::fromMSecsSinceEpoch(nowMs()).toString(Qt::ISODate);
  qint64 retried = 0;
  call.transaction([&] {
    if (id == 0) {
      retried =
          call.query(QStringLiteral("UPDATE article_publish SET status = 0, msg = '', send_time = ? WHERE status = -1"),
                     {now})
              .numRowsAffected();
      return;
    }
    QSqlQuery task = call.query(QStringLiteral("SELECT status FROM article_publish WHERE id = ?"), {id});
    if (!task.next())
      reject(NotFoundCode, QStringLiteral("发布任务不存在或已删除"));
    if (task.value(0).toInt() == 1)
      reject(BadRequestCode, QStringLiteral("该文章已发布，无需重试"));
    retried = call.query(QStringLiteral("UPDATE article_publish SET status = 0, msg = '', send_time = ? WHERE id = ?"),
                         {now, id})
                  .numRowsAffected();
  });
  return ok({{"total", retried}});
}

Json publishDelete(Call &call)
{
  const bool draft = call.boolean("draft", false);
  qint64 deleted = 0;
  QList<qint64> articleIds;
  call.transaction([&] {
    Filter filter = taskFilter(call);
    if (!call.boolean("check_all")) {
      const QList<qint64> ids = call.intList("check_ids");
      if (ids.isEmpty())
        reject(BadRequestCode, QStringLiteral("请选择任务"));
      filter = Filter();
      filter.idIn(QStringLiteral("p.id"), ids);
    } else {
      filter.idNotIn(QStringLiteral("p.id"), call.intList("uncheck_ids"));
    }
    QSqlQuery q = call.query(QStringLiteral("SELECT p.id, p.article_id") + fromTasks + filter.where() +
                                 QStringLiteral(" LIMIT %1").arg(kMaxSelected + 1),
                             filter.values());
    QList<qint64> ids;
    while (q.next()) {
      ids << q.value(0).toLongLong();
      articleIds << q.value(1).toLongLong();
    }
    if (ids.size() > kMaxSelected)
      reject(BadRequestCode, QStringLiteral("一次最多处理%1个任务").arg(kMaxSelected));
    if (ids.isEmpty())
      return;
    Filter byId;
    byId.idIn(QStringLiteral("id"), ids);
    deleted = call.query(QStringLiteral("DELETE FROM article_publish") + byId.where(), byId.values()).numRowsAffected();
  });
  // Their articles go back to the drafts, a batch at a time: each change rewrites an article whole.
  if (draft)
    changeArticlesInBatches(call, articleIds, QStringLiteral("id"), [&](const Filter &batch) {
      return call.query(QStringLiteral("UPDATE articles SET status = 1, msg = ''") + batch.where(), batch.values())
          .numRowsAffected();
    });
  return ok({{"total", deleted}});
}

// The tasks counted by status and job, kept by triggers, so that a tab's total is a sum of a few
// rows rather than a count over its tasks.
void addTaskCounts(Call &call)
{
  call.query(
      QStringLiteral("CREATE TABLE IF NOT EXISTS article_publish_counts (status INTEGER NOT NULL, gid INTEGER NOT NULL,"
                     " n INTEGER NOT NULL, PRIMARY KEY (status, gid)) WITHOUT ROWID"));
  const QString countNew =
      QStringLiteral(" INSERT INTO article_publish_counts (status, gid, n) VALUES (NEW.status, NEW.gid, 1)"
                     " ON CONFLICT (status, gid) DO UPDATE SET n = n + 1;");
  const QString uncountOld =
      QStringLiteral(" UPDATE article_publish_counts SET n = n - 1 WHERE status = OLD.status AND gid = OLD.gid;");
  call.query(QStringLiteral(
                 "CREATE TRIGGER IF NOT EXISTS article_publish_count_insert AFTER INSERT ON article_publish BEGIN") +
             countNew + QStringLiteral(" END"));
  call.query(QStringLiteral(
                 "CREATE TRIGGER IF NOT EXISTS article_publish_count_delete AFTER DELETE ON article_publish BEGIN") +
             uncountOld + QStringLiteral(" END"));
  call.query(
      QStringLiteral(
          "CREATE TRIGGER IF NOT EXISTS article_publish_count_update AFTER UPDATE OF status, gid ON article_publish"
          " WHEN OLD.status IS NOT NEW.status OR OLD.gid IS NOT NEW.gid BEGIN") +
      uncountOld + countNew + QStringLiteral(" END"));
  call.query(QStringLiteral("DELETE FROM article_publish_counts"));
  call.query(QStringLiteral(
      "INSERT INTO article_publish_counts (status, gid, n) SELECT status, gid, COUNT(*) FROM article_publish"
      " GROUP BY status, gid"));
}

} // namespace

void registerPublishTaskMethods(Registry &r)
{
  r.addMigration(26, QStringLiteral("media_publish_counts"), addTaskCounts);
  // The waiting tasks in the order they fall due, so that catching up reads only the due ones.
  r.addSchema(
      QStringLiteral("CREATE INDEX IF NOT EXISTS article_publish_due ON article_publish (status, send_time, id)"));
  r.add(QStringLiteral("article.publish.search"), publishSearch, Access::Reads);
  r.add(QStringLiteral("article.publish.log"), publishLog, Access::Reads);
  r.add(QStringLiteral("article.publish.retry"), publishRetry);
  r.add(QStringLiteral("article.publish.delete"), publishDelete, Access::Batches, Cost::Slow);
}

} // namespace standin
