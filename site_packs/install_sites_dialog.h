#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class InstallSiteRow;
class TextLabel;

// "绑定域名": the websites one server is to receive, one row each (domains, title, website group
// and, for a random pack, the pack drawn for it), typed one by one or as bulk text. 提交 checks
// every row's domains, asks the backend whether any is bound on that server already, and closes
// with the rows. The dialog edits its own copy of the rows.
class InstallSitesDialog : public FormDialog {
  Q_OBJECT
public:
  // `gids`: the random pack's site-pack groups; none for every other pack.
  InstallSitesDialog(Json server, std::optional<Json> sites, std::optional<QList<qint64>> gids,
                     QWidget *parent = nullptr);

  // The website groups and the drawable packs, loaded once when the dialog opens.
  QCoro::Task<void> loadOptions();
  void addInstallSiteRow();
  QCoro::Task<void> openBulkSiteInput();
  QCoro::Task<void> submitInstallSites();

  const Json &rows() const { return m_rows; }
  const Json &groupPacks() const { return m_groupPacks; }
  // Tests.
  QList<InstallSiteRow *> rowViews() const;
  QString footerText() const;

private:
  static QCoro::Task<void> checkBoundDomains(QPointer<InstallSitesDialog> self, Action action, Json rows);
  void rebuildRows();
  QWidget *buildLastItem();
  Json newRow();
  // The row with its pack drawn when it has none (random packs only).
  Json pickRandomPack(Json row) const;
  std::optional<Json> drawPack() const;
  void scrollToRow(int index);
  void scrollTo(int offset);

  Json m_server;
  std::optional<QList<qint64>> m_gids;
  qint64 m_defaultGroupId = 1;
  Json m_rows = Json::array();
  Json m_groups = Json::array();
  Json m_groupPacks = Json::array();
  QScrollArea *m_area;
  QVBoxLayout *m_rowColumn;
  TextLabel *m_footer;
};

// The rows laid out for `server`, or nothing when the dialog was closed without 提交.
QCoro::Task<std::optional<Json>> showInstallSitesDialog(Json server, std::optional<Json> sites,
                                                        std::optional<QList<qint64>> gids);

} // namespace tarvik
