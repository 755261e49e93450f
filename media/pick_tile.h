#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

class CardGridView;
class LabeledCheckbox;

// A tile of the insert dialogs' grids (a snippet group, an album): a card with the name in bold
// under an optional picture, and a small box in its top right corner. A tap on the card toggles,
// the box sets.
struct PickTile {
  QString name;
  QWidget *picture = nullptr; // above the name; nothing: the name alone
  bool ticked = false;
  std::function<void()> onToggle;
  std::function<void(bool)> onSet;
};
QWidget *makePickTile(const PickTile &tile, QWidget *parent);
// Shows the tick on a tile made by makePickTile.
void showPickTileTicked(QWidget *tile, bool ticked);
// The box of a tile (tests).
LabeledCheckbox *pickTileBox(QWidget *tile);

// A piece of text in a row of fields that keeps its whole width (it neither wraps nor elides).
QWidget *rowText(const QString &text);
// Keeps `label` (a text beside a box) at its whole width.
void keepWhole(QWidget *label);

} // namespace tarvik
