/*
 * A page with the category tree on the left and a side panel on the right. The tree sits in a
 * stacked widget that shows a placeholder when the list is empty. m_categories holds the last
 * loaded list, and m_selected and m_selectedKey hold the current choice. A tree tap goes to
 * selectNode, which updates the choice and the panel. The panel's links open the form dialog or
 * push the article list route. After a form closes with a result, the selection is updated from it
 * and the list is reloaded. Each load is numbered through m_loads so that only the latest one is
 * applied.
 */
#include "articles/category_page.h"

#include "articles/category_form_dialog.h"
#include "articles/category_keys.h"
#include "articles/category_tree_view.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor kPanelBackground = QColor::fromRgba(0xFFF5F6F8);

QWidget *panelLink(uint icon, const QString &label, std::function<void()> onTap)
{
  auto *text = titleText(label);
  return iconTextButton(iconLabel(Icon{icon, 16, Colors::accent}), std::move(onTap), text, QMargins(0, 4, 8, 4), {}, 8);
}

// Returns the first entry with the key, or a null Json for an empty key or no match; callers check
// is_object.
Json firstWithKey(const Json &categories, const QString &key)
{
  if (key.isEmpty())
    return Json();
  for (const Json &entry : categories)
    if (jsonText(jsonAt(entry, "uni_key")) == key)
      return entry;
  return Json();
}

} // namespace

ArticleCategoryPage::ArticleCategoryPage(QWidget *parent) : FramedPage(parent)
{
  frame()->setTitle(QStringLiteral("文章分类"));

  auto *body = new QWidget;
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(20, 10, 20, 20);
  row->setSpacing(20);
  m_treeArea = new QStackedWidget;
  m_tree = new CategoryTreeView;
  connect(m_tree, &CategoryTreeView::nodeTapped, this, &ArticleCategoryPage::selectNode);
  m_empty = new EmptyPlaceholder(QStringLiteral("暂无分类"));
  // The placeholder is added first, so it is the current widget until a load shows the tree.
  m_treeArea->addWidget(m_empty);
  m_treeArea->addWidget(m_tree);
  row->addWidget(m_treeArea, 2);
  row->addWidget(buildPanel(), 1);
  frame()->setBody(body);
  // Nothing is selected yet, so the panel shows 顶级分类 and hides the edit link.
  redrawPanel();
}

QWidget *ArticleCategoryPage::buildPanel()
{
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("categoryPanel"));
  // A plain QWidget paints its stylesheet background only with this attribute set.
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(
      QStringLiteral("#categoryPanel { background: %1; border-radius: 4px; }").arg(colorCss(kPanelBackground)));
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  m_panelTitle = plainText(QString(), Colors::black87, 18, QFont::Bold);
  m_panelTitle->setMaxLines(2);
  m_panelTitle->setObjectName(QStringLiteral("selectedCategory"));
  column->addWidget(m_panelTitle);
  column->addSpacing(20);
  // The links keep their own width: the icon stays next to its label.
  column->addWidget(panelLink(Icons::document, QStringLiteral("所有文章"), [this] { openArticles(); }), 0,
                    Qt::AlignLeft);
  // The edit link has a wrapper of its own, so one setVisible hides both the link and its top
  // margin.
  m_editLink = new QWidget;
  auto *editColumn = new QVBoxLayout(m_editLink);
  editColumn->setContentsMargins(0, 15, 0, 0);
  editColumn->addWidget(panelLink(Icons::edit, QStringLiteral("编辑删除"), [this] { openCategoryForm(true); }), 0,
                        Qt::AlignLeft);
  column->addWidget(m_editLink);
  column->addSpacing(15);
  column->addWidget(panelLink(Icons::newFolder, QStringLiteral("创建分类"), [this] { openCategoryForm(false); }), 0,
                    Qt::AlignLeft);
  column->addStretch(1);
  return panel;
}

void ArticleCategoryPage::firstShown()
{
  loadCategoryTree();
}

bool ArticleCategoryPage::showsTree() const
{
  return m_treeArea->currentWidget() == m_tree;
}

QString ArticleCategoryPage::panelTitle() const
{
  return m_panelTitle->text();
}

