#pragma once

#include "core/controls/text_label.h"

#include <QColor>
#include <functional>
#include <optional>

class QLabel;

namespace tarvik {

struct TextOptions {
  std::optional<QColor> color; // the builder's default when absent
  int maxLines = 0;            // below 1: no limit
  std::function<void()> onTap;
};

// Bold 14 px, black87 by default, one line by default, cut with an ellipsis.
TextLabel *titleText(const QString &text, TextOptions options = {.color = {}, .maxLines = 1, .onTap = {}});
TextLabel *bodyText(const QString &text, TextOptions options = {});  // 14 px, grey by default
TextLabel *smallText(const QString &text, TextOptions options = {}); // 12 px, breaks anywhere
// `pixelSize` 0 keeps the surrounding size.
TextLabel *plainText(const QString &text, const QColor &color = {}, int pixelSize = 0, int weight = QFont::Normal);
QWidget *sectionTitle(const QString &text); // 24 px heading, 25 px above and 5 px below
// Selectable with the mouse; at most `maxLines` lines are shown.
QLabel *selectableText(const QString &text, const QColor &color, int maxLines);

// The text with a zero-width space before, between and after every UTF-16 code unit.
QString withBreakPoints(const QString &text);

} // namespace tarvik
