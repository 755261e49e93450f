/*
 * Builds the table of openers the article list uses for its operations, and keeps one shared
 * instance of it that tests may overwrite and later restore from defaultArticleListDialogs.
 */
#include "articles/article_list_dialogs.h"

#include "ai_writing/ai_writing_dialogs.h"
#include "articles/article_import_dialog.h"
#include "articles/article_tools.h"
#include "articles/export_dialog.h"
#include "articles/set_category_dialog.h"
#include "media/media_dialogs.h"

namespace tarvik {

ArticleListDialogs defaultArticleListDialogs()
{
  ArticleListDialogs dialogs;
  dialogs.aiWrite = [] { return showAiWriteDialog(Json::object()); };
  // The editor's insertion options serve the list too, so both change together.
  dialogs.insertCode = [] { return articleToolDialogs().insertCode(); };
  dialogs.insertImage = [] { return articleToolDialogs().insertImage(); };
  dialogs.rewrite = [] { return showAiWritingOptionsDialog(QStringLiteral("智能改写")); };
  dialogs.setCategory = showSetArticleCategoryDialog;
  dialogs.exportOptions = showArticleExportDialog;
  dialogs.publish = [] { return showPublishToSitesDialog(); };
  dialogs.importArticles = showArticleImportDialog;
  return dialogs;
}

ArticleListDialogs &articleListDialogs()
{
  // A function-local static, built on the first call; every caller gets the same object, so an
  // opener replaced here is the one the whole list uses from then on.
  static ArticleListDialogs dialogs = defaultArticleListDialogs();
  return dialogs;
}

} // namespace tarvik
