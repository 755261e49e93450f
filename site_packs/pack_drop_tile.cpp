/*
 * Paints the drop tile for pack files as a translucent white rounded rectangle with a thin border.
 * An upload icon and a prompt sit centred between two stretches. An optional round help button in
 * the top-right corner opens the how-to page in the browser. The icon and text change colour
 * whenever the drop area's hoverChanged signal reports that a drag entered or left.
 */
#include "site_packs/pack_drop_tile.h"

#include "core/controls/icons.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// Icon colour while a drag hovers: near-opaque black with alpha 0xDD.
const QColor iconDefault = QColor::fromRgba(0xDD000000);
} // namespace

PackDropTile::PackDropTile(const QString &howToUrl, QWidget *parent) : FileDropArea(parent)
{
  setObjectName(QStringLiteral("packDropTile"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addStretch(1);
  m_icon = new QLabel(iconGlyph(Icons::upload));
  m_icon->setFont(iconFont(48));
  m_icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(m_icon);
  m_text = new QLabel(QStringLiteral("将站包拖到此处"));
  m_text->setTextFormat(Qt::PlainText);
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setFont(textFont(14));
  layout->addWidget(m_text);
  layout->addStretch(1);

  // The button exists only for a non-empty URL; resizeEvent checks for it before placing it.
  if (!howToUrl.isEmpty()) {
    m_howToButton = new QToolButton(this);
    m_howToButton->setObjectName(QStringLiteral("howToButton"));
    m_howToButton->setFixedSize(20, 20);
    m_howToButton->setFont(iconFont(16));
    m_howToButton->setText(iconGlyph(Icons::help));
    m_howToButton->setToolTip(QStringLiteral("点击查看如何制作站包"));
    m_howToButton->setCursor(Qt::PointingHandCursor);
    m_howToButton->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border: none;"
                                                " border-radius: 10px; padding: 0; }")
                                     .arg(colorCss(Colors::accent)));
    // The URL is captured by value, so the button keeps working after the caller's string is gone.
    connect(m_howToButton, &QToolButton::clicked, this, [howToUrl] { openInBrowser(howToUrl); });
  }
  connect(this, &FileDropArea::hoverChanged, this, &PackDropTile::showHovering);
  // The signal fires only on a change, so the idle colours are set once here.
  showHovering(false);
}

void PackDropTile::showHovering(bool hovering)
{
  const QColor text = hovering ? Colors::accent : Colors::grey;
  const QColor icon = hovering ? iconDefault : Colors::grey;
  m_text->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(text)));
  m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(icon)));
}

void PackDropTile::resizeEvent(QResizeEvent *event)
{
  FileDropArea::resizeEvent(event);
  if (m_howToButton) {
    // The button is not in the layout, so each resize pins it 5 px in from the top-right corner
    // and raises it above the laid-out labels.
    m_howToButton->move(width() - m_howToButton->width() - 5, 5);
    m_howToButton->raise();
  }
}

void PackDropTile::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset keeps the 0.5 px border inside the widget. The fill alpha of 179 gives
  // about 70 % white.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.fillPath(path, QColor(255, 255, 255, 179));
  p.setPen(QPen(QColor::fromRgba(0x28424242), 0.5));
  p.drawPath(path);
}

} // namespace tarvik
