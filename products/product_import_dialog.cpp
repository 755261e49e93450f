/*
 * Builds the bulk product import dialog, where a source panel on the left switches the right side
 * between a grid of website cards and a CSV drop zone. start loads the site list and the import
 * log together, and then a one-second PageRefresher keeps reloading the log. Each load redraws the
 * cards' progress from m_log and compares the new log with the previous one to announce imports
 * that have ended. Starting or stopping a site import, or dropping a CSV file, goes through
 * beginAction and a backend request. The shared m_imported flag records whether products came in,
 * so showProductImportDialog can report it after the dialog is gone.
 */
#include "products/product_import_dialog.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/file_drop_area.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/page_refresher.h"
#include "core/shell/paged_list.h"
#include "products/import_site_card.h"
#include "products/product_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr int BodyWidth = 720;
constexpr int BodyHeight = 420;
} // namespace

ProductImportDialog::ProductImportDialog(QWidget *parent)
    : FormDialog(QStringLiteral("批量导入商品"), Json::object(), parent),
      m_sites(new PagedList(this, PagedList::Options{.listKey = "web_list", .pageSize = 0},
                            [](qint64, qint64) {
                              // The page arguments are ignored; the sites are searched by the two
                              // statuses 1 and 2.
                              return searchSitesByStatus({1, 2});
                            })),
      m_grid(new CardGridView(CardGridView::Geometry{.maxCardWidth = 0,
                                                     .aspect = 0,
                                                     .cardHeight = ImportSiteCard::Height,
                                                     .spacing = 8,
                                                     .margins = QMargins(2, 2, 8, 2)})),
      m_poll(new PageRefresher(this, std::chrono::seconds(1), [this] { return tick(); }))
{
  // The body has a fixed size; within its row the sources take one share and the right pane two.
  auto *body = new QWidget;
  body->setFixedSize(BodyWidth, BodyHeight);
  auto *row = rowOf(body, 20);
  row->addWidget(buildSources(), 1);

  m_grid->setSource(m_sites);
  m_grid->setCardFactory([this](const Json &site, QWidget *parent) { return makeCard(site, parent); });
  // Index 0 is the no-site placeholder and index 1 the card grid; showSitePane picks between them.
  m_sitePane = new QStackedWidget;
  m_sitePane->addWidget(new EmptyPlaceholder(QStringLiteral("暂无网站，请先添加网站。")));
  m_sitePane->addWidget(cardScrollArea(m_grid));
  // Index 0 is the website pane and index 1 the CSV drop zone, matching the indexes chooseSource
  // sets.
  m_right = new QStackedWidget;
  m_right->addWidget(m_sitePane);
  m_right->addWidget(buildDropZone());
  row->addWidget(m_right, 2);
  contentLayout()->addWidget(body);

  // Both list signals recheck whether the site list is empty.
  connect(m_sites, &RecordList::stateChanged, this, &ProductImportDialog::showSitePane);
  connect(m_sites, &RecordList::rowsReset, this, &ProductImportDialog::showSitePane);
  // No poll after the dialog has closed, whether or not it is gone yet.
  connect(this, &DialogBase::finished, m_poll, &PageRefresher::stop);
  // Starts on the website source, with the pane matching the still-empty site list.
  showSitePane();
  chooseSource(Source::Web);
}

QWidget *ProductImportDialog::buildSources()
{
  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("importSources"));
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(QStringLiteral("#importSources { background: #F5F6F8; border-radius: 5px; }"));
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(10);
  // Each source card only switches the source; the two cards look alike until chooseSource marks
  // one.
  const auto card = [this](const QString &name, Source source) {
    auto *sourceCard = new SelectableCard(titleText(name), 0.5, false, QMargins(14, 14, 14, 14));
    connect(sourceCard, &SelectableCard::clicked, this, [this, source] { chooseSource(source); });
    return sourceCard;
  };
  m_webCard = card(QStringLiteral("从网站导入"), Source::Web);
  m_csvCard = card(QStringLiteral("从CSV文件导入"), Source::Csv);
  column->addWidget(m_webCard);
  column->addWidget(m_csvCard);
  column->addStretch();
  return panel;
}

