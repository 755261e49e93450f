#pragma once

namespace tarvik {
// The AI writing area's routes and pages into the route table.
void registerAiWritingPages();
} // namespace tarvik
