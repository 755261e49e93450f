#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

class QStackedWidget;

namespace tarvik {

class CategoryTreeView;
class EmptyPlaceholder;
class TextInputField;

// "选择文章分类": a search box over the category tree; a tap on any category closes the dialog
// with that category's entry as the backend listed it.
class ArticleCategoryPickerDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ArticleCategoryPickerDialog(QWidget *parent = nullptr);

  // The categories matching the search text, under the spinner; true when the answer came.
  QCoro::Task<bool> loadPickerCategories();
  void searchPickerCategories();
  void pickCategoryNode(const QString &key);

  // Tests.
  const Json &categoryList() const { return m_categories; }
  CategoryTreeView *tree() const { return m_tree; }
  TextInputField *searchField() const { return m_search; }
  bool showsTree() const;

private:
  void showCategories();
  Json m_categories = Json::array();
  QString m_searchText;
  quint64 m_generation = 0;
  TextInputField *m_search;
  QStackedWidget *m_area;
  CategoryTreeView *m_tree;
  EmptyPlaceholder *m_empty;
};

// Opens the picker over the current page: the picked category's entry, or nothing.
QCoro::Task<std::optional<Json>> showArticleCategoryPickerDialog();

} // namespace tarvik
