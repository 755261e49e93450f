/*
 * Translates an article one request at a time: each text key in kTextKeys order, then every
 * keyword, collecting results in run.changes. The first failing answer ends the run with its
 * message and whatever was already collected. applyTranslation merges changes into the map key by
 * key, leaving other keys alone.
 */
#include "articles/article_translation.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {
const char *const kTextKeys[] = {"title", "content", "description", "author"};
} // namespace

QCoro::Task<TranslationRun> translateArticle(Json article, TranslateOne translate)
{
  TranslationRun run;
  for (const char *key : kTextKeys) {
    if (!article.is_object() || !article.contains(key))
      continue;
    const Json answer = co_await translate(jsonText(article.at(key)));
    if (!isSuccess(answer)) {
      run.failure = answerMessage(answer);
      co_return run;
    }
    // A successful answer whose "res" is not a string turns the field into an empty text.
    run.changes[key] = jsonAt(answer, "res").is_string() ? jsonAt(answer, "res") : Json("");
  }
  Json translated = Json::array();
  const Json &keywords = jsonAt(article, "keywords");
  if (keywords.is_array()) {
    for (const Json &keyword : keywords) {
      const Json answer = co_await translate(jsonText(keyword));
      if (!isSuccess(answer)) {
        run.failure = answerMessage(answer);
        co_return run;
      }
      translated.push_back(jsonText(jsonAt(answer, "res")).toStdString());
    }
  }
  // A keyword failure returns earlier, so a partly translated keyword list is never applied.
  if (!translated.empty())
    run.changes["keywords"] = translated;
  co_return run;
}

void applyTranslation(Json &article, const TranslationRun &run)
{
  for (auto it = run.changes.begin(); it != run.changes.end(); ++it)
    article[it.key()] = it.value();
}

} // namespace tarvik
