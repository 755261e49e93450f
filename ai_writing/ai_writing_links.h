#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

// What the AI writing dialogs use of the areas built on top of this one (the article library fills
// these in when it registers; until then no categories can be added and no editor opens), and the
// publish-to-websites dialog of the media area below it.
namespace tarvik {

struct AiWritingLinks {
  // The chips of a category choice {"cate_keys", "cate_list"} with the link that adds one through
  // the article category picker; `onChanged` hears the new choice after every change.
  std::function<QWidget *(Json choice, std::function<void(Json choice)> onChanged)> categoryChoice;
  // Opens the article editor over the current page with `arguments`.
  std::function<void(Json arguments)> openArticleEditor;
  // The publish-to-websites dialog started from `setting`: the setting made, or nothing.
  std::function<QCoro::Task<std::optional<Json>>(Json setting)> publishToSites;
};
AiWritingLinks &aiWritingLinks();

} // namespace tarvik
