#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

// What the AI writing dialogs use of the areas built on top of this one. Those areas fill these in
// when they register; until then each resolves to nothing (no categories can be added, no editor
// opens, no publish setting is made).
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
