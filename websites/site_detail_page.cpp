/*
 * A page for one website that browses the folders on its host server. The constructor builds a
 * hidden path bar, column headings and a scrollable list. firstShown then loads the root folder
 * after the first frame. Each successful loadSiteFiles stores the path and entries, then redraws
 * the path bar and the rows. Double clicks on folder rows and taps on path pieces feed back into
 * loadSiteFiles, so the current path and the files shown come from the last successful listing.
 */
#include "websites/site_detail_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/icons.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/shell/page_frame.h"
#include "websites/site_deletion.h"
#include "websites/site_pack_export_dialog.h"
#include "websites/site_tool_checks.h"
#include "websites/site_tool_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor kBand = QColor::fromRgb(0xF3, 0xF4, 0xF6);

// One entry of the folder: reacts to a double click only.
class FileRow : public QWidget {
public:
  // Name, modified time and size take 3, 2 and 1 parts of the width. Folders show "-" as their
  // size and a yellow folder icon.
  FileRow(const Json &file, std::function<void()> onDoubleClick) : m_onDoubleClick(std::move(onDoubleClick))
  {
    setFixedHeight(40);
    const bool isDir = jsonBool(jsonAt(file, "is_dir"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(0);
    auto *nameBox = new QHBoxLayout;
    nameBox->setSpacing(10);
    nameBox->addWidget(
        iconLabel(Icon{isDir ? Icons::folder : Icons::document, 20, isDir ? QColor(0xF5B400) : Colors::grey}));
    TextLabel *name = plainText(jsonText(jsonAt(file, "name")), Colors::black87, 14);
    name->setObjectName(QStringLiteral("fileName"));
    nameBox->addWidget(name, 1);
    row->addLayout(nameBox, 3);
    row->addWidget(smallText(jsonText(jsonAt(file, "up_time")), {.color = Colors::black54, .maxLines = 1, .onTap = {}}),
                   2);
    row->addWidget(smallText(isDir ? QStringLiteral("-") : jsonText(jsonAt(file, "size")),
                             {.color = Colors::black54, .maxLines = 1, .onTap = {}}),
                   1);
  }

protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override
  {
    // The base handler runs first, then the callback if one was given.
    QWidget::mouseDoubleClickEvent(event);
    if (m_onDoubleClick)
      m_onDoubleClick();
  }

private:
  std::function<void()> m_onDoubleClick;
};

// Wraps content in a grey box styled by its object name. With lines set, divider-coloured top and
// bottom borders join the same rule.
QWidget *band(QWidget *content, bool lines)
{
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("band"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  box->setStyleSheet(
      QStringLiteral("#band { background: %1; %2 }")
          .arg(kBand.name(), lines ? QStringLiteral("border-top: 1px solid %1; border-bottom: 1px solid %1;")
                                         .arg(Colors::divider.name())
                                   : QString()));
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return box;
}

void clearLayout(QLayout *layout)
{
  // Each taken item is deleted at once, but its widget only through deleteLater. Destruction waits
  // for the event loop, so a widget still on the call stack is not destroyed under it.
  while (QLayoutItem *item = layout->takeAt(0)) {
    if (QWidget *widget = item->widget())
      widget->deleteLater();
    delete item;
  }
}

} // namespace

QString siteDetailTitle(const Json &site)
{
  const Json domains = jsonAt(site, "domain");
  // Example: domain ["a.com","b.com"] with title "Shop" gives "a.com - Shop", while title "a.com"
  // gives just "a.com". A domain that is not an array is read as text directly.
  const QString domain = domains.is_array() && !domains.empty() ? jsonText(domains.front()) : jsonText(domains);
  const QString title = jsonText(jsonAt(site, "title"));
  return title == domain ? domain : domain + QStringLiteral(" - ") + title;
}

SiteDetailPage::SiteDetailPage(Json site, QWidget *parent)
    : FramedPage(parent), m_site(std::move(site)), m_webId(jsonInt(jsonAt(m_site, "id"))),
      m_hostId(jsonInt(jsonAt(m_site, "host_id"))), m_root(jsonText(jsonAt(m_site, "path")))
{
  frame()->setTitle(siteDetailTitle(m_site));
  frame()->setActions(buildActions());

  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_pathBar = new QWidget;
  m_pathBar->setObjectName(QStringLiteral("pathBar"));
  m_pathBar->setAttribute(Qt::WA_StyledBackground, true);
  m_pathBar->setStyleSheet(QStringLiteral("#pathBar { background: %1; }").arg(kBand.name()));
  m_pathBar->setFixedHeight(40);
  // The layout is created now, with no items, so showPathBar can reach it through layout(). The
  // bar stays hidden until a listing gives pieces.
  new QHBoxLayout(m_pathBar);
  m_pathBar->hide();
  column->addWidget(m_pathBar);
  column->addSpacing(6);

  auto *headings = new QWidget;
  headings->setFixedHeight(36);
  auto *headingRow = new QHBoxLayout(headings);
  headingRow->setContentsMargins(15, 0, 15, 0);
  headingRow->setSpacing(0);
  headingRow->addWidget(plainText(QStringLiteral("文件名"), Colors::black54, 13, QFont::Bold), 3);
  headingRow->addWidget(plainText(QStringLiteral("修改时间"), Colors::black54, 13, QFont::Bold), 2);
  headingRow->addWidget(plainText(QStringLiteral("大小"), Colors::black54, 13, QFont::Bold), 1);
  column->addWidget(band(headings, true));

  m_list = new QWidget;
  m_rows = new QVBoxLayout(m_list);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(0);
  auto *scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(m_list);
  column->addWidget(scroll, 1);
  frame()->setBody(body);
  // The list starts empty, so the placeholder shows until the first listing arrives.
  showFiles();
}

QList<QWidget *> SiteDetailPage::buildActions()
{
  QWidget *remove = iconTextButton(
      iconLabel(Icon{Icons::trash, 18, Colors::red}),
      [this] {
        // The detail page passes no route map, so after a deletion the list opens with its
        // defaults.
        confirmDeleteSites(SiteDeletion{this, SiteTarget::row(m_webId), std::nullopt});
      },
      plainText(QStringLiteral("删除"), Colors::red, 14), QMargins(6, 4, 6, 4), QStringLiteral("删除网站"), 4);
  remove->setObjectName(QStringLiteral("deleteSite"));
  QWidget *refresh = iconTextButton(
      iconLabel(Icon{Icons::refresh, 18, Colors::accent}),
      [this] { loadSiteFiles(m_current.isEmpty() ? m_root : m_current, true); },
      plainText(QStringLiteral("刷新"), Colors::accent, 14), QMargins(6, 4, 6, 4), QStringLiteral("刷新目录"), 4);
  refresh->setObjectName(QStringLiteral("refreshFiles"));
  const qint64 webId = m_webId;
  QWidget *pack = iconTextButton(
      plainText(QStringLiteral("生成站包"), Qt::white, 13, QFont::Bold),
      [this, webId] { showSitePackExportDialog(this, webId); }, iconLabel(Icon{Icons::pack, 16, Qt::white}),
      QMargins(12, 6, 10, 6), {}, 4);
  pack->setObjectName(QStringLiteral("exportSite"));
  pack->setStyleSheet(
      QStringLiteral("#exportSite { background: %1; border-radius: 4px; }").arg(colorCss(Colors::accent)));
  pack->setAttribute(Qt::WA_StyledBackground, true);
  return {remove, refresh, pack};
}

void SiteDetailPage::firstShown()
{
  // After the first frame is on screen.
  QTimer::singleShot(0, this, [this] { loadSiteFiles(m_root, false); });
}

QCoro::Task<bool> SiteDetailPage::loadSiteFiles(QString path, bool refresh)
{
  QPointer<SiteDetailPage> self(this);
  // self guards the await: a page destroyed while the request runs is not touched. A failed answer
  // leaves the old path and rows on screen.
  const Json answer = co_await runBusy(searchServerFiles(m_hostId, path, refresh));
  if (!self || !isSuccess(answer))
    co_return false;
  self->m_current = path;
  // A missing or non-array file_list becomes an empty list, which shows the placeholder.
  self->m_files = jsonAt(answer, "file_list").is_array() ? jsonAt(answer, "file_list") : Json::array();
  self->showPathBar();
  self->showFiles();
  co_return true;
}

QStringList SiteDetailPage::pathPieces() const
{
  return pathBarPieces(m_root, m_current);
}

void SiteDetailPage::openPathPiece(qsizetype index)
{
  const QStringList pieces = pathPieces();
  // Any index outside the pieces, including -1 from the home button, goes back to the root.
  if (index < 0 || index >= pieces.size()) {
    loadSiteFiles(m_root);
    return;
  }
  loadSiteFiles(pathBarTarget(m_root, pieces, index));
}

void SiteDetailPage::openEntry(const Json &file)
{
  if (!jsonBool(jsonAt(file, "is_dir")))
    return;
  // A name that would climb out of the folder or name two levels at once is not followed.
  if (const std::optional<QString> path = childFolderPath(m_current, jsonText(jsonAt(file, "name"))))
    loadSiteFiles(*path);
}

void SiteDetailPage::showPathBar()
{
  QLayout *row = m_pathBar->layout();
  clearLayout(row);
  const QStringList pieces = pathPieces();
  // With no pieces the bar is hidden and left empty.
  m_pathBar->setVisible(!pieces.isEmpty());
  if (pieces.isEmpty())
    return;
  row->setContentsMargins(15, 0, 15, 0);
  row->setSpacing(2);
  QToolButton *home = iconButton(
      Icon{Icons::home, 18, Colors::accent}, [this] { openPathPiece(-1); }, 22, QStringLiteral("根目录"));
  home->setObjectName(QStringLiteral("pathHome"));
  row->addWidget(home);
  // A slash precedes every piece. All but the last are links carrying their own index; the last,
  // the folder on screen, is grey plain text.
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    row->addWidget(plainText(QStringLiteral(" / "), Colors::black87, 14, QFont::Bold));
    const bool last = i == pieces.size() - 1;
    TextLabel *piece =
        last ? plainText(pieces[i], Colors::grey, 14, QFont::Bold)
             : titleText(pieces[i], {.color = Colors::accent, .maxLines = 1, .onTap = [this, i] { openPathPiece(i); }});
    piece->setObjectName(QStringLiteral("pathPiece"));
    row->addWidget(piece);
  }
  // The cast holds because the constructor gave the bar a QHBoxLayout.
  static_cast<QHBoxLayout *>(row)->addStretch(1);
}

void SiteDetailPage::showFiles()
{
  clearLayout(m_rows);
  if (m_files.empty()) {
    m_rows->addWidget(new EmptyPlaceholder(QStringLiteral("当前目录没有文件")));
    return;
  }
  for (const Json &file : m_files) {
    // Each row captures its own copy of the entry, so opening it does not depend on m_files
    // staying unchanged.
    auto *row = new FileRow(file, [this, file] { openEntry(file); });
    row->setObjectName(QStringLiteral("fileRow"));
    m_rows->addWidget(row);
  }
  // A trailing stretch keeps short lists at the top of the scroll area.
  m_rows->addStretch(1);
}

} // namespace tarvik
