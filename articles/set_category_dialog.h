#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class CategoryChoiceView;
class SegmentedChoice;

// "设置文章分类": the categories to give the selected articles, and whether they replace the
// articles' categories ("重置分类") or are added to them ("在原分类上增加"). It sends nothing; "提交"
// closes with {"reset", "cate_keys", "cate_list"}. Replacing with no category chosen would strip
// every category from the selection, so it asks first.
class SetArticleCategoryDialog : public FormDialog {
  Q_OBJECT
public:
  explicit SetArticleCategoryDialog(QWidget *parent = nullptr);

  QCoro::Task<void> submitCategories();
  void setReset(bool reset);

  // Tests.
  CategoryChoiceView *choiceView() const { return m_choice; }
  SegmentedChoice *modeChoice() const { return m_mode; }

private:
  Json m_form;
  SegmentedChoice *m_mode;
  CategoryChoiceView *m_choice;
};

// Opens the dialog over the current page: the form after "提交", nothing when it was closed.
QCoro::Task<std::optional<Json>> showSetArticleCategoryDialog();

} // namespace tarvik
