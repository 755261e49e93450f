#include "ai_writing/ai_writing_links.h"

#include <QWidget>

namespace tarvik {

namespace {

QCoro::Task<std::optional<Json>> noPublishSetting(Json)
{
  co_return std::nullopt;
}

AiWritingLinks unlinked()
{
  AiWritingLinks links;
  links.categoryChoice = [](Json, std::function<void(Json)>) { return new QWidget; };
  links.openArticleEditor = [](Json) {};
  links.publishToSites = noPublishSetting;
  return links;
}

} // namespace

AiWritingLinks &aiWritingLinks()
{
  static AiWritingLinks links = unlinked();
  return links;
}

} // namespace tarvik
