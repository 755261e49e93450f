#include "site_packs/home_page.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/record_list.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/remote_picture.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "site_packs/file_store.h"
#include "site_packs/pack_drop_tile.h"
#include "site_packs/site_pack_card.h"
#include "site_packs/site_pack_requests.h"
#include "site_packs/start_tile.h"
#include "site_packs/user_agreement.h"

#include <QCoroTimer>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QString packSuffix = QStringLiteral(".hpk.gz");
const QString howToPath =
    QStringLiteral("/%e5%b0%86%e7%bd%91%e7%ab%99%e5%af%bc%e5%87%ba%e5%88%b6%e4%bd%9c%e6%88%90%e7%ab%99%e5%8c%85/");

constexpr int startTileWidth = 170;
constexpr int startTileSpacing = 10;
constexpr double startTileAspect = 0.8;
constexpr int packTileWidth = 260;

Json aiBuildPack()
{
  return Json{{"name", "AI智能建站"},
              {"is_basic", true},
              {"version", "25.10.15"},
              {"desc", "通过自定义指令，利用AI自动搭建H5宣传站"},
              {"image", toStd(aiBuildPictureUrl())}};
}

TextLabel *accentLink(const QString &text, std::function<void()> onTap)
{
  TextLabel *link = bodyText(text, {.color = Colors::accent, .maxLines = 1, .onTap = std::move(onTap)});
  link->setCursor(Qt::PointingHandCursor);
  return link;
}

// Grids of tiles of at most `maxTileWidth`, width / height `aspect`; packs are listed as they
// come (a pack map has no id of its own that the page relies on).
CardGridView *tileGrid(int maxTileWidth, int spacing, double aspect, RecordList *source)
{
  auto *grid = new CardGridView(
      CardGridView::Geometry{.maxCardWidth = maxTileWidth, .aspect = aspect, .cardHeight = 0, .spacing = spacing});
  grid->setSource(source);
  return grid;
}

// A tile's file name: what follows the last path separator of either kind.
QString droppedFileName(const QString &path)
{
  const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  return path.mid(cut + 1);
}

} // namespace

std::optional<QString> checkDroppedPackFiles(const QStringList &paths)
{
  if (paths.size() >= 2)
    return QStringLiteral("每次最多只能导入一个站包");
  if (paths.isEmpty() || !droppedFileName(paths.first()).endsWith(packSuffix))
    return QStringLiteral("站包格式错误");
  return std::nullopt;
}

QString packHowToUrl()
{
  const QString site = jsonText(jsonAt(GlobalState::backendConfig, "site_url"));
  return site.isEmpty() ? QString() : site + howToPath;
}

HomePage::HomePage(const std::optional<Json> &arguments, QWidget *parent)
    : FramedPage(parent), m_arguments(arguments), m_basicPacks(new RecordList(this, {})),
      m_onlinePacks(new RecordList(this, {})), m_localPacks(new RecordList(this, {}))
{
  setObjectName(QStringLiteral("homePage"));
  frame()->setHideBackButton(true);

  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("homeContent"));
  content->setAttribute(Qt::WA_StyledBackground, false);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 20);
  column->setSpacing(0);
  column->addSpacing(35);
  buildSections(column);
  column->addStretch(1);
  // Nothing of the page shows until its three lists are in (showSections): a section shown before
  // the others would be pushed down when they come.
  for (QWidget *section : {m_startSection, m_onlineSection, m_localSection})
    section->hide();
  m_scrollArea = pageScrollArea(content);
  m_scrollArea->setObjectName(QStringLiteral("homeScrollArea"));
  frame()->setBody(m_scrollArea);
  showDropTile();
}

HomePage::~HomePage()
{
  if (m_scrollAnimation)
    m_scrollAnimation->stop();
}

void HomePage::buildSections(QVBoxLayout *column)
{
  // A section: a column of the page, named for the tests and for the scroll to it.
  const auto section = [column](QWidget *&holder, const char *name) {
    holder = new QWidget;
    holder->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addWidget(holder);
    return layout;
  };

  QVBoxLayout *start = section(m_startSection, "startSection");
  start->addWidget(sectionTitle(QStringLiteral("开始建站")));
  buildStartGrid();
  start->addWidget(m_startGrid);

  QVBoxLayout *online = section(m_onlineSection, "onlineSection");
  auto *headingRow = new QHBoxLayout;
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(0);
  headingRow->addWidget(sectionTitle(QStringLiteral("在线站包")));
  headingRow->addSpacing(20);
  TextLabel *more = accentLink(QStringLiteral("更多 >>"), [this] { openCatalogue(); });
  more->setObjectName(QStringLiteral("moreOnlineLink"));
  // Level with the heading's text, which sits below the heading's top gap.
  headingRow->addWidget(more, 0, Qt::AlignBottom);
  headingRow->addStretch(1);
  more->setContentsMargins(0, 0, 0, 8);
  online->addLayout(headingRow);
  buildOnlineGrid();
  online->addWidget(m_onlineGrid);

  QVBoxLayout *local = section(m_localSection, "localSection");
  local->addWidget(sectionTitle(QStringLiteral("本地站包")));
  buildLocalGrid();
  local->addWidget(m_localGrid);
}

