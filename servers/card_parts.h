#pragma once

#include "core/controls/card_grid.h"

#include <QList>
#include <QString>
#include <functional>

class QToolButton;

namespace tarvik {

// The grid of the key-pair and Cloudflare pages: cards of at most 300 px, three times as wide as
// high.
CardGridView::Geometry accountCardGeometry();

struct CardMenuEntry {
  QString text;
  std::function<void()> onChosen;
};
// The "more" button of a card that opens a menu of `entries`.
QToolButton *cardMenuButton(const QList<CardMenuEntry> &entries);

} // namespace tarvik
