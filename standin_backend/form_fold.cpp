#include "standin_backend/form_data.h"

#include <QString>
#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace standin {

namespace {

// "a[b][0][c]" -> {"a", "b", "0", "c"}; a name without a well-formed bracket tail stays whole.
QStringList nameSegments(const QString &name)
{
  const qsizetype open = name.indexOf(u'[');
  if (open <= 0 || !name.endsWith(u']'))
    return {name};
  QStringList segments{name.left(open)};
  qsizetype pos = open;
  while (pos < name.size()) {
    if (name[pos] != u'[')
      return {name};
    const qsizetype close = name.indexOf(u']', pos);
    if (close < 0)
      return {name};
    segments.append(name.mid(pos + 1, close - pos - 1));
    pos = close + 1;
  }
  return segments;
}

// A text as Qt reads UTF-8, which is what every handler does with it next: valid text stays as it
// came, less a leading byte order mark; each byte of an invalid sequence becomes U+FFFD. `growth`
// counts what the replacements added to the request; false once that passes its bound.
bool readAsQtDoes(std::string &text, qint64 &growth)
{
  const QByteArrayView bytes(text.data(), qsizetype(text.size()));
  const bool bom = bytes.startsWith("\xEF\xBB\xBF");
  if (!bom && bytes.isValidUtf8())
    return true;
  if (bom && bytes.sliced(3).isValidUtf8()) {
    text.erase(0, 3);
    growth -= 3;
    return true;
  }
  std::string read;
  read.reserve(text.size());
  for (qsizetype start = 0; start < bytes.size();) {
    // Pieces end before an ASCII byte, where no sequence can be cut and no byte order mark can
    // start, so that each reads as it would within the whole.
    qsizetype end = std::min(bytes.size(), start + 64 * 1024);
    while (end < bytes.size() && uchar(bytes[end]) >= 0x80)
      ++end;
    const QByteArray piece = QString::fromUtf8(bytes.sliced(start, end - start)).toUtf8();
    read.append(piece.constData(), size_t(piece.size()));
    start = end;
    if (qint64(read.size()) - start > maxRepairGrowthBytes - growth)
      return false;
  }
  growth += qint64(read.size()) - qint64(text.size());
  text = std::move(read);
  return true;
}

// The part's value; its contents move into it. Assigned key by key: an initializer list would copy
// the bytes.
Json partValue(FormPart &part)
{
  if (!part.isFile())
    return std::move(part.data);
  Json file = Json::object();
  file["file_name"] = part.fileName.toStdString();
  file["size"] = part.fileData.size();
  file["content_type"] = part.contentType.toStdString();
  file["data"] = Json::binary(std::move(part.fileData));
  return file;
}

// The map being folded. Its nodes live in one arena so that they never move; a map node finds its
// keys through a hash, so folding n distinct names costs O(n), where looking keys up in the
// ordered JSON map (a vector) would cost O(n^2).
struct Node {
  enum class Kind { Empty, Value, Map, List } kind = Kind::Empty;
  Json value;                                       // Value
  std::vector<std::pair<std::string, Node *>> keys; // Map, in order of first use
  std::unordered_map<std::string, Node *> index;    // Map
  std::vector<Node *> items;                        // List
};

class Folder {
public:
  Node *root() { return &m_root; }

  Node *make()
  {
    m_arena.emplace_back();
    return &m_arena.back();
  }

  Node *valueNode(Json value)
  {
    Node *node = make();
    node->kind = Node::Kind::Value;
    node->value = std::move(value);
    return node;
  }

  // A copy of `node` in a fresh arena slot, so that `node` itself can change kind.
  Node *moved(Node &node)
  {
    Node *copy = make();
    std::swap(*copy, node);
    return copy;
  }

  void reset(Node &node, Node::Kind kind)
  {
    node = Node();
    node.kind = kind;
  }

  // Puts a value at `slot`: an empty slot takes it, a second value turns the slot into a list.
  void put(Node &slot, Json value)
  {
    switch (slot.kind) {
    case Node::Kind::Empty:
      slot.kind = Node::Kind::Value;
      slot.value = std::move(value);
      return;
    case Node::Kind::List:
      slot.items.push_back(valueNode(std::move(value)));
      return;
    case Node::Kind::Value:
    case Node::Kind::Map: {
      Node *previous = moved(slot);
      reset(slot, Node::Kind::List);
      slot.items = {previous, valueNode(std::move(value))};
      return;
    }
    }
  }

