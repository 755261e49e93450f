/*
 * Queues articles for AI writing, writes them once they fall due, and starts publish tasks over a
 * range of article ids. writeAdd stores the article with status 0 and adds a job row whose due_ms
 * is now plus kArticleWritingDelayMs. settleArticleWriting later reads the due jobs and claims
 * each one by deleting its row in a transaction. It then runs the registered "article.write"
 * handler on the article's title and keywords, and sets status 1 with either the written content
 * or a failure message. registerAiWritingMethods adds the job table's schema and the two request
 * methods to the registry.
 */
#include "standin_backend/article_selection.h"
#include "standin_backend/clock.h"
#include "standin_backend/publish_tasks.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QSet>

namespace standin {

namespace {

// This bound applies to the script's raw text, which is checked before the script is parsed as
// JSON.
constexpr qsizetype kMaxScript = 20000;
// One start may name at most this many articles; the client splits sparse ids into several starts.
constexpr qint64 kMaxPublishSpan = 100000;
// This caps how many ids exclude_ids may list in one start.
constexpr qsizetype kMaxExcluded = 10000;

// article_id is the primary key, so an article holds at most one pending job; the due_ms index
// serves the due-job scan in settleArticleWriting.
const char *const writingSchema[] = {
    "CREATE TABLE IF NOT EXISTS article_write_jobs ("
    " article_id INTEGER PRIMARY KEY, api_id INTEGER NOT NULL, script TEXT NOT NULL, due_ms INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS article_write_jobs_due ON article_write_jobs (due_ms)",
};

// When no article has this id, the result is JSON null.
Json queuedRecord(const Call &call, qint64 id)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, title, description, keywords, thumbnail, status, msg, language"
                                          " FROM articles WHERE id = ?"),
                           {id});
  if (!q.next())
    return Json(nullptr);
  // The stored keywords are JSON text; when they do not parse or are not an array, the record
  // shows an empty array.
  const auto keywords = parseJsonBounded(q.value(3).toString().toStdString(), 4);
  return Json{{"id", q.value(0).toLongLong()},
              {"title", q.value(1).toString().toStdString()},
              {"description", q.value(2).toString().toStdString()},
              {"keywords", keywords && keywords->is_array() ? *keywords : Json::array()},
              {"thumbnail", q.value(4).toString().toStdString()},
              {"status", q.value(5).toLongLong()},
              {"msg", q.value(6).toString().toStdString()},
              {"language", q.value(7).toString().toStdString()}};
}

// "article.write.add": one article queued for writing. It is stored at once (status 0, the state
// text in `msg`) and written once the writing delay has passed.
Json writeAdd(Call &call)
{
  requireWritingAccount(call, "text");
  const qint64 apiId = call.needInt("api_id");
  const QString title = call.text("title").trimmed();
  checkArticleTitleLength(title);
  const Json keywords = requestedArticleKeywords(call);
  // An article needs a title or at least one keyword; a keywords-only article gets its title from
  // the first keyword when it is written.
  if (title.isEmpty() && keywords.empty())
    reject(BadRequestCode, QStringLiteral("文章标题、关键词请至少填写1项"));
  const QString language = call.text("language");
  if (language.size() > 32)
    reject(BadRequestCode, QStringLiteral("语言名称过长"));
  // This length check comes before needJson, so an oversized script is refused without being
  // parsed.
  if (call.text("script").size() > kMaxScript)
    reject(BadRequestCode, QStringLiteral("写作设置过长"));
  const Json script = call.needJson("script");
  if (!script.is_object())
    reject(BadRequestCode, QStringLiteral("写作设置格式错误: script"));

  const qint64 now = nowMs();
  qint64 id = 0;
  // The article and its job are inserted in one transaction, and the job row reuses the new
  // article's id.
  call.transaction([&] {
    const Json cateIds = requestedArticleCategoryIds(call);
    QSqlQuery insert = call.query(
        QStringLiteral("INSERT INTO articles (title, keywords, cate_ids, status, msg, language, created_at, updated_at)"
                       " VALUES (?, ?, ?, 0, ?, ?, ?, ?)"),
        {title, QString::fromStdString(keywords.dump()), QString::fromStdString(cateIds.dump()),
         QStringLiteral("排队等待GPT辅写文章"), language, now / 1000, now / 1000});
    id = insert.lastInsertId().toLongLong();
    // due_ms is in milliseconds, while the article's created_at and updated_at above are now /
    // 1000 seconds.
    call.query(
        QStringLiteral("INSERT INTO article_write_jobs (article_id, api_id, script, due_ms) VALUES (?, ?, ?, ?)"),
        {id, apiId, QString::fromStdString(script.dump()), now + kArticleWritingDelayMs});
  });
  return ok({{"article", queuedRecord(call, id)}});
}

