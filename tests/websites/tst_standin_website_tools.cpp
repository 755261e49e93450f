// The stand-in's tools of one website and of the groups: editing, the back-office account, the
// panel's website list and importing from it, the file tree confined to a website's root, the
// export into a real pack that the local packs list, and the group operations.

#include "standin_backend/pack_archive.h"
#include "standin_backend/site_file_tree.h"
#include "support/picture_file.h"
#include "support/test_main.h"
#include "websites_fixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using standin::Json;

namespace {

int codeOf(const Json &answer)
{
  return answer.value("code", -999);
}

// Collects the "name" of each entry in list order. An entry without a name contributes an empty
// string.
QStringList namesOf(const Json &list)
{
  QStringList names;
  for (const Json &entry : list)
    names << QString::fromStdString(entry.value("name", std::string()));
  return names;
}

} // namespace

class StandinWebsiteToolsTest : public QObject {
  Q_OBJECT
  WebsitesFixture f;
  // Both ids are set in init, on each test's fresh backend.
  qint64 m_host = 0;
  qint64 m_site = 0;

  // Puts the method in first and the fields after it, so a field named "method" would replace it.
  Json call(const char *method, Json fields)
  {
    Json request{{"method", method}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
      request[it.key()] = it.value();
    return f.handle(request);
  }

  // Returns the path of a picture with the given width and height, written under the fixture's
  // folder. imageSizeIsReadFromThePicture reads those dimensions back.
  QString picture(int width, int height) { return writePicture(f.dir.path(), width, height); }

private slots:
  // Every test starts with one server and two websites on it, alpha.com and beta.com, each rooted
  // under /www/wwwroot. alpha.com is the one edited.
  void init()
  {
    f.start();
    m_host = f.addServer(QStringLiteral("10.0.0.1"));
    QVERIFY(m_host > 0);
    m_site = f.addSite(QStringLiteral("alpha.com"), {{"host_id", m_host}, {"path", "/www/wwwroot/alpha.com"}});
    f.addSite(QStringLiteral("beta.com"), {{"host_id", m_host}, {"path", "/www/wwwroot/beta.com"}});
  }
  void cleanup() { f.stop(); }

  // Domains joined with ";" are stored in the order given. A wildcard is accepted only after the
  // first domain. A label ending in "-", a domain already bound to beta.com on the same server,
  // and an empty value are each refused, and on any refusal the stored list stays "alpha.com".
  void editChecksAndStoresDomains_data()
  {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stored");
    QTest::newRow("two domains") << "new.com;www.new.com" << 0 << "new.com;www.new.com";
    QTest::newRow("wildcard later") << "new.com;*.new.com" << 0 << "new.com;*.new.com";
    QTest::newRow("wildcard first") << "*.new.com;new.com" << 400 << "alpha.com";
    QTest::newRow("label ends with -") << "new-.com" << 400 << "alpha.com";
    QTest::newRow("bound on the same server") << "beta.com" << 400 << "alpha.com";
    QTest::newRow("empty") << "" << 400 << "alpha.com";
  }
  void editChecksAndStoresDomains()
  {
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, stored);
    // The title is sent with spaces around it and comes back trimmed, as the code == 0 branch
    // checks.
    const Json answer =
        call("web.edit", {{"web_id", m_site}, {"title", " 新标题 "}, {"domain", domain.toStdString()}, {"gid", 1}});
    QCOMPARE(codeOf(answer), code);
    const Json web = f.site(m_site);
    QStringList domains;
    for (const Json &d : web["domain"])
      domains << QString::fromStdString(d.get<std::string>());
    // The stored array is joined with ';' so it can be compared with the row's text.
    QCOMPARE(domains.join(u';'), stored);
    if (code == 0) {
      QCOMPARE(web["title"].get<std::string>(), "新标题");
      // The root folder stays where the website was installed.
      QCOMPARE(web["path"].get<std::string>(), "/www/wwwroot/alpha.com");
      QCOMPARE(answer["web"]["id"].get<qint64>(), m_site);
    }
  }

