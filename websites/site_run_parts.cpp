/*
 * Provides the building blocks that the SQL and TDK runner pages share. runnerTarget rebuilds the
 * targeted websites from the map the list pushed. runnerEditor makes the checked editor, and
 * editorBox frames it under a header row. confirmRun ties the run button to the editor's check and
 * a confirmation. openTaskTab ends a finished run by replacing the page stack with the list.
 */
#include "websites/site_run_parts.h"

#include "core/base/selection_model.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_field.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"

#include <QFrame>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// Each editor line is 21 px, so a 20-line editor starts at 420 px and never shrinks below 126 px.
constexpr int kLineHeight = 21;
} // namespace

SiteTarget runnerTarget(const Json &args)
{
  return SiteTarget::selected(SiteFilters::fromRouteMap(args), SelectionSnapshot::fromMap(args));
}

QWidget *runChip(const QString &tooltip, std::function<void()> onTap)
{
  return accentChip(QStringLiteral("runChip"), QStringLiteral("运行"), Icons::play, tooltip, std::move(onTap),
                    {.textPx = 13, .iconPx = 18, .gap = 2});
}

QWidget *editorBox(QWidget *header, TextInputField *editor)
{
  auto *box = new QFrame;
  // The object names limit each style sheet's ID selector to its own widget, so child widgets keep
  // their own looks. WA_StyledBackground lets the plain header widget paint its bottom line.
  box->setObjectName(QStringLiteral("runnerEditorBox"));
  box->setStyleSheet(
      QStringLiteral("#runnerEditorBox { border: 0.5px solid %1; border-radius: 4px; background: white; }")
          .arg(colorCss(Colors::grey)));
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(1, 0, 1, 1);
  column->setSpacing(0);
  header->setFixedHeight(37);
  header->setObjectName(QStringLiteral("runnerHeader"));
  header->setStyleSheet(
      QStringLiteral("#runnerHeader { border-bottom: 0.5px solid %1; }").arg(colorCss(Colors::divider)));
  header->setAttribute(Qt::WA_StyledBackground, true);
  column->addWidget(header);
  column->addWidget(editor, 1);
  return box;
}

TextInputField *runnerEditor(const QString &hint, int lines, std::function<void(const QString &)> onChanged)
{
  auto *editor = new TextInputField(hint);
  editor->setFontSize(14);
  editor->setMultiLine(true, lines * kLineHeight);
  // The box may grow with the window; it never falls below a few lines.
  editor->editor()->setMinimumHeight(6 * kLineHeight);
  editor->editor()->setMaximumHeight(QWIDGETSIZE_MAX);
  editor->setValidator([](const QString &text) -> std::optional<QString> {
    if (text.trimmed().isEmpty())
      return QStringLiteral("请输入执行脚本");
    return std::nullopt;
  });
  editor->setOnChanged(std::move(onChanged));
  return editor;
}

QCoro::Task<bool> confirmRun(bool running, TextInputField *editor, QString warning)
{
  // A tap during a run returns before any dialog. A failed check also stops here without asking
  // for confirmation.
  if (running || !validateFields({editor}))
    co_return false;
  ConfirmAlertOptions options;
  options.title = QStringLiteral("运行脚本");
  options.description = std::move(warning);
  co_return co_await Alerts::askConfirm(options);
}

void openTaskTab(Json args)
{
  // A missing or non-object "arg" becomes an empty object. Any "tap" it carried is overwritten
  // with "task".
  Json arg = jsonAt(args, "arg");
  if (!arg.is_object())
    arg = Json::object();
  arg["tap"] = "task";
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"), arg);
}

} // namespace tarvik