// "article.publish.start": the articles from `min_id` to `max_id` but `exclude_ids` are published
// by the setting `publish` (as publish tasks).
Json publishStart(Call &call)
{
  const qint64 minId = call.needInt("min_id");
  const qint64 maxId = call.needInt("max_id");
  if (minId <= 0 || maxId < minId)
    reject(BadRequestCode, QStringLiteral("参数错误: min_id, max_id"));
  // This bounds the span, not the count of matches. For example, min 1 and max 100000 gives a
  // difference of 99999 and is accepted, but max 100001 is refused.
  if (maxId - minId >= kMaxPublishSpan)
    reject(BadRequestCode, QStringLiteral("一次最多发布%1篇文章").arg(kMaxPublishSpan));
  const QList<qint64> excluded = call.intList("exclude_ids");
  if (excluded.size() > kMaxExcluded)
    reject(BadRequestCode, QStringLiteral("排除的文章过多"));
  const Json setting = call.needJson("publish");
  if (!setting.is_object() || setting.empty())
    reject(BadRequestCode, QStringLiteral("请设置发布方式"));
  Filter filter;
  filter.add(QStringLiteral("id BETWEEN ? AND ?"), {minId, maxId});
  // Excluded ids and ids with no article row drop out here, so a sparse range yields fewer ids
  // than its span.
  filter.idNotIn(QStringLiteral("id"), excluded);
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM articles") + filter.where() + QStringLiteral(" ORDER BY id"),
                           filter.values());
  QList<qint64> ids;
  while (q.next())
    ids << q.value(0).toLongLong();
  // A range whose articles were all excluded or deleted is refused rather than queuing nothing.
  if (ids.isEmpty())
    reject(NotFoundCode, QStringLiteral("文章不存在或已删除"));
  qint64 queued = 0;
  call.transaction([&] { queued = queueArticlePublishTasks(call, ids, setting); });
  return ok({{"total", queued}});
}

} // namespace

void settleArticleWriting(const Call &call)
{
  const qint64 now = nowMs();
  struct Job {
    qint64 articleId;
    qint64 apiId;
    QString script;
  };
  // The due jobs are read without the write lock (a list that polls finds none most of the time);
  // each is claimed under the lock below.
  QList<Job> due;
  {
    QSqlQuery q = call.query(
        QStringLiteral(
            "SELECT article_id, api_id, script FROM article_write_jobs WHERE due_ms <= ? ORDER BY article_id"),
        {now});
    while (q.next())
      due.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()});
  }
  if (due.isEmpty())
    return;
  // The handler is looked up once. If it is absent, every due job still leaves the queue and its
  // article gets the failure text "写作服务不可用".
  const Handler *write = call.backend.registry().find(QStringLiteral("article.write"));
  for (const Job &job : due) {
    call.transaction([&] {
      // The job is claimed first: a reader on another worker that read the same due jobs then finds
      // it gone and leaves the article alone, and so an edit saved after this writing stays.
      if (call.query(QStringLiteral("DELETE FROM article_write_jobs WHERE article_id = ?"), {job.articleId})
              .numRowsAffected() <= 0)
        return;
      QSqlQuery article =
          call.query(QStringLiteral("SELECT title, keywords FROM articles WHERE id = ?"), {job.articleId});
      // If the article was deleted, its job has already been removed above, so nothing else
      // happens.
      if (!article.next())
        return;
      QString title = article.value(0).toString();
      const auto keywords = parseJsonBounded(article.value(1).toString().toStdString(), 4);
      const Json keywordList = keywords && keywords->is_array() ? *keywords : Json::array();
      // A row of keywords alone is titled after its first keyword.
      if (title.isEmpty() && !keywordList.empty() && keywordList.front().is_string())
        title = QString::fromStdString(keywordList.front().get<std::string>());
      // The script is passed on as its stored JSON text, not as an object.
      Json request{{"api_id", job.apiId},
                   {"title", title.toStdString()},
                   {"keywords", keywordList},
                   {"script", job.script.toStdString()}};
      Json answer = fail(InternalErrorCode, QStringLiteral("写作服务不可用"));
      if (write) {
        Call inner(call.backend, request, call.db);
        try {
          answer = (*write)(inner);
        } catch (const Rejection &rejection) {
          answer = fail(rejection.code, rejection.msg);
        }
      }
      // updated_at is in seconds, and this now shadows the millisecond now used for due_ms.
      const qint64 now = nowSecs();
      // Only code 0 counts as success; an answer without a code reads as -1 and is treated as a
      // failure.
      if (answer.value("code", -1) == 0) {
        // The title is written back, so a keywords-only article keeps the title taken from its
        // first keyword.
        call.query(QStringLiteral("UPDATE articles SET title = ?, content = ?, status = 1, msg = '', updated_at = ?"
                                  " WHERE id = ?"),
                   {title, QString::fromStdString(answer.value("content", std::string())), now, job.articleId});
      } else {
        // On failure, the title and content stay as they were; only status, msg and updated_at
        // change.
        call.query(QStringLiteral("UPDATE articles SET status = 1, msg = ?, updated_at = ? WHERE id = ?"),
                   {QStringLiteral("GPT写作失败：") + QString::fromStdString(answer.value("msg", std::string())), now,
                    job.articleId});
      }
    });
  }
}

void registerAiWritingMethods(Registry &r)
{
  // The job table and its due_ms index are registered here, alongside the two request methods.
  r.addSchema(writingSchema);
  r.add(QStringLiteral("article.write.add"), writeAdd);
  r.add(QStringLiteral("article.publish.start"), publishStart);
}

} // namespace standin
