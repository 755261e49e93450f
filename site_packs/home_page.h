#pragma once

#include "core/accounts/startup_check.h"
#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/shell/framed_page.h"
#include "site_packs/pack_drop_tile.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPropertyAnimation>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class AlertBox;
class CardGridView;
class PageFrame;
class RecordList;
class StartTile;

struct HomePageState {
  StartupContext startup; // holds startupRetryCount for the start-up check
  bool dropHovering = false;
};

// The page of route "/": runs the start-up check, then shows the start tiles, the online packs and
// the local packs (which take dropped pack files and can be deleted).
class HomePage : public FramedPage {
  Q_OBJECT
public:
  explicit HomePage(const std::optional<Json> &arguments, QWidget *parent = nullptr);
  ~HomePage() override;

  const HomePageState &state() const { return m_state; }
  // The local packs: "app.pack.search" `app_pack_list`.
  RecordList *localPacks() const { return m_localPacks; }

  // After every authentication answer; loads only when `authenticated`, then runs the update and
  // agreement checks.
  QCoro::Task<void> loadHomeData(bool authenticated);
  // Scrolls to the local packs one second after loading when the route asked for it.
  QCoro::Task<void> scrollToLocalPacks();
  // The drop handler of the drop tile.
  QCoro::Task<void> importDroppedPack(QStringList paths);
  // The delete button of a local pack card.
  QCoro::Task<void> confirmDeleteLocalPack(Json pack);

  // Tests.
  QWidget *startSection() const { return m_startSection; }
  QWidget *onlineSection() const { return m_onlineSection; }
  QWidget *localSection() const { return m_localSection; }
  CardGridView *startGrid() const { return m_startGrid; }
  CardGridView *onlineGrid() const { return m_onlineGrid; }
  CardGridView *localGrid() const { return m_localGrid; }
  PackDropTile *dropTile() const { return m_dropTile; }
  QScrollArea *scrollArea() const { return m_scrollArea; }

protected:
  void firstShown() override;

private:
  void buildSections(QVBoxLayout *column);
  void buildStartGrid();
  void buildOnlineGrid();
  void buildLocalGrid();
  QWidget *packCard(const Json &pack, bool local);
  void showDropTile();
  void showSections();
  void openInstall(const Json &pack);
  void openCatalogue();

  // Waits for `request`; its list under `key` goes into `list` when it succeeded (and the list
  // still exists), its msg on screen when it failed.
  static QCoro::Task<bool> storeList(QPointer<RecordList> list, QCoro::Task<Json> request, const char *key);
  // Reloads the local packs; false (with the error shown) when the load failed.
  static QCoro::Task<bool> reloadLocalPacks(QPointer<HomePage> self);
  static QCoro::Task<void> deleteConfirmed(QPointer<HomePage> self, QString md5, QPointer<AlertBox> alert);

  std::optional<Json> m_arguments;
  HomePageState m_state;
  QScrollArea *m_scrollArea = nullptr;
  QWidget *m_startSection = nullptr;
  QWidget *m_onlineSection = nullptr;
  QWidget *m_localSection = nullptr;
  RecordList *m_basicPacks;
  RecordList *m_onlinePacks;
  RecordList *m_localPacks;
  CardGridView *m_startGrid = nullptr;
  StartTile *m_aiTile = nullptr;
  StartTile *m_randomTile = nullptr;
  CardGridView *m_onlineGrid = nullptr;
  CardGridView *m_localGrid = nullptr;
  QPointer<PackDropTile> m_dropTile;
  ActionGate m_importGate;
  QPointer<QPropertyAnimation> m_scrollAnimation;
};

// The refusal text for dropped files, or nullopt when they are one pack file (a name ending in
// ".hpk.gz", exactly).
std::optional<QString> checkDroppedPackFiles(const QStringList &paths);

// The how-to page for making packs on the maker's site; empty without `site_url`.
QString packHowToUrl();

} // namespace tarvik