QWidget *ProductImportDialog::buildDropZone()
{
  m_drop = new FileDropArea;
  m_drop->setObjectName(QStringLiteral("csvDrop"));
  m_drop->setStyleSheet(QStringLiteral("#csvDrop { border: 1px dashed #BDBDBD; border-radius: 6px; }"));
  auto *column = new QVBoxLayout(m_drop);
  column->addStretch();
  auto *icon = new QLabel;
  icon->setFont(iconFont(48));
  icon->setText(iconGlyph(Icons::upload));
  icon->setAlignment(Qt::AlignCenter);
  m_dropIcon = icon;
  column->addWidget(icon);
  m_dropText = bodyText(QStringLiteral("请将CSV文件拖到此处"));
  m_dropText->setAlignment(Qt::AlignCenter);
  column->addWidget(m_dropText);
  column->addStretch();
  connect(m_drop, &FileDropArea::hoverChanged, this, &ProductImportDialog::showDragOver);
  connect(m_drop, &FileDropArea::filesDropped, this, [this](const QStringList &paths) { importFiles(paths); });
  // Sets the idle colours before any drag happens.
  showDragOver(false);
  return m_drop;
}

void ProductImportDialog::showDragOver(bool over)
{
  m_dropIcon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(over ? Colors::black54 : Colors::grey)));
  m_dropText->setColor(over ? Colors::accent : Colors::grey);
}

void ProductImportDialog::chooseSource(Source source)
{
  m_source = source;
  m_webCard->setSelected(source == Source::Web);
  // The chosen card is marked by its selection and a thicker border, 1.8 against 0.5.
  m_webCard->setBorderWidth(source == Source::Web ? 1.8 : 0.5);
  m_csvCard->setSelected(source == Source::Csv);
  m_csvCard->setBorderWidth(source == Source::Csv ? 1.8 : 0.5);
  m_right->setCurrentIndex(source == Source::Web ? 0 : 1);
}

SelectableCard *ProductImportDialog::sourceCard(Source source) const
{
  return source == Source::Web ? m_webCard : m_csvCard;
}

void ProductImportDialog::showSitePane()
{
  m_sitePane->setCurrentIndex(m_sites->isEmpty() ? 0 : 1);
}

QWidget *ProductImportDialog::makeCard(const Json &site, QWidget *parent)
{
  auto *card = new ImportSiteCard(site, parent);
  // The log is keyed by the site id as text: site 42, for example, reads the entry under "42".
  card->setLog(jsonAt(m_log, std::to_string(card->id()).c_str()));
  connect(card, &ImportSiteCard::importRequested, this, [this](qint64 id) { importFromSite(id); });
  connect(card, &ImportSiteCard::stopRequested, this, [this](qint64 id) { stopImport(id); });
  return card;
}

ImportSiteCard *ProductImportDialog::cardFor(qint64 webId) const
{
  // The grid finds cards by the record id wrapped as Json.
  return qobject_cast<ImportSiteCard *>(m_grid->cardFor(Json(webId)));
}

void ProductImportDialog::showLog()
{
  // Refreshes every card built so far from the current log; cards built later read it in makeCard.
  m_grid->forEachCard([this](QWidget *card, const Json &) {
    auto *siteCard = static_cast<ImportSiteCard *>(card);
    siteCard->setLog(jsonAt(m_log, std::to_string(siteCard->id()).c_str()));
  });
}

QCoro::Task<void> ProductImportDialog::start()
{
  QPointer<ProductImportDialog> self(this);
  {
    // Both requests are started before either is awaited, so they run side by side under one
    // spinner.
    BusyScope spinner;
    QCoro::Task<bool> sites = m_sites->reload();
    QCoro::Task<bool> log = loadImportLog();
    co_await std::move(sites);
    co_await std::move(log);
  }
  // The poll starts only after the first log is in, and not at all if the dialog has gone or is
  // already done.
  if (self && !self->isDone())
    self->m_poll->start();
}

QCoro::Task<bool> ProductImportDialog::loadImportLog()
{
  QPointer<ProductImportDialog> self(this);
  const Json answer = co_await searchProductImportLogs();
  if (!self)
    co_return false;
  // A failing poll says so once and keeps the last log, so running imports stay shown.
  if (!m_poll->takeAnswer(answer))
    co_return false;
  // before keeps the previous log for announceEnded; a non-object log counts as no running import.
  const Json &log = jsonAt(answer, "log_list");
  const Json before = std::move(m_log);
  m_log = log.is_object() ? log : Json::object();
  showLog();
  // The comparison comes after the new log is stored, because announceEnded reads m_log.
  announceEnded(before);
  co_return true;
}

