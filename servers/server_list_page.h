#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"
#include "core/shell/selection_list_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QPushButton;

namespace tarvik {

class ServerCard;

// The servers page ("/site/host"): the registered servers as cards with their live status, search,
// adding, editing and deleting servers, panel login and brute-force protection.
class ServerListPage : public SelectionListPage {
  Q_OBJECT
public:
  explicit ServerListPage(QWidget *parent = nullptr);

  // State, also read by the tests.
  PagedList *servers() const { return list(); }
  bool listScrollable() const;
  ServerCard *cardFor(qint64 id) const;
  QPushButton *deleteButton() const { return m_deleteButton; }

  // The actions, as the buttons run them.
  QCoro::Task<void> loadServers();
  QCoro::Task<void> searchServerList();
  QCoro::Task<void> addServer();
  QCoro::Task<void> editServer(qint64 id);
  QCoro::Task<bool> deleteOneServer(qint64 id);
  QCoro::Task<void> deleteSelected();
  QCoro::Task<void> openServerPanel(qint64 id);
  QCoro::Task<void> openBruteForceProtection(qint64 id);
  void openServerSites(qint64 id);

private:
  void setUpGrid();
  void buildBottomBar();
  QList<QWidget *> buildActions();
  QWidget *makeCard(const Json &record, QWidget *parent);
  void showSelection();
  // The bulk deletion after the confirmation: the servers of `ids`, one request each, in order,
  // stopping at the first failure.
  QCoro::Task<void> deleteServers(QList<qint64> ids);
  // The panel gate: the record to go on with, or nothing when the panel is still being installed.
  QCoro::Task<std::optional<Json>> passPanelGate(qint64 id);

  QString m_keyword; // what the list was searched with

  QPushButton *m_deleteButton = nullptr;
};

} // namespace tarvik
