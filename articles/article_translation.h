#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The full translation of an article: its texts one after another, then its keywords, one request
// at a time, stopping at the first failure.
namespace tarvik {

// Sends one text for translation and hands back the answer ({"code", "msg", "res"}).
using TranslateOne = std::function<QCoro::Task<Json>(QString text)>;

struct TranslationRun {
  // The keys whose translation arrived, with their new values: "title", "content",
  // "description", "author" as far as the run got, and "keywords" only when every keyword was
  // translated (and there was at least one).
  Json changes = Json::object();
  std::optional<QString> failure; // the msg of the answer that stopped the run
};

// Translates the texts `article` holds, in the order title, content, description, author (a key
// the map lacks is left out), then each keyword in list order.
QCoro::Task<TranslationRun> translateArticle(Json article, TranslateOne translate);

// Writes what a run translated into `article`.
void applyTranslation(Json &article, const TranslationRun &run);

} // namespace tarvik
