/*
 * A clickable tile: a vertical layout centres a fixed 120 x 90 remote picture over a label of at
 * most two lines, with stretches above and below. paintEvent draws the translucent rounded
 * background, and mouseReleaseEvent turns a left-button release inside the tile into clicked().
 */
#include "site_packs/start_tile.h"

#include "core/controls/remote_picture.h"
#include "core/controls/text_builders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarvik {

StartTile::StartTile(const QString &pictureUrl, const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
  setObjectName(QStringLiteral("startTile"));
  setCursor(Qt::PointingHandCursor);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);
  layout->addStretch(1);
  m_picture = new RemotePicture(pictureUrl, RemotePicture::Fit::Stretch);
  m_picture->setFixedSize(120, 90);
  // Gives the picture the largest size it will be shown at, which is its fixed 120 x 90.
  m_picture->setLargestShown(m_picture->size());
  layout->addWidget(m_picture, 0, Qt::AlignHCenter);
  layout->addSpacing(10);
  TextLabel *text = bodyText(label, {.color = QColor::fromRgba(0xDD000000), .maxLines = 2, .onTap = {}});
  text->setAlignment(Qt::AlignCenter);
  // Clicks on the text pass through to the tile, so mouseReleaseEvent still sees them.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(text);
  layout->addStretch(1);
}

void StartTile::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  p.fillPath(path, QColor(0, 0, 0, 31));
}

void StartTile::mouseReleaseEvent(QMouseEvent *event)
{
  // The release must still be inside the tile, so pressing and then dragging out emits nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QWidget::mouseReleaseEvent(event);
}

} // namespace tarvik
