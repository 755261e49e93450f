/*
 * Edits one link group: a scrollable list of keyword/address rows on the left, and a
 * CarrierSitesPanel of the websites that carry the group on the right. m_rows holds the truth;
 * renderRows rebuilds every row widget from it, and the fields write edits back into it. Removed
 * rows that have an id collect in m_removedIds. The next save sends every row, deletes those ids,
 * reloads the group and rebuilds. A new group (gid 0) gets its number from its first successful
 * save, and the page then edits that group.
 */
#include "websites/link_group_detail_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_field.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "websites/carrier_sites_panel.h"
#include "websites/code_requests.h"
#include "websites/link_batch_dialog.h"
#include "websites/website_requests.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kRowHeight = 105;
constexpr int kFieldGap = 10;

QWidget *chip(const QString &label, uint icon, const QString &tooltip, std::function<void()> onTap)
{
  return accentChip(QStringLiteral("saveChip"), label, icon, tooltip, std::move(onTap));
}

QWidget *lightButton(QWidget *content, std::function<void()> onTap)
{
  auto *area = new TapArea;
  area->setBackground(QColor::fromRgba(0xFFF1F2F5), 4);
  auto *row = new QHBoxLayout(area);
  row->setContentsMargins(10, 8, 10, 8);
  row->addStretch(1);
  row->addWidget(content);
  row->addStretch(1);
  QObject::connect(area, &TapArea::clicked, area, std::move(onTap));
  return area;
}

std::optional<QString> needText(const QString &text, const QString &message)
{
  if (text.isEmpty())
    return message;
  return std::nullopt;
}

} // namespace

LinkGroupDetailPage::LinkGroupDetailPage(qint64 gid, QWidget *parent)
    : FramedPage(parent), m_gid(std::max<qint64>(0, gid))
{
  m_rows = {LinkRow{0, m_gid, {}, {}, {}}};

  auto *body = new QWidget;
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_scroll = new QScrollArea;
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  row->addWidget(m_scroll, 3);
  m_panel = new CarrierSitesPanel(
      {QStringLiteral("当前链接组已插入"), QStringLiteral("该链接组暂未插入网站"),
       QStringLiteral("在全部网站底部菜单栏插入内外链"), QStringLiteral("从网站移除当前链接组"),
       QStringLiteral("移除链接组"), QStringLiteral("是否从网站移除当前链接组？")},
      [this](QString keyword, qint64 page) { return searchLinkGroupSites(m_gid, keyword, page); },
      [this](qint64 webId) { return removeLinkGroupFromSite(m_gid, webId); });
  row->addWidget(m_panel, 2);
  frame()->setBody(body);
  // A new group is on no website yet, so the panel is set to that state at once.
  if (m_gid <= 0)
    m_panel->showNone();
  renderFrame();
  renderRows();
}

void LinkGroupDetailPage::firstShown()
{
  start();
}

void LinkGroupDetailPage::renderFrame()
{
  const bool existing = m_gid > 0;
  frame()->setTitle(existing ? QStringLiteral("编辑链接组") : QStringLiteral("增加链接组"));
  frame()->setActions(carrierPageActions(
      existing, QStringLiteral("deleteLinkGroup"), [this] { deleteGroup(); },
      chip(QStringLiteral("保存"), Icons::save, QStringLiteral("保存链接组"), [this] { save(); })));
}

QCoro::Task<void> LinkGroupDetailPage::start()
{
  if (m_gid <= 0)
    co_return;
  QPointer<LinkGroupDetailPage> self(this);
  // The page may be closed during the wait, hence the QPointer check before any member is touched.
  const std::optional<Json> answer = co_await m_panel->reloadBeside([gid = m_gid] { return searchLinkGroups(gid); });
  if (!answer || !self)
    co_return;
  const QList<LinkRow> links = rowsAfterSave(jsonAt(*answer, "link_list"), {});
  // An empty group keeps the blank row, so there is always something to type into.
  if (!links.isEmpty())
    m_rows = links;
  renderRows();
}

