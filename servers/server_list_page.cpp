#include "servers/server_list_page.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/button_builders.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/controls/overlay.h"
#include "core/shell/page_frame.h"
#include "core/controls/theme.h"
#include "servers/brute_force_dialog.h"
#include "servers/bt_panel_dialogs.h"
#include "servers/live_status_view.h"
#include "servers/server_card.h"
#include "servers/server_card_list.h"
#include "servers/server_edit_dialog.h"
#include "servers/server_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr uint SearchIcon = 0xE8B6;
constexpr uint KeyIcon = 0xE0DA;
constexpr uint AddIcon = 0xE145;
constexpr int BottomBarHeight = 52;

bool isInstalling(const Json &record)
{
  const qint64 status = jsonInt(jsonAt(record, "bt_status"), 1);
  return status == 0 || status == -1;
}
} // namespace

ServerListPage::ServerListPage(QWidget *parent) : QWidget(parent), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_frame->setTitle(QStringLiteral("服务器"));
  m_frame->setHideBackButton(true);
  m_frame->setActions(buildActions());
  m_frame->setBody(buildBody());
  m_frame->setBottomBar(buildBottomBar());
  redraw();
}

QList<QWidget *> ServerListPage::buildActions()
{
  m_searchField = new TextInputField(QStringLiteral("搜索服务器IP、别名..."));
  m_searchField->setFontSize(13);
  m_searchField->setContentPadding(QMargins(12, 12, 12, 12));
  m_searchField->setFixedWidth(220);
  m_searchField->setOnChanged([this](const QString &text) { m_searchText = text; });
  QWidget *search = iconButton(Icon{SearchIcon, 22, {}}, [this] { searchServerList(); }, std::nullopt,
                               QStringLiteral("搜索"));

  const auto labelled = [](uint icon, const QString &text, const QString &tooltip, std::function<void()> onTap) {
    return iconTextButton(iconLabel(Icon{icon, 20, {}}), std::move(onTap), plainText(text, Colors::accent, 14),
                          QMargins(6, 4, 6, 4), tooltip, 4);
  };
  QWidget *keys = labelled(KeyIcon, QStringLiteral("密钥"), QStringLiteral("RSA密钥"),
                           [] { Navigator::instance()->push(QStringLiteral("/site/rsa")); });
  QWidget *add = labelled(AddIcon, QStringLiteral("新增"), QStringLiteral("添加服务器"), [this] { addServer(); });
  return {m_searchField, search, keys, add};
}

QWidget *ServerListPage::buildBody()
{
  m_bodyStack = new QStackedWidget;
  m_placeholder = new EmptyPlaceholder(QStringLiteral("您还没有添加服务器"),
                                       QStringLiteral("请点击右上角的\"+\"，添加服务器！"));
  auto *placeholderHolder = new QWidget;
  auto *placeholderLayout = new QVBoxLayout(placeholderHolder);
  placeholderLayout->addWidget(m_placeholder);
  placeholderLayout->addStretch();
  m_bodyStack->addWidget(placeholderHolder);

  auto *listHolder = new QWidget;
  auto *column = new QVBoxLayout(listHolder);
  column->setContentsMargins(0, 0, 10, BottomBarHeight); // keeps the cards and the count off the window edge
  column->setSpacing(8);
  m_countLabel = new QLabel;
  m_countLabel->setTextFormat(Qt::PlainText);
  m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_countLabel->setStyleSheet(QStringLiteral("color: #757575;"));
  m_countLabel->setFont(textFont(13));
  m_cardList = new ServerCardList([this](const Json &record, QWidget *parent) { return makeCard(record, parent); });
  column->addWidget(m_countLabel);
  column->addWidget(m_cardList, 1);
  m_bodyStack->addWidget(listHolder);
  return m_bodyStack;
}

