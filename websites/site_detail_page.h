#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace tarvik {

class PageFrame;

// One website ("/site/web_detail"): its domain and title, deleting it, exporting it as a site pack
// and a browser of the folders and files under its root folder on its server.
class SiteDetailPage : public FramedPage {
  Q_OBJECT
public:
  explicit SiteDetailPage(Json site, QWidget *parent = nullptr);

  // Lists one folder; the path shown changes only once the listing arrived.
  QCoro::Task<bool> loadSiteFiles(QString path, bool refresh = false);
  // A double click on an entry: folders open, files do nothing.
  void openEntry(const Json &file);
  // The path bar's pieces below the root, and a tap on one of them (or on home: -1).
  QStringList pathPieces() const;
  void openPathPiece(qsizetype index);

  QString currentPath() const { return m_current; }
  const Json &files() const { return m_files; }
  QWidget *pathBar() const { return m_pathBar; }
  QWidget *fileList() const { return m_list; }

protected:
  void firstShown() override;

private:
  QList<QWidget *> buildActions();
  void showPathBar();
  void showFiles();

  Json m_site;
  qint64 m_webId;
  qint64 m_hostId;
  QString m_root;
  QString m_current;
  Json m_files = Json::array();
  QWidget *m_pathBar;
  QWidget *m_list;
  QVBoxLayout *m_rows;
};

// The page's title: the first domain, and " - " with the title when that differs.
QString siteDetailTitle(const Json &site);

} // namespace tarvik
