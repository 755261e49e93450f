#pragma once

#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>

class QStackedWidget;

namespace tarvik {

class CategoryTreeView;
class EmptyPlaceholder;
class PageFrame;
class TextLabel;

// "文章分类" ("/article/cate"): the whole category tree with the selected category in a side
// panel, from which categories are created (at the top level, or below the selected one), edited,
// moved, deleted, and the articles of one category opened.
class ArticleCategoryPage : public FramedPage {
  Q_OBJECT
public:
  explicit ArticleCategoryPage(QWidget *parent = nullptr);

  // Loads the list under the spinner and rebuilds the tree; false after a failure (the tree stays).
  QCoro::Task<bool> loadCategoryTree();
  void selectNode(const QString &key);
  // "创建分类" (`edit` false) or "编辑删除" (`edit` true, on the selected category).
  QCoro::Task<void> openCategoryForm(bool edit);
  void openArticles();

  // The working map the form starts from: a subcategory of the selected one when creating with a
  // selection, a copy of the selected one with its parent's id when editing.
  static Json categoryFormStart(const Json &categories, const Json &selected, bool edit);

  // Tests.
  const Json &categories() const { return m_categories; }
  const Json &selectedCategory() const { return m_selected; }
  QString selectedKey() const { return m_selectedKey; }
  CategoryTreeView *tree() const { return m_tree; }
  bool showsTree() const;
  QString panelTitle() const;
  QWidget *editLink() const { return m_editLink; }

protected:
  void firstShown() override;

private:
  QWidget *buildPanel();
  void redrawPanel();
  void clearSelection();
  QStackedWidget *m_treeArea;
  CategoryTreeView *m_tree;
  EmptyPlaceholder *m_empty;
  TextLabel *m_panelTitle = nullptr;
  QWidget *m_editLink = nullptr;
  Json m_categories = Json::array();
  QString m_selectedKey = QStringLiteral("0");
  Json m_selected = Json::object();
  quint64 m_loads = 0;
  ActionGate m_form;
};

} // namespace tarvik
