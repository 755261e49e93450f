#pragma once

namespace tarvik {
// Hands the route table the page builders of every subsystem linked into the application.
void registerAllPages();
}
