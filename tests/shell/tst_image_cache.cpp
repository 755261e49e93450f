// The window's one image cache: joined downloads, answers only to living receivers, failures not
// asked again at once, large pictures scaled down, no proxy for loopback, and a logo that the
// rail, rebuilt with every page, downloads once.

#include "core/base/app_state.h"
#include "core/controls/image_cache.h"
#include "core/controls/remote_picture.h"
#include "core/controls/site_picture.h"
#include "core/shell/logo_badge.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace tarvik;

namespace {

// Serves generated PNG pictures by path ("/<width>x<height>.png"); anything else is a 404.
class PictureServer : public QObject {
public:
  PictureServer()
  {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection())
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    });
  }
  QString url(const QString &path) const
  {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
  }
  QHash<QString, int> requests;

private:
  void serve(QTcpSocket *socket)
  {
    const QByteArray head = socket->readAll();
    const QString path = QString::fromLatin1(head.split(' ').value(1));
    ++requests[path];
    QByteArray body;
    const QStringList size = path.mid(1).chopped(4).split('x');
    if (path.endsWith(".png") && size.size() == 2) {
      QImage image(size[0].toInt(), size[1].toInt(), QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      QBuffer buffer(&body);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n\r\n" + body);
    } else {
      socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
  }
  QTcpServer m_server;
};

struct Delivery {
  int calls = 0;
  QImage image;
};

ImageCache::Ready into(std::shared_ptr<Delivery> delivery)
{
  return [delivery](const QImage &image) {
    ++delivery->calls;
    delivery->image = image;
  };
}

} // namespace

class ImageCacheTest : public QObject {
  Q_OBJECT
  std::unique_ptr<PictureServer> m_pictures;
  ImageCache *cache() { return ImageCache::instance(); }

private slots:
  void initTestCase()
  {
    // A system proxy that would swallow loopback traffic: the backend's pictures bypass it.
    qputenv("http_proxy", "http://127.0.0.1:9");
    qputenv("no_proxy", "");
  }

  void init()
  {
    m_pictures = std::make_unique<PictureServer>();
    cache()->clear();
  }

  // Three widgets asking for one picture share one download; each gets it on a later turn of the
  // event loop, the cache keeps it, and the next ask downloads nothing.
  void joinsDownloadsOfOneAddress()
  {
    const QString url = m_pictures->url("/40x30.png");
    QObject a, b, c;
    auto first = std::make_shared<Delivery>(), second = std::make_shared<Delivery>(),
         third = std::make_shared<Delivery>();
    cache()->fetch(url, &a, into(first));
    cache()->fetch(url, &b, into(second));
    cache()->fetch(url, &c, into(third));
    QCOMPARE(cache()->downloadsInFlight(), 1);
    QTRY_COMPARE(third->calls, 1);
    QCOMPARE(first->calls, 1);
    QCOMPARE(second->image.size(), QSize(40, 30));
    QCOMPARE(m_pictures->requests.value("/40x30.png"), 1);
    QVERIFY(cache()->cached(url));

    auto again = std::make_shared<Delivery>();
    cache()->fetch(url, &a, into(again));
    QCOMPARE(again->calls, 0); // never inside the caller's own call
    QTRY_COMPARE(again->calls, 1);
    QCOMPARE(again->image.size(), QSize(40, 30));
    QCOMPARE(m_pictures->requests.value("/40x30.png"), 1);
  }

  void deadReceiverGetsNothing()
  {
    const QString url = m_pictures->url("/20x20.png");
    auto gone = std::make_shared<Delivery>(), living = std::make_shared<Delivery>();
    auto receiver = std::make_unique<QObject>();
    QObject stays;
    cache()->fetch(url, receiver.get(), into(gone));
    cache()->fetch(url, &stays, into(living));
    receiver.reset();
    QTRY_COMPARE(living->calls, 1);
    QVERIFY(testing::staysTrueFor(20, [&gone] { return gone->calls == 0; }));
  }

