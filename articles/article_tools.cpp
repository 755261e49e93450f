/*
 * Runs one editor tool against an ArticleEditPage's article map. runArticleTool takes the page's
 * tool-gate ticket and dispatches to a runner. Each runner gets its options through the
 * replaceable articleToolDialogs table and checks the QPointer again after every await, since the
 * page may close meanwhile. It then sends its request under runBusy, and on success writeBack
 * stores the answer's value in the map and refreshes the page. Translation instead applies
 * whatever translateArticle finished, even after a failure.
 */
#include "articles/article_tools.h"

#include "ai_writing/ai_writing_dialogs.h"
#include "ai_writing/gpt_account_picker_dialog.h"
#include "ai_writing/translation_settings_dialog.h"
#include "articles/article_edit_page.h"
#include "articles/article_requests.h"
#include "articles/article_translation.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "media/media_dialogs.h"

#include <QVBoxLayout>

namespace tarvik {

namespace {

QCoro::Task<std::optional<Json>> assistOptions()
{
  const std::optional<Json> options = co_await showAiWritingOptionsDialog(QStringLiteral("智能辅写"));
  co_return options;
}

QCoro::Task<bool> confirmLocalExtraction()
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("提取关键词");
  options.description = QStringLiteral("从本地词库提取文章关键词。");
  const bool confirmed = co_await Alerts::askConfirm(options);
  co_return confirmed;
}

// A closed page reads as an empty text.
QString articleText(const QPointer<ArticleEditPage> &page, const char *key)
{
  return page ? jsonText(jsonAt(page->article(), key)) : QString();
}

// The answer's value for the article: texts as they are, keyword lists as lists of texts; null
// when the answer holds nothing usable (the field then keeps its value).
Json answerValue(const Json &answer, const char *key, bool list)
{
  const Json &value = jsonAt(answer, key);
  if (!list)
    return value.is_string() ? value : Json();
  // A keyword list keeps only its strings: ["a", 3, "b"] gives ["a", "b"]. An empty list comes
  // back as an empty array, not null, so it still replaces the field.
  if (!value.is_array())
    return Json();
  Json keywords = Json::array();
  for (const Json &keyword : value)
    if (keyword.is_string())
      keywords.push_back(keyword);
  return keywords;
}

// The last step of every AI tool: the answer's value goes into the article map, and the page shows it.
void writeBack(const QPointer<ArticleEditPage> &page, const char *key, const Json &value)
{
  // Null means the answer had nothing usable, so the field keeps its value; a page closed during
  // the request is skipped.
  if (!page || value.is_null())
    return;
  page->article()[key] = value;
  page->refreshFields();
}

// status is the spinner text, answerKey the key read from the answer, articleKey the key written
// into the article, and list whether the value is a keyword list.
struct GptTool {
  const char *status;
  const char *answerKey;
  const char *articleKey;
  bool list;
};

QCoro::Task<void> runGptTool(QPointer<ArticleEditPage> page, ArticleTool tool)
{
  const std::optional<Json> chosen = co_await articleToolDialogs().gptAccount();
  // A closed picker or an api_id that is missing or not positive sends nothing.
  const qint64 apiId = chosen ? jsonInt(jsonAt(*chosen, "api_id")) : 0;
  if (!page || apiId <= 0)
    co_return;
  const QString content = articleText(page, "content");
  GptTool job{"生成标题", "title", "title", false};
  // Title reads "title" into "title", Summary reads "desc" into "description", and AiKeywords
  // reads the "keywords" list.
  QCoro::Task<Json> request = tool == ArticleTool::Title     ? extractTitleWithAi(apiId, content)
                              : tool == ArticleTool::Summary ? extractDescriptionWithAi(apiId, content)
                                                             : extractKeywordsWithAi(apiId, content);
  if (tool == ArticleTool::Summary)
    job = {"提取摘要", "desc", "description", false};
  else if (tool == ArticleTool::AiKeywords)
    job = {"提取关键词", "keywords", "keywords", true};
  const Json answer = co_await runBusy(std::move(request), QString::fromUtf8(job.status));
  if (isSuccess(answer))
    writeBack(page, job.articleKey, answerValue(answer, job.answerKey, job.list));
}

QCoro::Task<void> runLocalKeywords(QPointer<ArticleEditPage> page)
{
  const bool confirmed = co_await articleToolDialogs().confirmLocalKeywords();
  if (!page || !confirmed)
    co_return;
  const Json answer = co_await runBusy(extractKeywords(articleText(page, "content")), QStringLiteral("提取关键词"));
  if (isSuccess(answer))
    writeBack(page, "keywords", answerValue(answer, "keywords", true));
}

QCoro::Task<void> runWriting(QPointer<ArticleEditPage> page)
{
  // The content is what this tool fills: only a missing title stops it.
  if (!page->validateForm() && articleText(page, "title").isEmpty())
    co_return;
  const std::optional<Json> options = co_await articleToolDialogs().writingOptions();
  if (!page || !options)
    co_return;
  const qint64 apiId = jsonInt(jsonAt(*options, "api_id"));
  // The keywords go as the page holds them; writeArticleWithAi leaves an empty list out of the
  // request.
  const Json keywords = jsonAt(page->article(), "keywords");
  const Json answer = co_await runBusy(
      writeArticleWithAi(apiId, articleText(page, "title"), keywords, jsonText(jsonAt(*options, "script"))),
      QStringLiteral("智能辅写"), FailureToast::Notice);
  if (isSuccess(answer))
    writeBack(page, "content", answerValue(answer, "content", false));
}

TranslateOne translatorFor(const Json &choice)
{
  const QString name = jsonText(jsonAt(choice, "api_name"));
  const QString from = jsonText(jsonAt(choice, "lan_from"));
  const QString to = jsonText(jsonAt(choice, "lan_to"));
  // Name and languages are captured by value, so the closure no longer depends on the dialog's
  // map.
  return [name, from, to](QString text) { return translateText(name, std::move(text), from, to); };
}

QCoro::Task<void> runTranslation(QPointer<ArticleEditPage> page)
{
  if (!page->validateForm())
    co_return;
  const std::optional<Json> choice = co_await articleToolDialogs().translation();
  if (!page || !choice)
    co_return;
  // One spinner spans the whole run, across its many requests, and ends when the coroutine
  // returns.
  BusyScope spinner(QStringLiteral("全文翻译"));
  // translateArticle takes the map by value, so it translates the article as it stands at this
  // moment.
  const TranslationRun run = co_await translateArticle(page->article(), translatorFor(*choice));
  // What was translated before a failure stays translated.
  if (page) {
    applyTranslation(page->article(), run);
    page->refreshFields();
  }
  if (run.failure)
    showNoticeToast(*run.failure);
}

QCoro::Task<void> runInsertion(QPointer<ArticleEditPage> page, ArticleTool tool)
{
  if (!page->validateForm())
    co_return;
  const bool images = tool == ArticleTool::Images;
  const std::optional<Json> options =
      co_await (images ? articleToolDialogs().insertImage() : articleToolDialogs().insertCode());
  if (!page || !options)
    co_return;
  const QString content = articleText(page, "content");
  // Image insertion also sends the article's keywords; both requests answer with the new content
  // under "res".
  QCoro::Task<Json> request = images ? insertImagesIntoArticle(content, *options, jsonAt(page->article(), "keywords"))
                                     : insertSnippetsIntoArticle(content, *options);
  const Json answer = co_await runBusy(
      std::move(request), images ? QStringLiteral("图库配图") : QStringLiteral("插入代码"), FailureToast::Notice);
  if (isSuccess(answer))
    writeBack(page, "content", answerValue(answer, "res", false));
}

} // namespace

