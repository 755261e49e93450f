#include "site_packs/pack_drop_tile.h"

#include "core/dialogs/alerts.h"
#include "core/controls/theme.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr uint uploadIcon = 0xE2C3;
constexpr uint helpIcon = 0xE8FD;
const QColor iconDefault = QColor::fromRgba(0xDD000000);
} // namespace

PackDropTile::PackDropTile(const QString &howToUrl, QWidget *parent) : QFrame(parent)
{
  setObjectName(QStringLiteral("packDropTile"));
  setAcceptDrops(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addStretch(1);
  m_icon = new QLabel(iconGlyph(uploadIcon));
  m_icon->setFont(iconFont(48));
  m_icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(m_icon);
  m_text = new QLabel(QStringLiteral("将站包拖到此处"));
  m_text->setTextFormat(Qt::PlainText);
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setFont(textFont(14));
  layout->addWidget(m_text);
  layout->addStretch(1);

  if (!howToUrl.isEmpty()) {
    m_howToButton = new QToolButton(this);
    m_howToButton->setObjectName(QStringLiteral("howToButton"));
    m_howToButton->setFixedSize(20, 20);
    m_howToButton->setFont(iconFont(16));
    m_howToButton->setText(iconGlyph(helpIcon));
    m_howToButton->setToolTip(QStringLiteral("点击查看如何制作站包"));
    m_howToButton->setCursor(Qt::PointingHandCursor);
    m_howToButton->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border: none;"
                                                " border-radius: 10px; padding: 0; }")
                                     .arg(colorCss(Colors::accent)));
    connect(m_howToButton, &QToolButton::clicked, this, [howToUrl] { openInBrowser(howToUrl); });
  }
  setHovering(false);
}

QStringList PackDropTile::droppedPaths(const QList<QUrl> &urls)
{
  QStringList paths;
  for (const QUrl &url : urls)
    paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
  return paths;
}

void PackDropTile::setHovering(bool hovering)
{
  const bool changed = hovering != m_hovering;
  m_hovering = hovering;
  const QColor text = hovering ? Colors::accent : Colors::grey;
  const QColor icon = hovering ? iconDefault : Colors::grey;
  m_text->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(text)));
  m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(icon)));
  if (changed)
    emit hoveringChanged(hovering);
}

void PackDropTile::dragEnterEvent(QDragEnterEvent *event)
{
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setHovering(true);
}

void PackDropTile::dragMoveEvent(QDragMoveEvent *event)
{
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void PackDropTile::dragLeaveEvent(QDragLeaveEvent *event)
{
  QFrame::dragLeaveEvent(event);
  setHovering(false);
}

void PackDropTile::dropEvent(QDropEvent *event)
{
  setHovering(false);
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(droppedPaths(event->mimeData()->urls()));
}

void PackDropTile::resizeEvent(QResizeEvent *event)
{
  QFrame::resizeEvent(event);
  if (m_howToButton) {
    m_howToButton->move(width() - m_howToButton->width() - 5, 5);
    m_howToButton->raise();
  }
}

void PackDropTile::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.fillPath(path, QColor(255, 255, 255, 179));
  p.setPen(QPen(QColor::fromRgba(0x28424242), 0.5));
  p.drawPath(path);
}

} // namespace tarvik
