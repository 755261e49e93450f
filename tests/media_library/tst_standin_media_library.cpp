// The stand-in's snippet and image library methods, called as the HTTP route calls them, and the
// uploaded pictures it serves.

#include "support/standin_client.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

using standin::Json;

namespace {

QByteArray pictureBytes(const char *format, QColor color = Qt::darkGreen)
{
  // A 24x16 picture filled with one colour and encoded in `format` in memory; a different colour
  // gives different bytes, so two uploads can be told apart.
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

Json filePart(const QString &name, const QByteArray &bytes)
{
  // The part carries a generic content type, so in the upload checks only the name and the bytes
  // vary.
  return Json{{"file_name", name.toStdString()},
              {"size", bytes.size()},
              {"content_type", "application/octet-stream"},
              {"data_base64", bytes.toBase64().toStdString()}};
}

} // namespace

// init starts the client and cleanup stops it around every slot; `call` passes a request to
// `handle` as the HTTP route would, and `fetch` reads served files over loopback.
class StandinMediaLibraryTest : public QObject {
  Q_OBJECT
  StandinClient f;

  Json call(Json request) { return f.handle(request); }
  // A code of 0 is success throughout these tests.
  int code(const Json &answer) { return answer["code"].get<int>(); }
  qint64 newAlbum(const char *name = "风景")
  {
    // An album_id of "0" asks for a new album; the new id is read from the answer.
    return call({{"method", "image.album.save"}, {"name", name}, {"album_id", "0"}})["album"]["id"].get<qint64>();
  }
  qint64 newGroup(const char *name = "推广")
  {
    // An id of "0" creates a group.
    return call({{"method", "code.group.save"}, {"id", "0"}, {"name", name}})["group"]["id"].get<qint64>();
  }
  // The album with `id` as the album list shows it.
  Json listedAlbum(qint64 id)
  {
    // Scans the album search answer and returns a null Json when no album has `id`.
    const Json albums = call({{"method", "image.album.search"}})["album_list"];
    for (const Json &album : albums)
      if (album["id"].get<qint64>() == id)
        return album;
    return nullptr;
  }
  Json upload(qint64 album, const QString &name, const QByteArray &bytes)
  {
    return call({{"method", "image.upload"}, {"album_id", std::to_string(album)}, {"file", filePart(name, bytes)}});
  }

  // GET over loopback, as the image cache does: the status and the body.
  QPair<int, QByteArray> fetch(const QString &path)
  {
    QNetworkAccessManager manager;
    // NoProxy keeps the request from being sent through a system proxy.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(f.port) + path));
    QNetworkReply *reply = manager.get(request);
    // On a timeout this returns status 0 and an empty body, which fails any status check.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, testing::kComesWithinMs))
      return {0, {}};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
  }

private slots:
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  void groupsAndSnippets()
  {
    const qint64 gid = newGroup();
    // A name of only spaces is refused.
    QCOMPARE(code(call({{"method", "code.group.save"}, {"id", "0"}, {"name", "  "}})), int(standin::BadRequestCode));
    const Json added = call({{"method", "code.add"},
                             {"gid", std::to_string(gid)},
                             {"content_list", Json::array({"<p>a</p>\n<p>b</p>", "<i>c</i>"})}});
    QCOMPARE(code(added), 0);
    QCOMPARE(added["code_list"].size(), size_t(2));
    // The multi-line snippet comes back whole, and new snippets start with sort 0.
    QCOMPARE(added["code_list"][0]["content"].get<std::string>(), std::string("<p>a</p>\n<p>b</p>"));
    QCOMPARE(added["code_list"][0]["sort"].get<int>(), 0);
    // Blank snippets are refused, the whole request with them.
    QCOMPARE(code(call({{"method", "code.add"},
                        {"gid", std::to_string(gid)},
                        {"content_list", Json::array({"<b>x</b>", " \n "})}})),
             int(standin::BadRequestCode));
    const qint64 first = added["code_list"][0]["id"].get<qint64>();
    QCOMPARE(
        code(call(
            {{"method", "code.update"}, {"id", std::to_string(first)}, {"content", "<p>new</p>"}, {"sort", "9999"}})),
        0);
    // An update with blank content is refused just as an add is.
    QCOMPARE(code(call({{"method", "code.update"}, {"id", std::to_string(first)}, {"content", "   "}, {"sort", "0"}})),
             int(standin::BadRequestCode));
    const Json found =
        call({{"method", "code.search"}, {"gid", std::to_string(gid)}, {"page", "1"}, {"keyword", "new"}});
    QCOMPARE(found["total"].get<int>(), 1);
    QCOMPARE(found["code_list"][0]["sort"].get<int>(), 9999);
    // The keyword is one phrase: "a</p> <p" is not split into words.
    QCOMPARE(call({{"method", "code.search"}, {"gid", "0"}, {"page", "1"}, {"keyword", "c</i> x"}})["total"].get<int>(),
             0);
    QCOMPARE(code(call({{"method", "code.delete"}, {"id", std::to_string(first)}})), 0);
    // A second delete of the same id answers NotFoundCode.
    QCOMPARE(code(call({{"method", "code.delete"}, {"id", std::to_string(first)}})), int(standin::NotFoundCode));
    // The group goes with its snippets.
    QCOMPARE(code(call({{"method", "code.group.delete"}, {"id", std::to_string(gid)}})), 0);
    // After the group is deleted, a search in it finds no snippets.
    QCOMPARE(call({{"method", "code.search"}, {"gid", std::to_string(gid)}, {"page", "1"}, {"keyword", ""}})["total"]
                 .get<int>(),
             0);
  }

