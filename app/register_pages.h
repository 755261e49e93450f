#pragma once

namespace tarvik {
// Fills the route table: every area registers its own routes and pages.
void registerAllPages();
}
