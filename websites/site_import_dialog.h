#pragma once

#include "core/dialogs/form_dialog.h"
#include "websites/site_import_run.h"

#include <QCoro/QCoroTask>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tarvik {

class CardGridView;
class PagedList;
class SelectableCard;
class TextInputField;

// Brings websites that already exist on a server's panel into the website list: the servers on
// the left, the chosen server's panel websites on the right (pages of 100, loaded as the list
// scrolls), one website or all of them imported. Hands no result back.
class SiteImportDialog : public FormDialog {
  Q_OBJECT
public:
  explicit SiteImportDialog(QWidget *parent = nullptr);

  QCoro::Task<void> loadServers();
  void selectImportServer(const Json &server);
  void search();
  QCoro::Task<void> importServerSite(Json site);
  QCoro::Task<void> importAllServerSites();
  // Stops a running import of all websites after the request under way.
  void stopImportAll();

  PagedList *sites() const { return m_sites; }
  TextInputField *searchField() const { return m_search; }
  QList<SelectableCard *> serverCards() const { return m_serverCards; }
  bool isImportingAll() const { return m_importingAll; }
  QWidget *progressPanel() const { return m_progress; }

private:
  void showServers();
  QWidget *buildSiteCard(const Json &site, QWidget *parent);

  Json m_servers = Json::array();
  qint64 m_hostId = 0;
  QString m_keyword;
  bool m_importingAll = false;
  bool m_stopRequested = false;
  PagedList *m_sites;
  CardGridView *m_siteGrid;
  QStackedWidget *m_sitePane;
  QWidget *m_serverPane;
  QVBoxLayout *m_serverList;
  QList<SelectableCard *> m_serverCards;
  TextInputField *m_search;
  QWidget *m_progress;
  QLabel *m_progressText;
};

QCoro::Task<void> showSiteImportDialog(QWidget *context);

} // namespace tarvik
