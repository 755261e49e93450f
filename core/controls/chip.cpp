/*
 * Builds a chip as a TapArea with a rounded light background holding an icon and a label in a row,
 * and reads that label back later from a property stored on the area; the tap callback runs on the
 * area's clicked signal.
 */
#include "core/controls/chip.h"

#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>

namespace tarvik {

QWidget *chip(const Icon &icon, const QString &label, std::function<void()> onTap)
{
  auto *area = new TapArea;
  area->setBackground(QColor::fromRgb(0xEE, 0xF0, 0xF4), 12);
  area->setCursor(Qt::PointingHandCursor);
  // Kept as a dynamic property so chipLabel can read the label without searching the area's
  // children.
  area->setProperty("chipLabel", label);
  auto *row = new QHBoxLayout(area);
  row->setContentsMargins(8, 4, 10, 4);
  row->setSpacing(4);
  row->addWidget(iconLabel(icon));
  row->addWidget(plainText(label, Colors::black87, 12));
  QObject::connect(area, &TapArea::clicked, area, [onTap = std::move(onTap)] {
    // A null callback makes the tap do nothing.
    if (onTap)
      onTap();
  });
  return area;
}

QString chipLabel(const QWidget *chip)
{
  // A null chip, or a widget that never got the property, yields an empty string.
  return chip ? chip->property("chipLabel").toString() : QString();
}

} // namespace tarvik
