#include "standin_backend/publish_tasks.h"

namespace standin {

namespace {

const char *const mediaSchema[] = {
  "CREATE TABLE IF NOT EXISTS article_publish ("
  " id INTEGER PRIMARY KEY AUTOINCREMENT, gid INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL DEFAULT '',"
  " article_id INTEGER NOT NULL, web_id INTEGER NOT NULL DEFAULT 0, web_domain TEXT NOT NULL DEFAULT '',"
  " send_time TEXT NOT NULL DEFAULT '', status INTEGER NOT NULL DEFAULT 0, msg TEXT NOT NULL DEFAULT '',"
  " trans_name TEXT NOT NULL DEFAULT '', img_every INTEGER NOT NULL DEFAULT 0,"
  " img_replace INTEGER NOT NULL DEFAULT 0, code_every INTEGER NOT NULL DEFAULT 0,"
  " setting TEXT NOT NULL DEFAULT '{}')",
  "CREATE INDEX IF NOT EXISTS article_publish_status ON article_publish (status, gid, id)",
  "CREATE INDEX IF NOT EXISTS article_publish_article ON article_publish (article_id)",
};

} // namespace

qint64 queueArticlePublishTasks(Call &, const QList<qint64> &, const Json &)
{
  // Filled in with the publish-to-websites methods.
  return 0;
}

// Image albums and images, code-snippet groups and snippets, publish tasks.
void registerMediaMethods(Registry &r)
{
  for (const char *statement : mediaSchema)
    r.addSchema(QString::fromUtf8(statement));
}

} // namespace standin
