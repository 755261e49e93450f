/*
 * Shows the groups of code snippets as a folder page. The constructor fills LibraryFolderPage's
 * Kind with the search request, the list key, the route that opens a group and the card geometry.
 * buildFolderCard draws each group as a card with its name centred and an edit button in the
 * top-right corner; tapping the card opens the group.
 */
#include "media/snippet_group_list_page.h"

#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "media/library_requests.h"

#include <QGridLayout>

namespace tarvik {

SnippetGroupListPage::SnippetGroupListPage(QWidget *parent)
    : LibraryFolderPage(Kind{.title = QStringLiteral("代码库"),
                             .listKey = "group_list",
                             .search = [] { return searchSnippetGroups(); },
                             .searchHint = QStringLiteral("关键词搜索代码..."),
                             .listRoute = QStringLiteral("/article/code/list"),
                             .routeKey = "group",
                             .createTooltip = QStringLiteral("创建分组"),
                             .emptyMessage = QStringLiteral("暂无代码，点击右上角创建分组。"),
                             .form = snippetGroupForm(),
                             .geometry = {.maxCardWidth = 300,
                                          .aspect = 3.0,
                                          .cardHeight = 0,
                                          .spacing = 12,
                                          .margins = QMargins(0, 10, 10, 12)}},
                        parent)
{
  setObjectName(QStringLiteral("snippetGroupListPage"));
}

QWidget *SnippetGroupListPage::buildFolderCard(const Json &group, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(12, 6, 6, 6);
  TextLabel *name = titleText(jsonText(jsonAt(group, "name")), {.color = {}, .maxLines = 2, .onTap = {}});
  name->setObjectName(QStringLiteral("folderName"));
  name->setAlignment(Qt::AlignCenter);
  // The name ignores the mouse, so a tap on it reaches the card and opens the group.
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The name spans both rows and columns so it centres on the whole card, while the edit button
  // shares the top-right cell.
  grid->addWidget(name, 0, 0, 2, 2, Qt::AlignCenter);
  const qint64 id = jsonInt(jsonAt(group, "id"));
  grid->addWidget(editButton(id, 20, 4), 0, 1, Qt::AlignTop | Qt::AlignRight);
  // The stretch on row 1 and column 0 pushes the edit button into the top-right corner.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  // A tap on the card opens the group with this id.
  openOnTap(card, id);
  return card;
}

} // namespace tarvik
