/*
 * Builds the chrome around one route page: a row with the side menu on the left and a content
 * widget on the right. The content widget holds a column with a title area (hidden until a title
 * or actions are set) and the body, plus a caption bar, back button and optional bottom bar. These
 * last three sit outside any layout and are positioned by placeOverlays whenever the content is
 * resized. refresh runs on show and on each navigator stack change while visible; it syncs the
 * menu, decides whether back is possible and picks one of two back button looks. goBack asks the
 * navigator to confirm leaving, then pops the page with the stored back result.
 */
#include "core/shell/page_frame.h"

#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/side_menu.h"
#include "core/shell/window_caption_bar.h"
#include "core/shell/window_drag_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// Width of the title's left gap, and what rebuildTitleRow adds to the column's left margin when no
// title row is shown (8 + 60 = 68).
constexpr int kBackGap = 60; // what the back button takes at the left of the title or body
} // namespace

PageFrame::PageFrame(QWidget *page) : QWidget(page), m_page(page)
{
  setObjectName(QStringLiteral("pageFrame"));
  // The white ground through the palette, not a style sheet: a style sheet here would make every
  // widget of the page a style-sheet widget, polished again each time a card or row joins it.
  fillBackground(this, Qt::white);

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_sideMenu = new SideMenu;
  row->addWidget(m_sideMenu);
  m_content = new QWidget;
  // The filter catches the content's resizes, because the caption bar, back button and bottom bar
  // are not in a layout and must be placed again by hand.
  m_content->installEventFilter(this);
  row->addWidget(m_content, 1);

  // The frame column: optional title area, then the body.
  auto *columnWidget = new QWidget(m_content);
  // This widget has no layout of its own parent; placeOverlays finds it by this object name and
  // stretches it over the whole content rect.
  columnWidget->setObjectName(QStringLiteral("frameColumn"));
  m_column = new QVBoxLayout(columnWidget);
  m_column->setContentsMargins(8, 0, 0, 0);
  m_column->setSpacing(0);

  m_titleArea = new QWidget;
  auto *titleColumn = new QVBoxLayout(m_titleArea);
  // The top 25 pixels match the height placeOverlays gives the caption bar, which lies over them.
  titleColumn->setContentsMargins(0, 25, 0, 0); // room for the caption bar
  titleColumn->setSpacing(0);
  auto *titleHolder = new QWidget;
  auto *holderLayout = new QVBoxLayout(titleHolder);
  holderLayout->setContentsMargins(0, 10, 10, 0);
  m_titleRow = new WindowDragArea;
  m_titleRow->setFixedHeight(50);
  auto *titleLine = new QHBoxLayout(m_titleRow);
  titleLine->setContentsMargins(0, 0, 0, 0);
  titleLine->setSpacing(0);
  m_titleGap = new QWidget;
  m_titleGap->setFixedWidth(kBackGap);
  titleLine->addWidget(m_titleGap);
  m_titleLabel = new TextLabel(QString());
  m_titleLabel->setPixelSize(18);
  m_titleLabel->setMaxLines(1);
  m_titleLabel->setColor(Colors::black87);
  // Presses pass through the label to the title row beneath it.
  m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLine->addWidget(m_titleLabel, 1);
  m_actionsLayout = new QHBoxLayout;
  m_actionsLayout->setSpacing(8);
  titleLine->addLayout(m_actionsLayout);
  holderLayout->addWidget(m_titleRow);
  titleColumn->addWidget(titleHolder);
  titleColumn->addSpacing(10);
  auto *divider = new QWidget;
  divider->setFixedHeight(2);
  fillBackground(divider, Colors::divider);
  titleColumn->addWidget(divider);
  m_column->addWidget(m_titleArea);
  // Stays hidden until rebuildTitleRow finds a title or actions.
  m_titleArea->hide();

  m_bodyHolder = new QWidget;
  m_bodyLayout = new QVBoxLayout(m_bodyHolder);
  m_bodyLayout->setContentsMargins(0, 0, 0, 0);
  m_column->addWidget(m_bodyHolder, 1);

  // The caption bar and back button are children of the content but not of the column, so they
  // float above it wherever placeOverlays puts them.
  m_captionBar = new WindowCaptionBar(m_content);

  m_backButton = new QToolButton(m_content);
  m_backButton->setObjectName(QStringLiteral("backButton"));
  m_backButton->setFocusPolicy(Qt::NoFocus);
  m_backButton->setToolTip(QStringLiteral("返回"));
  m_backButton->setText(iconGlyph(Icons::back));
  m_backButton->hide();
  connect(m_backButton, &QToolButton::clicked, this, [this] { goBack(); });

  // Connected only when a navigator exists as the frame is built. A hidden frame skips the change,
  // and showEvent refreshes it once it is shown.
  if (Navigator *nav = Navigator::current())
    connect(nav, &Navigator::stackChanged, this, [this] {
      if (isVisible())
        refresh();
    });
}

void PageFrame::setBody(QWidget *body)
{
  // The previous body is deleted later, and the new one is appended below whatever the layout
  // still holds.
  if (m_body)
    m_body->deleteLater();
  m_body = body;
  if (body)
    m_bodyLayout->addWidget(body);
}

void PageFrame::setTitle(const QString &title)
{
  m_title = title;
  rebuildTitleRow();
}