void HomePage::firstShown()
{
  m_state.startup.checkFlag = jsonBool(jsonAt(GlobalState::startupStatus, "status"));
  m_state.startup.loadHomeData = [this](bool authenticated) { loadHomeData(authenticated); };
  checkStartup(this, m_state.startup);
}

void HomePage::buildStartGrid()
{
  // The AI tile, one tile per basic pack, the random-pack tile.
  m_startGrid = tileGrid(startTileWidth, startTileSpacing, startTileAspect, m_basicPacks);
  auto *ai = m_aiTile = new StartTile(aiBuildPictureUrl(), QStringLiteral("AI智能建站"));
  connect(ai, &StartTile::clicked, this, [this] { openInstall(aiBuildPack()); });
  auto *random = m_randomTile = new StartTile(randomPackPictureUrl(), QStringLiteral("安装随机站包"));
  connect(random, &StartTile::clicked, this, [] { Navigator::instance()->push(QStringLiteral("/app_group")); });
  m_startGrid->setLeadingTiles({ai});
  m_startGrid->setTrailingTiles({random});
  m_startGrid->setCardFactory([this](const Json &pack, QWidget *) -> QWidget * {
    auto *tile =
        new StartTile(jsonText(jsonAt(pack, "image")), QStringLiteral("安装") + jsonText(jsonAt(pack, "name")));
    connect(tile, &StartTile::clicked, this, [this, pack] { openInstall(pack); });
    return tile;
  });
}

void HomePage::buildOnlineGrid()
{
  m_onlineGrid = tileGrid(packTileWidth, 0, 1.0, m_onlinePacks);
  auto *moreTile = new QWidget;
  moreTile->setObjectName(QStringLiteral("moreOnlineTile"));
  auto *moreLayout = new QVBoxLayout(moreTile);
  moreLayout->addWidget(accentLink(QStringLiteral("查看更多站包 >>"), [this] { openCatalogue(); }), 0, Qt::AlignCenter);
  m_onlineGrid->setTrailingTiles({moreTile});
  m_onlineGrid->setCardFactory([this](const Json &pack, QWidget *) { return packCard(pack, false); });
}

void HomePage::buildLocalGrid()
{
  m_localGrid = tileGrid(packTileWidth, 0, 1.0, m_localPacks);
  m_localGrid->setCardFactory([this](const Json &pack, QWidget *) { return packCard(pack, true); });
}

// Online and local packs alike open the install page; local ones can be deleted.
QWidget *HomePage::packCard(const Json &pack, bool local)
{
  auto *card = new SitePackCard(pack, local);
  connect(card, &SitePackCard::opened, this, [this, pack] { openInstall(pack); });
  if (local)
    connect(card, &SitePackCard::deleteRequested, this, [this, pack] { confirmDeleteLocalPack(pack); });
  return card;
}

// The drop tile stands first in the local grid for the first administrator (and before anybody
// has signed in); the administrator is known only after the start-up check.
void HomePage::showDropTile()
{
  const bool shown = jsonInt(jsonAt(GlobalState::currentAdmin, "id")) <= 1;
  if (shown == bool(m_dropTile))
    return;
  if (!shown) {
    m_localGrid->setLeadingTiles({});
    return;
  }
  m_dropTile = new PackDropTile(packHowToUrl());
  connect(m_dropTile, &FileDropArea::hoverChanged, this, [this](bool hovering) { m_state.dropHovering = hovering; });
  connect(m_dropTile, &FileDropArea::filesDropped, this,
          [this](const QStringList &paths) { importDroppedPack(paths); });
  m_localGrid->setLeadingTiles({m_dropTile});
}

// All sections at once, in the places they keep: the first frame that shows any of them is the
// page's final layout.
void HomePage::showSections()
{
  m_startSection->setVisible(!m_basicPacks->isEmpty());
  m_onlineSection->setVisible(!m_onlinePacks->isEmpty());
  m_localSection->setVisible(true);
  settleScrollArea(m_scrollArea);
}

void HomePage::openInstall(const Json &pack)
{
  Navigator::instance()->push(QStringLiteral("/install"), pack);
}

void HomePage::openCatalogue()
{
  Navigator::instance()->push(QStringLiteral("/app_list"), Json{{"type", "app_agent_list"}});
}

QCoro::Task<bool> HomePage::storeList(QPointer<RecordList> list, QCoro::Task<Json> request, const char *key)
{
  const Json answer = co_await std::move(request);
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return false;
  }
  if (list)
    list->setRows(jsonAt(answer, key));
  co_return true;
}

