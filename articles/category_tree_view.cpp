/*
 * A QTreeWidget that shows the result of buildCategoryTree fully expanded. Each item stores its
 * key and depth in roles of their own. A click, or Enter, Return or Space on the current item,
 * emits nodeTapped with the key. Highlighting depends on m_highlights. The test helpers find items
 * by key with a pre-order walk, where the first match wins.
 */
#include "articles/category_tree_view.h"

#include "core/controls/glyph_icon.h"
#include "core/controls/icons.h"
#include "core/controls/theme.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tarvik {

namespace {

// Roles above Qt::UserRole, so they do not clash with the roles Qt uses itself.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kDepthRole = Qt::UserRole + 2;

} // namespace

CategoryTreeView::CategoryTreeView(QWidget *parent) : QTreeWidget(parent)
{
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(false);
  // Items cannot be collapsed; setEntries expands everything after building.
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(20);
  setIconSize(QSize(12, 12));
  setUniformRowHeights(true);
  setFrameShape(QFrame::NoFrame);
  setFont(textFont(14));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusPolicy(Qt::StrongFocus);
  // Always expanded: the branch area draws no fold arrows. The highlight is opaque so that the
  // branch area and the item, painted separately, show one colour.
  setStyleSheet(QStringLiteral("QTreeWidget { background: transparent; outline: 0; }"
                               "QTreeWidget::branch { image: none; border-image: none; }"
                               "QTreeWidget::item { height: 30px; color: %1; }"
                               "QTreeWidget::item:hover { background: rgba(0,0,0,0.04); }"
                               "QTreeWidget::item:selected { background: %2; color: %1; }"
                               "QTreeWidget::branch:selected { background: %2; }")
                    .arg(colorCss(Colors::black87), colorCss(QColor::fromRgb(0xE0E5FF))));
  // tapKey emits itemClicked as well, so it goes through this same connection.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
    if (item)
      emit nodeTapped(item->data(0, kKeyRole).toString());
  });
}

void CategoryTreeView::setHighlights(bool highlights)
{
  m_highlights = highlights;
  // NoSelection lets a click leave no highlight, and setSelectedKey returns early as well.
  setSelectionMode(highlights ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
}

void CategoryTreeView::setEntries(const Json &entries)
{
  // The current highlight is read before clear, so a rebuild keeps it when the key still exists.
  const QString selected = highlightedKey();
  clear();
  const CategoryTree tree = buildCategoryTree(entries);
  const QIcon folder = glyphIcon(Icons::folder, 12, Colors::grey);
  const QIcon leaf = glyphIcon(Icons::leaf, 12, Colors::grey);
  QFont bold = font();
  bold.setBold(true);
  // Built in display order with the parent of each depth at hand: no recursion, however deep.
  QList<QTreeWidgetItem *> parents;
  for (const auto &[index, depth] : tree.depthFirst()) {
    const CategoryTree::Node &node = tree.nodes.at(index);
    // Cuts the list back so that the entry at depth - 1 is the most recent item at that depth.
    // With the order A(0), B(1), C(2), D(1), at D the list becomes [A], so D goes under A.
    parents.resize(depth);
    auto *item = depth == 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parents.at(depth - 1));
    item->setText(0, node.label);
    item->setToolTip(0, node.label);
    item->setData(0, kKeyRole, node.key);
    item->setData(0, kDepthRole, depth);
    item->setIcon(0, node.hasChildren() ? folder : leaf);
    if (node.hasChildren())
      item->setFont(0, bold);
    parents.append(item);
  }
  expandAll();
  setSelectedKey(selected);
}

void CategoryTreeView::setSelectedKey(const QString &key)
{
  // The selection is cleared first, so a key that no node has leaves nothing highlighted.
  clearSelection();
  if (!m_highlights)
    return;
  if (QTreeWidgetItem *item = itemOf(key)) {
    item->setSelected(true);
    // NoUpdate moves the current item, which Enter uses, without changing the selection.
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    scrollToItem(item);
  }
}

QTreeWidgetItem *CategoryTreeView::itemOf(const QString &key) const
{
  if (key.isEmpty())
    return nullptr;
  // The const_cast is there because the iterator takes a non-const tree; the walk is pre-order.
  for (QTreeWidgetItemIterator it(const_cast<CategoryTreeView *>(this)); *it; ++it)
    if ((*it)->data(0, kKeyRole).toString() == key)
      return *it;
  return nullptr;
}

void CategoryTreeView::keyPressEvent(QKeyEvent *event)
{
  // These keys emit a tap and are consumed; all other keys keep the default handling.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      currentItem()) {
    emit nodeTapped(currentItem()->data(0, kKeyRole).toString());
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

QStringList CategoryTreeView::shownKeys() const
{
  QStringList keys;
  for (QTreeWidgetItemIterator it(const_cast<CategoryTreeView *>(this)); *it; ++it)
    keys << (*it)->data(0, kKeyRole).toString();
  return keys;
}

QString CategoryTreeView::labelOf(const QString &key) const
{
  QTreeWidgetItem *item = itemOf(key);
  return item ? item->text(0) : QString();
}

int CategoryTreeView::depthOf(const QString &key) const
{
  QTreeWidgetItem *item = itemOf(key);
  return item ? item->data(0, kDepthRole).toInt() : -1;
}

bool CategoryTreeView::isBold(const QString &key) const
{
  QTreeWidgetItem *item = itemOf(key);
  return item && item->font(0).bold();
}

QString CategoryTreeView::highlightedKey() const
{
  const QList<QTreeWidgetItem *> selected = selectedItems();
  // With single selection this is the only selected item, if there is one.
  return selected.isEmpty() ? QString() : selected.first()->data(0, kKeyRole).toString();
}

void CategoryTreeView::tapKey(const QString &key)
{
  // A key that no node has does nothing.
  if (QTreeWidgetItem *item = itemOf(key))
    emit itemClicked(item, 0);
}

} // namespace tarvik
