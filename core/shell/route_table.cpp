/*
 * Keeps one process-wide table of routes, filled by the register functions and read by
 * generateRoute, routeArguments and the lookups. Each entry holds its RouteInfo, its builder and
 * whether it is a placeholder. A real registration takes over a placeholder's entry, and the order
 * list keeps the name's first position. Navigation applies the entry's argument rule before
 * calling its builder, and an unknown name falls back to "/" without arguments. Errors go to
 * routeFailure, which calls an installed handler or else stops a debug build and only logs in a
 * release build.
 */
#include "core/shell/route_table.h"

#include "core/shell/placeholder_page.h"

#include <QHash>
#include <QtGlobal>

namespace tarvik {

namespace {

const QString kHome = QStringLiteral("/");

struct Route {
  RouteInfo info;
  PageBuilder builder;
  bool placeholder = false;
};

struct Table {
  QHash<QString, Route> routes;
  QStringList order;
  std::function<void(const QString &)> onFailure;
};

Table &table()
{
  // Built on the first call rather than at program start, so the table exists whenever the first
  // registration reaches it.
  static Table instance;
  return instance;
}

void routeFailure(const QString &message)
{
  // An installed handler replaces the default entirely; the caller then goes on with its own
  // fallback.
  if (table().onFailure) {
    table().onFailure(message);
    return;
  }
#ifdef QT_DEBUG
  qFatal("%s", qPrintable(message));
#else
  qCritical("%s", qPrintable(message));
#endif
}

const Route *findRoute(const QString &name)
{
  auto it = table().routes.constFind(name);
  // The pointer points into the hash and holds only until the table is next changed.
  return it == table().routes.constEnd() ? nullptr : &*it;
}

QWidget *placeholderFor(const QString &title, const std::optional<Json> &arguments)
{
  return new PlaceholderPage(title, arguments);
}

void add(Route route)
{
  Table &t = table();
  const QString name = route.info.name;
  auto it = t.routes.find(name);
  if (it == t.routes.end()) {
    // Only a new name is appended, so a page replacing its placeholder keeps the placeholder's
    // place in routeNames().
    t.order << name;
    t.routes.insert(name, std::move(route));
    return;
  }
  // A page being built takes the place of its placeholder; anything else named twice is a fault.
  if (it->placeholder && !route.placeholder) {
    *it = std::move(route);
    return;
  }
  // A placeholder registered after its real page is dropped silently; two real pages, or two
  // placeholders, of one name reach the failure and the first stays.
  if (!it->placeholder && route.placeholder)
    return;
  routeFailure(QStringLiteral("route registered twice: ") + name);
}

// A key's value when it has the type its default has; a value of another type would break the
// page that reads it, so it falls back to the default.
Json keyValue(const Json &map, const RouteKey &rule)
{
  // A missing map or key takes the default.
  if (!map.is_object() || !map.contains(rule.key))
    return rule.fallback;
  const Json &value = map.at(rule.key);
  if (rule.fallback.is_object())
    return value.is_object() ? value : rule.fallback;
  if (rule.fallback.is_string())
    return value.is_string() ? value : rule.fallback;
  // A value that is not an integer goes through jsonInt with the default as its second argument,
  // and the result is stored.
  if (rule.fallback.is_number_integer())
    return value.is_number_integer() ? value : Json(jsonInt(value, rule.fallback.get<qint64>()));
  // Defaults of any other type (null, boolean, float, array) accept the caller's value unchecked.
  return value;
}

std::optional<Json> applyRule(const RouteInfo &info, const std::optional<Json> &arguments)
{
  switch (info.args) {
  case RouteArgs::None:
  case RouteArgs::Ignored:
    return std::nullopt;
  case RouteArgs::MapDefault:
    // With no arguments, the builder receives a copy of the defaults, which may itself be null.
    return arguments ? *arguments : info.defaults;
  case RouteArgs::MapRequired:
    // Every caller gives the map; an empty one keeps a broken call from crashing the page.
    return arguments ? *arguments : Json::object();
  case RouteArgs::Keys: {
    Json result = Json::object();
    for (const RouteKey &key : info.keys)
      result[key.key] = keyValue(arguments ? *arguments : Json(), key);
    return result;
  }
  }
  return std::nullopt;
}

} // namespace

void registerRoute(RouteInfo info, PageBuilder builder)
{
  add(Route{std::move(info), std::move(builder), false});
}

void registerPlaceholderRoute(RouteInfo info)
{
  const QString title = info.title;
  // The title is copied before info is moved into the Route, and the lambda keeps its own copy.
  add(Route{std::move(info), [title](const std::optional<Json> &arguments) { return placeholderFor(title, arguments); },
            true});
}

void registerCorePages()
{
  registerPlaceholderRoute({kHome, QStringLiteral("开始建站"), RouteArgs::MapDefault, Json{{"scroll_to", ""}}, {}});
}

std::optional<Json> routeArguments(const QString &name, const std::optional<Json> &arguments)
{
  if (const Route *route = findRoute(name))
    return applyRule(route->info, arguments);
  // An unknown name gets what "/" gets with no arguments; for its MapDefault rule, that is its
  // defaults.
  if (const Route *home = findRoute(kHome))
    return applyRule(home->info, std::nullopt);
  return std::nullopt;
}

QWidget *generateRoute(const QString &name, const std::optional<Json> &arguments)
{
  const Route *route = findRoute(name);
  std::optional<Json> given = arguments;
  if (!route) {
    routeFailure(QStringLiteral("no page is registered for the route ") + name);
    // As the home page without arguments, whatever the caller passed.
    route = findRoute(kHome);
    // The caller's arguments were meant for another route, so they are dropped.
    given.reset();
  }
  QWidget *page = nullptr;
  if (route)
    page = route->builder(applyRule(route->info, given));
  else
    page = placeholderFor(QString(), std::nullopt); // not even "/" is registered
  // The fallback to "/" is named "/" either way.
  page->setObjectName(route ? route->info.name : kHome);
  return page;
}

QStringList routeNames()
{
  return table().order;
}

bool isKnownRoute(const QString &name)
{
  return findRoute(name) != nullptr;
}

bool isPlaceholderRoute(const QString &name)
{
  const Route *route = findRoute(name);
  return route && route->placeholder;
}

QString routeTitle(const QString &name)
{
  if (const Route *route = findRoute(name))
    return route->info.title;
  const Route *home = findRoute(kHome);
  return home ? home->info.title : QString();
}

QStringList unregisteredRoutes(const QStringList &names)
{
  QStringList missing;
  for (const QString &name : names) {
    // A name listed twice is reported once, in first-seen order.
    if (!isKnownRoute(name) && !missing.contains(name))
      missing << name;
  }
  return missing;
}

void setRouteFailureHandler(std::function<void(const QString &message)> handler)
{
  // An empty handler makes routeFailure's check fail, so the default returns.
  table().onFailure = std::move(handler);
}

void replaceRoutePage(const QString &name, PageBuilder builder)
{
  auto it = table().routes.find(name);
  if (it == table().routes.end()) {
    routeFailure(QStringLiteral("no page is registered for the route ") + name);
    return;
  }
  it->builder = std::move(builder);
  // Clearing the flag makes isPlaceholderRoute report false and makes a later registerRoute of
  // this name a duplicate.
  it->placeholder = false;
}

} // namespace tarvik
