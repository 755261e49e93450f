#pragma once

namespace tarvik {
// The website area's routes and pages into the route table.
void registerWebsitePages();
// One per group of pages of this folder.
void registerSiteListRoutes(); // "/site/web"
void registerRunnerRoutes();   // "/site/web_run_sql", "/site/web_run_tdk"
void registerCodeRoutes();     // "/code/web", "/code/web_detail", "/code/link", "/code/link_detail"
void registerPendingWebsiteRoutes(); // the area's routes whose pages come later (placeholders)
}