QCoro::Task<bool> ArticleCategoryPage::loadCategoryTree()
{
  // The page may be destroyed while the request is awaited, so later access goes through self.
  QPointer<ArticleCategoryPage> self(this);
  const quint64 load = ++m_loads;
  BusyScope spinner;
  const Json answer = co_await searchArticleCategories();
  // On failure the toast is shown and the current tree is kept as it is.
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return false;
  }
  // Only the latest load is shown.
  if (!self || self->m_loads != load)
    co_return true;
  const Json &list = jsonAt(answer, "cate_list");
  self->m_categories = list.is_array() ? list : Json::array();
  self->m_tree->setEntries(self->m_categories);
  // Reapplies the page's key, which after a save can differ from the highlight the tree kept
  // itself.
  self->m_tree->setSelectedKey(self->m_selectedKey);
  // The cast gives the conditional a common pointer type.
  self->m_treeArea->setCurrentWidget(self->m_tree->topLevelItemCount() > 0 ? static_cast<QWidget *>(self->m_tree)
                                                                           : self->m_empty);
  self->redrawPanel();
  co_return true;
}

void ArticleCategoryPage::selectNode(const QString &key)
{
  m_selectedKey = key;
  const Json entry = firstWithKey(m_categories, key);
  // A key that is not in the list updates m_selectedKey but keeps the previous m_selected.
  if (entry.is_object())
    m_selected = entry;
  m_tree->setSelectedKey(key);
  redrawPanel();
}

void ArticleCategoryPage::clearSelection()
{
  // The key goes back to its initial "0", and the tree gets an empty key, so nothing is
  // highlighted.
  m_selectedKey = QStringLiteral("0");
  m_selected = Json::object();
  m_tree->setSelectedKey(QString());
  redrawPanel();
}

void ArticleCategoryPage::redrawPanel()
{
  // Whether something is selected is judged by m_selected, not by the key.
  const bool selected = !m_selected.empty();
  m_panelTitle->setText(selected ? jsonText(jsonAt(m_selected, "name")) : QStringLiteral("顶级分类"));
  m_editLink->setVisible(selected);
}

Json ArticleCategoryPage::categoryFormStart(const Json &categories, const Json &selected, bool edit)
{
  const bool hasSelection = selected.is_object() && !selected.empty();
  if (!edit || !hasSelection) {
    // A new category: at the top level, or below the selected one.
    const qint64 parent = hasSelection ? jsonInt(jsonAt(selected, "id")) : 0;
    return Json{{"id", 0}, {"name", ""}, {"parent_id", toStd(QString::number(parent))}, {"uni_key", ""}};
  }
  Json form = selected;
  // The parent is found by key prefix. A parent that is not in the list gives "0", the top level.
  const QString parentKey = categoryParentKey(jsonText(jsonAt(selected, "uni_key")));
  const Json parent = firstWithKey(categories, parentKey);
  form["parent_id"] = toStd(QString::number(parent.is_object() ? jsonInt(jsonAt(parent, "id")) : 0));
  return form;
}

QCoro::Task<void> ArticleCategoryPage::openCategoryForm(bool edit)
{
  // Without a ticket from m_form the call returns at once. The ticket lives to the end of the
  // coroutine, so it is held across the dialog.
  std::optional<ActionGate::Ticket> ticket = m_form.tryEnter();
  if (!ticket)
    co_return;
  // "编辑删除" with nothing selected falls back to creating a category.
  const bool editing = edit && !m_selected.empty();
  QPointer<ArticleCategoryPage> self(this);
  auto *dialog =
      new ArticleCategoryFormDialog(categoryFormStart(m_categories, m_selected, editing), editing, m_categories);
  const std::optional<Json> result = co_await showDialog(dialog);
  // There is no result when the dialog was dismissed; a destroyed page stops here too.
  if (!self || !result)
    co_return;
  if (jsonBool(jsonAt(*result, "is_del"))) {
    // The deleted category is no longer there to be selected.
    self->clearSelection();
  } else if (jsonAt(*result, "cate").is_object()) {
    // The saved entry becomes the selection, so the reload below highlights it by its key.
    self->m_selected = result->at("cate");
    self->m_selectedKey = jsonText(jsonAt(self->m_selected, "uni_key"));
    self->redrawPanel();
  }
  co_await self->loadCategoryTree();
}

void ArticleCategoryPage::openArticles()
{
  Json arguments = Json::object();
  const bool selected = !m_selected.empty();
  // For example, "分类：新闻", or "分类：全部" with no selection, in which case no cate_id is passed.
  arguments["title"] =
      toStd(QStringLiteral("分类：") + (selected ? jsonText(jsonAt(m_selected, "name")) : QStringLiteral("全部")));
  if (selected)
    arguments["cate_id"] = jsonInt(jsonAt(m_selected, "id"));
  Navigator::instance()->push(QStringLiteral("/article"), arguments);
}

} // namespace tarvik
