#pragma once

#include "core/shell/route_table.h"
#include "support/page_support.h"
#include "websites/register.h"
#include "websites_fixture.h"

// The websites fixture of the page tests: the area's routes, and a stop() that first closes every
// page and dialog, so that no page is left loading from the stand-in it stops.
struct WebsitesPageFixture : WebsitesFixture {
  static void registerPages()
  {
    tarvik::registerCorePages();
    tarvik::registerWebsitePages();
  }

  void stop()
  {
    testing::closeEverything();
    WebsitesFixture::stop();
  }
};
