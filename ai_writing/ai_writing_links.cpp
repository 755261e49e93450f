/*
 * Keeps one process-wide set of hooks that starts as placeholders: an empty widget for categories,
 * an editor opener that does nothing, and the media area's publish dialog.
 */
#include "ai_writing/ai_writing_links.h"

#include "media/media_dialogs.h"

#include <QWidget>

namespace tarvik {

namespace {

AiWritingLinks unlinked()
{
  AiWritingLinks links;
  links.categoryChoice = [](Json, std::function<void(Json)>) { return new QWidget; };
  links.openArticleEditor = [](Json) {};
  links.publishToSites = [](Json setting) { return showPublishToSitesDialog(std::move(setting), false); };
  return links;
}

} // namespace

AiWritingLinks &aiWritingLinks()
{
  static AiWritingLinks links = unlinked();
  return links;
}

} // namespace tarvik
