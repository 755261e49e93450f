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

// A picture decoded for a box: `fittedTo` empty when it is whole (nothing was scaled away).
struct Decoded {
  QImage image;
  QSize fittedTo;
};

// Whether a picture decoded for `had` serves a caller showing it at `want`.
bool covers(QSize had, QSize want)
{
  if (had.isEmpty())
    return true;
  return !want.isEmpty() && had.width() >= want.width() && had.height() >= want.height();
}

// Runs on a worker thread: bounded in size, and scaled down to the least that covers `shownAt`
// (any box: the aspect is kept, the overflow is what a cover fit crops).
Decoded decodePicture(QByteArray bytes, QSize shownAt)
{
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  // Sizes as shown, that is after the picture is turned upright.
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  const QSize stored = reader.size();
  const QSize original = turned ? stored.transposed() : stored;
  QSize size = original;
  QSize fittedTo;
  if (size.isValid() && (size.width() > ImageCache::kMaxSide || size.height() > ImageCache::kMaxSide))
    size = size.scaled(ImageCache::kMaxSide, ImageCache::kMaxSide, Qt::KeepAspectRatio);
  if (size.isValid() && !shownAt.isEmpty()) {
    const QSize least = size.scaled(shownAt, Qt::KeepAspectRatioByExpanding);
    if (least.width() < size.width() && least.height() < size.height()) {
      size = least;
      fittedTo = shownAt;
    }
  }
  if (size.isValid() && size != original)
    reader.setScaledSize(turned ? size.transposed() : size); // the reader scales before it turns
  return {reader.read(), fittedTo};
}

int costOf(const QImage &image)
{
  return int(qMax<qint64>(1, image.sizeInBytes() / 1024));
} // in KiB

struct Waiter {
  QPointer<QObject> receiver;
  ImageCache::Ready ready;
  QSize shownAt;
};

} // namespace

struct ImageCache::Impl {
  QNetworkAccessManager network;
  // Decoding has threads of its own, as few as keep a page of pictures coming: each thread that
  // ever allocated keeps its own malloc arena, with free room that is rarely given back, and a
  // pool the size of the machine's cores left several of them on a machine of many cores.
  QThreadPool decoders;
  QCache<QString, Decoded> images{int(kMemoryBytes / 1024)};
  QHash<QString, QList<Waiter>> waiting; // addresses on their way, with who waits for them
  QHash<QString, qint64> failedAt;       // ms on `clock`
  QElapsedTimer clock;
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
  d->decoders.setMaxThreadCount(kDecodeThreads);
  d->clock.start();
}

ImageCache::~ImageCache() = default;

std::optional<QImage> ImageCache::cached(const QString &url, QSize shownAt) const
{
  if (const Decoded *entry = d->images.object(url); entry && covers(entry->fittedTo, shownAt))
    return entry->image;
  return std::nullopt;
}

// The box a download is decoded for: the largest any of its waiters asked for; empty (whole)
// when one of them wants the whole picture.
QSize ImageCache::wantedSize(const QString &url) const
{
  QSize wanted;
  bool first = true;
  for (const Waiter &waiter : d->waiting.value(url)) {
    if (waiter.shownAt.isEmpty())
      return {};
    wanted = first ? waiter.shownAt : wanted.expandedTo(waiter.shownAt);
    first = false;
  }
  return wanted;
}

void ImageCache::forgetFailure(const QString &url)
{
  d->failedAt.remove(url);
}

void ImageCache::clear()
{
  d->images.clear();
  d->failedAt.clear();
}

int ImageCache::downloadsInFlight() const
{
  return int(d->waiting.size());
}

qsizetype ImageCache::failuresKept() const
{
  return d->failedAt.size();
}

void ImageCache::fetch(const QString &url, QObject *receiver, Ready ready, QSize shownAt)
{
  Waiter waiter{receiver, std::move(ready), shownAt};
  std::optional<QImage> known = cached(url, shownAt);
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
  QList<Waiter> &waiters = d->waiting[url];
  // A receiver waits once for an address: asking again (at another size) replaces its wish, so
  // that a wish for the whole picture it no longer has does not size the decode.
  if (receiver)
    waiters.removeIf([receiver](const Waiter &earlier) { return earlier.receiver == receiver; });
  waiters.append(std::move(waiter));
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
  d->decoders.start([self, url, bytes = reply->readAll(), shownAt = wantedSize(url)]() mutable {
    const Decoded picture = decodePicture(std::move(bytes), shownAt);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, url, picture] {
          if (self)
            self->decoded(url, picture.image, picture.fittedTo);
        },
        Qt::QueuedConnection);
  });
}

void ImageCache::decoded(const QString &url, const QImage &image, QSize fittedTo)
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
  } else {
    d->images.insert(url, new Decoded{image, fittedTo}, costOf(image));
  }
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
