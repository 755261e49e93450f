#pragma once

namespace tarvik {
void registerServerPages();
// One per group of pages of this folder.
void registerServerListRoutes();   // "/site/host"
void registerKeyAndCdnRoutes();    // "/site/rsa", "/site/cdn"
}
