#pragma once

#include "standin_backend/standin.h"

namespace standin {

// Article publish tasks: one task publishes one article to one website. The tasks made from one
// publish setting form a job and share the setting's `gid` and `title`. Every method that queues
// articles for publishing ("article.publish.add", "article.publish.start", the keyword libraries'
// scheduled writing) goes through here, so that the publish-task page sees them all alike.
//
// Table `article_publish` (see methods_media.cpp): id, gid, title, article_id, web_id, web_domain,
// send_time (local ISO 8601), status (-1 failed, 0 waiting, 1 published), msg, trans_name,
// img_every, img_replace, code_every, setting (the publish setting as JSON text).

// Queues one task per (article, chosen website) from `setting` (the publish-setting map: `gid`,
// `title`, `web` {gid, keyword, check_all, check_ids, uncheck_ids}, `insert_img`, `insert_code`,
// `trans`, `cron`, ...). Refuses with a Chinese message when the setting selects no website.
// Returns how many tasks were queued.
qint64 queueArticlePublishTasks(Call &call, const QList<qint64> &articleIds, const Json &setting);

} // namespace standin
