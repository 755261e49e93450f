#pragma once

namespace tarvik {
// Fills the route table: every area linked into the application registers its own routes and
// pages; the routes of areas not built yet stand as placeholder pages.
void registerAllPages();
}
