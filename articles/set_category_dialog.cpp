/*
 * Builds the dialog that collects the categories to set on the selected articles, keeping its
 * answer in m_form. The mode choice writes "reset" through setReset. Each change in the category
 * view copies its cate_keys and cate_list into the form. Submitting takes an action from
 * beginAction, asks for confirmation when resetting with no category, and closes the action with a
 * copy of the form.
 */
#include "articles/set_category_dialog.h"

#include "articles/category_choice_view.h"
#include "core/controls/form_parts.h"
#include "core/controls/segmented_choice.h"
#include "core/dialogs/alerts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>

namespace tarvik {

namespace {

constexpr int kCategoryContentWidth = 520;
constexpr int kCategoryContentHeight = 220;

ConfirmAlertOptions emptyResetQuestion()
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("清空分类");
  options.description = QStringLiteral("未选择分类，重置后所选文章将不属于任何分类，是否继续？");
  options.confirmText = QStringLiteral("继续");
  return options;
}

} // namespace

SetArticleCategoryDialog::SetArticleCategoryDialog(QWidget *parent)
    : FormDialog(QStringLiteral("设置文章分类"), Json::object(), parent),
      m_form(Json{{"reset", true}, {"cate_keys", Json::array()}, {"cate_list", Json::array()}})
{
  auto *content = new QWidget;
  content->setFixedSize(kCategoryContentWidth, kCategoryContentHeight);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(15);

  m_mode = new SegmentedChoice({QStringLiteral("重置分类"), QStringLiteral("在原分类上增加")}, 0);
  connect(m_mode, &SegmentedChoice::picked, this, [this](int index) { setReset(index == 0); });
  auto *modeRow = new QWidget;
  auto *modeLayout = new QHBoxLayout(modeRow);
  modeLayout->setContentsMargins(0, 0, 0, 0);
  modeLayout->addWidget(m_mode);
  modeLayout->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("选项"), modeRow));

  m_choice = new CategoryChoiceView;
  connect(m_choice, &CategoryChoiceView::changed, this, [this] {
    // Only these two keys are copied, so "reset" is never overwritten by the view.
    m_form["cate_keys"] = m_choice->choice()["cate_keys"];
    m_form["cate_list"] = m_choice->choice()["cate_list"];
  });
  // The chips scroll when they need more lines than there is room for.
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(m_choice);
  QWidget *choiceRow = labeledRow(QStringLiteral("分类"), scroll);
  // The label stands level with the first line of chips, not in the middle of the area.
  QLayout *rowLayout = choiceRow->layout();
  // Item 0 of the row's layout is taken to be the label widget.
  QWidget *label = rowLayout->itemAt(0)->widget();
  label->setContentsMargins(0, 4, 0, 0);
  rowLayout->setAlignment(label, Qt::AlignTop);
  // Stretch 1 gives the category row all the spare height below the mode row.
  column->addWidget(choiceRow, 1);

  column->addLayout(footer({.onSubmit = [this] { submitCategories(); }}));
  contentLayout()->addWidget(content);
}

void SetArticleCategoryDialog::setReset(bool reset)
{
  m_form["reset"] = reset;
  // The choice is set as well, so a direct call keeps the control in step with the form.
  m_mode->setSelected(reset ? 0 : 1);
}

QCoro::Task<void> SetArticleCategoryDialog::submitCategories()
{
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // The form is copied before the await, so categories changed while the question is open do not
  // alter what is submitted.
  const Json form = m_form;
  // A cate_keys that is empty or missing counts as no category.
  if (jsonBool(form["reset"]) && form["cate_keys"].empty()) {
    const bool confirmed = co_await Alerts::askConfirm(emptyResetQuestion());
    // Declining returns without closing the action, so the dialog stays open for another choice.
    if (!confirmed)
      co_return;
  }
  action->close(form);
}

QCoro::Task<std::optional<Json>> showSetArticleCategoryDialog()
{
  const std::optional<Json> result = co_await showDialog(new SetArticleCategoryDialog);
  co_return result;
}

} // namespace tarvik
