#include "core/controls/selectable_card.h"

#include "core/controls/theme.h"

#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tarvik {

constexpr double kRadius = 4;

void paintCardFace(QPainter &p, const QRectF &rect, double borderWidth, bool selected)
{
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2 - 1);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 18));
  p.drawRoundedRect(box.translated(0, 1), kRadius, kRadius);
  p.setBrush(Qt::white);
  p.setPen(QPen(selected ? Colors::accent : AppColors::faintBorderColor, borderWidth));
  p.drawRoundedRect(box, kRadius, kRadius);
}

namespace {

// Every card of a look shares one small picture of its frame, stretched to the card's size by its
// uniform middle: a grid repaints many cards in every frame, and stroking antialiased rounded
// outlines each time costs far more than copying their corners.
struct FacePicture {
  QImage picture; // an image, not a pixmap: it outlives the application object
  int side;       // logical pixels
  int corner;     // the side of each corner, copied as it is; the middle rows and columns stretch
};

const FacePicture &facePicture(double borderWidth, bool selected, qreal dpr)
{
  static QHash<quint64, FacePicture> pictures; // a handful of looks for the whole run
  const quint64 key = (quint64(std::lround(borderWidth * 64)) << 33) | (quint64(std::lround(dpr * 64)) << 1) | selected;
  auto it = pictures.find(key);
  if (it != pictures.end())
    return *it;
  // Past the rounded corners, the outline's antialiasing and the shadow line, the rows and
  // columns are all alike.
  const int corner = int(std::ceil(kRadius + borderWidth)) + 3;
  const int side = 2 * corner + 2;
  QImage picture(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  paintCardFace(p, QRectF(0, 0, side, side), borderWidth, selected);
  p.end();
  return *pictures.insert(key, {picture, side, corner});
}

// `face` over `target`: corners copied, edges and middle stretched.
void drawStretched(QPainter &p, const QRect &target, const FacePicture &face)
{
  const double dpr = face.picture.devicePixelRatio();
  const int c = face.corner;
  const int side = face.side;
  // Three spans along each axis: in the target, and in the picture (logical pixels).
  const int tx[4] = {target.left(), target.left() + c, target.right() + 1 - c, target.right() + 1};
  const int ty[4] = {target.top(), target.top() + c, target.bottom() + 1 - c, target.bottom() + 1};
  const int sx[4] = {0, c, side - c, side};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      p.drawImage(QRectF(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]), face.picture,
                  QRectF(sx[col] * dpr, sx[row] * dpr, (sx[col + 1] - sx[col]) * dpr, (sx[row + 1] - sx[row]) * dpr));
}

} // namespace

SelectableCard::SelectableCard(QWidget *child, double borderWidth, bool selected, const QMargins &innerMargin,
                               QWidget *parent)
    : QFrame(parent), m_child(child), m_borderWidth(borderWidth), m_selected(selected)
{
  auto *layout = new QVBoxLayout(this);
  const int border = int(std::ceil(borderWidth));
  layout->setContentsMargins(innerMargin + QMargins(border, border, border, border + 1));
  if (child)
    layout->addWidget(child);
}

void SelectableCard::setSelected(bool selected)
{
  m_selected = selected;
  update();
}

void SelectableCard::setBorderWidth(double width)
{
  m_borderWidth = width;
  update();
}

void SelectableCard::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  // The pixels per logical pixel of what is painted on: the screen's ratio, or that of a picture
  // the card is grabbed into.
  const QTransform &t = p.deviceTransform();
  const double ratio = t.m11();
  if (t.isRotating() || ratio <= 0 || ratio != t.m22()) {
    paintCardFace(p, rect(), m_borderWidth, m_selected);
    return;
  }
  const FacePicture &face = facePicture(m_borderWidth, m_selected, ratio);
  if (width() <= 2 * face.corner || height() <= 2 * face.corner)
    paintCardFace(p, rect(), m_borderWidth, m_selected); // smaller than its corners
  else
    drawStretched(p, rect(), face);
}

void SelectableCard::mouseReleaseEvent(QMouseEvent *event)
{
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QFrame::mouseReleaseEvent(event);
}

} // namespace tarvik
