/*
 * Lays out plain text itself. layoutAt splits the text at newlines, wraps each paragraph with
 * QTextLayout at the width minus the inner margins, and, once the line limit is reached with text
 * left over, folds the rest into one elided line. The lines for the last width asked are cached in
 * mutable members, so heightForWidth, sizeHint, paint and the test queries reuse them. Every
 * setter that changes the text, font, margins or limit clears that cache through forgetLayout and
 * then asks for new geometry. A tap fires on a left release inside the widget, which shows a hover
 * fill.
 */
#include "core/controls/text_label.h"

#include "core/controls/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace tarvik {

namespace {
constexpr int kNaturalWidthCap = 480; // a wrapping text does not ask for more than this
}

TextLabel::TextLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
  // The policy must carry height-for-width itself, besides hasHeightForWidth, for layouts to ask
  // heightForWidth of this label.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TextLabel::setText(const QString &text)
{
  // Equal text returns early, so the cached layout survives.
  if (text == m_text)
    return;
  m_text = text;
  forgetLayout();
  updateGeometry();
  update();
}

void TextLabel::setColor(const QColor &color)
{
  m_color = color;
  update();
}

void TextLabel::setPixelSize(int px, int weight)
{
  setFont(textFont(px, weight)); // the font change forgets the layout
  updateGeometry();
}

void TextLabel::setMaxLines(int lines)
{
  m_maxLines = lines;
  forgetLayout();
  updateGeometry();
  update();
}

void TextLabel::setOnTap(std::function<void()> onTap)
{
  m_onTap = std::move(onTap);
  setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setAttribute(Qt::WA_Hover, bool(m_onTap));
}

void TextLabel::setAlignment(Qt::Alignment alignment)
{
  m_alignment = alignment;
  update();
}

void TextLabel::setInnerMargin(const QMargins &margin)
{
  m_margin = margin;
  forgetLayout();
  updateGeometry();
}

void TextLabel::forgetLayout()
{
  m_layoutWidth = -1;
  m_naturalWidth = -1;
}

void TextLabel::changeEvent(QEvent *event)
{
  if (event->type() == QEvent::FontChange)
    forgetLayout();
  QWidget::changeEvent(event);
}

const TextLabel::Layout &TextLabel::layoutAt(int width) const
{
  // Only the exact last width hits the cache; any other width recomputes and replaces the single
  // cached entry.
  if (width == m_layoutWidth)
    return m_layout;
  m_layoutWidth = width;
  m_layout = Layout();
  Layout &result = m_layout;
  // At least 1, so margins wider than the widget still give QTextLayout a positive line width.
  const int room = qMax(1, width - m_margin.left() - m_margin.right());
  const QFontMetrics fm(font());
  const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
  for (int pi = 0; pi < paragraphs.size(); ++pi) {
    const QString &paragraph = paragraphs[pi];
    QTextLayout layout(paragraph, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid())
        break;
      line.setLineWidth(room);
      spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // When no line was made, as can happen for an empty paragraph, one empty span keeps it as a
    // blank line.
    if (spans.isEmpty())
      spans.append({0, 0});
    for (int li = 0; li < spans.size(); ++li) {
      // True when the next stored line would be the limit's last, e.g. limit 2 with one line
      // stored; if text follows, the rest of this paragraph and all later paragraphs, joined by
      // spaces, are elided to the room and layout stops, marked elided.
      const bool lastAllowed = m_maxLines > 0 && result.lines.size() == m_maxLines - 1;
      const bool moreFollows = li < spans.size() - 1 || pi < paragraphs.size() - 1;
      if (lastAllowed && moreFollows) {
        // The rest of the text goes into the last line, cut with an ellipsis.
        QString rest = paragraph.mid(spans[li].first);
        for (int pj = pi + 1; pj < paragraphs.size(); ++pj)
          rest += QLatin1Char(' ') + paragraphs[pj];
        result.lines << fm.elidedText(rest, Qt::ElideRight, room);
        result.elided = true;
        return result;
      }
      result.lines << paragraph.mid(spans[li].first, spans[li].second);
    }
  }
  return result;
}

int TextLabel::lineCountAt(int width) const
{
  return int(layoutAt(width).lines.size());
}

bool TextLabel::isElidedAt(int width) const
{
  return layoutAt(width).elided;
}

QString TextLabel::shownTextAt(int width) const
{
  return layoutAt(width).lines.join(QLatin1Char('\n'));
}

int TextLabel::heightForWidth(int width) const
{
  const QFontMetrics fm(font());
  // Counts the laid-out lines, so a line limit also caps the height.
  return lineCountAt(width) * fm.lineSpacing() + m_margin.top() + m_margin.bottom();
}

QSize TextLabel::sizeHint() const
{
  const QFontMetrics fm(font());
  // Widest paragraph advance, cached until forgetLayout; with a limit other than 1 a 700 px
  // paragraph gives 702, capped to 480, plus the side margins.
  if (m_naturalWidth < 0) {
    m_naturalWidth = 0;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
      m_naturalWidth = qMax(m_naturalWidth, fm.horizontalAdvance(paragraph));
  }
  int natural = m_naturalWidth + 2; // rounding of the advance
  if (m_maxLines != 1)
    natural = qMin(natural, kNaturalWidthCap);
  const int width = natural + m_margin.left() + m_margin.right();
  return {width, heightForWidth(width)};
}

QSize TextLabel::minimumSizeHint() const
{
  const QFontMetrics fm(font());
  // One line just wide enough for an ellipsis, plus the margins.
  return {m_margin.left() + m_margin.right() + fm.horizontalAdvance(QStringLiteral("…")),
          fm.lineSpacing() + m_margin.top() + m_margin.bottom()};
}

void TextLabel::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  // The faint fill covers the whole rect, margins included, and only for tappable labels.
  if (m_onTap && m_hover)
    p.fillRect(rect(), QColor(0, 0, 0, 0x0A));
  p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
  p.setFont(font());
  const QFontMetrics fm(font());
  // Laid out at the full widget width, the same width heightForWidth receives, while drawing uses
  // the contents rect minus the margins.
  const Layout &layout = layoutAt(width());
  const QRect area = contentsRect().marginsRemoved(m_margin);
  const int blockHeight = int(layout.lines.size()) * fm.lineSpacing();
  int y = area.top();
  // The whole block shifts as one; the offset is clamped at 0, so a block taller than the area
  // starts at the top.
  if (m_alignment & Qt::AlignVCenter)
    y += qMax(0, (area.height() - blockHeight) / 2);
  else if (m_alignment & Qt::AlignBottom)
    y += qMax(0, area.height() - blockHeight);
  const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
  for (const QString &line : layout.lines) {
    // Each line is centred vertically in its own row of line-spacing height, aligned horizontally
    // on its own.
    p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()), int(horizontal | Qt::AlignVCenter), line);
    y += fm.lineSpacing();
  }
}

void TextLabel::mouseReleaseEvent(QMouseEvent *event)
{
  // The release must land inside the label, so a press dragged off and released outside does not
  // tap; tapped is emitted before the callback runs.
  if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    emit tapped();
    m_onTap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TextLabel::enterEvent(QEnterEvent *event)
{
  m_hover = true;
  update();
  QWidget::enterEvent(event);
}

void TextLabel::leaveEvent(QEvent *event)
{
  m_hover = false;
  update();
  QWidget::leaveEvent(event);
}

} // namespace tarvik
