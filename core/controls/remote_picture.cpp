/*
 * Shows a picture from an address, taking it from the image cache when the cache already holds it
 * and otherwise asking the cache to fetch it. The state moves between Loading, Ready and Failed
 * through load, setPixmap and setFailed. setUrl, reload and setLargestShown each run load and then
 * repaint. A fetched answer is used only if its address and size are still the ones wanted.
 * paintEvent draws the pixmap while Ready, and otherwise the look's fill, its empty text or the
 * broken icon.
 */
#include "core/controls/remote_picture.h"

#include "core/controls/icons.h"
#include "core/controls/image_cache.h"
#include "core/controls/theme.h"

#include <QGuiApplication>
#include <QPainter>

namespace tarvik {

RemotePicture::RemotePicture(const QString &url, Fit fit, double aspect, QWidget *parent)
    : QWidget(parent), m_url(url), m_fit(fit), m_aspect(aspect)
{
  // Clicks pass through to whatever holds the picture.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (aspect > 0) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  load();
}

void RemotePicture::setUrl(const QString &url)
{
  if (url == m_url)
    return;
  m_url = url;
  // load changes the state without signalling, for instance when the cache answers at once, so the
  // change is found by comparing with the state before.
  const State before = m_state;
  load();
  update();
  if (m_state != before)
    emit stateChanged(m_state);
}

void RemotePicture::reload()
{
  // Only a failure that has an address is retried; an empty address would fail again in load.
  if (m_state != State::Failed || m_url.isEmpty())
    return;
  ImageCache::instance()->forgetFailure(m_url);
  load();
  update();
  // Coming from Failed, any other state after load is a change, so it is reported.
  if (m_state != State::Failed)
    emit stateChanged(m_state);
}

void RemotePicture::setLook(Look look)
{
  m_look = std::move(look);
  update();
}

void RemotePicture::setLargestShown(QSize size)
{
  if (size == m_largestShown)
    return;
  m_largestShown = size;
  // A failed picture keeps its failure; the new size is used by the next load, through setUrl or
  // reload.
  if (m_state == State::Failed)
    return;
  // A picture on its way is asked for again at this size; the cache answers this widget once,
  // the earlier answer is dropped for its stale size.
  load();
  update();
}

void RemotePicture::load()
{
  // The old pixmap is dropped first, so a picture of the previous address is never kept while the
  // new one loads.
  m_pixmap = QPixmap();
  if (m_url.isEmpty()) {
    m_state = State::Failed;
    return;
  }
  ImageCache *cache = ImageCache::instance();
  // Asks in device pixels: 100x75 logical at ratio 2 asks for 200x150. An empty size stays empty,
  // which means the whole picture.
  const QSize shownAt = m_largestShown.isEmpty() ? QSize() : m_largestShown * qApp->devicePixelRatio();
  if (const std::optional<QImage> image = cache->cached(m_url, shownAt)) {
    m_pixmap = QPixmap::fromImage(*image);
    m_state = State::Ready;
    return;
  }
  m_state = State::Loading;
  cache->fetch(
      m_url, this,
      [this, url = m_url, shownAt](const QImage &image) {
        // Ignores answers for an address or size no longer wanted. The size test repeats the sum
        // above, so the two must stay alike.
        if (url != m_url || shownAt != (m_largestShown.isEmpty() ? QSize() : m_largestShown * qApp->devicePixelRatio()))
          return;
        if (image.isNull())
          setFailed();
        else
          setPixmap(QPixmap::fromImage(image));
      },
      shownAt);
}

int RemotePicture::heightForWidth(int width) const
{
  // For example, aspect 1.33 and width 80 give height 60.
  return m_aspect > 0 ? qRound(width / m_aspect) : -1;
}

QSize RemotePicture::sizeHint() const
{
  // With aspect 2 this gives 160x80.
  return m_aspect > 0 ? QSize(160, qRound(160 / m_aspect)) : QSize(120, 90);
}

void RemotePicture::setPixmap(const QPixmap &pixmap)
{
  m_pixmap = pixmap;
  m_state = State::Ready;
  update();
  emit stateChanged(m_state);
}

void RemotePicture::setFailed()
{
  m_state = State::Failed;
  update();
  emit stateChanged(m_state);
}

void RemotePicture::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect area = rect();
  if (m_state == State::Ready) {
    if (m_fit == Fit::Stretch) {
      p.drawPixmap(area, m_pixmap);
    } else {
      // Cover: scale to fill and crop the overflow evenly.
      const QSizeF source = m_pixmap.size();
      // For example, an area of 100x50 and a source of 400x400 give scale = max(0.25, 0.125) =
      // 0.25, shown = 400x200 and from = (0, 100, 400, 200), the middle band of the source.
      const double scale = qMax(area.width() / source.width(), area.height() / source.height());
      const QSizeF shown(area.width() / scale, area.height() / scale);
      const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                        shown.height());
      p.drawPixmap(QRectF(area), m_pixmap, from);
    }
    return;
  }
  if (m_look.fill.alpha() > 0)
    p.fillRect(area, m_look.fill);
  // The empty text shows only when there is no address at all, not after a failed load.
  if (m_url.isEmpty() && !m_look.emptyText.isEmpty()) {
    p.setPen(Colors::grey);
    p.setFont(textFont(24));
    p.drawText(area, Qt::AlignCenter, m_look.emptyText);
    return;
  }
  if (m_state == State::Failed && m_look.brokenIcon) {
    const int size = qBound(16, qMin(area.width(), area.height()) / 2, 48);
    p.setFont(iconFont(size));
    p.setPen(Colors::grey);
    p.drawText(area, Qt::AlignCenter, iconGlyph(Icons::brokenImage));
  }
}

} // namespace tarvik
