#pragma once

#include "articles/category_keys.h"

#include <QTreeWidget>

namespace tarvik {

// The category tree as every article screen shows it: fully expanded, without fold controls,
// 20 px per level, a small grey icon before each name (one for categories with children, another
// for those without), the names of categories with children in bold. A tap (or Enter) on any
// node reports its key; the view never folds or unfolds.
class CategoryTreeView : public QTreeWidget {
  Q_OBJECT
public:
  explicit CategoryTreeView(QWidget *parent = nullptr);

  // Shows the tree of `entries` (a flat category list).
  void setEntries(const Json &entries);
  // Highlights the node with `key` (the first one when the key repeats); none for a key no node has.
  void setSelectedKey(const QString &key);
  // Whether a tap leaves a highlight (the picker highlights nothing).
  void setHighlights(bool highlights);

  // Tests.
  QStringList shownKeys() const; // in display order
  QString labelOf(const QString &key) const;
  int depthOf(const QString &key) const; // -1 when not shown
  bool isBold(const QString &key) const;
  QString highlightedKey() const;
  void tapKey(const QString &key); // as the user tapping the node

signals:
  void nodeTapped(const QString &key);

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  QTreeWidgetItem *itemOf(const QString &key) const;
  bool m_highlights = true;
};

} // namespace tarvik