  void snippetPages()
  {
    const qint64 gid = newGroup();
    Json contents = Json::array();
    for (int i = 0; i < 45; ++i)
      contents.push_back("<b>" + std::to_string(i) + "</b>");
    // 45 snippets are added to one fresh group.
    QCOMPARE(code(call({{"method", "code.add"}, {"gid", std::to_string(gid)}, {"content_list", contents}})), 0);
    QSet<qint64> seen;
    // Every page reports the total of 45, and 45 distinct ids are collected only if pages 1 to 3
    // together return every snippet.
    for (int page = 1; page <= 3; ++page) {
      const Json answer = call(
          {{"method", "code.search"}, {"gid", std::to_string(gid)}, {"page", std::to_string(page)}, {"keyword", ""}});
      QCOMPARE(answer["total"].get<int>(), 45);
      for (const Json &row : answer["code_list"])
        seen.insert(row["id"].get<qint64>());
    }
    QCOMPARE(seen.size(), 45);
  }

  // What an upload must be: a picture whose name says what it is, into an album that exists.
  void uploads_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::newRow("png") << "a.png" << pictureBytes("PNG") << 0;
    QTest::newRow("jpeg as jpg") << "b.jpeg" << pictureBytes("JPG") << 0;
    QTest::newRow("upper-case") << "C.PNG" << pictureBytes("PNG") << 0;
    // A Windows path or a name with "../" is still accepted; the stored path checks below show
    // that neither ends up in the path.
    QTest::newRow("windows path as name") << "C:\\Users\\me\\d.png" << pictureBytes("PNG") << 0;
    QTest::newRow("traversal in the name") << "../../evil.png" << pictureBytes("PNG") << 0;
    // PNG bytes under a .gif name are refused, so name and content must agree.
    QTest::newRow("png named gif") << "e.gif" << pictureBytes("PNG") << int(standin::BadRequestCode);
    QTest::newRow("text named png") << "f.png" << QByteArray("<?php echo 1; ?>") << int(standin::BadRequestCode);
    QTest::newRow("no extension") << "g" << pictureBytes("PNG") << int(standin::BadRequestCode);
    QTest::newRow("empty") << "h.png" << QByteArray() << int(standin::BadRequestCode);
    // A valid PNG followed by 10 * 1024 * 1024 zero bytes gives TooLargeCode rather than
    // BadRequestCode.
    QTest::newRow("too large") << "i.png" << pictureBytes("PNG") + QByteArray(10 * 1024 * 1024, '\0')
                               << int(standin::TooLargeCode);
  }
  void uploads()
  {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    const qint64 album = newAlbum();
    const Json answer = upload(album, name, bytes);
    // this->code is written out because the fetched `code` hides the member function.
    QCOMPARE(this->code(answer), code);
    const QDir folder(QDir(f.backend->dataFolder()).filePath(QStringLiteral("images")));
    // On any refusal, nothing is written to the images folder.
    if (code != 0) {
      QCOMPARE(folder.entryList(QDir::Files).size(), 0);
      return;
    }
    // Stored under a name of the stand-in's own, inside its image folder, and served back.
    const QString path = QString::fromStdString(answer["image"]["path"].get<std::string>());
    QVERIFY(path.startsWith(QStringLiteral("/upload/images/")));
    QVERIFY(!path.contains(QStringLiteral("..")));
    QCOMPARE(folder.entryList(QDir::Files).size(), 1);
    // The stored file is served back over loopback byte for byte.
    const auto [status, body] = fetch(path);
    QCOMPARE(status, 200);
    QCOMPARE(body, bytes);
    // The album shows its newest picture.
    QCOMPARE(QString::fromStdString(listedAlbum(album)["thumbnail"].get<std::string>()), path);
  }