  void editRefusesUnknownGroup()
  {
    // A gid that names no group is answered 410, while a request with no gid at all is refused
    // with 400.
    QCOMPARE(codeOf(call("web.edit", {{"web_id", m_site}, {"title", "t"}, {"domain", "alpha.com"}, {"gid", 999}})),
             410);
    QCOMPARE(codeOf(call("web.edit", {{"web_id", m_site}, {"title", "t"}, {"domain", "alpha.com"}})), 400);
  }

  void adminResetKeepsPasswordSealed()
  {
    // A seven-character password is refused, while the eleven-character one below is accepted.
    QCOMPARE(codeOf(call("web.admin.reset", {{"web_id", m_site}, {"a_user", "admin2"}, {"a_pwd", "short7!"}})), 400);
    const Json answer = call("web.admin.reset", {{"web_id", m_site}, {"a_user", "admin2"}, {"a_pwd", "longer-pass"}});
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(answer["web"]["a_user"].get<std::string>(), "admin2");
    // Never in the clear: neither at rest nor in the answer.
    QSqlQuery q(f.backend->database());
    // Reads the raw column. It must differ from the plain password, and unseal must turn it back
    // into that password.
    QVERIFY(q.exec(QStringLiteral("SELECT a_pwd FROM websites WHERE id = %1").arg(m_site)) && q.next());
    QVERIFY(q.value(0).toString() != u"longer-pass");
    QCOMPARE(f.backend->unseal(q.value(0).toString()).value_or(QString()), QStringLiteral("longer-pass"));
    QVERIFY(answer["web"]["a_pwd"].get<std::string>() != "longer-pass");
  }

  // Puts 130 entries into the panel's list for this server. The first page holds 100 of them and
  // the second the remaining 30.
  void panelSitesComeInPagesOfHundred()
  {
    for (int i = 1; i <= 130; ++i)
      f.sql(QStringLiteral("INSERT OR REPLACE INTO panel_sites (host_id, bt_sid, name, path) VALUES (%1, %2, "
                           "'p%2.com', '/www/wwwroot/p%2.com')")
                .arg(m_host)
                .arg(i));
    // Gives the server its panel_hosts row; INSERT OR IGNORE leaves an existing row as it is.
    f.sql(QStringLiteral("INSERT OR IGNORE INTO panel_hosts (host_id) VALUES (%1)").arg(m_host));
    const Json first = call("host.web.search", {{"host_id", m_host}, {"page", 1}, {"keyword", ""}});
    const Json second = call("host.web.search", {{"host_id", m_host}, {"page", 2}, {"keyword", ""}});
    QCOMPARE(first["web_list"].size(), 100u);
    QCOMPARE(second["web_list"].size(), 30u);
    QCOMPARE(first["web_list"][0]["path"].get<std::string>(), "/www/wwwroot/p1.com");
    // The keyword matches anywhere in the name, so "p12" finds p12.com and p120.com to p129.com,
    // eleven names in order.
    const Json found = call("host.web.search", {{"host_id", m_host}, {"page", 1}, {"keyword", "p12"}});
    QCOMPARE(namesOf(found["web_list"]),
             (QStringList{"p12.com", "p120.com", "p121.com", "p122.com", "p123.com", "p124.com", "p125.com", "p126.com",
                          "p127.com", "p128.com", "p129.com"}));
  }

