/*
 * Rebuilds the category hierarchy from the backend's flat entries using only their uni_key
 * strings, where each level adds kCategoryKeyStep characters. buildCategoryTree makes nodes linked
 * by index, and depthFirst walks them with an explicit stack. parentCategoryChoices filters
 * entries by key prefix. The add and remove functions keep a form's cate_keys and cate_list arrays
 * in step.
 */
#include "articles/category_keys.h"

#include <QHash>
#include <QStringList>

namespace tarvik {

namespace {

QString keyOf(const Json &entry)
{
  return jsonText(jsonAt(entry, "uni_key"));
}

// Replaces a missing or non-array value with an empty array, so callers can always push to or
// erase from it.
Json &listAt(Json &form, const char *key)
{
  Json &list = form[key];
  if (!list.is_array())
    list = Json::array();
  return list;
}

} // namespace

QString categoryParentKey(const QString &key)
{
  // For example, "AAAAAABBBBBB" gives "AAAAAA", and "AAAAAA" gives "", which marks a root.
  return key.size() <= kCategoryKeyStep ? QString() : key.left(key.size() - kCategoryKeyStep);
}

bool isCategoryKeyWithin(const QString &key, const QString &ancestor)
{
  // An empty ancestor contains nothing, so an empty editedKey leaves every entry in.
  return !ancestor.isEmpty() && key.startsWith(ancestor);
}

QList<std::pair<int, int>> CategoryTree::depthFirst() const
{
  QList<std::pair<int, int>> order;
  order.reserve(nodes.size());
  QList<std::pair<int, int>> stack; // node, depth
  // Roots are pushed in reverse so that the first root is popped first. For roots [0, 1] the stack
  // is [1, 0] and 0 comes out first; children are pushed the same way below.
  for (auto it = roots.crbegin(); it != roots.crend(); ++it)
    stack.append({*it, 0});
  while (!stack.isEmpty()) {
    const auto [node, depth] = stack.takeLast();
    order.append({node, depth});
    const QList<int> &children = nodes.at(node).children;
    for (auto it = children.crbegin(); it != children.crend(); ++it)
      stack.append({*it, depth + 1});
  }
  return order;
}

CategoryTree buildCategoryTree(const Json &entries)
{
  CategoryTree tree;
  if (!entries.is_array())
    return tree;
  // The index counts every entry, skipped ones too, so Node.entry points into the original list.
  int index = 0;
  for (const Json &entry : entries) {
    const QString key = keyOf(entry);
    if (!key.isEmpty())
      tree.nodes.append({key, jsonText(jsonAt(entry, "name")), index, {}});
    ++index;
  }
  QHash<QString, int> nodeByKey; // the first node of a repeated key takes the children
  for (int i = 0; i < tree.nodes.size(); ++i)
    if (!nodeByKey.contains(tree.nodes.at(i).key))
      nodeByKey.insert(tree.nodes.at(i).key, i);
  for (int i = 0; i < tree.nodes.size(); ++i) {
    const QString parent = categoryParentKey(tree.nodes.at(i).key);
    // A root key, or a parent key that no node has, makes the node a root. A 12-character key
    // whose first 6 characters match no node is one example.
    const auto found = parent.isEmpty() ? nodeByKey.constEnd() : nodeByKey.constFind(parent);
    if (found == nodeByKey.constEnd())
      tree.roots.append(i);
    else
      tree.nodes[*found].children.append(i);
  }
  return tree;
}

Json parentCategoryChoices(const Json &entries, const QString &editedKey)
{
  Json choices = Json::array();
  if (!entries.is_array())
    return choices;
  for (const Json &entry : entries) {
    const QString key = keyOf(entry);
    if (key.isEmpty() || isCategoryKeyWithin(key, editedKey))
      continue;
    // The id is normalised through jsonInt; the name is copied as it stands.
    choices.push_back(Json{{"id", jsonInt(jsonAt(entry, "id"))}, {"name", jsonAt(entry, "name")}});
  }
  return choices;
}

bool addCategoryToChoice(Json &form, const Json &entry)
{
  const QString key = keyOf(entry);
  if (key.isEmpty())
    return false;
  Json &keys = listAt(form, "cate_keys");
  // The duplicate check comes before either list is touched, so a rejected entry leaves both lists
  // the same length.
  for (const Json &chosen : keys)
    if (jsonText(chosen) == key)
      return false;
  keys.push_back(toStd(key));
  listAt(form, "cate_list").push_back(entry);
  return true;
}

// Removes every match, not only the first, from both lists.
void removeCategoryFromChoice(Json &form, const QString &key)
{
  Json &keys = listAt(form, "cate_keys");
  for (auto it = keys.begin(); it != keys.end();) {
    if (jsonText(*it) == key)
      it = keys.erase(it);
    else
      ++it;
  }
  Json &list = listAt(form, "cate_list");
  for (auto it = list.begin(); it != list.end();) {
    if (keyOf(*it) == key)
      it = list.erase(it);
    else
      ++it;
  }
}

} // namespace tarvik