  void uploadIntoMissingAlbum()
  {
    // A fresh store has no album with id 999.
    QCOMPARE(code(upload(999, QStringLiteral("a.png"), pictureBytes("PNG"))), int(standin::NotFoundCode));
  }

  // Only pictures the stand-in stored itself are served.
  void servedPaths_data()
  {
    QTest::addColumn<QString>("path");
    QTest::newRow("traversal") << "/upload/images/../standin.key";
    // The same traversal with its dots percent-encoded.
    QTest::newRow("encoded traversal") << "/upload/images/%2e%2e/standin.key";
    QTest::newRow("not a stored name") << "/upload/images/standin.sqlite";
    QTest::newRow("unknown") << "/upload/images/00000000000000000000000000000000.png";
  }
  void servedPaths()
  {
    QFETCH(QString, path);
    // Each of these paths must answer 404.
    QCOMPARE(fetch(path).first, 404);
  }

  void keywordsAndSearch()
  {
    const qint64 album = newAlbum();
    const qint64 other = newAlbum("其他");
    const qint64 cat = upload(album, QStringLiteral("cat.png"), pictureBytes("PNG"))["image"]["id"].get<qint64>();
    // The second picture is red and goes to the other album, so only the first one gets keywords.
    upload(other, QStringLiteral("dog.png"), pictureBytes("PNG", Qt::red));
    const Json tagged = call({{"method", "image.keyword.set"},
                              {"image_id", std::to_string(cat)},
                              {"keywords", Json::array({" 猫", "", "宠物 ", "猫"})}});
    QCOMPARE(code(tagged), 0);
    QCOMPARE(tagged["image"]["keywords"].dump(), Json::array({"猫", "宠物"}).dump());
    QCOMPARE(tagged["image"]["keyword_list"][1]["name"].get<std::string>(), std::string("宠物"));
    const Json found = call({{"method", "image.search"}, {"page", "1"}, {"keywords", Json::array({"宠物"})}});
    QCOMPARE(found["total"].get<int>(), 1);
    QCOMPARE(found["image_list"][0]["id"].get<qint64>(), cat);
    // album_id is sent as an array of id strings and limits results to that album.
    QCOMPARE(
        call({{"method", "image.search"}, {"page", "1"}, {"album_id", Json::array({std::to_string(other)})}})["total"]
            .get<int>(),
        1);
    // With no filter, the two uploads and the sample album's three images are all found.
    QCOMPARE(call({{"method", "image.search"}, {"page", "1"}})["total"].get<int>(), 2 + 3); // the sample album's three
  }

  void deletions()
  {
    const qint64 album = newAlbum();
    const Json first = upload(album, QStringLiteral("a.png"), pictureBytes("PNG"))["image"];
    const Json second = upload(album, QStringLiteral("b.png"), pictureBytes("PNG", Qt::blue))["image"];
    const QDir folder(QDir(f.backend->dataFolder()).filePath(QStringLiteral("images")));
    QCOMPARE(folder.entryList(QDir::Files).size(), 2);
    // Deleting the picture that stands for the album falls back to the one before it.
    QCOMPARE(code(call({{"method", "image.delete"}, {"image_id", std::to_string(second["id"].get<qint64>())}})), 0);
    QCOMPARE(fetch(QString::fromStdString(second["path"].get<std::string>())).first, 404);
    QCOMPARE(listedAlbum(album)["thumbnail"].dump(), first["path"].dump());
    // Deleting the album removes its remaining files, and its images can no longer be deleted one
    // by one.
    QCOMPARE(code(call({{"method", "image.album.delete"}, {"album_id", std::to_string(album)}})), 0);
    QCOMPARE(folder.entryList(QDir::Files).size(), 0);
    QCOMPARE(code(call({{"method", "image.delete"}, {"image_id", std::to_string(first["id"].get<qint64>())}})),
             int(standin::NotFoundCode));
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinMediaLibraryTest)
#include "tst_standin_media_library.moc"
