// What the stand-in keeps and writes stays bounded and private: the store of dropped pictures,
// the modes of the files it writes, and ids below 0. Which methods may walk a whole table is
// measured by bench/standin_quick_methods_bench, over every quick method the registry holds.

#include "standin/standin_test_support.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Reads the string under `key` in an answer, or an empty string when the key is absent.
QString pathOf(const Json &answer, const char *key)
{
  return QString::fromStdString(answer.value(key, std::string()));
}

// Keeps only the path part of the answer's "url". That path is what the registry's static files
// are keyed by, and what is then asked for over raw HTTP on the backend's port.
QString urlPath(const Json &answer)
{
  return QUrl(pathOf(answer, "url")).path();
}

// Appends the low `width` bytes of `value`, most significant first: putBe(out, 100, 4) appends 00
// 00 00 64.
void putBe(QByteArray &out, quint32 value, int width)
{
  for (int i = width - 1; i >= 0; --i)
    out.append(char(value >> (8 * i) & 0xFF));
}

// Appends the low `width` bytes of `value`, least significant first: putLe(out, 16383, 3), as the
// webp head writes a 16384-pixel side, appends FF 3F 00.
void putLe(QByteArray &out, quint32 value, int width)
{
  for (int i = 0; i < width; ++i)
    out.append(char(value >> (8 * i) & 0xFF));
}

// The first bytes of a picture of the given kind and size: all that is read before it is kept.
QByteArray pictureHead(const QByteArray &kind, quint32 width, quint32 height)
{
  QByteArray out;
  // Each kind puts its sizes where its own header keeps them. PNG writes width then height, each
  // in four big-endian bytes. GIF writes two little-endian bytes each. JPEG writes height before
  // width. WebP stores each side less one in three bytes. BMP writes both after sixteen zero
  // bytes.
  if (kind == "png") {
    out = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    putBe(out, width, 4);
    putBe(out, height, 4);
    out += QByteArray("\x08\x06\0\0\0", 5);
  } else if (kind == "gif") {
    out = "GIF89a";
    putLe(out, width, 2);
    putLe(out, height, 2);
  } else if (kind == "jpg") {
    out = QByteArray("\xff\xd8\xff\xc0\0\x11\x08", 7);
    putBe(out, height, 2);
    putBe(out, width, 2);
    out += QByteArray(12, '\0');
  } else if (kind == "webp") {
    out = "RIFF";
    putLe(out, 100, 4);
    out += "WEBPVP8X";
    putLe(out, 10, 4);
    putLe(out, 0, 4);
    putLe(out, width - 1, 3);
    putLe(out, height - 1, 3);
  } else if (kind == "bmp") {
    out = "BM";
    out += QByteArray(16, '\0');
    putLe(out, width, 4);
    putLe(out, height, 4);
  }
  // Every head ends with 64 zero bytes, so an unknown kind yields only those zeros.
  return out + QByteArray(64, '\0');
}

} // namespace

class StandinBoundsTest : public QObject {
  Q_OBJECT
private slots:
  // Each test function gets a freshly started, initialised backend, and cleanup drops it so no
  // picture store or table rows carry over.
  void init() { startInitialised(m_backend); }
  void cleanup() { m_backend.reset(); }

