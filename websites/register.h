#pragma once

namespace tarvik {
// The website area's routes and pages into the route table.
void registerWebsitePages();
// One per group of pages of this folder.
void registerSiteListRoutes(); // "/site/web"
void registerPendingWebsiteRoutes(); // the area's routes whose pages come later (placeholders)
}
