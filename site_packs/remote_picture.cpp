/*
 * Loads pictures over HTTP or HTTPS and shows them in widgets. PictureLoader is one shared
 * instance parented to the application. Its request() answers at once with a cached pixmap or an
 * empty one, and it starts at most one download per URL. When the download ends, it emits loaded
 * or failed for that URL to every listener. RemotePicture asks on construction, reacts only to its
 * own URL while still loading, and paints a grey shade, the picture (stretched or cropped to
 * cover), or a broken-image glyph.
 */
#include "site_packs/remote_picture.h"

#include "core/controls/theme.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QSet>

namespace tarvik {

namespace {

// A 15 s transfer timeout, an 8 MiB cap per picture and a 48 MiB cache whose cost is counted in
// bytes.
constexpr int transferTimeoutMs = 15000;
constexpr qint64 maxPictureBytes = 8 * 1024 * 1024;
constexpr int cacheBytes = 48 * 1024 * 1024;
constexpr uint brokenImageIcon = 0xE3AD;
const QColor loadingColor = QColor::fromRgba(0x14000000);

bool isLoopback(const QUrl &url)
{
  const QString host = url.host();
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

} // namespace

struct PictureLoader::Impl {
  QNetworkAccessManager *direct = nullptr;  // loopback
  QNetworkAccessManager *proxied = nullptr; // everything else, with the system's proxy settings
  QCache<QString, QPixmap> cache{cacheBytes};
  QSet<QString> pending;
};

PictureLoader *PictureLoader::instance()
{
  // If the application has deleted the loader, the QPointer turns null and the next call creates a
  // fresh one.
  static QPointer<PictureLoader> loader;
  if (!loader)
    loader = new PictureLoader(qApp);
  return loader;
}

PictureLoader::PictureLoader(QObject *parent) : QObject(parent), d(new Impl)
{
  d->direct = new QNetworkAccessManager(this);
  d->direct->setProxy(QNetworkProxy::NoProxy);
  d->proxied = new QNetworkAccessManager(this);
}

void PictureLoader::clearCache()
{
  d->cache.clear();
}

QPixmap PictureLoader::request(const QString &url)
{
  if (const QPixmap *cached = d->cache.object(url))
    return *cached;
  // A URL already downloading gets an empty answer; its caller hears the result through the coming
  // signal.
  if (d->pending.contains(url))
    return {};
  const QUrl address(url);
  if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https")) {
    // The failure is queued so it is never emitted from inside request(), only after the caller
    // has returned.
    QMetaObject::invokeMethod(this, [this, url] { emit failed(url); }, Qt::QueuedConnection);
    return {};
  }
  d->pending.insert(url);
  QNetworkRequest req(address);
  req.setTransferTimeout(transferTimeoutMs);
  // Redirects are followed, except from HTTPS down to HTTP.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply *reply = (isLoopback(address) ? d->direct : d->proxied)->get(req);
  // A picture that grows past 8 MiB is aborted; the reply then ends with an error and reports
  // failed.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > maxPictureBytes)
      reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
  return {};
}

void PictureLoader::finish(QNetworkReply *reply, const QString &url)
{
  reply->deleteLater();
  // The URL leaves the pending set before any signal, so a listener that asks again starts a new
  // download.
  d->pending.remove(url);
  QImage image;
  if (reply->error() == QNetworkReply::NoError) {
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    image = reader.read();
  }
  if (image.isNull()) {
    emit failed(url);
    return;
  }
  const QPixmap pixmap = QPixmap::fromImage(std::move(image));
  // The cost is width × height × 4 bytes; for example, 1000×800 costs 3,200,000. It is capped at
  // the cache size so a huge picture can still be inserted.
  d->cache.insert(url, new QPixmap(pixmap), int(qMin<qint64>(pixmap.width() * qint64(pixmap.height()) * 4, cacheBytes)));
  emit loaded(url, pixmap);
}

RemotePicture::RemotePicture(const QString &url, Fit fit, double aspect, QWidget *parent)
    : QWidget(parent), m_url(url), m_fit(fit), m_aspect(aspect)
{
  // Clicks pass through to the card or widget underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (aspect > 0) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // An empty URL fails at once without asking the loader, and no stateChanged is emitted.
  if (url.isEmpty()) {
    m_state = State::Failed;
    return;
  }
  PictureLoader *loader = PictureLoader::instance();
  // Every picture hears every URL, so the URL and the Loading state filter out the rest.
  connect(loader, &PictureLoader::loaded, this, [this](const QString &u, const QPixmap &pixmap) {
    if (u == m_url && m_state == State::Loading)
      setPixmap(pixmap);
  });
  connect(loader, &PictureLoader::failed, this, [this](const QString &u) {
    if (u == m_url && m_state == State::Loading)
      setFailed();
  });
  // Loading is set before the request because a cached answer moves the state straight to Ready.
  m_state = State::Loading;
  const QPixmap cached = loader->request(url);
  if (!cached.isNull())
    setPixmap(cached);
}

int RemotePicture::heightForWidth(int width) const
{
  // For example, aspect 1.33 at width 260 gives height 195.
  return m_aspect > 0 ? qRound(width / m_aspect) : -1;
}

QSize RemotePicture::sizeHint() const
{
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
      // The larger ratio makes the picture cover the area. For a 260×195 area and an 800×400
      // source, the scale is max(0.325, 0.4875) = 0.4875, the part shown is 533×400, and it starts
      // at x = 133.
      const double scale = qMax(area.width() / source.width(), area.height() / source.height());
      const QSizeF shown(area.width() / scale, area.height() / scale);
      const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                        shown.width(), shown.height());
      p.drawPixmap(QRectF(area), m_pixmap, from);
    }
    return;
  }
  p.fillRect(area, loadingColor);
  if (m_state == State::Failed) {
    // The glyph is half the smaller side, clamped to between 16 and 48.
    const int size = qBound(16, qMin(area.width(), area.height()) / 2, 48);
    p.setFont(iconFont(size));
    p.setPen(Colors::grey);
    p.drawText(area, Qt::AlignCenter, iconGlyph(brokenImageIcon));
  }
}

} // namespace tarvik