  // Pictures dropped for ads stay served while they fit the store; the oldest go first, and the
  // pictures the stand-in ships with stay.
  void pictureStoreIsBounded()
  {
    // Eight files of just under 10 MiB each. The checks below expect p0 to be let go while p2
    // through p7 stay.
    const qint64 each = 10 * 1024 * 1024 - 64;
    QList<QString> served;
    for (int i = 0; i < 8; ++i) {
      const QString file = m_dir.filePath(QStringLiteral("p%1.png").arg(i));
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      // Widths 100 to 107 give each file a different head; resize pads the rest of the file with
      // zeros up to `each`.
      QByteArray data = pictureHead("png", 100 + i, 100);
      data.resize(each, '\0');
      out.write(data);
      out.close();
      const Json answer = m_backend->handle({{"method", "image.url.get"}, {"image_path", file.toStdString()}});
      QCOMPARE(answer.value("code", -1), 0);
      served.append(urlPath(answer));
      QVERIFY(m_backend->registry().uploadBytes() <= standin::Registry::maxUploadBytes);
    }
    const auto &registry = m_backend->registry();
    QVERIFY(!registry.staticFile(served.first()));
    QVERIFY(registry.staticFile(served.last()));
    // With eight served, this index is p2, the picture handed over again below.
    QVERIFY(registry.staticFile(served[served.size() - 6]));
    QVERIFY(registry.staticFile(QStringLiteral("/logo/wordpress-60.png")));
    // Handing a picture over again keeps it, as the newest.
    const QString again = m_dir.filePath(QStringLiteral("p%1.png").arg(2));
    // Asking for p2 once more gives back the same URL path it got the first time.
    QCOMPARE(urlPath(m_backend->handle({{"method", "image.url.get"}, {"image_path", again.toStdString()}})), served[2]);
    QVERIFY(registry.staticFile(served[2]));
    QVERIFY(registry.uploadBytes() <= standin::Registry::maxUploadBytes);

    // The pictures the memory store let go of are served from disk, as pictures only.
    for (const QString &path : {served.first(), served.last()}) {
      const QByteArray answer =
          rawExchange(m_backend->port(), "GET " + path.toLatin1() + " HTTP/1.1\r\n" + kOwnHost + "\r\n");
      QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
      // The head is lowercased so the checks hold whatever case the server writes. Prefixing
      // "\r\n" matches a whole header name, not the tail of another one.
      const QByteArray headers = answer.left(answer.indexOf("\r\n\r\n")).toLower();
      QVERIFY2(headers.contains("\r\ncontent-type: image/png"), headers.constData());
      QVERIFY2(headers.contains("\r\nx-content-type-options: nosniff"), headers.constData());
    }
  }

  // Pictures that would decode past 16384 pixels a side or 64 million in all are refused before
  // anything is kept, whatever their kind; a page behind a picture's header is served as the picture.
  void picturesPastPixelBound_data()
  {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<bool>("kept");
    QTest::newRow("png 30000 x 30000") << QByteArray("png") << 30000u << 30000u << false;
    QTest::newRow("gif 65535 x 65535") << QByteArray("gif") << 65535u << 65535u << false;
    // One side past 16384 is refused however small the other side is.
    QTest::newRow("png 16385 x 1") << QByteArray("png") << 16385u << 1u << false;
    // 8193 × 8193 = 67,125,249 pixels, just past the total bound.
    QTest::newRow("png 8193 x 8193") << QByteArray("png") << 8193u << 8193u << false;
    QTest::newRow("jpg 1 x 20000") << QByteArray("jpg") << 1u << 20000u << false;
    QTest::newRow("webp 16384 x 16384") << QByteArray("webp") << 16384u << 16384u << false;
    QTest::newRow("bmp 20000 x 2") << QByteArray("bmp") << 20000u << 2u << false;
    // 16384 × 4096 = 67,108,864 pixels, exactly at the bound, and it is kept.
    QTest::newRow("png 16384 x 4096") << QByteArray("png") << 16384u << 4096u << true;
    QTest::newRow("gif 800 x 600") << QByteArray("gif") << 800u << 600u << true;
    QTest::newRow("jpg 4000 x 3000") << QByteArray("jpg") << 4000u << 3000u << true;
  }
  void picturesPastPixelBound()
  {
    QFETCH(QByteArray, kind);
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(bool, kept);
    // An HTML page follows the head. A kept picture must still come back with an image type, never
    // as a page.
    const QByteArray picture = pictureHead(kind, width, height) + "<html><script>alert(1)</script></html>";
    const QString file = m_dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(kind));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
    out.close();

