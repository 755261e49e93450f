/*
 * Registers the AI-writing pages as routes and connects the media dialogs to this module's
 * translation-settings dialog and account editor.
 */
#include "ai_writing/register.h"

#include "ai_writing/api_account_edit_dialog.h"
#include "ai_writing/api_settings_page.h"
#include "ai_writing/keyword_library_page.h"
#include "ai_writing/keyword_list_page.h"
#include "ai_writing/translation_settings_dialog.h"
#include "core/shell/route_table.h"
#include "media/media_dialogs.h"

namespace tarvik {

void registerAiWritingPages()
{
  // The publish and insert-image dialogs open the translation choice and the account editor.
  mediaDialogHooks().translationSettings = showTranslationSettingsDialog;
  // The media hook passes only the account; the second argument of the editor is fixed at false
  // here.
  mediaDialogHooks().editApiAccount = [](Json account) { return showApiAccountEditDialog(std::move(account), false); };
  registerRoute({QStringLiteral("/api"), QStringLiteral("接口设置")},
                [](const std::optional<Json> &) { return new ApiSettingsPage; });
  registerRoute({QStringLiteral("/keyword"), QStringLiteral("关键词库")},
                [](const std::optional<Json> &) { return new KeywordLibraryListPage; });
  // The keyword list route takes keyed arguments, defaulting to an empty group object and an empty
  // keyword.
  registerRoute({QStringLiteral("/article/keyword/list"),
                 QStringLiteral("关键词"),
                 RouteArgs::Keys,
                 nullptr,
                 {{"group", Json::object()}, {"keyword", ""}}},
                [](const std::optional<Json> &args) {
                  // Missing arguments count as an empty map, and a group that is not an object
                  // becomes an empty library in the page's constructor, which then shows no add
                  // button.
                  const Json map = args.value_or(Json::object());
                  return new KeywordListPage(jsonAt(map, "group"), jsonText(jsonAt(map, "keyword")));
                });
}

} // namespace tarvik
