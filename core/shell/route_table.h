#pragma once

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

// Builds the page of one route. It receives the arguments after the route's rule was applied:
// a "map with default" route gets the caller's map unchanged or a copy of the default; a "keys"
// route gets a map holding exactly its keys, each filled from the caller's map or its default; a
// route without arguments gets nullopt; a "map required" route gets what the caller gave.
using PageBuilder = std::function<QWidget *(const std::optional<Json> &arguments)>;

// Later subsystems replace the placeholder page of a route with their own builder.
void setRoutePage(const QString &route, PageBuilder builder);
// The page for a route name; an unknown name gives the home page with {"scroll_to": ""}.
QWidget *generateRoute(const QString &name, const std::optional<Json> &arguments);
void registerCorePages(); // placeholders for all 37 routes

// What the builder of `name` receives for `arguments` (the route's argument rule applied).
// An unknown name gives what "/" receives without arguments.
std::optional<Json> routeArguments(const QString &name, const std::optional<Json> &arguments);
QStringList routeNames();              // all 37, in table order
bool isKnownRoute(const QString &name);
QString routeTitle(const QString &name); // the placeholder page's title

} // namespace tarvik
