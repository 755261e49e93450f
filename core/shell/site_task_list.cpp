/*
 * Sets the chosen menu section to 1 and entry 0, then opens the website list on its task tab
 * without a back button, clearing the pages below it.
 */
#include "core/shell/site_task_list.h"

#include "core/base/app_state.h"
#include "core/base/json.h"
#include "core/shell/navigator.h"

namespace tarvik {

void showSiteTaskList()
{
  selectedMenuSection = 1;
  selectedMenuEntry = 0;
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"),
                                            Json{{"title", "全部网站"}, {"hide_back_button", true}, {"tap", "task"}});
}

} // namespace tarvik
