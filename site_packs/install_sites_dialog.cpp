/*
 * A modal form that edits a copy of one server's website rows before installing. `loadOptions`
 * fetches the website groups and, when pack groups `m_gids` are given, the drawable packs.
 * `rebuildRows` recreates every row widget from `m_rows` after each change to the row count or the
 * lists. Edits write back into `m_rows` through handlers that capture the row index. Submitting
 * first runs `normaliseSiteRows` locally, then `checkBoundDomains` asks the server about each row
 * in turn. The dialog closes with the rows only when every row passes, and
 * `showInstallSitesDialog` hands that result back.
 */
#include "site_packs/install_sites_dialog.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "site_packs/bulk_site_input_dialog.h"
#include "site_packs/install_site_row.h"
#include "site_packs/install_site_rows.h"
#include "site_packs/site_pack_requests.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The wait after bulk input before scrolling, so the rebuilt rows are laid out first.
constexpr int bulkScrollDelayMs = 500;

// The timer lives in the coroutine frame, so it stays alive until it fires.
QCoro::Task<void> pause(int ms)
{
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
}

void refuseEmptyDraw()
{
  showNoticeToast(QStringLiteral("所选站包分组中没有站包，无法随机抽取主题站包"));
}

} // namespace

InstallSitesDialog::InstallSitesDialog(Json server, std::optional<Json> sites, std::optional<QList<qint64>> gids,
                                       QWidget *parent)
    : FormDialog(QStringLiteral("绑定域名"), Json::object(), parent), m_server(std::move(server)),
      m_gids(std::move(gids)), m_area(new QScrollArea), m_rowColumn(nullptr), m_footer(nullptr)
{
  setObjectName(QStringLiteral("installSitesDialog"));
  // A copy, row by row: nothing reaches the caller's rows unless 提交 succeeds.
  if (sites && sites->is_array())
    for (const Json &row : *sites)
      if (row.is_object())
        m_rows.push_back(row);
  // An absent or empty `sites` still opens the dialog with one blank row.
  if (m_rows.empty())
    m_rows.push_back(newRow());

  auto *content = new QWidget;
  content->setFixedSize(620, 470);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  m_area->setObjectName(QStringLiteral("siteRowArea"));
  m_area->setFrameShape(QFrame::NoFrame);
  m_area->setWidgetResizable(true);
  m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto *list = new QWidget;
  m_rowColumn = new QVBoxLayout(list);
  m_rowColumn->setContentsMargins(0, 0, 0, 0);
  m_rowColumn->setSpacing(0);
  m_area->setWidget(list);
  column->addWidget(m_area, 1);

  m_footer = plainText(QString(), Colors::black54, 13);
  m_footer->setObjectName(QStringLiteral("installFooter"));
  column->addWidget(m_footer);
  // The submit callback starts the coroutine and drops its task; the coroutine then runs by
  // itself.
  column->addLayout(footer({.onSubmit = [this] { submitInstallSites(); }}));
  contentLayout()->addWidget(content);
  rebuildRows();
}

Json InstallSitesDialog::newRow()
{
  // In random-pack mode, a new row carries the placeholder pack {"id": 0} until `pickRandomPack`
  // replaces it.
  std::optional<Json> pack;
  if (m_gids)
    pack = Json{{"id", 0}};
  // `m_defaultGroupId` follows the group chosen last in any row, so new rows start in that group.
  return newSiteRow(m_server, m_defaultGroupId, pack);
}

std::optional<Json> InstallSitesDialog::drawPack() const
{
  return drawRandomPack(m_groupPacks);
}

Json InstallSitesDialog::pickRandomPack(Json row) const
{
  // Rows outside random mode, and rows that already have a drawn pack, are returned unchanged.
  // With no packs to draw, a notice is shown and the placeholder stays.
  if (!m_gids || hasDrawnPack(row))
    return row;
  if (const std::optional<Json> pack = drawPack())
    row["app_pack"] = *pack;
  else
    refuseEmptyDraw();
  return row;
}

