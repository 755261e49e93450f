/*
 * Provides shared pieces of the account card pages: the grid geometry they use, and the card's
 * "more" button whose menu entries each run their own callback.
 */
#include "servers/card_parts.h"

#include "core/controls/icons.h"
#include "core/controls/theme.h"

#include <QMenu>
#include <QToolButton>

namespace tarvik {

CardGridView::Geometry accountCardGeometry()
{
  return CardGridView::Geometry{
      .maxCardWidth = 300, .aspect = 3.0, .cardHeight = 0, .spacing = 12, .margins = QMargins(12, 16, 16, 16)};
}

QToolButton *cardMenuButton(const QList<CardMenuEntry> &entries)
{
  auto *more = new QToolButton;
  more->setObjectName(QStringLiteral("cardMenu"));
  more->setAutoRaise(true);
  more->setFont(iconFont(20));
  more->setText(iconGlyph(Icons::more));
  more->setCursor(Qt::PointingHandCursor);
  // The button opens its menu on click, and the stylesheet hides the menu arrow Qt would otherwise
  // draw.
  more->setPopupMode(QToolButton::InstantPopup);
  more->setStyleSheet(
      QStringLiteral("QToolButton { border: none; color: %1; } QToolButton::menu-indicator { image: none; }")
          .arg(colorCss(Colors::grey)));
  auto *menu = new QMenu(more);
  for (const CardMenuEntry &entry : entries)
    QObject::connect(menu->addAction(entry.text), &QAction::triggered, more, entry.onChosen);
  more->setMenu(menu);
  return more;
}

} // namespace tarvik
