#pragma once

namespace tarvik {
// The server area's routes and pages into the route table.
void registerServerPages();
// One per group of pages of this folder (tests register only the group they drive).
void registerServerListRoutes(); // "/site/host"
void registerKeyAndCdnRoutes();  // "/site/rsa", "/site/cdn"
void registerSeoRoutes();        // "/site/seo", "/site/seo_detail"
}
