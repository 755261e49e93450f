#include "articles/article_list_dialogs.h"

#include "articles/article_import_dialog.h"
#include "articles/article_tools.h"
#include "articles/export_dialog.h"
#include "articles/set_category_dialog.h"

namespace tarvik {

namespace {

QCoro::Task<std::optional<Json>> nothing()
{
  co_return std::nullopt;
}

} // namespace

ArticleListDialogs defaultArticleListDialogs()
{
  ArticleListDialogs dialogs;
  dialogs.aiWrite = nothing;
  // The editor's insertion options serve the list too, so both change together.
  dialogs.insertCode = [] { return articleToolDialogs().insertCode(); };
  dialogs.insertImage = [] { return articleToolDialogs().insertImage(); };
  dialogs.rewrite = nothing;
  dialogs.setCategory = showSetArticleCategoryDialog;
  dialogs.exportOptions = showArticleExportDialog;
  dialogs.publish = nothing;
  dialogs.importArticles = showArticleImportDialog;
  return dialogs;
}

ArticleListDialogs &articleListDialogs()
{
  static ArticleListDialogs dialogs = defaultArticleListDialogs();
  return dialogs;
}

} // namespace tarvik
