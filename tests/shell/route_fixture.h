#pragma once

#include "app/register_pages.h"
#include "core/shell/placeholder_page.h"
#include "core/shell/route_table.h"

// Every built page of the route table stands in as its placeholder: the shell's tests walk the
// rail and the stack without starting the pages' own requests.
inline void standInForBuiltPages()
{
  for (const QString &name : tarvik::routeNames()) {
    if (tarvik::isPlaceholderRoute(name))
      continue;
    const QString title = tarvik::routeTitle(name);
    tarvik::replaceRoutePage(name, [title](const std::optional<tarvik::Json> &arguments) -> QWidget * {
      return new tarvik::PlaceholderPage(title, arguments);
    });
  }
}

// The application's whole route table, every page as its placeholder.
inline void registerPlaceholderPages()
{
  tarvik::registerAllPages();
  standInForBuiltPages();
}
