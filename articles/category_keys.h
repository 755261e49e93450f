#pragma once

#include "core/base/category_label.h"
#include "core/base/json.h"

#include <QList>
#include <QString>

// Category keys and trees. The backend sends categories as a flat list of entries
// ({"id", "name", "uni_key", "path"}); a key has 6 characters per level and a child's key is its
// parent's key followed by 6 more, so the tree is rebuilt here from the keys alone.
namespace tarvik {

inline constexpr int kCategoryKeyStep = 6;

// The key without its last 6 characters; empty for a key of 6 characters or fewer.
QString categoryParentKey(const QString &key);
// `key` is `ancestor` itself or lies below it.
bool isCategoryKeyWithin(const QString &key, const QString &ancestor);

// The tree of a flat list, flat itself: nodes refer to their children by index, so neither the
// building nor a walk recurses, however deep the keys go.
struct CategoryTree {
  struct Node {
    QString key;
    QString label;
    int entry = -1;      // index of the entry in the list the tree was built from
    QList<int> children; // indexes into `nodes`, in list order
    bool hasChildren() const { return !children.isEmpty(); }
  };
  QList<Node> nodes;
  QList<int> roots; // in list order

  bool isEmpty() const { return nodes.isEmpty(); }
  // Every node with its depth (0 for a root), parents before their children, siblings in list
  // order: the order a fully expanded tree shows.
  QList<std::pair<int, int>> depthFirst() const;
};

// Entries with an empty key are skipped. An entry becomes a child of the first entry whose key is
// its parent key; one whose parent is not in the list (a filtered answer, or a lost parent)
// stands as a root, so that every category of the list can be seen and reached.
CategoryTree buildCategoryTree(const Json &entries);

// The entries offered as the parent of the category with `editedKey` (empty: a new category):
// every category but the edited one and those below it, as {"id", "name"} items, in list order.
Json parentCategoryChoices(const Json &entries, const QString &editedKey);

// A category choice: `cate_keys` and `cate_list` of `form`, kept side by side.
// Appends `entry` to both; false (and nothing changes) when its key is already chosen or empty.
bool addCategoryToChoice(Json &form, const Json &entry);
// Removes the entry with `key` from both lists.
void removeCategoryFromChoice(Json &form, const QString &key);

} // namespace tarvik