  void importTakesOnlyWhatThePanelLists()
  {
    // The import takes its id, name and path straight from the first listed entry, and one
    // websites row with that domain results.
    const Json list = call("host.web.search", {{"host_id", m_host}, {"page", 1}, {"keyword", ""}})["web_list"];
    QVERIFY(!list.empty());
    const Json first = list[0];
    Json request{{"host_id", m_host}, {"bt_sid", first["id"]}, {"bt_web_name", first["name"]}, {"path", first["path"]}};
    QCOMPARE(codeOf(call("web.import", request)), 0);
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM websites WHERE domain = '%1'")
                          .arg(QString::fromStdString(first["name"].get<std::string>()))),
             1);
    // Already bound on that server.
    QCOMPARE(codeOf(call("web.import", request)), 400);
    // The same entry with a path other than the listed one is refused with 400.
    Json elsewhere = request;
    elsewhere["path"] = "/etc";
    QCOMPARE(codeOf(call("web.import", elsewhere)), 400);
    // A bt_sid the panel does not list is answered 410.
    Json unknown = request;
    unknown["bt_sid"] = 9999;
    QCOMPARE(codeOf(call("web.import", unknown)), 410);
  }

  // Paths with a "." or ".." segment, relative paths and empty paths are refused with 400,
  // whatever they point at. A path outside the root gets 403, including "alpha.comx", which only
  // begins with the root's text, so the root is compared by whole segments. A folder inside the
  // root that does not exist gets 410.
  void fileTreeIsConfinedToTheRoot_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::newRow("root") << "/www/wwwroot/alpha.com" << 0;
    QTest::newRow("root with trailing slash") << "/www/wwwroot/alpha.com/" << 0;
    QTest::newRow("parent of the root") << "/www/wwwroot" << 403;
    QTest::newRow("dot-dot out of the root") << "/www/wwwroot/alpha.com/../../../etc" << 400;
    QTest::newRow("dot inside") << "/www/wwwroot/alpha.com/./wp-content" << 400;
    QTest::newRow("relative") << "www/wwwroot/alpha.com" << 400;
    QTest::newRow("root prefix of another name") << "/www/wwwroot/alpha.comx" << 403;
    QTest::newRow("missing folder") << "/www/wwwroot/alpha.com/nothing-here" << 410;
    QTest::newRow("empty") << "" << 400;
  }
  void fileTreeIsConfinedToTheRoot()
  {
    QFETCH(QString, path);
    QFETCH(int, code);
    QCOMPARE(codeOf(call("host.file.search", {{"host_id", m_host}, {"path", path.toStdString()}, {"refresh", false}})),
             code);
  }

  // Lists the root with refresh on and takes the first folder in it, then lists that folder as the
  // second level. An entry's size is empty exactly when the entry is a folder.
  void fileTreeWalksTwoFoldersDeep()
  {
    const Json root =
        call("host.file.search", {{"host_id", m_host}, {"path", "/www/wwwroot/alpha.com"}, {"refresh", true}});
    QCOMPARE(codeOf(root), 0);
    QString folder;
    for (const Json &entry : root["file_list"])
      if (entry["is_dir"].get<bool>() && folder.isEmpty())
        folder = QString::fromStdString(entry["name"].get<std::string>());
    QVERIFY(!folder.isEmpty());
    const Json one =
        call("host.file.search", {{"host_id", m_host}, {"path", ("/www/wwwroot/alpha.com/" + folder).toStdString()}});
    QCOMPARE(codeOf(one), 0);
    QVERIFY(!one["file_list"].empty());
    for (const Json &entry : one["file_list"])
      QCOMPARE(entry["size"].get<std::string>().empty(), entry["is_dir"].get<bool>());
  }

  void imageSizeIsReadFromThePicture()
  {
    const QString path = picture(640, 480);
    // The width and height are read from the picture itself, and the base64 text decodes back into
    // a loadable image.
    const Json answer = call("image.base64.get", {{"image_path", path.toStdString()}});
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(answer["width"].get<int>(), 640);
    QCOMPARE(answer["height"].get<int>(), 480);
    QVERIFY(!QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(answer["base64"].get<std::string>())))
                 .isNull());
    // A .png name over plain text is refused with 400. A relative path is answered 410.
    const QString text = f.dir.filePath(QStringLiteral("not-a-picture.png"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    QCOMPARE(codeOf(call("image.base64.get", {{"image_path", text.toStdString()}})), 400);
    QCOMPARE(codeOf(call("image.base64.get", {{"image_path", "relative.png"}})), 410);
  }

  // The export is done once it answers 0. The pack is then found by its name in app.pack.search,
  // and its file under packs/ is named by the pack's md5 and starts with the gzip magic bytes 1f
  // 8b.
  void exportWritesAPackTheLocalPacksList()
  {
    const QString cover = picture(400, 300);
    const Json answer = call("web.export", {{"web_id", m_site},
                                            {"name", "Alpha 站包"},
                                            {"version", "26.01.02.0304"},
                                            {"desc", "简介"},
                                            {"image_path", cover.toStdString()},
                                            {"dep_name", "dev"},
                                            {"dep_site", "https://dev.example"}});
    QCOMPARE(codeOf(answer), 0);
    const Json packs = call("app.pack.search", Json::object());
    QCOMPARE(codeOf(packs), 0);
    Json found;
    for (const Json &pack : packs["app_pack_list"])
      if (pack.value("name", std::string()) == "Alpha 站包")
        found = pack;
    QVERIFY(found.is_object());
    QFile file(f.backend->dataFolder() + QStringLiteral("/packs/") +
               QString::fromStdString(found.value("md5", std::string())) + QStringLiteral(".hpk.gz"));
    QVERIFY(file.fileName().endsWith(QStringLiteral(".hpk.gz")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray gz = file.readAll();
    QVERIFY(gz.startsWith("\x1f\x8b"));
    // The row shows the export until it ends.
    QVERIFY(!f.site(m_site)["msg"].get<std::string>().empty());
  }

  // Each row spoils one field. A version needs dots and no empty part. dep_site needs http or
  // https and something after the scheme. A 400 x 301 cover is refused where the 400 x 300 cover
  // in the export test is accepted. An empty name is refused too.
  void exportRefusesBadFields_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("version without dot") << "version"
                                         << "100";
    QTest::newRow("version empty part") << "version"
                                        << "1..0";
    QTest::newRow("site scheme only") << "dep_site"
                                      << "http://";
    QTest::newRow("site other scheme") << "dep_site"
                                       << "ftp://a.com";
    QTest::newRow("cover of a wrong ratio") << "image_path"
                                            << "WRONG";
    QTest::newRow("empty name") << "name"
                                << "";
  }
  void exportRefusesBadFields()
  {
    QFETCH(QString, field);
    QFETCH(QString, value);
    Json request{{"web_id", m_site}, {"name", "n"},    {"version", ""}, {"desc", ""},
                 {"image_path", ""}, {"dep_name", ""}, {"dep_site", ""}};
    // "WRONG" is replaced by the path of a 400 x 301 picture, and any other value is sent as it
    // is.
    request[field.toStdString()] = value == u"WRONG" ? picture(400, 301).toStdString() : value.toStdString();
    QCOMPARE(codeOf(call("web.export", request)), 400);
    // A refused export starts nothing, so the website's message stays empty.
    QVERIFY(f.site(m_site)["msg"].get<std::string>().empty());
  }

  void groupsAddRenameDelete()
  {
    // A new group starts with no websites, and adding a second group of the same name is refused.
    const Json added = call("web.group.add", {{"name", "新分组"}});
    QCOMPARE(codeOf(added), 0);
    const qint64 gid = added["group"]["id"].get<qint64>();
    QCOMPARE(added["group"]["total_web"].get<qint64>(), 0);
    QCOMPARE(codeOf(call("web.group.add", {{"name", "新分组"}})), 400);
    QCOMPARE(codeOf(call("web.edit", {{"web_id", m_site}, {"title", "t"}, {"domain", "alpha.com"}, {"gid", gid}})), 0);
    // After alpha.com is moved into the group, the renamed group reports one website.
    const Json renamed = call("web.group.update", {{"name", "改名"}, {"gid", gid}});
    QCOMPARE(codeOf(renamed), 0);
    QCOMPARE(renamed["group"]["name"].get<std::string>(), "改名");
    QCOMPARE(renamed["group"]["total_web"].get<qint64>(), 1);
    // Group 1 can be neither renamed nor deleted.
    QCOMPARE(codeOf(call("web.group.update", {{"name", "x"}, {"gid", 1}})), 400);
    QCOMPARE(codeOf(call("web.group.delete", {{"gid", 1}})), 400);
    QCOMPARE(codeOf(call("web.group.delete", {{"gid", gid}})), 0);
    // Its websites fall back to the default group.
    QCOMPARE(f.site(m_site)["gid"].get<qint64>(), 1);
    // The group is already gone, so deleting it again is answered 410.
    QCOMPARE(codeOf(call("web.group.delete", {{"gid", gid}})), 410);
  }

  // A run's sample servers: the first panel lists more than one page, among them the sample
  // websites; the installed sample websites have back-office accounts, sealed.
  void sampleDataOfARun()
  {
    QTemporaryDir folder;
    // Builds a separate backend over a temporary database with sample data on. Port 0 is passed,
    // and start() must return non-zero.
    standin::Options options{.port = 0, .databasePath = folder.filePath(QStringLiteral("standin.sqlite"))};
    options.sampleData = true;
    standin::Backend backend(options);
    QVERIFY(backend.start() != 0);
    QVERIFY(backend.handle({{"method", "api.init"}, {"agent_id", 1000}})["code"] == 0);
    QSqlQuery q(backend.database());
    // Takes the sample server with the lowest id.
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM host ORDER BY id LIMIT 1")) && q.next());
    const qint64 host = q.value(0).toLongLong();
    // Returns how many websites the panel lists on the given page for that server.
    const auto page = [&](int number) {
      return backend
          .handle({{"method", "host.web.search"}, {"host_id", host}, {"page", number}, {"keyword", ""}})["web_list"]
          .size();
    };
    // The first page is full at 100, and the second page holds more than none but fewer than 100.
    QCOMPARE(page(1), 100u);
    QVERIFY(page(2) > 0 && page(2) < 100);
    QVERIFY(q.exec(QStringLiteral("SELECT a_user, a_pwd FROM websites WHERE app_base = 'WordPress' LIMIT 1")) &&
            q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("admin"));
    // The sample WordPress account is "admin", and its sealed password unseals to 12 characters.
    QCOMPARE(backend.unseal(q.value(1).toString()).value_or(QString()).size(), 12);
  }

  // pathPieces splits an absolute path into its segments and drops the empty ones left by doubled
  // or trailing slashes. A ".." segment, a backslash or a relative path yields no value.
  void pathPieces_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "/a/b" << QStringList{"a", "b"} << true;
    QTest::newRow("doubled and trailing slashes") << "//a//b/" << QStringList{"a", "b"} << true;
    QTest::newRow("dot-dot") << "/a/../b" << QStringList{} << false;
    QTest::newRow("backslash") << "/a\\..\\b" << QStringList{} << false;
    QTest::newRow("relative") << "a/b" << QStringList{} << false;
  }
  void pathPieces()
  {
    QFETCH(QString, path);
    QFETCH(QStringList, pieces);
    QFETCH(bool, valid);
    const std::optional<QStringList> got = standin::pathPieces(path);
    QCOMPARE(got.has_value(), valid);
    if (valid)
      QCOMPARE(*got, pieces);
  }

  // The gzip trailer is its last 8 bytes: the CRC-32 of the data, then its length, each 4 bytes
  // little-endian.
  void gzipRoundTrips()
  {
    const QByteArray data = QByteArray("站包").repeated(500);
    const QByteArray gz = standin::gzipCompress(data);
    // The trailer holds the CRC-32 and the length of the data, as gunzip checks them.
    const auto le = [&](qsizetype at) {
      return quint32(quint8(gz[at])) | quint32(quint8(gz[at + 1])) << 8 | quint32(quint8(gz[at + 2])) << 16 |
             quint32(quint8(gz[at + 3])) << 24;
    };
    QCOMPARE(le(gz.size() - 8), standin::crc32(data));
    QCOMPARE(le(gz.size() - 4), quint32(data.size()));
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    QCOMPARE(standin::crc32("123456789"), 0xCBF43926u);
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinWebsiteToolsTest)
#include "tst_standin_website_tools.moc"