QWidget *ServerListPage::buildBottomBar()
{
  // The bar lies over the bottom of the body: it has a background of its own, and the list leaves
  // room for it (BottomBarHeight).
  auto *bar = new QWidget;
  bar->setObjectName(QStringLiteral("serverListBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("#serverListBar { background: white; border-top: 1px solid #E3E7EB; }"));
  bar->setFixedHeight(BottomBarHeight);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 6, 20, 6);
  row->setSpacing(16);
  m_selectAll = new LabeledCheckbox(false, 18, plainText(QStringLiteral("全选"), Colors::black87, 14));
  m_selectAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_selectAll->setOnChanged([this](bool value) { setAllTicked(value); });
  auto *remove = actionButton(QStringLiteral("删除"), [this] { deleteSelected(); });
  row->addWidget(m_selectAll);
  row->addWidget(remove);
  row->addStretch();
  return bar;
}

ServerCard *ServerListPage::makeCard(const Json &record, QWidget *parent)
{
  const qint64 id = jsonInt(jsonAt(record, "id"));
  auto *card = new ServerCard(record, m_selection.isTicked(id), [this](bool value) { setListScrollable(value); }, parent);
  connect(card, &ServerCard::tickChanged, this, &ServerListPage::setTicked);
  connect(card, &ServerCard::openSitesRequested, this, &ServerListPage::openServerSites);
  connect(card, &ServerCard::panelRequested, this, [this](qint64 id) { openServerPanel(id); });
  connect(card, &ServerCard::bruteForceRequested, this, [this](qint64 id) { openBruteForceProtection(id); });
  connect(card, &ServerCard::editRequested, this, [this](qint64 id) { editServer(id); });
  connect(card, &ServerCard::deleteRequested, this, [this](qint64 id) { deleteOneServer(id); });
  return card;
}

void ServerListPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!m_loaded) {
    m_loaded = true;
    loadServers();
  }
}

void ServerListPage::redraw()
{
  const bool empty = m_servers.empty();
  m_bodyStack->setCurrentIndex(empty ? 0 : 1);
  m_countLabel->setText(QStringLiteral("共发现 ") + QString::number(m_servers.size()) + QStringLiteral(" 台服务器"));
  m_cardList->setRecords(m_servers);
  for (ServerCard *card : m_cardList->cards())
    card->setTicked(m_selection.isTicked(card->serverId()));
  m_selectAll->setValue(m_selection.allTicked());
  m_cardList->setScrollable(m_listScrollable);
}

ServerCard *ServerListPage::cardFor(qint64 id) const
{
  return m_cardList->cardFor(id);
}

QString ServerListPage::countText() const
{
  return m_countLabel->text();
}

bool ServerListPage::showsPlaceholder() const
{
  return m_bodyStack->currentIndex() == 0;
}

void ServerListPage::setListScrollable(bool scrollable)
{
  m_listScrollable = scrollable;
  m_cardList->setScrollable(scrollable);
}

int ServerListPage::indexOf(qint64 id) const
{
  for (size_t i = 0; i < m_servers.size(); ++i)
    if (jsonInt(jsonAt(m_servers[i], "id")) == id)
      return int(i);
  return -1;
}

void ServerListPage::replaceRecord(const Json &record)
{
  const int index = indexOf(jsonInt(jsonAt(record, "id")));
  if (index < 0)
    return;
  m_servers[size_t(index)] = record;
  redraw();
}

QCoro::Task<void> ServerListPage::loadServers()
{
  QPointer<ServerListPage> self(this);
  showLoading();
  const Json answer = co_await searchServers(QString());
  if (!self)
    co_return;
  if (const std::optional<Json> list = answerList(answer, "host_list"))
    m_servers = *list;
  redraw();
}

QCoro::Task<void> ServerListPage::searchServerList()
{
  if (m_searchText.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入服务器IP或别名"));
    co_return;
  }
  QPointer<ServerListPage> self(this);
  showLoading();
  const Json answer = co_await searchServers(m_searchText);
  if (!self)
    co_return;
  const std::optional<Json> list = answerList(answer, "host_list");
  if (!list)
    co_return;
  m_servers = *list;
  redraw();
}

QCoro::Task<void> ServerListPage::addServer()
{
  QPointer<ServerListPage> self(this);
  const std::optional<Json> saved = co_await showServerEditDialog(this);
  if (!self || !saved || !saved->is_object())
    co_return;
  m_servers.insert(m_servers.begin(), *saved);
  redraw();
}

QCoro::Task<void> ServerListPage::editServer(qint64 id)
{
  const int index = indexOf(id);
  if (index < 0)
    co_return;
  QPointer<ServerListPage> self(this);
  // The dialog edits its own copy; the list changes only with the record the backend saved.
  const std::optional<Json> saved = co_await showServerEditDialog(this, m_servers[size_t(index)]);
  if (!self || !saved || !saved->is_object())
    co_return;
  replaceRecord(*saved);
}

