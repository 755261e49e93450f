#pragma once

#include "core/base/json.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

class TextInputField;

// What the SQL and TDK runner pages share: the websites they act on (the hand-over map of the
// website list), the 运行 chip, the editor box with its header row, and the return to the list.

// The filters and selection of the map the website list pushed.
SiteTarget runnerTarget(const Json &args);

// The indigo chip "运行" with a play icon.
QWidget *runChip(const QString &tooltip, std::function<void()> onTap);

// A box with a 0.5 px border and 4 px corners: the header row (37 px, a grey line under it) over
// the editor, which fills the rest.
QWidget *editorBox(QWidget *header, TextInputField *editor);

// A multi-line editor of `lines` lines at 14 px that reports every keystroke to `onChanged`; an
// empty text fails its check with "请输入执行脚本".
TextInputField *runnerEditor(const QString &hint, int lines, std::function<void(const QString &)> onChanged);

// The 运行 action up to the run: nothing while a run is going or while `editor` fails its check;
// otherwise the confirmation "运行脚本" with `warning`. True once the operator confirmed.
QCoro::Task<bool> confirmRun(bool running, TextInputField *editor, QString warning);

// After a complete run: the website list on its task tab with its former filters (`arg` of the
// hand-over map), as the only page.
void openTaskTab(Json args);

} // namespace tarvik
