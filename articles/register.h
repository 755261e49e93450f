#pragma once

namespace tarvik {
// The article library's routes and pages into the route table.
void registerArticlePages();
} // namespace tarvik
