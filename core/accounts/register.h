#pragma once

namespace tarvik {
// Login and user-management pages into the route table; the rail's first-administrator set-up.
void registerAccountPages();
}
