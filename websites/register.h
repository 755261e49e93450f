#pragma once

namespace tarvik {
// The website area's routes and pages into the route table.
void registerWebsitePages();
// One per group of pages of this folder.
void registerSiteListRoutes(); // "/site/web"
void registerSiteToolRoutes(); // "/site/web_detail", "/site/web_group"
void registerRunnerRoutes();   // "/site/web_run_sql", "/site/web_run_tdk"
void registerCodeRoutes();     // "/code/web", "/code/web_detail", "/code/link", "/code/link_detail"
}
