#include "core/shell/window_caption_bar.h"

#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"
#include "core/shell/main_window.h"
#include "core/shell/window_drag_area.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tarvik {

namespace {

QToolButton *captionButton(uint codePoint, const QString &tooltip)
{
  auto *button = new QToolButton;
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::ArrowCursor);
  button->setFont(iconFont(16));
  button->setText(iconGlyph(codePoint));
  button->setToolTip(tooltip);
  button->setFixedSize(25, 25);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: rgba(0,0,0,0.75); }"
                                       "QToolButton:hover { background: rgba(0,0,0,0.06); }"));
  return button;
}

// The white box behind the buttons with its rounded bottom-left corner.
class ButtonBox : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    const double radius = 5;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.bottomRight());
    path.lineTo(r.left() + radius, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    path.closeSubpath();
    p.fillPath(path, Qt::white);
  }
};

} // namespace

WindowCaptionBar::WindowCaptionBar(QWidget *parent) : QWidget(parent)
{
  setFixedHeight(25);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new WindowDragArea, 1);

  auto *box = new ButtonBox;
  auto *buttons = new QHBoxLayout(box);
  buttons->setContentsMargins(4, 0, 0, 0);
  buttons->setSpacing(0);
  QToolButton *minimizeButton = captionButton(Icons::minimize, QStringLiteral("最小化"));
  m_maximizeButton = captionButton(Icons::maximize, QStringLiteral("最大化"));
  QToolButton *closeButton = captionButton(Icons::closeSmall, QStringLiteral("关闭"));
  closeButton->setObjectName(QStringLiteral("captionClose"));
  buttons->addWidget(minimizeButton);
  buttons->addWidget(m_maximizeButton);
  buttons->addWidget(closeButton);
  row->addWidget(box);
  // Minimise and close stay usable whatever the overlay shows (a start-up that never ends).
  box->setObjectName(QStringLiteral("captionButtons"));
  keepAboveOverlay(box);

  connect(minimizeButton, &QToolButton::clicked, this, &WindowCaptionBar::minimize);
  connect(m_maximizeButton, &QToolButton::clicked, this, &WindowCaptionBar::toggleMaximize);
  connect(closeButton, &QToolButton::clicked, this, &WindowCaptionBar::closeWindow);
  if (auto *window = qobject_cast<MainWindow *>(MainWindow::current()))
    connect(window, &MainWindow::windowStateToggled, this, &WindowCaptionBar::syncMaximized);
  syncMaximized();
}

// The window this bar controls: the application window. A bar is built with its page, before the
// page is placed in the window, so its own top-level is not yet the window whose state it shows.
QWidget *WindowCaptionBar::hostWindow() const
{
  if (QWidget *app = MainWindow::current())
    return app;
  QWidget *w = window();
  return w != this ? w : nullptr;
}

void WindowCaptionBar::minimize()
{
  if (QWidget *w = hostWindow())
    w->showMinimized();
}

void WindowCaptionBar::toggleMaximize()
{
  QWidget *w = hostWindow();
  if (!w)
    return;
  if (!m_isMaximized)
    w->showMaximized();
  else
    w->showNormal();
  syncMaximized();
}

void WindowCaptionBar::closeWindow()
{
  // The window's close runs the exit road (MainWindow::closeEvent), once for the whole window.
  if (QWidget *w = hostWindow())
    w->close();
}

void WindowCaptionBar::syncMaximized()
{
  QWidget *w = hostWindow();
  m_isMaximized = w && w->isMaximized();
  m_maximizeButton->setText(iconGlyph(m_isMaximized ? Icons::restore : Icons::maximize));
  m_maximizeButton->setToolTip(m_isMaximized ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

} // namespace tarvik
