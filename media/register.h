#pragma once

namespace tarvik {
// The media area's routes and pages into the route table.
void registerMediaPages();
} // namespace tarvik