  // A picture that cannot be had gives a null image, and is not asked for again at once (a list
  // rebuilt while scrolling would otherwise ask for it with every card).
  void failureIsNotAskedAgainAtOnce()
  {
    const QString url = m_pictures->url("/missing");
    QObject receiver;
    auto first = std::make_shared<Delivery>(), second = std::make_shared<Delivery>();
    cache()->fetch(url, &receiver, into(first));
    QTRY_COMPARE(first->calls, 1);
    QVERIFY(first->image.isNull());
    cache()->fetch(url, &receiver, into(second));
    QTRY_COMPARE(second->calls, 1);
    QVERIFY(second->image.isNull());
    QCOMPARE(m_pictures->requests.value("/missing"), 1);
  }

  // Remembered failures are bounded: a long session meeting many broken addresses keeps at most
  // kMaxFailuresKept of them, and the latest failure is still not asked again at once.
  void rememberedFailuresAreBounded()
  {
    QObject receiver;
    auto delivered = std::make_shared<Delivery>();
    const int flood = int(ImageCache::kMaxFailuresKept) * 2 + 10;
    for (int i = 0; i < flood; ++i)
      cache()->fetch(QStringLiteral("nothing://picture/%1").arg(i), &receiver, into(delivered));
    QTRY_COMPARE(delivered->calls, flood);
    QVERIFY(cache()->failuresKept() <= ImageCache::kMaxFailuresKept);

    const QString url = m_pictures->url("/missing");
    auto first = std::make_shared<Delivery>(), second = std::make_shared<Delivery>();
    cache()->fetch(url, &receiver, into(first));
    QTRY_COMPARE(first->calls, 1);
    cache()->fetch(url, &receiver, into(second));
    QTRY_COMPARE(second->calls, 1);
    QCOMPARE(m_pictures->requests.value("/missing"), 1);
    QVERIFY(cache()->failuresKept() <= ImageCache::kMaxFailuresKept);
  }

  void largePicturesAreScaledDown()
  {
    QObject receiver;
    auto delivery = std::make_shared<Delivery>();
    cache()->fetch(m_pictures->url("/6000x300.png"), &receiver, into(delivery));
    QTRY_COMPARE(delivery->calls, 1);
    QCOMPARE(delivery->image.size(), QSize(ImageCache::kMaxSide, ImageCache::kMaxSide * 300 / 6000));
  }

  // A picture asked for at a box is kept only as large as covers the largest box asked for; a
  // later ask at a larger box fetches it again at that size, and a smaller one is served at once.
  void picturesAreKeptAtTheSizeTheyAreShown()
  {
    const QString url = m_pictures->url("/400x300.png");
    QObject small, other;
    auto thumb = std::make_shared<Delivery>(), wider = std::make_shared<Delivery>();
    cache()->fetch(url, &small, into(thumb), QSize(120, 60));
    cache()->fetch(url, &other, into(wider), QSize(100, 90)); // joins: decoded to cover both
    QTRY_COMPARE(wider->calls, 1);
    QCOMPARE(thumb->image.size(), QSize(120, 90));
    QCOMPARE(wider->image.size(), QSize(120, 90));
    QVERIFY(cache()->cached(url, QSize(120, 90)));
    QVERIFY(!cache()->cached(url, QSize(121, 90)));
    QVERIFY(!cache()->cached(url, QSize(260, 196)));
    QVERIFY(!cache()->cached(url)); // the whole picture was never decoded

    auto large = std::make_shared<Delivery>();
    cache()->fetch(url, &small, into(large), QSize(260, 196));
    QTRY_COMPARE(large->calls, 1);
    QCOMPARE(large->image.size(), QSize(261, 196));
    QCOMPARE(m_pictures->requests.value("/400x300.png"), 2);

    auto whole = std::make_shared<Delivery>();
    cache()->fetch(url, &small, into(whole));
    QTRY_COMPARE(whole->calls, 1);
    QCOMPARE(whole->image.size(), QSize(400, 300));
    auto again = std::make_shared<Delivery>();
    cache()->fetch(url, &small, into(again), QSize(50, 50));
    QTRY_COMPARE(again->calls, 1);
    QCOMPARE(again->image.size(), QSize(400, 300)); // what is kept serves every smaller box
    QCOMPARE(m_pictures->requests.value("/400x300.png"), 3);

    // A box larger than the picture keeps it whole.
    const QString tiny = m_pictures->url("/40x30.png");
    auto upscaled = std::make_shared<Delivery>();
    cache()->fetch(tiny, &small, into(upscaled), QSize(120, 90));
    QTRY_COMPARE(upscaled->calls, 1);
    QCOMPARE(upscaled->image.size(), QSize(40, 30));
    QVERIFY(cache()->cached(tiny));
  }