ArticleToolDialogs defaultArticleToolDialogs()
{
  ArticleToolDialogs dialogs;
  dialogs.gptAccount = showGptAccountPickerDialog;
  dialogs.writingOptions = assistOptions;
  dialogs.translation = showTranslationSettingsDialog;
  dialogs.insertImage = showInsertImageOptionsDialog;
  dialogs.insertCode = showInsertCodeOptionsDialog;
  dialogs.confirmLocalKeywords = confirmLocalExtraction;
  return dialogs;
}

ArticleToolDialogs &articleToolDialogs()
{
  // Built once on first use; tests may overwrite members and restore them from
  // defaultArticleToolDialogs.
  static ArticleToolDialogs dialogs = defaultArticleToolDialogs();
  return dialogs;
}

QCoro::Task<void> runArticleTool(QPointer<ArticleEditPage> page, ArticleTool tool)
{
  if (!page)
    co_return;
  // One tool at a time: a second press while one runs is ignored.
  std::optional<ActionGate::Ticket> ticket = page->toolGate().tryEnter();
  // The ticket lives until this coroutine ends, so the gate stays shut across every dialog and
  // request of the tool.
  if (!ticket)
    co_return;
  switch (tool) {
  case ArticleTool::Title:
  case ArticleTool::Summary:
  case ArticleTool::AiKeywords:
    co_await runGptTool(page, tool);
    break;
  case ArticleTool::LocalKeywords:
    co_await runLocalKeywords(page);
    break;
  case ArticleTool::Writing:
    co_await runWriting(page);
    break;
  case ArticleTool::Translation:
    co_await runTranslation(page);
    break;
  case ArticleTool::Images:
  case ArticleTool::Code:
    co_await runInsertion(page, tool);
    break;
  }
}

} // namespace tarvik