    // The album gives the upload an id to file it under. A missing id would fall back to 0.
    const Json album = m_backend->handle({{"method", "image.album.save"}, {"name", "相册"}});
    const Json uploaded = m_backend->handle(
        {{"method", "image.upload"},
         {"album_id", std::to_string(album["album"].value("id", qint64(0)))},
         {"file", {{"file_name", file.toStdString()}, {"data_base64", picture.toBase64().toStdString()}}}});
    const Json ad = m_backend->handle({{"method", "image.url.get"}, {"image_path", file.toStdString()}});
    QCOMPARE(uploaded.value("code", -1) == 0, kept);
    // "image.url.get" is expected to succeed only for kept pictures other than BMP, even when a
    // BMP passes the size bound.
    QCOMPARE(ad.value("code", -1) == 0, kept && kind != "bmp");
    if (!kept) {
      QVERIFY2(msgOf(uploaded).contains(QStringLiteral("图片尺寸过大")), qPrintable(msgOf(uploaded)));
      // A refused upload must leave the backend's images folder without files.
      QVERIFY(QDir(m_backend->dataFolder() + QStringLiteral("/images")).entryList(QDir::Files).isEmpty());
      return;
    }
    const QString path = QString::fromStdString(uploaded["image"].value("path", std::string()));
    const QByteArray answer =
        rawExchange(m_backend->port(), "GET " + path.toLatin1() + " HTTP/1.1\r\n" + kOwnHost + "\r\n");
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    const QByteArray headers = answer.left(answer.indexOf("\r\n\r\n")).toLower();
    // JPEG is served as image/jpeg; every other kind as image/ followed by its own name.
    QVERIFY2(headers.contains("\r\ncontent-type: image/" + (kind == "jpg" ? QByteArray("jpeg") : kind)),
             headers.constData());
    QVERIFY2(headers.contains("\r\nx-content-type-options: nosniff"), headers.constData());
  }

  // Templates and exports are readable only by the user, as are their folders.
  void writtenFilesArePrivate()
  {
    // The demo workbook for one domain is the first written file whose mode is checked.
    const Json demo = m_backend->handle({{"method", "web.sql.excel.demo"}, {"domain_list", {"a.com"}}});
    QCOMPARE(demo.value("code", -1), 0);
    const QString workbook = pathOf(demo, "excel_path");

    const Json none = Json::object();
    // A call with no arguments runs SQL straight on the backend's database, so both exports have
    // an article to write.
    standin::Call call{*m_backend, none, m_backend->database()};
    call.query(QStringLiteral("INSERT INTO articles (title, content) VALUES ('标题', '正文')"));
    // The flag marks the Excel export, which writes one file, against the text export, which
    // writes a folder whose files are collected one by one.
    const QList<QPair<const char *, bool>> exports{{"article.export.excel", true}, {"article.export.txt", false}};
    QStringList written{workbook};
    for (const auto &[method, isFile] : exports) {
      const Json answer = m_backend->handle({{"method", method}, {"check_all", "true"}});
      QVERIFY2(answer.value("code", -1) == 0, qPrintable(msgOf(answer)));
      const QString path = pathOf(answer, "export_path");
      if (isFile) {
        written.append(path);
      } else {
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY((QFileInfo(path).permissions() & kOthers) == 0);
        for (const QString &name : QDir(path).entryList(QDir::Files))
          written.append(QDir(path).filePath(name));
      }
    }
    // The workbook, the Excel export and at least one text file.
    QVERIFY(written.size() >= 3);
    for (const QString &file : written) {
      QVERIFY2((QFileInfo(file).permissions() & kOthers) == 0, qPrintable(file));
      // The folder holding each file must also give group and others no access.
      QVERIFY2((QFileInfo(QFileInfo(file).absolutePath()).permissions() & kOthers) == 0, qPrintable(file));
    }
  }

  void negativeIdsRefused_data()
  {
    QTest::addColumn<QString>("request");
    // Each row puts an id below 0 in a different field, including inside lists beside a valid id.
    QTest::newRow("code.web.save id")
        << R"({"method":"code.web.save","id":"-5","base":"自定义","setup":"{}","script":"x"})";
    QTest::newRow("web.get web_id") << R"({"method":"web.get","web_id":"-1"})";
    QTest::newRow("web.search ids") << R"({"method":"web.search","ids":["3","-3"]})";
    QTest::newRow("web.search gid") << R"({"method":"web.search","gid":"-2"})";
    QTest::newRow("host.delete host_id") << R"({"method":"host.delete","host_id":"-1"})";
    QTest::newRow("web.tip.clear check_ids") << R"({"method":"web.tip.clear","check_ids":["2","-7"]})";
  }
  void negativeIdsRefused()
  {
    QFETCH(QString, request);
    const Json answer = m_backend->handle(Json::parse(request.toStdString()));
    // Defaulting to 0 makes an answer with no code fail against BadRequestCode.
    QCOMPARE(answer.value("code", 0), int(standin::BadRequestCode));
    QVERIFY(isChinese(msgOf(answer)));
    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    // code_web must stay empty, so the refused "code.web.save" wrote nothing before it was
    // refused.
    QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM code_web"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toLongLong(), 0);
  }

private:
  // The folder where the tests write the picture files they hand over.
  QTemporaryDir m_dir;
  std::unique_ptr<Backend> m_backend;
};

TARVIK_TEST_GUILESS_MAIN(StandinBoundsTest)
#include "test_standin_bounds.moc"