QCoro::Task<void> HomePage::loadHomeData(bool authenticated)
{
  // The answer may have signed an administrator in: the rail's account button follows it.
  frame()->refresh();
  // The two built-in tiles' pictures come from the file store, whose address the start-up check
  // has just settled (before it, they pointed nowhere and showed broken pictures).
  for (auto [tile, url] : {std::pair{m_aiTile, aiBuildPictureUrl()}, std::pair{m_randomTile, randomPackPictureUrl()}}) {
    tile->picture()->setUrl(url);
    tile->picture()->reload();
  }
  if (!authenticated)
    co_return;
  QPointer<HomePage> self(this);
  bool loaded = false;
  {
    // A failure's notice outlasts the spinner and waits for a tap.
    BusyScope spinner;
    // All three go out at once; each answer is stored as it comes.
    auto basic = storeList(m_basicPacks, searchBasicSitePacks(), "app_list");
    auto online = storeList(m_onlinePacks, searchOnlineSitePacks(1, true), "app_list");
    auto local = storeList(m_localPacks, searchLocalSitePacks(), "app_pack_list");
    const bool basicOk = co_await basic;
    const bool onlineOk = co_await online;
    const bool localOk = co_await local;
    loaded = basicOk && onlineOk && localOk;
  }
  if (!self)
    co_return;
  showDropTile();
  showSections();
  if (loaded)
    scrollToLocalPacks();
  checkForUpdate(this, m_state.startup);
  checkUserAgreement(this);
}

QCoro::Task<void> HomePage::scrollToLocalPacks()
{
  if (!m_arguments || jsonText(jsonAt(*m_arguments, "scroll_to")) != u"local_app")
    co_return;
  QPointer<HomePage> self(this);
  QTimer wait;
  wait.setSingleShot(true);
  wait.start(1000);
  co_await wait;
  if (!self)
    co_return;
  // The section's top edge in window coordinates, as an offset of the scroll area's content: the
  // same value while the page is not scrolled, and still the section when it is.
  QScrollBar *bar = m_scrollArea->verticalScrollBar();
  const int target =
      qBound(bar->minimum(), m_localSection->mapTo(window(), QPoint(0, 0)).y() + bar->value(), bar->maximum());
  if (m_scrollAnimation)
    m_scrollAnimation->stop();
  m_scrollAnimation = new QPropertyAnimation(bar, "value", this);
  m_scrollAnimation->setDuration(1000);
  QEasingCurve ease(QEasingCurve::BezierSpline);
  ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  m_scrollAnimation->setEasingCurve(ease);
  m_scrollAnimation->setStartValue(bar->value());
  m_scrollAnimation->setEndValue(target);
  m_scrollAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<bool> HomePage::reloadLocalPacks(QPointer<HomePage> self)
{
  return storeList(self ? self->m_localPacks : nullptr, searchLocalSitePacks(), "app_pack_list");
}

QCoro::Task<void> HomePage::importDroppedPack(QStringList paths)
{
  if (const auto refusal = checkDroppedPackFiles(paths)) {
    showErrorToast(*refusal);
    co_return;
  }
  // One import at a time: a second drop while one is sent adds nothing.
  std::optional<ActionGate::Ticket> importing = m_importGate.tryEnter();
  if (!importing)
    co_return;
  QPointer<HomePage> self(this);
  Json answer;
  {
    BusyScope spinner;
    const std::optional<Json> added = co_await runQuietly(addLocalSitePack(paths.first()));
    if (!added)
      co_return;
    answer = *added;
    const bool reloaded = co_await reloadLocalPacks(self);
    if (!reloaded)
      co_return; // its error notice stays until tapped
  }
  if (const QString message = jsonText(jsonAt(answer, "msg")); !message.isEmpty())
    showSuccessToast(message);
}

QCoro::Task<void> HomePage::confirmDeleteLocalPack(Json pack)
{
  QPointer<HomePage> self(this);
  const QString md5 = jsonText(jsonAt(pack, "md5"));
  ConfirmAlertOptions options;
  options.title = QStringLiteral("确认删除站包？");
  options.description = QStringLiteral("即将删除 [") + jsonText(jsonAt(pack, "name")) + QStringLiteral("]，是否继续？");
  options.confirmText = QStringLiteral("删除");
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = [self, md5](AlertBox *alert) {
    return deleteConfirmed(self, md5, QPointer<AlertBox>(alert));
  };
  // Built outside the awaited expression: g++ 12 destroys temporaries of a co_await operand twice.
  QCoro::Task<void> shown = Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
  co_await shown;
}

// The alert's 删除 sends one deletion at a time: a second press (or Space) while one runs is
// refused. A failure keeps the alert open for another try.
QCoro::Task<void> HomePage::deleteConfirmed(QPointer<HomePage> self, QString md5, QPointer<AlertBox> alert)
{
  std::optional<DialogBase::Action> action = alert ? alert->beginAction() : std::nullopt;
  if (!action)
    co_return;
  {
    BusyScope spinner;
    const Json answer = co_await deleteLocalSitePack(md5);
    if (!isSuccess(answer)) {
      showErrorToast(answerMessage(answer));
      co_return;
    }
    co_await reloadLocalPacks(self); // a failed reload's notice outlasts the spinner
  }
  action->close(Json(true));
}

} // namespace tarvik