QCoro::Task<void> InstallSitesDialog::loadOptions()
{
  // Every use of members after an await goes through `self`, because the dialog may be deleted
  // while a request runs.
  QPointer<InstallSitesDialog> self(this);
  BusyScope spinner;
  // Both requests start before either is awaited, so they run at the same time.
  auto groups = runBusy(searchSiteGroups());
  std::optional<QCoro::Task<Json>> packs;
  if (m_gids)
    packs.emplace(runBusy(searchSitePacksByGroups(*m_gids), QString(), FailureToast::Notice));
  const Json groupAnswer = co_await groups;
  Json packAnswer;
  if (packs)
    packAnswer = co_await *packs;
  if (!self)
    co_return;
  // A failed or malformed answer keeps the lists the dialog already had.
  if (isSuccess(groupAnswer) && jsonAt(groupAnswer, "group_list").is_array())
    m_groups = jsonAt(groupAnswer, "group_list");
  if (packs && isSuccess(packAnswer)) {
    if (jsonAt(packAnswer, "app_pack_list").is_array())
      m_groupPacks = jsonAt(packAnswer, "app_pack_list");
    // Only the first row is drawn here; later rows are drawn as they are added. `m_rows[0]` exists
    // because the constructor always leaves at least one row.
    m_rows[0] = pickRandomPack(m_rows[0]);
  }
  rebuildRows();
}