// An import whose entry left the log has ended in the backend: its products are in.
void ProductImportDialog::announceEnded(const Json &before)
{
  // Example: before holds "4" and "7" and the new log holds only "7". Site 4 has ended, so the
  // flag is set and, unless the operator stopped it here, its title goes into the toast.
  QStringList ended;
  for (const auto &[key, entry] : before.items()) {
    if (m_log.contains(key))
      continue;
    const qint64 webId = QString::fromStdString(key).toLongLong();
    *m_imported = true;
    // A stopped import is taken out of m_stopped once its end is seen, and it is not announced.
    if (m_stopped.remove(webId))
      continue;
    const QString title = jsonText(jsonAt(m_sites->recordFor(Json(webId)), "title"));
    // Sites no longer in the list, or without a title, end silently.
    if (!title.isEmpty())
      ended << title;
  }
  if (!ended.isEmpty())
    showSuccessToast(ended.join(QStringLiteral("、")) + QStringLiteral(" 的商品导入已结束"));
}

QCoro::Task<void> ProductImportDialog::tick()
{
  // Each poll tick just reloads the log; failures are handled inside loadImportLog.
  co_await loadImportLog();
}

QCoro::Task<void> ProductImportDialog::importFromSite(qint64 webId)
{
  QPointer<ProductImportDialog> self(this);
  const Json site = m_sites->recordFor(Json(webId));
  ConfirmAlertOptions options;
  options.title = QStringLiteral("导入商品");
  options.description = QStringLiteral("即将从") + jsonText(jsonAt(site, "title")) + QStringLiteral("导入商品。");
  const bool confirmed = co_await Alerts::askConfirm(options);
  // The dialog may have closed while the confirmation was open, hence the check of self.
  if (!confirmed || !self)
    co_return;
  // When beginAction grants no action, nothing is sent.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // The opener learns of the import also when the dialog has gone before the answer.
  std::shared_ptr<bool> imported = m_imported;
  const std::optional<Json> added = co_await runAction(addProductImport({webId}));
  if (!added)
    co_return;
  *imported = true;
  showSuccessToast(QStringLiteral("已开始导入商品，进度见网站卡片"));
  // An immediate poll shows the new import on its card without waiting for the next second.
  if (self)
    self->m_poll->tickNow();
}

QCoro::Task<void> ProductImportDialog::stopImport(qint64 webId)
{
  QPointer<ProductImportDialog> self(this);
  // The log entry carries the id of the backend task to close, which is a different value from the
  // site id.
  const Json &entry = jsonAt(m_log, std::to_string(webId).c_str());
  if (!entry.is_object())
    co_return; // the import ended meanwhile
  const qint64 cronId = jsonInt(jsonAt(entry, "id"));
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // Marked before the request, so a poll that sees the import end during the request does not
  // announce it; the mark is removed again if the request fails.
  m_stopped.insert(webId);
  const std::optional<Json> closed = co_await runAction(closeProductCron(cronId));
  if (self && closed)
    self->m_poll->tickNow();
  else if (self)
    self->m_stopped.remove(webId);
}

QCoro::Task<void> ProductImportDialog::importFiles(QStringList paths)
{
  // Exactly one file per drop: more than one is refused with a message, and none is ignored.
  if (paths.size() > 1) {
    showErrorToast(QStringLiteral("每次最多只能导入一个文件"));
    co_return;
  }
  if (paths.isEmpty())
    co_return;
  // Only the ending of the file name is checked, case-insensitively.
  if (!isCsvFileName(paths.first())) {
    showErrorToast(QStringLiteral("文件格式不正确，请确定文件后缀为.csv。"));
    co_return;
  }
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // A copy of the shared flag, so it is set even if the dialog is gone when the answer arrives.
  std::shared_ptr<bool> imported = m_imported;
  // Failures show as a notice toast; the success toast repeats the backend's message.
  const Json answer = co_await runBusy(importProductsFromCsv(paths.first()), {}, FailureToast::Notice);
  if (!isSuccess(answer))
    co_return;
  *imported = true;
  showSuccessToast(answerMessage(answer));
}

QCoro::Task<bool> showProductImportDialog()
{
  auto *dialog = new ProductImportDialog;
  // The flag is taken before showing, so the opener can still read it after the dialog is gone.
  std::shared_ptr<bool> imported = dialog->importedAny();
  // start is not awaited, so loading runs while the dialog is already shown.
  dialog->start();
  co_await showDialog(dialog);
  co_return *imported;
}

} // namespace tarvik
