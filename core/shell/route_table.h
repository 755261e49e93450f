#pragma once

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace tarvik {

// The route table is filled by the areas: each registers its own routes with their argument
// rules and pages (servers/register.cpp, site_packs/register.cpp, core/accounts/register.cpp, and
// app/register_pages.cpp for the areas not built yet). Core itself knows only the routes it must:
// "/" (the initial route and where an unknown name leads) and the rail's destinations.

// How a route reads the argument value of a navigation.
enum class RouteArgs {
  None,        // opened without arguments
  Ignored,     // a map may be given; the page takes nothing from it
  MapDefault,  // the caller's map unchanged, or a copy of `defaults`
  MapRequired, // the caller's map (an empty one when a broken call gives none)
  Keys,        // named keys read from the caller's map, each with its default
};

struct RouteKey {
  const char *key;
  Json fallback; // also gives the type the key must have
};

struct RouteInfo {
  QString name;
  QString title; // what the placeholder page shows until the page is built
  RouteArgs args = RouteArgs::None;
  Json defaults = nullptr;         // MapDefault
  std::vector<RouteKey> keys = {}; // Keys
};

// Builds the page of one route from the arguments after the route's rule was applied.
using PageBuilder = std::function<QWidget *(const std::optional<Json> &arguments)>;

// An area's route and its page. A name registered twice fails loudly (the first registration
// stays); a real page takes the place of a placeholder of the same name.
void registerRoute(RouteInfo info, PageBuilder builder);
// A route whose page is not built yet: the placeholder page with the route's title.
void registerPlaceholderRoute(RouteInfo info);
// Core's own part of the table: the placeholder of "/" (the home page takes its place when the
// site-pack area registers it).
void registerCorePages();

// The page for a route name. A name nobody registered fails loudly and then shows what "/" shows
// without arguments.
QWidget *generateRoute(const QString &name, const std::optional<Json> &arguments);
// What the builder of `name` receives for `arguments` (the route's argument rule applied); an
// unknown name gives what "/" receives without arguments.
std::optional<Json> routeArguments(const QString &name, const std::optional<Json> &arguments);

QStringList routeNames(); // every registered name, in registration order
bool isKnownRoute(const QString &name);
bool isPlaceholderRoute(const QString &name);
QString routeTitle(const QString &name);
// The names of `names` that nobody registered (the rail's entries are checked with it).
QStringList unregisteredRoutes(const QStringList &names);

// What a route error (a name registered twice, an unknown name opened) calls: by default a fatal
// error in debug builds and a critical log line otherwise. Tests install their own; nullptr
// restores the default.
void setRouteFailureHandler(std::function<void(const QString &message)> handler);
// Tests: swaps the page of a registered route.
void replaceRoutePage(const QString &name, PageBuilder builder);

} // namespace tarvik
