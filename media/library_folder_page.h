#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"
#include "media/library_folder_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace tarvik {

class TextInputField;

// The common shape of the snippet groups page and the image albums page: one card per folder
// (group or album), a search over everything they hold, creating, renaming and deleting folders.
// The list is loaded once; after a change it is edited, not reloaded.
class LibraryFolderPage : public CardListPage {
  Q_OBJECT
public:
  struct Kind {
    QString title;
    std::string listKey;                       // "group_list"
    std::function<QCoro::Task<Json>()> search; // the whole list
    QString searchHint;
    QString listRoute;    // the page of one folder and of a search
    std::string routeKey; // the folder's key in that page's arguments
    QString createTooltip;
    QString emptyMessage;
    LibraryFolderForm form;
    CardGridView::Geometry geometry;
  };

  // nullopt: a new folder.
  QCoro::Task<void> openFolderForm(std::optional<Json> folder);
  // The folder's own page; what it hands back when closed goes to folderClosed.
  QCoro::Task<void> openFolder(Json folder);
  // The list page with the search text, also when it is empty.
  void openSearch();

  TextInputField *searchField() const { return m_searchField; }
  PagedList *folders() const { return list(); }

protected:
  LibraryFolderPage(Kind kind, QWidget *parent);
  virtual QWidget *buildFolderCard(const Json &folder, QWidget *parent) = 0;
  virtual void folderClosed(const Json &folder, const Json &result);
  // The edit button of a card, which opens the form for the listed folder with `id`.
  QWidget *editButton(qint64 id, int size, int radius);
  // Taps on `card` open the listed folder with `id`.
  void openOnTap(class SelectableCard *card, qint64 id);

private:
  Kind m_kind;
  QString m_search;
  TextInputField *m_searchField;
};

} // namespace tarvik
