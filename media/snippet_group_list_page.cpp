#include "media/snippet_group_list_page.h"

#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "media/library_requests.h"

#include <QGridLayout>

namespace tarvik {

SnippetGroupListPage::SnippetGroupListPage(QWidget *parent)
    : LibraryFolderPage(Kind{QStringLiteral("代码库"), "group_list", [] { return searchSnippetGroups(); },
                             QStringLiteral("关键词搜索代码..."), QStringLiteral("/article/code/list"), "group",
                             QStringLiteral("创建分组"), QStringLiteral("暂无代码，点击右上角创建分组。"), snippetGroupForm(),
                             CardGridView::Geometry{300, 3.0, 0, 12, QMargins(0, 10, 0, 12)}},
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
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  grid->addWidget(name, 0, 0, 2, 2, Qt::AlignCenter);
  const qint64 id = jsonInt(jsonAt(group, "id"));
  grid->addWidget(editButton(id, 20, 4), 0, 1, Qt::AlignTop | Qt::AlignRight);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  openOnTap(card, id);
  return card;
}

} // namespace tarvik