QWidget *LinkGroupDetailPage::buildRow(int index)
{
  const LinkRow &link = m_rows[index];
  auto *line = new QWidget;
  // A row with a save error is 20 pixels taller, to fit the red message under its fields.
  line->setFixedHeight(link.error.isEmpty() ? kRowHeight : kRowHeight + 20);
  auto *row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 10, 0);
  row->setSpacing(6);
  TextLabel *label =
      bodyText(QStringLiteral("链接%1").arg(index + 1), {.color = Colors::black87, .maxLines = 1, .onTap = {}});
  label->setFixedWidth(70);
  row->addWidget(label, 0, Qt::AlignTop);
  auto *column = new QVBoxLayout;
  column->setSpacing(5);

  const QString keywordHint = QStringLiteral("请输入关键词%1").arg(index + 1);
  const QString hrefHint = QStringLiteral("请输入关键词%1的链接地址").arg(index + 1);
  auto *keyword = new TextInputField(keywordHint);
  keyword->setInitialValue(link.txt);
  keyword->setValidator([keywordHint](const QString &text) { return needText(text, keywordHint); });
  // index is fixed when the row is built; the bound check keeps a late edit from writing past a
  // list that has since shrunk.
  keyword->setOnChanged([this, index](const QString &text) {
    if (index < m_rows.size())
      m_rows[index].txt = text;
  });
  auto *href = new TextInputField(hrefHint);
  href->setInitialValue(link.href);
  href->setValidator([hrefHint](const QString &text) { return needText(text, hrefHint); });
  href->setOnChanged([this, index](const QString &text) {
    if (index < m_rows.size())
      m_rows[index].href = text;
  });
  // m_fields collects every field so save can validate all of them at once.
  m_fields << keyword << href;

  auto *top = new QHBoxLayout;
  top->setSpacing(kFieldGap);
  top->addWidget(keyword, 1);
  // The remove button appears only with two or more rows, matching removeRow's refusal to drop the
  // last one.
  if (m_rows.size() >= 2) {
    QToolButton *remove = iconButton(
        Icon{Icons::removeCircle, 18, Colors::grey}, [this, index] { removeRow(index); }, 22, QStringLiteral("移除"));
    remove->setObjectName(QStringLiteral("removeLinkRow"));
    top->addWidget(remove);
  }
  column->addLayout(top);
  column->addWidget(href);
  if (!link.error.isEmpty())
    column->addWidget(smallText(link.error, {.color = Colors::red, .maxLines = 1, .onTap = {}}));
  row->addLayout(column, 1);
  return line;
}

void LinkGroupDetailPage::renderRows()
{
  // Rebuilding replaces the whole editor, and QScrollArea::setWidget deletes the previous one
  // along with its fields, so m_fields is cleared first and the scroll position is carried over.
  const int scrolled = m_scroll->verticalScrollBar()->value();
  m_fields.clear();
  m_editor = new QWidget;
  m_rowsLayout = new QVBoxLayout(m_editor);
  // Rows, and the buttons under them, keep the form's spacing clear of each other's fields.
  m_rowsLayout->setContentsMargins(10, kFieldGap, 0, 10);
  m_rowsLayout->setSpacing(kFieldGap);
  for (int i = 0; i < m_rows.size(); ++i)
    m_rowsLayout->addWidget(buildRow(i));

  auto *last = new QHBoxLayout;
  last->setContentsMargins(76, 0, 10, 0);
  last->setSpacing(10);
  auto *batchContent = new QWidget;
  auto *batchRow = new QHBoxLayout(batchContent);
  batchRow->setContentsMargins(0, 0, 0, 0);
  batchRow->setSpacing(4);
  batchRow->addWidget(iconLabel(Icon{Icons::batch, 14, Colors::accent}));
  batchRow->addWidget(plainText(QStringLiteral("批量输入"), Colors::accent, 14));
  QWidget *batch = lightButton(batchContent, [this] { openBatchInput(); });
  batch->setObjectName(QStringLiteral("batchInput"));
  QWidget *more = lightButton(plainText(QStringLiteral("+ 继续增加链接"), Colors::black87, 14), [this] { addRow(); });
  more->setObjectName(QStringLiteral("addLinkRow"));
  last->addWidget(batch, 1);
  last->addWidget(more, 2);
  m_rowsLayout->addLayout(last);
  m_rowsLayout->addStretch(1);
  m_scroll->setWidget(m_editor);
  m_scroll->verticalScrollBar()->setValue(scrolled);
}

void LinkGroupDetailPage::addRow()
{
  m_rows.append(LinkRow{0, m_gid, {}, {}, {}});
  renderRows();
  // Deferred to the next event-loop turn, so the scroll bar's maximum already includes the new
  // row.
  QTimer::singleShot(0, m_scroll, [scroll = QPointer<QScrollArea>(m_scroll)] {
    if (scroll)
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  });
}

void LinkGroupDetailPage::removeRow(int index)
{
  if (index < 0 || index >= m_rows.size() || m_rows.size() < 2)
    return;
  // Only rows already stored on the backend (id above 0) need a delete at save time; blank new
  // rows simply vanish.
  if (m_rows[index].id > 0)
    m_removedIds.append(m_rows[index].id);
  m_rows.removeAt(index);
  renderRows();
}

