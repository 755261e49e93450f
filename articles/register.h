#pragma once

namespace tarvik {
// The article library's routes and pages into the route table.
void registerArticlePages();
// The category chips and the editor the AI writing dialogs use (part of registerArticlePages).
void linkAiWritingToArticles();
} // namespace tarvik
