#pragma once

#include "media/library_folder_page.h"

namespace tarvik {

// Route "/code": the groups of code snippets.
class SnippetGroupListPage : public LibraryFolderPage {
  Q_OBJECT
public:
  explicit SnippetGroupListPage(QWidget *parent = nullptr);

protected:
  QWidget *buildFolderCard(const Json &group, QWidget *parent) override;
};

} // namespace tarvik