  Node &child(Node &map, const std::string &key)
  {
    auto [it, inserted] = map.index.try_emplace(key, nullptr);
    if (inserted) {
      it->second = make();
      map.keys.emplace_back(key, it->second);
    }
    return *it->second;
  }

  // "tags[]": the node becomes a list (keeping a value it held) and gets a new last item.
  Node &appended(Node &node)
  {
    if (node.kind != Node::Kind::List) {
      Node *previous = node.kind == Node::Kind::Empty ? nullptr : moved(node);
      reset(node, Node::Kind::List);
      if (previous)
        node.items.push_back(previous);
    }
    node.items.push_back(make());
    return *node.items.back();
  }

private:
  Node m_root{Node::Kind::Map, {}, {}, {}, {}};
  std::deque<Node> m_arena;
};

// The folded tree as JSON. Depth is bounded by the nesting limit, so the recursion is too. Keys of
// a map node are unique, so they go straight into the ordered map's storage.
Json toJson(Node &node)
{
  switch (node.kind) {
  case Node::Kind::Empty:
    return nullptr;
  case Node::Kind::Value:
    return std::move(node.value);
  case Node::Kind::List: {
    Json list = Json::array();
    auto &items = list.get_ref<Json::array_t &>();
    items.reserve(node.items.size());
    for (Node *item : node.items)
      items.push_back(toJson(*item));
    return list;
  }
  case Node::Kind::Map: {
    Json map = Json::object();
    auto &storage = static_cast<Json::object_t::Container &>(map.get_ref<Json::object_t &>());
    storage.reserve(node.keys.size());
    for (auto &[key, child] : node.keys)
      storage.emplace_back(key, toJson(*child));
    return map;
  }
  }
  return nullptr;
}

} // namespace

bool foldParts(QList<FormPart> parts, Json &folded, QString *error)
{
  Folder folder;
  qint64 growth = 0;
  for (FormPart &part : parts) {
    const QStringList segments = nameSegments(part.name);
    if (segments.size() - 1 > maxNestingDepth) {
      if (error)
        *error = QStringLiteral("参数嵌套层级过深（最多%1层）").arg(maxNestingDepth);
      return false;
    }
    if (!part.isFile() && !readAsQtDoes(part.data, growth)) {
      if (error)
        *error = QStringLiteral("参数不是有效的 UTF-8 文本: %1").arg(part.name.left(64));
      return false;
    }
    Node *node = folder.root();
    for (qsizetype i = 0; i < segments.size(); ++i) {
      const bool last = i == segments.size() - 1;
      if (segments[i].isEmpty() && i > 0) {
        Node &item = folder.appended(*node);
        if (last)
          folder.put(item, partValue(part));
        node = &item;
        continue;
      }
      if (node->kind != Node::Kind::Map)
        folder.reset(*node, Node::Kind::Map); // a map path wins over an earlier plain value of the same name
      Node &child = folder.child(*node, segments[i].toStdString());
      if (last)
        folder.put(child, partValue(part));
      else
        node = &child;
    }
  }
  folded = toJson(*folder.root());
  return true;
}

Json foldNamed(const QList<FormPart> &parts, std::initializer_list<const char *> names)
{
  QList<FormPart> chosen;
  for (const FormPart &part : parts)
    for (const char *name : names)
      if (part.name == QLatin1String(name))
        chosen.append(part);
  Json folded = Json::object();
  foldParts(std::move(chosen), folded);
  return folded;
}

bool holdsFileBytes(const Json &value)
{
  // Walked with a stack of its own: the value may come from outside and nest deeply.
  std::vector<const Json *> open{&value};
  while (!open.empty()) {
    const Json *node = open.back();
    open.pop_back();
    if (node->is_binary())
      return true;
    if (node->is_structured())
      for (const Json &item : *node)
        open.push_back(&item);
  }
  return false;
}

} // namespace standin
