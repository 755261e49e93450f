#pragma once

namespace tarvik {
// Home page and the other site-pack pages into the route table.
void registerSitePackPages();
}
