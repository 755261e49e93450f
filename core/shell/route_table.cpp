#include "core/shell/route_table.h"

#include "core/shell/placeholder_page.h"

#include <QHash>

namespace tarvik {

namespace {

enum class ArgRule {
  None,        // opened without arguments
  Ignored,     // a map may be given; the page takes nothing from it
  MapDefault,  // the caller's map unchanged, or a copy of the default
  MapRequired, // the caller's map
  Keys,        // named keys read from the caller's map, each with its default
};

struct KeySpec {
  const char *key;
  Json fallback;
};

struct RouteSpec {
  QString name;
  QString title;
  ArgRule rule;
  Json fallback = nullptr;       // MapDefault
  std::vector<KeySpec> keys = {}; // Keys
};

const std::vector<RouteSpec> &routeSpecs()
{
  static const std::vector<RouteSpec> specs = {
      {"/", "开始建站", ArgRule::MapDefault, Json{{"scroll_to", ""}}},
      {"/login", "登录", ArgRule::None},
      {"/app_list", "在线站包", ArgRule::Ignored},
      {"/app_group", "站包分组", ArgRule::None},
      {"/ai_build", "AI建站", ArgRule::MapDefault, Json::object()},
      {"/install", "安装站包", ArgRule::MapRequired},
      {"/site/web", "全部网站", ArgRule::MapDefault,
       Json{{"cid", 0}, {"host_id", 0}, {"title", "全部网站"}, {"hide_back_button", false}}},
      {"/site/web_detail", "网站详情", ArgRule::MapRequired},
      {"/site/web_group", "网站分组", ArgRule::None},
      {"/site/web_run_sql", "执行SQL", ArgRule::MapDefault, Json::object()},
      {"/site/web_run_tdk", "修改TDK", ArgRule::MapDefault, Json::object()},
      {"/site/rsa", "密钥对", ArgRule::None},
      {"/site/host", "服务器", ArgRule::None},
      {"/site/cdn", "CDN加速", ArgRule::None},
      {"/site/seo", "SEO推送", ArgRule::None},
      {"/site/seo_detail", "推送日志", ArgRule::MapRequired},
      {"/article", "全部文章", ArgRule::MapDefault,
       Json{{"cid", 0}, {"host_id", 0}, {"title", ""}, {"hide_back_button", false}}},
      {"/article/edit", "编辑文章", ArgRule::MapDefault, Json{{"article_id", 0}, {"hide_back_button", false}}},
      {"/article/cate", "分类", ArgRule::None},
      {"/keyword", "关键词库", ArgRule::None},
      {"/article/keyword/list", "关键词", ArgRule::Keys, nullptr,
       {{"group", Json::object()}, {"keyword", ""}}},
      {"/api", "接口设置", ArgRule::None},
      {"/image", "图库", ArgRule::None},
      {"/article/image/list", "图片", ArgRule::Keys, nullptr, {{"album", Json::object()}, {"keyword", ""}}},
      {"/code", "代码库", ArgRule::None},
      {"/code/web", "广告代码", ArgRule::None},
      {"/code/web_detail", "广告代码详情", ArgRule::Keys, nullptr, {{"code_id", 0}}},
      {"/code/link", "内链外链", ArgRule::None},
      {"/code/link_detail", "链接组详情", ArgRule::Keys, nullptr, {{"gid", 0}}},
      {"/article/code/list", "代码片段", ArgRule::Keys, nullptr, {{"group", Json::object()}, {"keyword", ""}}},
      {"/article/publish", "发布任务", ArgRule::MapDefault, Json::object()},
      {"/product", "全部商品", ArgRule::MapDefault,
       Json{{"cate_id", 0}, {"tag_id", 0}, {"title", ""}, {"hide_back_button", false}}},
      {"/product/cate", "商品分类", ArgRule::None},
      {"/product/tag", "商品标签", ArgRule::None},
      {"/product/publish", "发布任务", ArgRule::None},
      {"/product/spider", "采集任务", ArgRule::None},
      {"/setting/admin", "用户管理", ArgRule::None},
  };
  return specs;
}

const RouteSpec *findSpec(const QString &name)
{
  for (const RouteSpec &entry : routeSpecs()) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

QHash<QString, PageBuilder> &builders()
{
  static QHash<QString, PageBuilder> table;
  return table;
}

// A key's value when it has the type its default has; a value of another type would break the
// page that reads it, so it falls back to the default.
Json keyValue(const Json &map, const KeySpec &keyRule)
{
  if (!map.is_object() || !map.contains(keyRule.key))
    return keyRule.fallback;
  const Json &value = map.at(keyRule.key);
  if (keyRule.fallback.is_object())
    return value.is_object() ? value : keyRule.fallback;
  if (keyRule.fallback.is_string())
    return value.is_string() ? value : keyRule.fallback;
  if (keyRule.fallback.is_number_integer()) {
    if (value.is_number_integer())
      return value;
    return jsonInt(value, keyRule.fallback.get<qint64>());
  }
  return value;
}

} // namespace

std::optional<Json> routeArguments(const QString &name, const std::optional<Json> &arguments)
{
  const RouteSpec *entry = findSpec(name);
  if (!entry)
    return routeArguments(QStringLiteral("/"), std::nullopt);
  switch (entry->rule) {
  case ArgRule::None:
  case ArgRule::Ignored:
    return std::nullopt;
  case ArgRule::MapDefault:
    return arguments ? *arguments : entry->fallback;
  case ArgRule::MapRequired:
    // Every caller gives the map; an empty one keeps a broken call from crashing the page.
    return arguments ? *arguments : Json::object();
  case ArgRule::Keys: {
    Json result = Json::object();
    for (const KeySpec &key : entry->keys)
      result[key.key] = keyValue(arguments ? *arguments : Json(), key);
    return result;
  }
  }
  return std::nullopt;
}

void setRoutePage(const QString &route, PageBuilder builder) { builders().insert(route, std::move(builder)); }

QWidget *generateRoute(const QString &name, const std::optional<Json> &arguments)
{
  const QString route = findSpec(name) ? name : QStringLiteral("/");
  const std::optional<Json> given = findSpec(name) ? arguments : std::nullopt;
  const std::optional<Json> received = routeArguments(route, given);
  const PageBuilder builder = builders().value(route);
  QWidget *page = builder ? builder(received) : new PlaceholderPage(routeTitle(route), received);
  page->setObjectName(route);
  return page;
}

void registerCorePages()
{
  for (const RouteSpec &entry : routeSpecs()) {
    if (builders().contains(entry.name))
      continue;
    const QString title = entry.title;
    setRoutePage(entry.name, [title](const std::optional<Json> &arguments) -> QWidget * {
      return new PlaceholderPage(title, arguments);
    });
  }
}

QStringList routeNames()
{
  QStringList names;
  for (const RouteSpec &entry : routeSpecs())
    names << entry.name;
  return names;
}

bool isKnownRoute(const QString &name) { return findSpec(name) != nullptr; }

QString routeTitle(const QString &name)
{
  const RouteSpec *entry = findSpec(name);
  return entry ? entry->title : routeTitle(QStringLiteral("/"));
}

} // namespace tarvik
