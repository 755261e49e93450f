/*
 * Tests the fixture backend's site-pack methods by passing requests straight to its handler:
 * adding local pack files, listing a file added twice, deleting packs, paging and filtering the
 * online list, and serving the pictures the lists name. init and cleanup give every slot a fresh
 * fixture, so localCount starts at zero. The picture test reads the backend's static registry
 * directly to check the content type and decode each image.
 */
#include "site_packs_fixture.h"
#include "support/test_main.h"

#include <QDir>
#include <QImage>
#include <QSet>

using standin::Json;

// The stand-in's site-pack methods, called as the HTTP route calls them.
class StandinSitePacksTest : public QObject {
  Q_OBJECT
  SitePacksFixture f;

  Json call(Json request) { return f.handle(request); }
  size_t localCount() { return call({{"method", "app.pack.search"}})["app_pack_list"].size(); }

private slots:
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  void addPack_data()
  {
    QTest::addColumn<QString>("fileName"); // created in the temporary folder; "" = no file
    QTest::addColumn<QString>("kind");     // "gzip", "text" or "folder"
    QTest::addColumn<QString>("path");     // sent instead of the file's path when not empty
    QTest::addColumn<int>("code");

    // The suffix must be exactly lowercase ".hpk.gz", must end the name and must follow a
    // non-empty name. The content must be gzip, and a folder is refused. A missing or relative
    // path is not found, while a blank path is a bad request.
    QTest::newRow("gzip pack") << "shop.hpk.gz"
                               << "gzip"
                               << "" << 0;
    QTest::newRow("not gzip inside") << "fake.hpk.gz"
                                     << "text"
                                     << "" << int(standin::BadRequestCode);
    QTest::newRow("upper-case suffix") << "shop.HPK.GZ"
                                       << "gzip"
                                       << "" << int(standin::BadRequestCode);
    QTest::newRow("further extension") << "shop.hpk.gz.bak"
                                       << "gzip"
                                       << "" << int(standin::BadRequestCode);
    QTest::newRow("only the suffix") << ".hpk.gz"
                                     << "gzip"
                                     << "" << int(standin::BadRequestCode);
    QTest::newRow("a folder") << "dir.hpk.gz"
                              << "folder"
                              << "" << int(standin::BadRequestCode);
    QTest::newRow("missing file") << ""
                                  << ""
                                  << "/nonexistent/x.hpk.gz" << int(standin::NotFoundCode);
    QTest::newRow("relative path") << ""
                                   << ""
                                   << "x.hpk.gz" << int(standin::NotFoundCode);
    QTest::newRow("empty path") << ""
                                << ""
                                << " " << int(standin::BadRequestCode);
  }
  void addPack()
  {
    QFETCH(QString, fileName);
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(int, code);
    // A folder row makes a real directory in the fixture's folder. Otherwise writeFile's second
    // argument chooses gzip or text content.
    if (kind == u"folder") {
      QVERIFY(QDir(f.dir.path()).mkdir(fileName));
      path = f.dir.filePath(fileName);
    } else if (!fileName.isEmpty()) {
      path = f.writeFile(fileName, kind == u"gzip");
    }
    const Json answer = call({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}});
    QCOMPARE(answer["code"].get<int>(), code);
    // Every refusal must carry a non-empty message and must leave the local list empty.
    if (code != 0) {
      QVERIFY(!QString::fromStdString(answer["msg"].get<std::string>()).isEmpty());
      QCOMPARE(localCount(), size_t(0));
      return;
    }
    const Json list = call({{"method", "app.pack.search"}})["app_pack_list"];
    QCOMPARE(list.size(), size_t(1));
    // The listed name is the file name without its suffix: "shop.hpk.gz" is listed as "shop". The
    // md5 is 32 characters long.
    QCOMPARE(list[0]["name"].get<std::string>(), std::string("shop"));
    QCOMPARE(list[0]["md5"].get<std::string>().size(), size_t(32));
  }

  // Adding the same path twice succeeds both times, yet the pack is listed only once.
  void sameFileTwiceIsListedOnce()
  {
    const QString path = f.writeFile(QStringLiteral("blog.hpk.gz"), true);
    QCOMPARE(call({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}})["code"].get<int>(), 0);
    QCOMPARE(call({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}})["code"].get<int>(), 0);
    QCOMPARE(localCount(), size_t(1));
  }

  void deletePack()
  {
    const QString path = f.writeFile(QStringLiteral("blog.hpk.gz"), true);
    QCOMPARE(call({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}})["code"].get<int>(), 0);
    const Json md5 = call({{"method", "app.pack.search"}})["app_pack_list"][0]["md5"];
    // A well-formed but unknown md5 is not found. After a real delete the file stays on disk, and
    // deleting the same md5 again is not found.
    QCOMPARE(call({{"method", "app.pack.delete"}, {"md5", "0123456789abcdef0123456789abcdef"}})["code"].get<int>(),
             int(standin::NotFoundCode));
    QCOMPARE(call({{"method", "app.pack.delete"}, {"md5", md5}})["code"].get<int>(), 0);
    QCOMPARE(localCount(), size_t(0));
    QVERIFY(QFile::exists(path)); // the user's own file stays
    QCOMPARE(call({{"method", "app.pack.delete"}, {"md5", md5}})["code"].get<int>(), int(standin::NotFoundCode));
  }

  // Parameters are sent as strings, and cid_list can be a single string or an array. The online
  // list holds 8 packs, so page 3 of size 3 lists packs 7 and 8 (shown 2), and page 9 lists none
  // while total stays 8. Page 0 and a non-numeric category are bad requests.
  void onlinePaging_data()
  {
    QTest::addColumn<Json>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QList<int>>("categories"); // every listed pack's cid is one of these (empty: any)
    QTest::newRow("first page") << Json{{"page", "1"}, {"page_size", "50"}, {"re_index", "true"}} << 0 << 8 << 8
                                << QList<int>{};
    QTest::newRow("last short page") << Json{{"page", "3"}, {"page_size", "3"}} << 0 << 8 << 2 << QList<int>{};
    QTest::newRow("beyond the end") << Json{{"page", "9"}, {"page_size", "3"}} << 0 << 8 << 0 << QList<int>{};
    QTest::newRow("one category") << Json{{"cid_list", "2"}} << 0 << 2 << 2 << QList<int>{2};
    QTest::newRow("two categories") << Json{{"cid_list", {"1", "4"}}} << 0 << 4 << 4 << QList<int>{1, 4};
    QTest::newRow("page 0") << Json{{"page", "0"}} << int(standin::BadRequestCode) << 0 << 0 << QList<int>{};
    QTest::newRow("category not a number")
        << Json{{"cid_list", {"1", "x"}}} << int(standin::BadRequestCode) << 0 << 0 << QList<int>{};
  }
  void onlinePaging()
  {
    QFETCH(Json, request);
    QFETCH(int, code);
    QFETCH(int, total);
    QFETCH(int, shown);
    QFETCH(QList<int>, categories);
    // The method is added here, so the rows hold only parameters.
    request["method"] = "app.agent.search";
    const Json answer = call(request);
    QCOMPARE(answer["code"].get<int>(), code);
    if (code != 0)
      return;
    QCOMPARE(answer["total"].get<int>(), total);
    QCOMPARE(int(answer["app_list"].size()), shown);
    for (const Json &pack : answer["app_list"]) {
      // Each listed pack must be in one of the requested categories and be flagged as an online
      // (agent) pack.
      QVERIFY(categories.isEmpty() || categories.contains(pack["cid"].get<int>()));
      QVERIFY(pack["is_agent"].get<bool>());
    }
  }

  // Every picture a list names is served by the backend itself and is a real PNG.
  void samplePicturesAreServed()
  {
    // Each picture must be an absolute URL on loopback at the fixture's port.
    const QString prefix = QStringLiteral("http://127.0.0.1:%1").arg(f.port);
    QSet<QString> names;
    for (const char *method : {"app.basic.search", "app.agent.search"}) {
      const Json answer = call({{"method", method}});
      for (const Json &pack : answer["app_list"])
        names.insert(QString::fromStdString(pack["image"].get<std::string>()));
    }
    names << prefix + QStringLiteral("/logo/ai.png") << prefix + QStringLiteral("/logo/rand.png");
    // The set merges names shared across both lists, leaving 13 distinct pictures including the
    // two logos.
    QCOMPARE(names.size(), 13);
    const auto &statics = f.backend->registry().statics();
    for (const QString &name : std::as_const(names)) {
      QVERIFY2(name.startsWith(prefix), qPrintable(name));
      // The lookup key is the path after the prefix. The entry's second member is the content type
      // and its first holds the bytes, which must decode as a PNG at least 240 pixels wide.
      const auto it = statics.constFind(name.mid(prefix.size()));
      QVERIFY2(it != statics.cend(), qPrintable(name));
      QCOMPARE(it.value().second, QByteArray("image/png"));
      const QImage image = QImage::fromData(it.value().first, "PNG");
      QVERIFY2(!image.isNull() && image.width() >= 240, qPrintable(name));
    }
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinSitePacksTest)
#include "tst_standin_site_packs.moc"
