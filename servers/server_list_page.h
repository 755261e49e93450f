#pragma once

#include "core/base/json.h"
#include "servers/server_selection.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace tarvik {

class EmptyPlaceholder;
class LabeledCheckbox;
class PageFrame;
class ServerCard;
class ServerCardList;
class TextInputField;

// The servers page ("/site/host"): the registered servers as cards with their live status, search,
// adding, editing and deleting servers, panel login and brute-force protection.
class ServerListPage : public QWidget {
  Q_OBJECT
public:
  explicit ServerListPage(QWidget *parent = nullptr);

  // State, also read by the tests.
  const Json &servers() const { return m_servers; }
  const ServerSelection &selection() const { return m_selection; }
  bool listScrollable() const { return m_listScrollable; }
  ServerCardList *cardList() const { return m_cardList; }
  ServerCard *cardFor(qint64 id) const;
  LabeledCheckbox *selectAllBox() const { return m_selectAll; }
  TextInputField *searchField() const { return m_searchField; }
  QString countText() const;
  bool showsPlaceholder() const;

  // The actions, as the buttons run them.
  QCoro::Task<void> loadServers();
  QCoro::Task<void> searchServerList();
  QCoro::Task<void> addServer();
  QCoro::Task<void> editServer(qint64 id);
  QCoro::Task<void> deleteOneServer(qint64 id);
  QCoro::Task<void> deleteSelected();
  QCoro::Task<void> deleteSelectedServers(); // the bulk deletion after the confirmation
  QCoro::Task<void> openServerPanel(qint64 id);
  QCoro::Task<void> openBruteForceProtection(qint64 id);
  void openServerSites(qint64 id);
  void setTicked(qint64 id, bool ticked);
  void setAllTicked(bool ticked);

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildBody();
  QWidget *buildBottomBar();
  QList<QWidget *> buildActions();
  ServerCard *makeCard(const Json &record, QWidget *parent);
  void redraw();
  void setListScrollable(bool scrollable);
  int indexOf(qint64 id) const;
  void replaceRecord(const Json &record);
  // The panel gate: the record to go on with, or nothing when the panel is still being installed.
  QCoro::Task<std::optional<Json>> passPanelGate(qint64 id);

  PageFrame *m_frame;
  Json m_servers = Json::array();
  ServerSelection m_selection;
  bool m_listScrollable = true;
  QString m_searchText;
  bool m_loaded = false;

  TextInputField *m_searchField = nullptr;
  QStackedWidget *m_bodyStack = nullptr;
  EmptyPlaceholder *m_placeholder = nullptr;
  QLabel *m_countLabel = nullptr;
  ServerCardList *m_cardList = nullptr;
  LabeledCheckbox *m_selectAll = nullptr;
};

} // namespace tarvik