void PageFrame::setActions(const QList<QWidget *> &actions)
{
  // Every earlier action widget is deleted (later) along with its layout item before the new list
  // is added.
  while (QLayoutItem *item = m_actionsLayout->takeAt(0)) {
    if (QWidget *w = item->widget())
      w->deleteLater();
    delete item;
  }
  for (QWidget *action : actions)
    m_actionsLayout->addWidget(action);
  m_hasActions = !actions.isEmpty();
  rebuildTitleRow();
}

void PageFrame::setBottomBar(QWidget *bar)
{
  // Passing the current bar again keeps it. A new bar is reparented onto the content so that it
  // floats over the column's bottom edge.
  if (m_bottomBar && m_bottomBar != bar)
    m_bottomBar->deleteLater();
  m_bottomBar = bar;
  if (bar) {
    bar->setParent(m_content);
    bar->show();
  }
  placeOverlays();
}

void PageFrame::setHideBackButton(bool hide)
{
  m_hideBackButton = hide;
  refresh();
}

void PageFrame::setBackResult(const Json &result)
{
  m_backResult = result;
}

bool PageFrame::canGoBack() const
{
  // Back needs both the flag off and a navigator that has a page below this frame's page.
  if (m_hideBackButton)
    return false;
  Navigator *nav = Navigator::current();
  return nav && nav->hasPageBelow(m_page);
}

QWidget *PageFrame::backButton() const
{
  return m_backButton;
}

QWidget *PageFrame::titleRow() const
{
  // Null while the title area is hidden, because neither a title nor actions are set.
  return m_titleArea->isHidden() ? nullptr : m_titleRow;
}

QCoro::Task<void> PageFrame::goBack()
{
  // Both guards matter because the frame or page may be deleted while the question is open. The
  // stack is checked again after the await, because it may have changed meanwhile.
  QPointer<PageFrame> self(this);
  QPointer<QWidget> page = m_page;
  Navigator *nav = Navigator::current();
  if (!nav || !nav->hasPageBelow(page))
    co_return;
  const bool agreed = co_await nav->confirmLeavingPage(page);
  // The result is read after the question: a save made from it is what goes back.
  nav = Navigator::current();
  if (agreed && self && page && nav && nav->hasPageBelow(page))
    nav->pop(page, self->m_backResult);
}

void PageFrame::rebuildTitleRow()
{
  m_titleArea->setVisible(!m_title.isEmpty() || m_hasActions);
  m_titleLabel->setText(m_title);
  const bool back = canGoBack();
  // The gap shows only when back is possible, keeping the title clear of the button. Without a
  // title area the whole column shifts instead: a left margin of 68 rather than 8.
  m_titleGap->setVisible(back);
  // Without a title row the back button would lie over the body's first line: the body starts
  // right of it, as the title does.
  m_column->setContentsMargins(back && m_titleArea->isHidden() ? 8 + kBackGap : 8, 0, 0, 0);
}

void PageFrame::refresh()
{
  m_sideMenu->sync();
  const bool back = canGoBack();
  rebuildTitleRow();
  // A style sheet set again re-polishes the button even when it is the same: set on a change only.
  const int look = selectedSectionHasEntries() || !selectedSection(buildMenuSections()).is_object() ? 0 : 1;
  // Look 0 applies when the selected section has entries or no section is selected as an object;
  // otherwise look 1. m_backLook starts at -1, so the first refresh always applies a look.
  if (look != m_backLook) {
    m_backLook = look;
    if (look == 0) {
      m_backButton->setFont(iconFont(40));
      m_backButton->setFixedSize(60, 60);
      m_backButton->move(5, 26);
      m_backButton->setStyleSheet(
          QStringLiteral("QToolButton { border: none; border-radius: 30px; color: %1; background: transparent; }"
                         "QToolButton:hover { background: rgba(83,109,254,0.10); }")
              .arg(Colors::accent.name()));
    } else {
      m_backButton->setFont(iconFont(30));
      m_backButton->setFixedSize(47, 47);
      m_backButton->move(5, 30);
      m_backButton->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 23px; color: white;"
                                                 " background: %1; }")
                                      .arg(colorCss(Colors::black45)));
    }
  }
  // Visibility is set on every refresh, after the look, so a hidden flag or an empty stack below
  // takes effect at once.
  m_backButton->setVisible(back);
  placeOverlays();
}

void PageFrame::placeOverlays()
{
  // The stacking order comes from the raise order: the caption bar over the column, then the back
  // button, and the bottom bar last, above all of them.
  const QRect area = m_content->rect();
  if (QWidget *column = m_content->findChild<QWidget *>(QStringLiteral("frameColumn"), Qt::FindDirectChildrenOnly))
    column->setGeometry(area);
  m_captionBar->setGeometry(0, 0, area.width(), 25);
  m_captionBar->raise();
  if (m_backButton->isVisible())
    m_backButton->raise();
  if (m_bottomBar) {
    // The larger of the bar's size hint and minimum height, placed flush with the bottom. For
    // example, with an area 800 high, hint 56 and minimum 60, the bar sits at y 740 and is 60
    // high.
    const int height = qMax(m_bottomBar->sizeHint().height(), m_bottomBar->minimumHeight());
    m_bottomBar->setGeometry(0, area.height() - height, area.width(), height);
    m_bottomBar->raise();
  }
}

void PageFrame::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  // Catches up on stack changes missed while the frame was hidden.
  refresh();
}

bool PageFrame::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_content && event->type() == QEvent::Resize)
    placeOverlays();
  return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
