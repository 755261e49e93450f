#pragma once

#include "core/controls/action_gate.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/shell/framed_page.h"
#include "core/shell/paged_list.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class TextLabel;

// The common shape of a list page: a PageFrame whose body is a card grid over the page's
// PagedList (with an optional header above it), loaded when the page is first shown. The page
// sets its title, actions, cards and placeholder in its constructor and acts on the list
// (prepend, replace, remove) after its dialogs; the kit does the loading, the spinner, paging,
// the failure placeholder and the cards.
class CardListPage : public FramedPage {
  Q_OBJECT
public:
  // `fetch` is called only from the first showing on, so it may read members of the page being
  // built.
  CardListPage(PagedList::Options options, PagedList::Fetch fetch, CardGridView::Geometry geometry,
               QWidget *parent = nullptr);

  PagedList *list() const { return m_list; }
  CardGridView *grid() const { return m_grid; }
  // The scroll area the grid sits in.
  QScrollArea *scrollArea() const { return m_scrollArea; }
  // A line that stays above the scrolling grid (a count, a status); the page keeps it up to date.
  void setHeader(QWidget *header);
  // That line as the list's count, named `name`: `text` writes it as rows come and go
  // (updateCounter() for the page's own changes), and it shows while the list has rows and the
  // grid is scrolled to its top.
  void setCounter(const QString &name, std::function<QString()> text);
  void updateCounter();
  TextLabel *counter() const { return m_counter; }
  // A column beside the scrolling grid, on its right (the details of the row tapped last).
  void setSidePanel(QWidget *panel);
  // The list's first load; later loads are the page's own (a search, a reload after a dialog).
  QCoro::Task<bool> load() { return m_list->reload(); }

  // Where a record that a dialog saved goes: first, last, or in place of the listed record with
  // its id.
  enum class Saved { Prepend, Append, Replace };
  // Awaits the dialog opened for a new or a listed row and folds the record it closed with into
  // the list (a map; nothing when it was cancelled). The page may be gone by then.
  QCoro::Task<void> takeSaved(QCoro::Task<std::optional<Json>> dialog, Saved where);
  // Opens a dialog for the listed record with `id` (nothing happens when none is listed) and puts
  // the record it saved in that record's place.
  using OpenDialog = std::function<QCoro::Task<std::optional<Json>>(const Json &record)>;
  QCoro::Task<void> editListed(const Json &id, const OpenDialog &open);

  // The road of a list of named records (groups, tasks): the name dialog, then the save of the
  // name or, when the operator chose 删除 there, the deletion. The answer's record under
  // `recordKey` takes the listed one's place (a new one goes last); a deleted one leaves the list.
  struct NamedRecord {
    QString kind; // what the dialog names: "分组", "任务"
    std::function<QCoro::Task<Json>(QString name, std::optional<qint64> id)> save;
    std::function<QCoro::Task<Json>(qint64 id)> remove;
    const char *recordKey = "";
    FailureToast failureToast = FailureToast::Error;
  };
  QCoro::Task<void> addNamed(NamedRecord how);
  QCoro::Task<void> editNamed(qint64 id, NamedRecord how);

  // The delete road of one listed row (a card's 删除): the typed confirmation naming
  // `describe(record)`, then `send()` as the page's one deletion, under the spinner or without it
  // (the few deletions a page sends quietly). A failure shows its msg; a success takes the row out
  // of the list. While it runs, from the press to the answer, every other deletion of the page is
  // refused (see deletionGate). True when the row was deleted.
  struct Deletion {
    std::function<QString(const Json &record)> describe;
    std::function<QCoro::Task<Json>()> send;
    bool spinner = true;
  };
  QCoro::Task<bool> deleteListed(const Json &id, Deletion deletion);
  // The lighter road for rows the backend can delete without a typed confirmation: the plain
  // confirm alert with `title` and `description` (取消 / 确定), whose 确定 runs `send` under the
  // spinner with the alert still open. A failure shows its msg and keeps the alert for another
  // try; a success takes the row out of the list, lowers the total by one and closes the alert.
  QCoro::Task<void> confirmAndRemove(Json id, QString title, QString description,
                                     std::function<QCoro::Task<Json>()> send);
  // The page's one deletion at a time, for its own bulk deletions too.
  ActionGate &deletionGate() { return m_deletionGate; }
  bool isDeleting() const { return m_deletionGate.isRunning(); }

signals:
  // A deletion's requests started or ended (the page may make its delete controls look inert).
  void deletingChanged(bool deleting);

protected:
  // For a page whose list its state holds: the page hands the list over with setList() in its
  // constructor.
  CardListPage(CardGridView::Geometry geometry, QWidget *parent);
  void setList(PagedList *list);
  void firstShown() override;

private:
  static QCoro::Task<void> nameRecord(QPointer<CardListPage> self, std::optional<qint64> id, QString name,
                                      NamedRecord how);
  static QCoro::Task<void> removeConfirmed(QPointer<CardListPage> self, Json id,
                                           std::function<QCoro::Task<Json>()> send, QPointer<class AlertBox> alert);
  static QCoro::Task<bool> deleteRow(QPointer<CardListPage> self, Json id,
                                     QCoro::Task<std::optional<ActionGate::Ticket>> confirming,
                                     std::function<QCoro::Task<Json>()> send, bool spinner);

  PagedList *m_list;
  CardGridView *m_grid;
  QScrollArea *m_scrollArea;
  QVBoxLayout *m_bodyColumn;
  TextLabel *m_counter = nullptr;
  std::function<QString()> m_counterText;
  ActionGate m_deletionGate;
};

} // namespace tarvik
