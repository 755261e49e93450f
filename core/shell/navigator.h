#pragma once

#include "core/base/json.h"
#include "core/controls/completion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;

namespace tarvik {

using RoutePredicate = std::function<bool(QWidget *page)>;
bool keepNoRoute(QWidget *page); // always false: push-and-remove-until with it replaces the whole stack

// The window's single page stack. Pages are opened by route name; the pages below the top one stay
// alive (hidden). A page that is closed hands a result back to whoever awaited its push, and, when
// it closed itself (pop), to the page it was opened over (FramedPage::pageAboveClosed).
//
// Every change of the stack is atomic: openers waiting on removed pages resume only after the
// change is complete and the removed pages are deleted (so an opener guarded by its own page stops
// there), and a page opened while a change is under way goes on top once it is done.
class Navigator : public QObject {
  Q_OBJECT
public:
  explicit Navigator(QStackedWidget *stack, QObject *parent = nullptr);
  ~Navigator() override;

  // The navigator of the mounted application root; one is made (with an empty stack, inside a
  // window made for it) when none exists yet, which is what tests rely on.
  static Navigator *instance();
  // The navigator if one exists; never makes one.
  static Navigator *current();

  // Opens the page of `route` on top (pages below stay alive); completes when that page is closed,
  // with the result it handed back (a null Json when none, also when it was removed by a
  // replacement).
  QCoro::Task<Json> push(const QString &route, std::optional<Json> arguments = std::nullopt);
  void pushReplacement(const QString &route, std::optional<Json> arguments = std::nullopt);
  void pushAndRemoveUntil(const QString &route, std::optional<Json> arguments = std::nullopt,
                          RoutePredicate keep = keepNoRoute);
  void pop(QWidget *page, Json result = nullptr); // closes `page` (normally the top one), result to its opener
  bool hasPageBelow(const QWidget *page) const;
  QWidget *currentPage() const;
  int depth() const;
  QList<QWidget *> pages() const; // bottom first

  // Places an already built page on top; what push() does after building it.
  QCoro::Task<Json> pushPage(QWidget *page);

  // The operator's roads away from pages (the back button, the rail) ask first: each page that
  // would close and holds unsaved work (see FramedPage) is asked, top first, and the road goes on
  // only when every one agreed. Yields true at once, without suspending, when none holds any; false
  // while another such question is open.
  QCoro::Task<bool> confirmLeaving(RoutePredicate keep = keepNoRoute); // the pages pushAndRemoveUntil would remove
  QCoro::Task<bool> confirmLeavingPage(QWidget *page);

signals:
  void stackChanged();

private:
  struct Entry;
  Completion<Json> open(QWidget *page, QString route);
  static QCoro::Task<Json> awaitClosing(Completion<Json> closed);
  void place(std::unique_ptr<Entry> entry);
  std::unique_ptr<Entry> takeEntryAt(int index);
  void finishChange(std::vector<std::unique_ptr<Entry>> removed, const Json &result);
  QString keysOnPages() const; // the name of the control of the pages that has the keys
  void followKeys(const QString &name) const;
  QCoro::Task<bool> confirmClosing(QList<QWidget *> pages);
  QStackedWidget *m_stack;
  std::vector<std::unique_ptr<Entry>> m_entries;
  std::vector<std::unique_ptr<Entry>> m_waiting; // opened during a change
  bool m_changing = false;
  bool m_asking = false; // a page is asking whether it may close
};

} // namespace tarvik
