#pragma once

namespace tarvik {
// The product area's routes and pages into the route table.
void registerProductPages();
} // namespace tarvik
