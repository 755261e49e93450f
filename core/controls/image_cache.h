#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace tarvik {

// The window's one cache of pictures fetched over HTTP (the rail's logo, pack pictures, the
// thumbnails of long lists).
// - One network manager for all of them; loopback addresses (the backend) go without a proxy.
// - Decoded images are kept by address up to a memory bound; pictures larger than kMaxSide are
//   scaled down as they are decoded, and downloads stop past kMaxBytes.
// - A caller that shows a picture no larger than some box says so (`shownAt`, device pixels): the
//   picture is decoded only as large as needed to cover the largest box asked for, so a page of
//   thumbnails does not hold full-size decodes. A later caller with a larger box gets the picture
//   fetched and decoded again at its size.
// - It never blocks the window: downloads are asynchronous and decoding runs on worker threads.
// - Requests for an address that is already on its way join that download.
// - An address that failed is not asked again for a while (a list rebuilt while scrolling would
//   otherwise ask again for every card); at most kMaxFailuresKept failures are remembered.
class ImageCache : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxSide = 2048;
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
  static constexpr qint64 kMemoryBytes = 64 * 1024 * 1024;
  static constexpr int kRetryFailedAfterMs = 30000;
  static constexpr qsizetype kMaxFailuresKept = 512;
  static constexpr int kDecodeThreads = 2;

  using Ready = std::function<void(const QImage &image)>;

  static ImageCache *instance();

  // Hands the picture at `url` to `ready` when it is there: on a later turn of the event loop,
  // also when it is cached already; a null image when it cannot be had. Nothing reaches
  // `receiver` once it is destroyed. A receiver asking again for an address on its way replaces
  // its earlier ask.
  // `shownAt` empty: the whole picture (up to kMaxSide).
  void fetch(const QString &url, QObject *receiver, Ready ready, QSize shownAt = {});
  // The decoded picture when it is cached large enough for `shownAt` (a widget can paint at
  // once, without a flicker).
  std::optional<QImage> cached(const QString &url, QSize shownAt = {}) const;
  // The next fetch of `url` asks for it again even when it failed a moment ago (its server was
  // not up yet).
  void forgetFailure(const QString &url);
  void clear();

  // Tests and figures.
  int downloadsInFlight() const;
  qsizetype failuresKept() const;

private:
  explicit ImageCache(QObject *parent = nullptr);
  ~ImageCache() override;
  void start(const QString &url);
  QSize wantedSize(const QString &url) const;
  void downloaded(QNetworkReply *reply, const QString &url);
  void decoded(const QString &url, const QImage &image, QSize fittedTo = {});
  void deliver(const QString &url, const QImage &image);
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace tarvik