  // A picture widget told its largest size after it asked (a tile sized after it is built) has
  // the picture decoded at that size, not whole.
  void pictureWidgetAsksAtItsLargestSize()
  {
    const QString url = m_pictures->url("/800x600.png");
    RemotePicture picture(url, RemotePicture::Fit::Stretch);
    picture.setLargestShown(QSize(120, 90));
    QTRY_COMPARE(picture.state(), RemotePicture::State::Ready);
    QVERIFY(cache()->cached(url, QSize(120, 90)));
    QVERIFY(!cache()->cached(url, QSize(121, 90)));
    QCOMPARE(m_pictures->requests.value("/800x600.png"), 1);
  }

  // The rail is built anew with every page: its logo is downloaded once, and a later rail shows it
  // at once, without a blank moment.
  void logoLoadsOnce()
  {
    const QString url = m_pictures->url("/38x38.png");
    LogoBadge first(url);
    QTRY_VERIFY(first.hasImage());
    LogoBadge second(url);
    QVERIFY(second.hasImage());
    QCOMPARE(m_pictures->requests.value("/38x38.png"), 1);
  }

  // A picture pointed at another address shows that one: the answer for an address it has left
  // is dropped when it comes, and a website's picture is built from two such pictures.
  void pictureFollowsItsLatestAddress()
  {
    RemotePicture picture(m_pictures->url("/missing-a"));
    QTRY_COMPARE(picture.state(), RemotePicture::State::Failed);
    picture.setUrl(m_pictures->url("/30x20.png"));
    QTRY_COMPARE(picture.state(), RemotePicture::State::Ready);
    const QString left = m_pictures->url("/31x20.png");
    picture.setUrl(left);
    picture.setUrl(m_pictures->url("/missing-b"));
    QTRY_VERIFY(cache()->cached(left).has_value());
    QTRY_COMPARE(picture.state(), RemotePicture::State::Failed);
    QCoreApplication::processEvents();
    QCOMPARE(picture.state(), RemotePicture::State::Failed);

    // A failed address is asked again only when the picture is told to reload (its server was
    // not up yet); a second picture of it within the pause does not ask.
    const QString late = m_pictures->url("/missing-c");
    RemotePicture early(late);
    QTRY_COMPARE(early.state(), RemotePicture::State::Failed);
    RemotePicture again(late);
    QTRY_COMPARE(again.state(), RemotePicture::State::Failed);
    QCOMPARE(m_pictures->requests.value("/missing-c"), 1);
    early.reload();
    QTRY_COMPARE(m_pictures->requests.value("/missing-c"), 2);

    SitePicture site;
    site.setSources(QString(), m_pictures->url("/20x20.png"));
    QTRY_VERIFY(site.hasLogo());
    QVERIFY(!site.hasImage());
    site.setSources(m_pictures->url("/80x60.png"), m_pictures->url("/20x20.png"));
    QTRY_VERIFY(site.hasImage());
    QCOMPARE(m_pictures->requests.value("/20x20.png"), 1);
  }
};

TARVIK_TEST_MAIN(ImageCacheTest)
#include "tst_image_cache.moc"
