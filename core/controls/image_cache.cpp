#include "core/controls/image_cache.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace tarvik {

namespace {

constexpr int kTransferTimeoutMs = 15000;

bool isLoopbackHost(const QString &host)
{
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// The system's proxy for the world, none for the backend on loopback (a system proxy would
// swallow 127.0.0.1 traffic).
class LoopbackDirectProxies : public QNetworkProxyFactory {
public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
  {
    if (isLoopbackHost(query.peerHostName()))
      return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return systemProxyForQuery(query);
  }
};

// Runs on a worker thread: bounded in size, and a picture too large to keep whole is scaled.
QImage decodePicture(QByteArray bytes)
{
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > ImageCache::kMaxSide || size.height() > ImageCache::kMaxSide))
    reader.setScaledSize(size.scaled(ImageCache::kMaxSide, ImageCache::kMaxSide, Qt::KeepAspectRatio));
  return reader.read();
}

int costOf(const QImage &image) { return int(qMax<qint64>(1, image.sizeInBytes() / 1024)); } // in KiB

struct Waiter {
  QPointer<QObject> receiver;
  ImageCache::Ready ready;
};

} // namespace

struct ImageCache::Impl {
  QNetworkAccessManager network;
  QCache<QString, QImage> images{int(kMemoryBytes / 1024)};
  QHash<QString, QList<Waiter>> waiting; // addresses on their way, with who waits for them
  QHash<QString, qint64> failedAt;       // ms on `clock`
  QElapsedTimer clock;
  int started = 0;
};

ImageCache *ImageCache::instance()
{
  static QPointer<ImageCache> cache;
  if (!cache)
    cache = new ImageCache(qApp);
  return cache;
}

ImageCache::ImageCache(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
  d->network.setProxyFactory(new LoopbackDirectProxies);
  d->clock.start();
}

ImageCache::~ImageCache() = default;

std::optional<QImage> ImageCache::cached(const QString &url) const
{
  if (const QImage *image = d->images.object(url))
    return *image;
  return std::nullopt;
}

void ImageCache::forgetFailure(const QString &url) { d->failedAt.remove(url); }

void ImageCache::clear()
{
  d->images.clear();
  d->failedAt.clear();
}

int ImageCache::downloadsStarted() const { return d->started; }

int ImageCache::downloadsInFlight() const { return int(d->waiting.size()); }

qsizetype ImageCache::failuresKept() const { return d->failedAt.size(); }

void ImageCache::fetch(const QString &url, QObject *receiver, Ready ready)
{
  Waiter waiter{receiver, std::move(ready)};
  std::optional<QImage> known = cached(url);
  const auto failed = d->failedAt.constFind(url);
  const bool recentlyFailed = failed != d->failedAt.constEnd() && d->clock.elapsed() - *failed < kRetryFailedAfterMs;
  if (known || recentlyFailed) {
    // Never during the caller's own call: it may still be building the widget that waits.
    QTimer::singleShot(0, this, [waiter = std::move(waiter), image = known.value_or(QImage())] {
      if (waiter.receiver && waiter.ready)
        waiter.ready(image);
    });
    return;
  }
  const bool onItsWay = d->waiting.contains(url);
  d->waiting[url].append(std::move(waiter));
  if (!onItsWay)
    start(url);
}

void ImageCache::start(const QString &url)
{
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
    QTimer::singleShot(0, this, [this, url] { decoded(url, QImage()); });
    return;
  }
  ++d->started;
  QNetworkRequest request(address);
  request.setTransferTimeout(kTransferTimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply *reply = d->network.get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxBytes)
      reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] { downloaded(reply, url); });
}

void ImageCache::downloaded(QNetworkReply *reply, const QString &url)
{
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    decoded(url, QImage());
    return;
  }
  QPointer<ImageCache> self(this);
  QThreadPool::globalInstance()->start([self, url, bytes = reply->readAll()]() mutable {
    const QImage image = decodePicture(std::move(bytes));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, url, image] {
          if (self)
            self->decoded(url, image);
        },
        Qt::QueuedConnection);
  });
}

void ImageCache::decoded(const QString &url, const QImage &image)
{
  if (image.isNull()) {
    // Only failures inside the retry window matter; older ones go, so that the list stays as
    // small as the addresses that failed lately, and never past kMaxFailuresKept.
    const qint64 now = d->clock.elapsed();
    if (d->failedAt.size() >= kMaxFailuresKept)
      d->failedAt.removeIf([now](const auto &entry) { return now - entry.value() >= kRetryFailedAfterMs; });
    if (d->failedAt.size() >= kMaxFailuresKept)
      d->failedAt.clear();
    d->failedAt.insert(url, now);
  } else
    d->images.insert(url, new QImage(image), costOf(image));
  deliver(url, image);
}

void ImageCache::deliver(const QString &url, const QImage &image)
{
  const QList<Waiter> waiters = d->waiting.take(url);
  for (const Waiter &waiter : waiters) {
    if (waiter.receiver && waiter.ready)
      waiter.ready(image);
  }
}

} // namespace tarvik