QCoro::Task<void> ServerListPage::deleteOneServer(qint64 id)
{
  const int index = indexOf(id);
  if (index < 0)
    co_return;
  QPointer<ServerListPage> self(this);
  const QString what = QStringLiteral("服务器") + serverDisplayName(m_servers[size_t(index)]) + QStringLiteral("及网站");
  // Awaited into a local: g++ 12 miscompiles a co_await inside a condition.
  const bool confirmed = co_await showDeleteConfirmAlert(what);
  if (!confirmed || !self)
    co_return;
  const Json answer = co_await deleteServer(id);
  if (!self)
    co_return;
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  if (const int now = indexOf(id); now >= 0)
    m_servers.erase(m_servers.begin() + now);
  redraw();
}

QCoro::Task<void> ServerListPage::deleteSelected()
{
  if (m_selection.isEmpty()) {
    showNoticeToast(QStringLiteral("请勾选需要删除的服务器"));
    co_return;
  }
  QPointer<ServerListPage> self(this);
  const QString what = QStringLiteral("所选服务器及网站");
  const bool confirmed = co_await showDeleteConfirmAlert(what);
  if (!confirmed || !self)
    co_return;
  co_await deleteSelectedServers();
}

QCoro::Task<void> ServerListPage::deleteSelectedServers()
{
  QPointer<ServerListPage> self(this);
  size_t index = 0;
  while (index < m_servers.size()) {
    const qint64 id = jsonInt(jsonAt(m_servers[index], "id"));
    if (!m_selection.selectsForDeletion(id)) {
      ++index;
      continue;
    }
    const Json answer = co_await deleteServer(id);
    if (!self)
      co_return;
    if (!isSuccess(answer)) {
      showErrorToast(answerMessage(answer));
      co_return;
    }
    // The list may have changed while the request ran: find the record again.
    const int now = indexOf(id);
    if (now >= 0) {
      m_servers.erase(m_servers.begin() + now);
      index = size_t(now);
    }
    redraw();
  }
}

QCoro::Task<std::optional<Json>> ServerListPage::passPanelGate(qint64 id)
{
  const int index = indexOf(id);
  if (index < 0)
    co_return std::nullopt;
  const Json record = m_servers[size_t(index)];
  if (!isInstalling(record))
    co_return record;
  QPointer<ServerListPage> self(this);
  showLoading();
  const Json answer = co_await getServer(id);
  if (!self)
    co_return std::nullopt;
  hideLoading();
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return std::nullopt;
  }
  const Json &host = jsonAt(answer, "host");
  if (isInstalling(host)) {
    showNoticeToast(QStringLiteral("正在安装，请稍等。"));
    co_return std::nullopt;
  }
  replaceRecord(host);
  co_return host;
}

QCoro::Task<void> ServerListPage::openServerPanel(qint64 id)
{
  QPointer<ServerListPage> self(this);
  const std::optional<Json> record = co_await passPanelGate(id);
  if (!self || !record)
    co_return;
  co_await showBtPanelLoginDialog(this, jsonInt(jsonAt(*record, "id")));
}

QCoro::Task<void> ServerListPage::openBruteForceProtection(qint64 id)
{
  QPointer<ServerListPage> self(this);
  const std::optional<Json> record = co_await passPanelGate(id);
  if (!self || !record)
    co_return;
  const std::optional<Json> applied = co_await showBruteForceProtectionDialog(this, *record);
  if (!self || !applied)
    co_return;
  // What the backend accepted becomes the record's settings; a cancelled dialog changes nothing.
  const int index = indexOf(id);
  if (index < 0)
    co_return;
  Json updated = m_servers[size_t(index)];
  if (!updated["config"].is_object())
    updated["config"] = Json::object();
  updated["config"]["fail2Ban"] = *applied;
  replaceRecord(updated);
}

void ServerListPage::openServerSites(qint64 id)
{
  const int index = indexOf(id);
  if (index < 0)
    return;
  Navigator::instance()->push(QStringLiteral("/site/web"),
                              Json{{"host_id", id}, {"title", toStd(serverDisplayName(m_servers[size_t(index)]))}});
}

void ServerListPage::setTicked(qint64 id, bool ticked)
{
  if (ticked)
    m_selection.tick(id);
  else
    m_selection.untick(id);
  redraw();
}

void ServerListPage::setAllTicked(bool ticked)
{
  if (m_servers.empty()) {
    showNoticeToast(QStringLiteral("暂无服务器，不支持全选。"));
    m_selectAll->setValue(true);  // the owner's value changes back, so the box shows unticked again
    m_selectAll->setValue(false);
    return;
  }
  m_selection.setAll(ticked);
  redraw();
}

} // namespace tarvik