void InstallSitesDialog::rebuildRows()
{
  // Old rows are hidden and deleted later, not at once. `rebuildRows` can run from inside a row's
  // own remove click, and deleting that row now would destroy the sender during its own signal.
  while (QLayoutItem *item = m_rowColumn->takeAt(0)) {
    if (QWidget *widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // Rows get the pack list, and so show a pack select, only in random-pack mode.
  const std::optional<Json> packs = m_gids ? std::optional<Json>(m_groupPacks) : std::nullopt;
  // A single row gets no remove icon, so removal by icon can never empty the list.
  const bool removable = m_rows.size() >= 2;
  for (int i = 0; i < int(m_rows.size()); ++i) {
    InstallSiteRow::Handlers handlers;
    // The handlers capture the index `i`. This stays correct because every change in row count
    // rebuilds all rows with fresh indices.
    handlers.domainEdited = [this, i](const QString &text) { m_rows[size_t(i)]["domain"] = toStd(text); };
    handlers.titleEdited = [this, i](const QString &text) { m_rows[size_t(i)]["title"] = toStd(text); };
    handlers.groupChosen = [this, i](qint64 gid) {
      m_rows[size_t(i)]["gid"] = gid;
      m_defaultGroupId = gid;
    };
    handlers.packChosen = [this, i](const Json &pack) { m_rows[size_t(i)]["app_pack"] = pack; };
    if (removable)
      handlers.removed = [this, i] {
        // After erasing, the rebuild renumbers the labels and handlers of the rows that followed.
        m_rows.erase(m_rows.begin() + i);
        rebuildRows();
      };
    m_rowColumn->addWidget(new InstallSiteRow(i, m_rows[size_t(i)], m_groups, packs, std::move(handlers)));
  }
  // The bulk and add links sit after the last row, and the stretch keeps the rows packed at the
  // top.
  m_rowColumn->addWidget(buildLastItem());
  m_rowColumn->addStretch(1);
  m_footer->setText(QStringLiteral("*将在服务器 ") + jsonText(jsonAt(m_server, "name")) + QStringLiteral(" 上安装 ") +
                    QString::number(m_rows.size()) + QStringLiteral(" 个网站"));
}

QWidget *InstallSitesDialog::buildLastItem()
{
  auto *item = new QWidget;
  auto *row = new QHBoxLayout(item);
  // The left margin of 62 + 8 is the row label's width plus the grid spacing, which lines the
  // links up with the fields.
  row->setContentsMargins(62 + 8, 4, 0, 4);
  row->setSpacing(20);
  QWidget *bulk = iconLabelLink(
      Icon{Icons::list, 18, {}}, [this] { openBulkSiteInput(); }, QStringLiteral("批量输入"), Colors::accent, 4, true);
  bulk->setObjectName(QStringLiteral("bulkInput"));
  row->addWidget(bulk);
  QPushButton *add = flatButton(QStringLiteral("+ 继续增加站点"), [this] { addInstallSiteRow(); });
  add->setObjectName(QStringLiteral("addSiteRow"));
  row->addWidget(add);
  row->addStretch(1);
  return item;
}

QList<InstallSiteRow *> InstallSitesDialog::rowViews() const
{
  QList<InstallSiteRow *> views;
  // `qobject_cast` skips the links item and the stretch. Rows waiting for `deleteLater` were
  // already taken out of the layout.
  for (int i = 0; i < m_rowColumn->count(); ++i)
    if (auto *view = qobject_cast<InstallSiteRow *>(m_rowColumn->itemAt(i)->widget()))
      views << view;
  return views;
}

QString InstallSitesDialog::footerText() const
{
  return m_footer->text();
}

void InstallSitesDialog::addInstallSiteRow()
{
  m_rows.push_back(pickRandomPack(newRow()));
  rebuildRows();
  // Once laid out, the new row at the end is brought into view.
  QTimer::singleShot(0, this, [this] {
    if (QScrollBar *bar = m_area->verticalScrollBar(); bar->maximum() > 0)
      bar->setValue(bar->maximum());
  });
}

QCoro::Task<void> InstallSitesDialog::openBulkSiteInput()
{
  QPointer<InstallSitesDialog> self(this);
  BulkSiteInputDialog::DrawPack draw;
  if (m_gids)
    draw = [self] { return self ? self->drawPack() : std::nullopt; };
  // The bulk dialog starts from the current rows' text. Rows with an empty domain are not in that
  // text, so they are gone if the user confirms.
  auto *bulk = new BulkSiteInputDialog(bulkSiteText(m_rows, m_groups), m_groups, m_server, draw);
  const std::optional<Json> result = co_await showDialog(bulk);
  if (!self || !result || !result->is_array())
    co_return;
  // The result replaces every row, including any packs the bulk dialog drew.
  m_rows = *result;
  // In random mode with no packs, every new row keeps its placeholder, so one notice is shown for
  // all of them.
  if (m_gids && m_groupPacks.empty() && !m_rows.empty())
    refuseEmptyDraw();
  rebuildRows();
  co_await pause(bulkScrollDelayMs);
  // Stops 80 px short of the bottom after the delay.
  if (self)
    self->scrollTo(self->m_area->verticalScrollBar()->maximum() - 80);
}

void InstallSitesDialog::scrollTo(int offset)
{
  QScrollBar *bar = m_area->verticalScrollBar();
  if (bar->maximum() > 0)
    animateScroll(bar, offset);
}

void InstallSitesDialog::scrollToRow(int index)
{
  // Rows have a fixed height, so row 2 sits at 2 × 105 = 210.
  scrollTo(index * InstallSiteRow::height);
}

QCoro::Task<void> InstallSitesDialog::submitInstallSites()
{
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // Normalised domains go into `m_rows`, but the fields keep showing the typed text because no
  // rebuild follows.
  const RowsCheck check = normaliseSiteRows(m_rows, m_gids.has_value());
  if (!check.passed()) {
    showNoticeToast(check.message);
    scrollToRow(check.row);
    co_return;
  }
  // The rows are passed by copy, so edits made while requests run do not change what is checked or
  // returned.
  co_await checkBoundDomains(QPointer<InstallSitesDialog>(this), std::move(*action), m_rows);
}

// Pass 2: each row's domains against the websites on that server, one request after the other.
QCoro::Task<void> InstallSitesDialog::checkBoundDomains(QPointer<InstallSitesDialog> self, Action action, Json rows)
{
  // The host id is read before the first await, while `self` is certain to be set.
  const qint64 hostId = self ? jsonInt(jsonAt(self->m_server, "id")) : 0;
  {
    BusyScope spinner;
    for (int j = 0; j < int(rows.size()); ++j) {
      // A row's full ";"-joined domain text is sent as one query; for example, "a.com;b.com" is
      // sent whole.
      const QString domain = jsonText(jsonAt(rows[size_t(j)], "domain")).toLower();
      const Json answer = co_await getSite(0, hostId, domain);
      if (!self)
        co_return;
      // A failed check is neither a conflict nor a pass: its message is shown.
      if (!isSuccess(answer)) {
        showErrorToast(answerMessage(answer));
        self->scrollToRow(j);
        co_return;
      }
      // A non-empty "domain" in the answer means a website already holds it, and the message
      // quotes that bound text.
      const QString bound = jsonText(jsonAt(answer, "domain"));
      if (!bound.isEmpty()) {
        showNoticeToast(QStringLiteral("网站") + QString::number(j + 1) + QStringLiteral(" 域名「") + bound +
                        QStringLiteral("」已存在，请不要重复绑定。"));
        self->scrollToRow(j);
        co_return;
      }
    }
  }
  // Reached only after every row passed; the spinner's scope has already closed. The checked rows
  // become the dialog's result.
  action.close(rows);
}

QCoro::Task<std::optional<Json>> showInstallSitesDialog(Json server, std::optional<Json> sites,
                                                        std::optional<QList<qint64>> gids)
{
  auto *dialog = new InstallSitesDialog(std::move(server), std::move(sites), std::move(gids));
  // `loadOptions` is started from the loading callback, and its task is not awaited here.
  co_return co_await showLoadingDialog(dialog, [dialog] { dialog->loadOptions(); });
}

} // namespace tarvik
