#pragma once

#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/shell/framed_page.h"
#include "site_packs/install_settings.h"
#include "site_packs/site_creation.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class QPushButton;

namespace tarvik {

class CardGridView;
class PageFrame;
class PagedList;
class RecordList;
class SelectionModel;

// The page of route "/install": one site pack, the servers to install it on with the websites laid
// out per server (remembered per pack until they are created), and the install button. For the
// AI pseudo-pack it lays out the websites and hands them to "/ai_build".
class SitePackInstallPage : public FramedPage {
  Q_OBJECT
public:
  explicit SitePackInstallPage(const Json &pack, QWidget *parent = nullptr);

  // Servers, pack path and server offers, then the remembered choices; once, when first shown.
  QCoro::Task<void> loadInstallPage();
  // Lays out a server's websites; true when its dialog returned rows.
  QCoro::Task<bool> editServerSites(Json server);
  // The server's box changed; something (a refusal) when the box must show its old value again.
  QCoro::Task<std::optional<Json>> onServerTicked(Json server, bool ticked);
  QCoro::Task<void> addInstallServer();
  // The bottom button.
  QCoro::Task<void> installPackSites();

  const Json &pack() const { return m_pack; }
  QString cacheKey() const { return m_cacheKey; }
  QList<qint64> selectedServerIds() const;
  const Json &siteLists() const { return m_siteLists; }
  bool isAiBuild() const;
  bool isRandomPack() const;
  // Tests.
  CardGridView *serverGrid() const { return m_serverGrid; }
  QWidget *adSection() const { return m_adSection; }
  QPushButton *installButton() const { return m_installButton; }
  PagedList *servers() const { return m_servers; }

protected:
  void firstShown() override;

private:
  QWidget *buildBody();
  QWidget *buildServerTile(const Json &server, QWidget *parent);
  QWidget *buildAdTile(const Json &ad, QWidget *parent);
  void refreshTicks();
  void applyChoices(const InstallChoices &choices);
  InstallChoices currentChoices() const;
  static QCoro::Task<bool> loadPackPath(QPointer<SitePackInstallPage> self, Json pack);
  static QCoro::Task<void> createAndFinish(QPointer<SitePackInstallPage> self, SiteCreationJob job);

  Json m_pack;
  QString m_cacheKey;
  Json m_siteLists = Json::object();
  PagedList *m_servers;
  RecordList *m_ads;
  SelectionModel *m_selection;
  CardGridView *m_serverGrid = nullptr;
  CardGridView *m_adGrid = nullptr;
  QWidget *m_adSection = nullptr;
  QPushButton *m_installButton = nullptr;
  ActionGate m_installGate;
};

} // namespace tarvik
