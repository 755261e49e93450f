#include "core/shell/navigator.h"

#include "core/controls/completion.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/app_root.h"
#include "core/shell/framed_page.h"
#include "core/shell/main_window.h"
#include "core/shell/route_table.h"

#include <QApplication>
#include <QPixmapCache>
#include <QStackedWidget>

namespace tarvik {

namespace {
QPointer<Navigator> g_current;
}

struct Navigator::Entry {
  QPointer<QWidget> page;
  QString route; // empty for a page pushed as it was built
  Completion<Json> closed;
  QMetaObject::Connection goneElsewhere; // the page deleted while on the stack
};

bool keepNoRoute(QWidget *)
{
  return false;
}

namespace {

// The style keeps what it draws in Qt's pixmap cache under keys that hold the widget's palette
// identity, and every new page's widgets have palettes of their own: what the pages just removed
// left there is never asked for again, yet it would stay until the cache's bound pushed it out,
// so memory would grow page by page up to that bound. The page shown next draws its own anew.
void dropStylePixmaps()
{
  QPixmapCache::clear();
}

} // namespace

QString Navigator::keysOnPages() const
{
  const QWidget *keys = QApplication::focusWidget();
  return keys && m_stack->isAncestorOf(keys) ? keys->objectName() : QString();
}

// After the page on top changed, keys that were on a control of the pages and went nowhere with the
// page that went move to the control of the same name on the page now on top: Enter on a rail row
// opens a page whose rail has that row too, and the operator goes on from there rather than from
// the window's first control. Keys that already found a place on the page now on top (the control
// that had them there before) or outside the pages (a box) stay where they are.
void Navigator::followKeys(const QString &name) const
{
  QWidget *page = currentPage();
  if (name.isEmpty() || !page)
    return;
  const QWidget *keys = QApplication::focusWidget();
  if (keys && (!m_stack->isAncestorOf(keys) || page->isAncestorOf(keys)))
    return;
  for (QWidget *control : page->findChildren<QWidget *>(name)) {
    if (control->isVisibleTo(page) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
      control->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

Navigator::Navigator(QStackedWidget *stack, QObject *parent) : QObject(parent), m_stack(stack)
{
  g_current = this;
}

Navigator::~Navigator()
{
  // Openers still waiting learn that their pages are gone.
  for (auto &entry : m_entries)
    entry->closed.finish(nullptr);
  for (auto &entry : m_waiting)
    entry->closed.finish(nullptr);
}

Navigator *Navigator::instance()
{
  if (!g_current)
    MainWindow::instance()->ensureAppRoot();
  return g_current;
}

Navigator *Navigator::current()
{
  return g_current;
}

// The page goes on the stack at the call; the task only waits for it to close.
QCoro::Task<Json> Navigator::push(const QString &route, std::optional<Json> arguments)
{
  return awaitClosing(open(generateRoute(route, arguments), route));
}

QCoro::Task<Json> Navigator::pushPage(QWidget *page)
{
  return awaitClosing(open(page, QString()));
}

QCoro::Task<Json> Navigator::awaitClosing(Completion<Json> closed)
{
  co_return co_await closed;
}

// The replacing roads open their page here, with nobody awaiting it: no coroutine frame waits for
// a page that may stay until the program ends.
Completion<Json> Navigator::open(QWidget *page, QString route)
{
  auto entry = std::make_unique<Entry>();
  entry->page = page;
  entry->route = std::move(route);
  Completion<Json> closed = entry->closed;
  if (m_changing) {
    m_waiting.push_back(std::move(entry));
  } else {
    const QString keys = keysOnPages();
    place(std::move(entry));
    emit stackChanged();
    followKeys(keys);
  }
  return closed;
}

void Navigator::place(std::unique_ptr<Entry> entry)
{
  QWidget *page = entry->page;
  if (page) {
    // Its opener learns of it, whoever deleted the page.
    entry->goneElsewhere =
        connect(page, &QObject::destroyed, this, [closed = entry->closed]() mutable { closed.finish(nullptr); });
  }
  m_entries.push_back(std::move(entry));
  if (page) {
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
  }
}

std::unique_ptr<Navigator::Entry> Navigator::takeEntryAt(int index)
{
  std::unique_ptr<Entry> entry = std::move(m_entries[size_t(index)]);
  m_entries.erase(m_entries.begin() + index);
  disconnect(entry->goneElsewhere); // the removal hands over its own result
  if (entry->page) {
    m_stack->removeWidget(entry->page);
    entry->page->hide();
    entry->page->deleteLater();
  }
  return entry;
}

// Ends a change: pages opened meanwhile go on top, then the openers of the removed pages learn
// that they are gone: each once its page has been deleted (an opener guarded by its own page,
// removed with it, stops there), and always on a queued call, never in the middle of a change.
void Navigator::finishChange(std::vector<std::unique_ptr<Entry>> removed, const Json &result)
{
  m_changing = false;
  std::vector<std::unique_ptr<Entry>> waiting = std::move(m_waiting);
  m_waiting.clear();
  for (auto &entry : waiting)
    place(std::move(entry));
  if (!m_entries.empty() && m_entries.back()->page)
    m_stack->setCurrentWidget(m_entries.back()->page);
  emit stackChanged();
  if (!removed.empty())
    dropStylePixmaps();
  for (auto &entry : removed) {
    if (entry->page)
      connect(entry->page, &QObject::destroyed, [closed = entry->closed, result]() mutable { closed.finish(result); });
    else
      entry->closed.finish(result);
  }
}

void Navigator::pushReplacement(const QString &route, std::optional<Json> arguments)
{
  const QString keys = keysOnPages();
  m_changing = true;
  QWidget *page = generateRoute(route, arguments);
  std::vector<std::unique_ptr<Entry>> removed;
  if (!m_entries.empty())
    removed.push_back(takeEntryAt(int(m_entries.size()) - 1));
  open(page, route);
  finishChange(std::move(removed), nullptr);
  followKeys(keys);
}

void Navigator::pushAndRemoveUntil(const QString &route, std::optional<Json> arguments, RoutePredicate keep)
{
  const QString keys = keysOnPages();
  m_changing = true;
  QWidget *page = generateRoute(route, arguments);
  std::vector<std::unique_ptr<Entry>> removed;
  for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
    if (keep && keep(m_entries[size_t(i)]->page))
      break;
    removed.push_back(takeEntryAt(i));
  }
  // Dialogs belong to the pages they were opened over: when those pages go (log-out, the rail),
  // no dialog may stay open over the new page.
  if (!removed.empty()) {
    const QList<DialogBase *> dialogs = openDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
      (*it)->done(std::nullopt);
  }
  open(page, route);
  finishChange(std::move(removed), nullptr);
  followKeys(keys);
}

void Navigator::pop(QWidget *page, Json result)
{
  if (m_entries.size() < 2 || m_changing)
    return; // the last page stays: the window never goes blank
  for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
    if (m_entries[size_t(i)]->page == page) {
      const QString keys = keysOnPages();
      m_changing = true;
      QPointer<FramedPage> below = i > 0 ? qobject_cast<FramedPage *>(m_entries[size_t(i - 1)]->page) : nullptr;
      std::vector<std::unique_ptr<Entry>> removed;
      removed.push_back(takeEntryAt(i));
      const QString route = removed.front()->route;
      finishChange(std::move(removed), result);
      followKeys(keys);
      if (below && !result.is_null())
        below->pageAboveClosed(route, result);
      return;
    }
  }
}

namespace {

QCoro::Task<bool> askPages(QList<QPointer<FramedPage>> pages)
{
  for (const QPointer<FramedPage> &page : pages) {
    if (!page || !page->hasUnsavedWork())
      continue;
    const bool agreed = co_await page->askToLeave();
    if (!agreed)
      co_return false;
  }
  co_return true;
}

QList<QPointer<FramedPage>> holdingUnsavedWork(const QList<QWidget *> &pages)
{
  QList<QPointer<FramedPage>> holding;
  for (QWidget *page : pages) {
    auto *framed = qobject_cast<FramedPage *>(page);
    if (framed && framed->hasUnsavedWork())
      holding << framed;
  }
  return holding;
}

} // namespace

QCoro::Task<bool> Navigator::confirmLeaving(RoutePredicate keep)
{
  QList<QWidget *> closing;
  for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
    QWidget *page = m_entries[size_t(i)]->page;
    if (keep && keep(page))
      break;
    closing << page;
  }
  return confirmClosing(closing);
}

QCoro::Task<bool> Navigator::confirmLeavingPage(QWidget *page)
{
  return confirmClosing({page});
}

QCoro::Task<bool> Navigator::confirmClosing(QList<QWidget *> pages)
{
  const QList<QPointer<FramedPage>> holding = holdingUnsavedWork(pages);
  if (holding.isEmpty())
    co_return !m_asking;
  if (m_asking)
    co_return false;
  QPointer<Navigator> self(this);
  m_asking = true;
  const bool agreed = co_await askPages(holding);
  if (self)
    self->m_asking = false;
  co_return agreed &&self;
}

bool Navigator::hasPageBelow(const QWidget *page) const
{
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i]->page == page)
      return i > 0;
  }
  return false;
}

QWidget *Navigator::currentPage() const
{
  return m_entries.empty() ? nullptr : m_entries.back()->page.data();
}

int Navigator::depth() const
{
  return int(m_entries.size());
}

QList<QWidget *> Navigator::pages() const
{
  QList<QWidget *> list;
  for (const auto &entry : m_entries)
    list << entry->page.data();
  return list;
}

} // namespace tarvik
