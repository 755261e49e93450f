/*
 * Shared base for the folder list pages. The constructor loads the whole list through
 * `kind.search`, keeps the search text and wires the create button and the subclass's cards.
 * `openFolder` pushes the folder's page and passes its result to `folderClosed`. `openFolderForm`
 * shows `LibraryFolderDialog` and edits the loaded list by the result instead of reloading.
 * `editButton` and `openOnTap` look up the listed record by id when pressed, so they act on its
 * latest contents.
 */
#include "media/library_folder_page.h"

#include "core/controls/button_builders.h"
#include "core/controls/looks.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "media/media_list_parts.h"

#include <QPointer>
#include <QToolButton>

namespace tarvik {

namespace {
constexpr uint kEditIcon = 0xE3C9;
} // namespace

// The page arguments are ignored: each load fetches the whole list.
LibraryFolderPage::LibraryFolderPage(Kind kind, QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = kind.listKey}, [search = kind.search](qint64, qint64) { return search(); },
          kind.geometry, parent),
      m_kind(std::move(kind)), m_searchField(new TextInputField(m_kind.searchHint))
{
  frame()->setTitle(m_kind.title);
  m_searchField->setObjectName(QStringLiteral("librarySearch"));
  // Typing only stores the text. Nothing is searched until `openSearch`.
  m_searchField->setOnChanged([this](const QString &text) { m_search = text; });
  QWidget *create = accentAddButton(
      QStringLiteral("createFolder"), m_kind.createTooltip, [this] { openFolderForm(std::nullopt); },
      QStringLiteral("创建"));
  frame()->setActions(mediaListActions(
      m_searchField, [this] { openSearch(); }, create));
  grid()->setEmptyPlaceholder(m_kind.emptyMessage);
  grid()->setCardFactory([this](const Json &folder, QWidget *parent) { return buildFolderCard(folder, parent); });
}

void LibraryFolderPage::openSearch()
{
  Navigator::instance()->push(m_kind.listRoute, Json{{"keyword", toStd(m_search)}});
}

// `folder` is passed under `routeKey`, e.g. {"album": {...}}, and is also given to `folderClosed`.
QCoro::Task<void> LibraryFolderPage::openFolder(Json folder)
{
  QPointer<LibraryFolderPage> self(this);
  Json arguments = Json::object();
  arguments[m_kind.routeKey] = folder;
  const Json result = co_await Navigator::instance()->push(m_kind.listRoute, std::move(arguments));
  if (self)
    self->folderClosed(folder, result);
}

// By default, nothing follows a folder page's close.
void LibraryFolderPage::folderClosed(const Json &, const Json &) {}

// A new folder starts as {"id": 0, "name": ""}, and id 0 selects the create path below.
QCoro::Task<void> LibraryFolderPage::openFolderForm(std::optional<Json> folder)
{
  QPointer<LibraryFolderPage> self(this);
  const qint64 id = folder ? jsonInt(jsonAt(*folder, "id")) : 0;
  auto *dialog = new LibraryFolderDialog(m_kind.form, folder.value_or(Json{{"id", 0}, {"name", ""}}));
  const std::optional<Json> result = co_await showDialog(dialog);
  if (!self || !result || !result->is_object())
    co_return;
  // A deletion removes the listed folder by the id the form was opened with.
  if (result->contains("is_del")) {
    self->folders()->remove(Json(id));
    co_return;
  }
  if (id <= 0) {
    self->folders()->prepend(*result);
    co_return;
  }
  // The listed record keeps what the answer does not name (an album's thumbnail).
  Json listed = self->folders()->recordFor(Json(id));
  if (!listed.is_object())
    co_return;
  listed.update(*result);
  self->folders()->replace(listed);
}

QWidget *LibraryFolderPage::editButton(qint64 id, int size, int radius)
{
  // The icon is 8 pixels smaller than the button, e.g. 20 in a 28-pixel button.
  QToolButton *edit = iconButton(
      Icon{kEditIcon, size - 8, Qt::white},
      [this, id] {
        const Json current = folders()->recordFor(Json(id));
        if (current.is_object())
          openFolderForm(current);
      },
      size, m_kind.form.editTitle);
  edit->setObjectName(QStringLiteral("editFolder"));
  edit->setFixedSize(size, size);
  edit->setCursor(Qt::PointingHandCursor);
  edit->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: %2px; border: none; }")
                          .arg(colorCss(Colors::black87))
                          .arg(radius));
  return edit;
}

void LibraryFolderPage::openOnTap(SelectableCard *card, qint64 id)
{
  card->setCursor(Qt::PointingHandCursor);
  connect(card, &SelectableCard::clicked, this, [this, id] {
    const Json current = folders()->recordFor(Json(id));
    if (current.is_object())
      openFolder(current);
  });
}

} // namespace tarvik
