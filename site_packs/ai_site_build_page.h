#pragma once

#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/shell/framed_page.h"
#include "site_packs/ai_build_queue.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace tarvik {

class AiBuildForm;
class AlertBox;
class AiSiteRowCard;
class CardGridView;
class PageFrame;
class PageRefresher;
struct AiSiteBuild;

// The page of route "/ai_build": the sites laid out on the install page for the AI pack, written
// by the backend with the chosen AI accounts (several at once, one per account), previewed,
// rebuilt or dropped one by one, and installed together. Its settings are remembered under
// "ai_web_setup5". A two-second tick drives the work; it never touches the overlay.
class AiSiteBuildPage : public FramedPage {
  Q_OBJECT
public:
  // `arguments`: {"cache_key": the install page's pack key, "web_map": server id text -> sites}.
  explicit AiSiteBuildPage(const Json &arguments, QWidget *parent = nullptr);

  // Settings, accounts and languages; once, when first shown.
  QCoro::Task<void> loadAiBuildPage();
  QCoro::Task<void> pickAiModels();
  QCoro::Task<void> pickAiBuildHistory();
  QCoro::Task<void> generateAiTitles();
  // "生成网站代码", or the stop of a build under way.
  QCoro::Task<void> generateAiSites();
  QCoro::Task<void> installAiBuiltSites();
  QCoro::Task<void> onAiBuildTick();
  // Row actions, by the row's key.
  QCoro::Task<void> previewAiSite(qint64 rowKey);
  QCoro::Task<void> rebuildAiSite(qint64 rowKey);
  QCoro::Task<void> removeAiSiteRow(qint64 rowKey);
  void copyAiSiteMessage(qint64 rowKey);

  AiBuildQueue *queue() const { return m_queue; }
  const Json &languages() const { return m_languages; }
  QString cacheKey() const { return m_cacheKey; }
  // Tests.
  AiBuildForm *form() const { return m_form; }
  AiSiteRowCard *cardFor(qint64 rowKey) const;
  // Tests: the tick's interval for pages made from now on.
  static void setTickIntervalForTests(int ms);

protected:
  void firstShown() override;

private:
  void setSetupValue(const char *key, const Json &value);
  void showSetup();
  void startBuilds(int maxNew);
  QCoro::Task<bool> reloadAccounts();
  QCoro::Task<void> runTitles();
  std::optional<QString> stageRefusal() const;
  static QCoro::Task<void> runBuild(QPointer<AiSiteBuildPage> self, QPointer<AiBuildQueue> queue,
                                    AiBuildQueue::Build build, AiSiteBuild request);
  static QCoro::Task<void> rebuildConfirmed(QPointer<AiSiteBuildPage> self, AlertBox *alert, qint64 rowKey);

  QString m_cacheKey;
  Json m_setup;
  Json m_languages = Json::array();
  AiBuildQueue *m_queue;
  PageRefresher *m_refresher;
  AiBuildForm *m_form = nullptr;
  CardGridView *m_grid = nullptr;
  ActionGate m_gate; // one button action at a time
};

} // namespace tarvik
