#pragma once

namespace tarvik {
// Login and user-management pages into the route table.
void registerAccountPages();
}
