#include "core/shell/navigator.h"

#include "core/dialogs/dialog_host.h"
#include "core/shell/app_root.h"
#include "core/shell/completion.h"
#include "core/shell/main_window.h"
#include "core/shell/route_table.h"

#include <QStackedWidget>

namespace tarvik {

namespace {
QPointer<Navigator> g_current;
}

struct Navigator::Entry {
  QPointer<QWidget> page;
  Completion<Json> closed;
};

bool keepNoRoute(QWidget *) { return false; }

Navigator::Navigator(QStackedWidget *stack, QObject *parent) : QObject(parent), m_stack(stack)
{
  g_current = this;
}

Navigator::~Navigator()
{
  // Openers still waiting learn that their pages are gone.
  for (auto &entry : m_entries)
    entry->closed.finish(nullptr);
}

Navigator *Navigator::instance()
{
  if (!g_current)
    MainWindow::instance()->ensureAppRoot();
  return g_current;
}

Navigator *Navigator::current() { return g_current; }

QCoro::Task<Json> Navigator::push(const QString &route, std::optional<Json> arguments)
{
  return pushPage(generateRoute(route, arguments));
}

QCoro::Task<Json> Navigator::pushPage(QWidget *page)
{
  auto entry = std::make_unique<Entry>();
  entry->page = page;
  Completion<Json> closed = entry->closed;
  m_entries.push_back(std::move(entry));
  m_stack->addWidget(page);
  m_stack->setCurrentWidget(page);
  emit stackChanged();
  co_return co_await closed;
}

void Navigator::pushReplacement(const QString &route, std::optional<Json> arguments)
{
  const int below = int(m_entries.size()) - 1;
  push(route, std::move(arguments));
  if (below >= 0)
    removeEntryAt(below, nullptr);
  emit stackChanged();
}

void Navigator::pushAndRemoveUntil(const QString &route, std::optional<Json> arguments, RoutePredicate keep)
{
  push(route, std::move(arguments));
  bool removedAny = false;
  for (int i = int(m_entries.size()) - 2; i >= 0; --i) {
    if (keep && keep(m_entries[i]->page))
      break;
    removeEntryAt(i, nullptr);
    removedAny = true;
  }
  // Dialogs belong to the pages they were opened over: when those pages go (log-out, the rail),
  // no dialog may stay open over the new page.
  if (removedAny) {
    const QList<DialogBase *> dialogs = openDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
      (*it)->done(std::nullopt);
  }
  emit stackChanged();
}

void Navigator::pop(QWidget *page, Json result)
{
  if (m_entries.size() < 2)
    return; // the last page stays: the window never goes blank
  for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
    if (m_entries[i]->page == page) {
      removeEntryAt(i, result);
      emit stackChanged();
      return;
    }
  }
}

void Navigator::removeEntryAt(int index, const Json &result)
{
  std::unique_ptr<Entry> entry = std::move(m_entries[index]);
  m_entries.erase(m_entries.begin() + index);
  if (entry->page) {
    m_stack->removeWidget(entry->page);
    entry->page->hide();
    entry->page->deleteLater();
  }
  if (!m_entries.empty() && m_entries.back()->page)
    m_stack->setCurrentWidget(m_entries.back()->page);
  // Last: the opener may resume right here and open further pages.
  entry->closed.finish(result);
}

bool Navigator::hasPageBelow(const QWidget *page) const
{
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i]->page == page)
      return i > 0;
  }
  return false;
}

QWidget *Navigator::currentPage() const { return m_entries.empty() ? nullptr : m_entries.back()->page.data(); }

int Navigator::depth() const { return int(m_entries.size()); }

QList<QWidget *> Navigator::pages() const
{
  QList<QWidget *> list;
  for (const auto &entry : m_entries)
    list << entry->page.data();
  return list;
}

} // namespace tarvik