QCoro::Task<void> LinkGroupDetailPage::openBatchInput()
{
  QPointer<LinkGroupDetailPage> self(this);
  auto *dialog = new LinkBatchDialog(m_gid);
  const std::optional<Json> result = co_await showDialog(dialog);
  if (!self || !result || !result->is_array())
    co_return;
  // Batch rows are appended after the current ones, which are kept; the view then scrolls near the
  // bottom, 80 pixels short of the end.
  for (const Json &link : *result)
    m_rows.append(linkRowFromJson(link));
  renderRows();
  QTimer::singleShot(0, m_scroll, [scroll = QPointer<QScrollArea>(m_scroll)] {
    if (scroll)
      scroll->verticalScrollBar()->setValue(std::max(0, scroll->verticalScrollBar()->maximum() - 80));
  });
}

void LinkGroupDetailPage::becameSaved(qint64 gid)
{
  // Acts only on the first save of a new group, and only when that save produced a number; the
  // title and actions then switch to the existing-group form.
  if (m_gid > 0 || gid <= 0)
    return;
  // The first saved link gave the new group its number: from now on the page edits that group.
  m_gid = gid;
  renderFrame();
}

QCoro::Task<void> LinkGroupDetailPage::save()
{
  QPointer<LinkGroupDetailPage> self(this);
  // m_saving blocks a second save while one is running, and every field must pass validation
  // first.
  if (m_saving || !validateFields(QList<FormField *>(m_fields.begin(), m_fields.end())))
    co_return;
  m_saving = true;
  BusyScope busy(QStringLiteral("保存链接组"));
  // Works on copies, so edits made during the awaits neither change what is sent nor disturb the
  // loop.
  const QList<LinkRow> rows = m_rows;
  const QList<qint64> removed = m_removedIds;
  qint64 gid = m_gid;
  QList<LinkRow> failed;
  QString firstFailure;
  // Every row is sent, whether already saved or not. For a new group, the first successful save
  // returns the gid the later rows use. Example: rows A, B and C start with gid 0; A is saved into
  // group 42, so B and C go to 42. If A fails, B is sent with gid 0 again.
  for (LinkRow row : rows) {
    const Json answer = co_await saveLink(row.id, gid, row.txt, row.href);
    if (isSuccess(answer)) {
      if (gid <= 0)
        gid = jsonInt(jsonAt(jsonAt(answer, "link"), "gid"));
      continue;
    }
    row.error = answerMessage(answer);
    if (firstFailure.isEmpty())
      firstFailure = row.error;
    failed.append(row);
  }
  // Removed ids are forgotten only after a successful delete, so a failed delete is retried on the
  // next save; the first message met becomes the toast.
  if (!removed.isEmpty() && gid > 0) {
    const Json answer = co_await deleteLinks(gid, removed);
    if (isSuccess(answer)) {
      if (self)
        for (qint64 id : removed)
          self->m_removedIds.removeAll(id);
    } else if (firstFailure.isEmpty()) {
      firstFailure = answerMessage(answer);
    }
  }
  // The links as the backend now holds them, then what failed, with its message.
  Json saved = Json::array();
  if (gid > 0) {
    const Json answer = co_await searchLinkGroups(gid);
    if (isSuccess(answer))
      saved = jsonAt(answer, "link_list");
    else if (firstFailure.isEmpty())
      firstFailure = answerMessage(answer);
  }
  // Members are touched from here on, so nothing more happens if the page has gone.
  if (!self)
    co_return;
  m_saving = false;
  // Failed rows take the final gid, so a later save puts them into the group created meanwhile.
  for (LinkRow &row : failed)
    row.gid = gid;
  becameSaved(gid);
  m_rows = rowsAfterSave(saved, failed);
  if (m_rows.isEmpty())
    m_rows = {LinkRow{0, m_gid, {}, {}, {}}};
  renderRows();
  // With failed rows the toast counts them, e.g. "2条链接保存失败：" followed by the first message;
  // otherwise it shows the delete's or the reload's message alone.
  if (!firstFailure.isEmpty())
    showNoticeToast(failed.isEmpty() ? firstFailure
                                     : QStringLiteral("%1条链接保存失败：%2").arg(failed.size()).arg(firstFailure));
}

void LinkGroupDetailPage::deleteGroup()
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除链接组");
  options.description = QStringLiteral("删除链接组帮同步删除相关网站的链接！");
  Alerts::showConfirmAlert([this](AlertBox *alert) { return deleteGroupConfirmed(alert); }, options);
}

QCoro::Task<void> LinkGroupDetailPage::deleteGroupConfirmed(AlertBox *alert)
{
  QPointer<LinkGroupDetailPage> self(this);
  QPointer<AlertBox> box(alert);
  const Json answer = co_await runBusy(deleteLinkGroup(m_gid));
  if (!isSuccess(answer))
    co_return; // the alert stays, with the message over it
  // The alert and the page may both be gone by now; each is closed only if it still exists, and
  // the page pops with is_delete true.
  if (box)
    box->done();
  if (self)
    Navigator::instance()->pop(self, Json{{"is_delete", true}});
}

} // namespace tarvik
