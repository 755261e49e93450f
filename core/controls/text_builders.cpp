/*
 * Builds styled text widgets from a few shared settings. titleText, bodyText and smallText go
 * through makeText, which applies the pixel size, weight, colour, line limit and optional tap
 * action, and each falls back to its own colour when options.color is absent. plainText changes
 * size and colour only when they are given. sectionTitle wraps a 24 px label in a padded holder,
 * and selectableText makes a mouse-selectable QLabel instead.
 */
#include "core/controls/text_builders.h"

#include "core/controls/theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

TextLabel *makeText(const QString &text, int px, int weight, const QColor &color, const TextOptions &options)
{
  auto *label = new TextLabel(text);
  label->setPixelSize(px, weight);
  label->setColor(color);
  label->setMaxLines(options.maxLines);
  if (options.onTap)
    label->setOnTap(options.onTap);
  return label;
}

} // namespace

QString withBreakPoints(const QString &text)
{
  // Each zero-width space is a break opportunity, so long words or paths can wrap at any code
  // unit; for "ab" the result is ZWSP a ZWSP b ZWSP, 2 * 2 + 1 = 5 units, exactly the reserved
  // size.
  static const QChar zeroWidthSpace(0x200B);
  QString result;
  result.reserve(text.size() * 2 + 1);
  result += zeroWidthSpace;
  for (QChar ch : text) {
    result += ch;
    result += zeroWidthSpace;
  }
  return result;
}

TextLabel *titleText(const QString &text, TextOptions options)
{
  return makeText(text, 14, QFont::Bold, options.color.value_or(Colors::black87), options);
}

TextLabel *bodyText(const QString &text, TextOptions options)
{
  return makeText(text, 14, QFont::Normal, options.color.value_or(Colors::grey), options);
}

TextLabel *smallText(const QString &text, TextOptions options)
{
  // The label holds the break-pointed text, so its text() differs from the string passed in.
  TextLabel *label = makeText(withBreakPoints(text), 12, QFont::Normal, options.color.value_or(Colors::grey), options);
  // Only tappable small text gets an inner margin of 5 px at the sides and 2 px above and below.
  if (options.onTap)
    label->setInnerMargin(QMargins(5, 2, 5, 2));
  return label;
}

TextLabel *plainText(const QString &text, const QColor &color, int pixelSize, int weight)
{
  auto *label = new TextLabel(text);
  if (pixelSize > 0)
    label->setPixelSize(pixelSize, weight);
  if (color.isValid())
    label->setColor(color);
  return label;
}

QWidget *sectionTitle(const QString &text)
{
  auto *holder = new QWidget;
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 25, 0, 5);
  auto *label = new TextLabel(text);
  label->setPixelSize(24);
  column->addWidget(label);
  return holder;
}

QLabel *selectableText(const QString &text, const QColor &color, int maxLines)
{
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFont(textFont(12));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(color.isValid() ? color : Colors::black87)));
  // A limit of 1 also turns off wrapping; the height cap is line spacing times lines plus 2 px, so
  // 3 lines at 16 px spacing give 50 px, and a limit of 0 or below leaves the height free.
  label->setWordWrap(maxLines != 1);
  if (maxLines > 0) {
    const QFontMetrics fm(label->font());
    label->setMaximumHeight(fm.lineSpacing() * maxLines + 2);
  }
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

} // namespace tarvik
