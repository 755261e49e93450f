#pragma once

namespace tarvik {

// Makes the website list's 任务 tab the only page, with its menu entry chosen: where the operator
// follows an installation or a build just started.
void showSiteTaskList();

} // namespace tarvik
