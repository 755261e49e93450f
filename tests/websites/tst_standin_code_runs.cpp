// The stand-in's ad-code, link-group, SQL and TDK methods: what they refuse, what they record, the
// Excel template read back into a script, and items and groups put into websites and taken off.

#include "standin_backend/excel_sheet.h"
#include "support/test_main.h"
#include "websites_fixture.h"

#include <QFile>
#include <QTest>

using standin::Json;

Q_DECLARE_METATYPE(standin::Json)

namespace {

// Reads the answer's "code" field. An answer without one yields -999, which matches none of the
// expected codes (0, 400 or 410), so a malformed answer always fails the comparison.
int codeOf(const Json &answer)
{
  return answer.value("code", -999);
}

// Takes base by value and overwrites or adds each top-level key of fields, so fields win on a
// clash. For example, merged({"a":1,"b":1},{"a":2}) gives {"a":2,"b":1}, and the caller's base is
// left untouched.
Json merged(Json base, const Json &fields)
{
  for (auto it = fields.begin(); it != fields.end(); ++it)
    base[it.key()] = it.value();
  return base;
}

} // namespace

class StandinCodeRunsTest : public QObject {
  Q_OBJECT
  WebsitesFixture f;
  // Filled by init in the order the sites were added. selected() ticks only indexes 0 to 2, so
  // d.com at index 3 is never part of a selection.
  QList<qint64> m_ids; // a.com, b.com, c.com, d.com

  // Builds a selection of a.com, b.com and c.com with every filter blank and check_all off, then
  // lays the given fields over it. The "a website not selected" row of sqlRuns relies on d.com
  // being left out.
  Json selected(Json fields) const
  {
    Json ids = Json::array();
    for (int i = 0; i < 3; ++i)
      ids.push_back(m_ids[i]);
    return merged(Json{{"tap", ""}, {"gid", ""}, {"host_id", ""}, {"check_all", false}, {"check_ids", ids}}, fields);
  }

  // Counts the rows of one kind in web_runs, which is where each run leaves its trace. The kind is
  // pasted into the SQL text, and in this file it is only ever the literals "sql" and "tdk".
  qint64 runs(const QString &kind)
  {
    return f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM web_runs WHERE kind = '%1'").arg(kind));
  }

private slots:
  // Every slot and data row starts on a fresh backend, so web_runs and the code tables are empty
  // before the four websites are added.
  void init()
  {
    f.start();
    m_ids = f.addSites({"a.com", "b.com", "c.com", "d.com"});
  }
  void cleanup() { f.stop(); }

  // Each row gives the request fields, the expected answer code, and how many sql runs are
  // recorded afterwards. With all_same true the script runs once on each selected website.
  // Otherwise it is read as blocks, each led by a domain line.
  void sqlRuns_data()
  {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("recorded");
    QTest::newRow("one script on three websites")
        << Json{{"script", "update t set a=1;\nupdate t set b=2;"}, {"all_same", true}} << 0 << 3;
    QTest::newRow("a block for one website")
        << Json{{"script", "b.com\nupdate t set a=1;"}, {"all_same", false}} << 0 << 1;
    // Leading line breaks before the first domain are skipped. The string "false" is taken as the
    // flag, unlike "maybe" in the last row.
    QTest::newRow("a block led by line breaks")
        << Json{{"script", "\nc.com\ndelete from t;"}, {"all_same", "false"}} << 0 << 1;
    // d.com exists but is outside the selection, so its block is answered 410 and nothing runs,
    // not even on the other websites.
    QTest::newRow("a website not selected")
        << Json{{"script", "d.com\nupdate t set a=1;"}, {"all_same", false}} << 410 << 0;
    QTest::newRow("a domain alone") << Json{{"script", "a.com\n"}, {"all_same", false}} << 400 << 0;
    // Under all_same true the whole text counts as statements, so a leading domain line is not a
    // valid statement and the request is refused.
    QTest::newRow("not a statement") << Json{{"script", "a.com\nupdate t set a=1;"}, {"all_same", true}} << 400 << 0;
    QTest::newRow("empty script") << Json{{"script", " \n"}, {"all_same", true}} << 400 << 0;
    QTest::newRow("mistyped flag") << Json{{"script", "update t set a=1;"}, {"all_same", "maybe"}} << 400 << 0;
  }
  void sqlRuns()
  {
    QFETCH(Json, fields);
    QFETCH(int, code);
    QFETCH(int, recorded);
    // The method goes in first and the row's fields over it, then all of that over the three-site
    // selection.
    const Json answer = f.handle(selected(merged(Json{{"method", "web.sql.run"}}, fields)));
    QCOMPARE(codeOf(answer), code);
    QCOMPARE(runs(QStringLiteral("sql")), qint64(recorded));
    // The single-block rows aim at b.com or c.com, so checking either one covers every row that
    // records a run.
    if (recorded > 0)
      QVERIFY(!f.site(m_ids[1])["msg"].get<std::string>().empty() ||
              !f.site(m_ids[2])["msg"].get<std::string>().empty());
  }

  // An empty script comes back as a skeleton: each selected domain followed by a blank line, in
  // selection order. A script that is already given is returned unchanged.
  void sqlPreparation()
  {
    const Json answer = f.handle(selected({{"method", "web.sql.make"}, {"script", ""}}));
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(answer["domain_list"], Json({"a.com", "b.com", "c.com"}));
    QCOMPARE(answer["script"].get<std::string>(), std::string("a.com\n\nb.com\n\nc.com\n"));
    const Json kept = f.handle(selected({{"method", "web.sql.make"}, {"script", "select 1;"}}));
    QCOMPARE(kept["script"].get<std::string>(), std::string("select 1;"));
  }

  // The template is a real workbook; filled in and dropped back, it becomes one block per website.
  void excelRoundTrip()
  {
    // Asks for a template naming two domains. Read back, the workbook has a header row followed by
    // one row per domain, three rows in all.
    const Json demo = f.handle({{"method", "web.sql.excel.demo"}, {"domain_list", {"a.com", "b.com"}}});
    QCOMPARE(codeOf(demo), 0);
    const QString path = QString::fromStdString(demo["excel_path"].get<std::string>());
    QVERIFY(QFile::exists(path));
    const auto rows = standin::readExcelSheet(path, 2, 100);
    QVERIFY(rows.has_value());
    QCOMPARE(rows->size(), 3);
    QCOMPARE(rows->at(1).value(0), QStringLiteral("a.com"));

    // The upper-case .XLSX extension, and the "A.com" domain below, show that neither the
    // extension nor the domain is matched by case.
    const QString filled = f.dir.filePath(QStringLiteral("filled.XLSX"));
    // The rows are a header, then A.com, then a row with no domain that continues A.com's block,
    // then b.com, then a.com again. The expected script lower-cases the domain and folds the
    // domain-less row into the block above. Line breaks inside a cell become spaces and blank
    // lines are dropped, so "update t\nset b=2;\n\nwhere 1;" turns into "update t set b=2; where
    // 1;". The later a.com row joins the first a.com block. Blocks follow their first appearance
    // and are separated by a blank line.
    QVERIFY(standin::writeExcelSheet(filled, QStringLiteral("SQL"),
                                     {{QStringLiteral("网站域名"), QStringLiteral("SQL语句")},
                                      {QStringLiteral("A.com"), QStringLiteral("update t set a=1;")},
                                      {QString(), QStringLiteral("update t\nset b=2;\n\nwhere 1;")},
                                      {QStringLiteral("b.com"), QStringLiteral("delete from t;")},
                                      {QStringLiteral("a.com"), QStringLiteral("select 3;")}}));
    const Json made = f.handle({{"method", "web.sql.excel.make"}, {"excel_path", filled.toStdString()}});
    QCOMPARE(codeOf(made), 0);
    QCOMPARE(
        QString::fromStdString(made["script"].get<std::string>()),
        QStringLiteral("a.com\nupdate t set a=1;\nupdate t set b=2; where 1;\nselect 3;\n\nb.com\ndelete from t;"));
  }

  void excelRefusals_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    // A .xlsx name over bytes that are not a zip is refused with 400, and so is a .csv extension
    // whatever its content. An empty name writes no file, so the default path is used and does not
    // exist, giving 410.
    QTest::newRow("not a workbook") << "bad.xlsx" << QByteArray("not a zip") << 400;
    QTest::newRow("wrong type") << "sheet.csv" << QByteArray("a.com,select 1;") << 400;
    QTest::newRow("missing") << "" << QByteArray() << 410;
  }
  void excelRefusals()
  {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    // This default names a file that is never created; only the rows with a name replace it.
    QString path = f.dir.filePath(QStringLiteral("absent.xlsx"));
    if (!name.isEmpty()) {
      path = f.dir.filePath(name);
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    QCOMPARE(codeOf(f.handle({{"method", "web.sql.excel.make"}, {"excel_path", path.toStdString()}})), code);
  }

  // web.tdk.make gives one line per selected website, with fields joined by "||": the domain, a
  // default title of "标题 " plus the domain, and three empty fields.
  void tdkLines()
  {
    const Json made = f.handle(selected({{"method", "web.tdk.make"}}));
    QCOMPARE(made["tdk_list"].size(), size_t(3));
    QCOMPARE(made["tdk_list"][0].get<std::string>(), std::string("a.com||标题 a.com||||||"));

    // A batch with one bad line changes nothing.
    const Json bad =
        f.handle({{"method", "web.tdk.run"}, {"tdk_list", {"a.com||新标题||副||词||述", "b.com||x||y||z"}}});
    QCOMPARE(codeOf(bad), 400);
    QCOMPARE(runs(QStringLiteral("tdk")), qint64(0));
    // A domain that matches no website is answered 410.
    QCOMPARE(codeOf(f.handle({{"method", "web.tdk.run"}, {"tdk_list", {"nowhere.com||a||b||c||d"}}})), 410);

    // The domain is matched without regard to case ("A.com"). b.com's empty fields leave its title
    // at "标题 b.com". One tdk run is recorded per line.
    const Json good =
        f.handle({{"method", "web.tdk.run"}, {"tdk_list", {"A.com||新标题||副||词||述", "b.com||||||||"}}});
    QCOMPARE(codeOf(good), 0);
    QCOMPARE(runs(QStringLiteral("tdk")), qint64(2));
    QCOMPARE(f.site(m_ids[0])["title"].get<std::string>(), std::string("新标题"));
    QCOMPARE(f.site(m_ids[1])["title"].get<std::string>(), std::string("标题 b.com"));
    // make reads back what run stored, with the domain written in lower case.
    const Json again = f.handle(selected({{"method", "web.tdk.make"}}));
    QCOMPARE(again["tdk_list"][0].get<std::string>(), std::string("a.com||新标题||副||词||述"));

    // A batch of 101 lines, one past a hundred, is refused with 400 even though every line on its
    // own is well formed.
    Json many = Json::array();
    for (int i = 0; i < 101; ++i)
      many.push_back("a.com||t||s||k||d");
    QCOMPARE(codeOf(f.handle({{"method", "web.tdk.run"}, {"tdk_list", many}})), 400);
  }

  // The file to replace stays under the site root.
  void replaceFilePath_data()
  {
    // The path must start with "/" and name a file, not a folder ending in "/". It may not contain
    // a ".." segment, a backslash or a NUL. Dots inside a name, as in "b..c", are allowed.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::newRow("from the root") << "/index.php" << 0;
    QTest::newRow("in a folder") << "/a/b..c/x.php" << 0;
    QTest::newRow("relative") << "index.php" << 400;
    QTest::newRow("parent segment") << "/a/../../etc/passwd" << 400;
    QTest::newRow("backslash") << "/a\\..\\x" << 400;
    QTest::newRow("NUL") << QStringLiteral("/a.php") + QChar(0) + QStringLiteral(".txt") << 400;
    QTest::newRow("a folder") << "/a/" << 400;
  }
  void replaceFilePath()
  {
    QFETCH(QString, file);
    QFETCH(int, code);
    // Only "file" is checked by this kind. The text, image and link pairs are left empty, id 0
    // saves a new item, and base "替换文件" selects the file-replacement kind.
    const Json setup{{"text", {"", ""}}, {"image", {"", ""}}, {"link", {"", ""}}, {"file", file.toStdString()}};
    const Json answer = f.handle(
        {{"method", "code.web.save"}, {"id", 0}, {"base", "替换文件"}, {"setup", setup.dump()}, {"script", "<?php"}});
    QCOMPARE(codeOf(answer), code);
  }

  // Ads link to and show only web addresses.
  void adSetupChecks_data()
  {
    // For the "左侧栏广告" base, both the image and the link must be http or https addresses. A
    // javascript: link, a data: image and an empty image are each refused with 400.
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("code");
    QTest::newRow("http(s)") << "https://i.example/a.png"
                             << "http://example.com/" << 0;
    QTest::newRow("script link") << "https://i.example/a.png"
                                 << "javascript:alert(1)" << 400;
    QTest::newRow("data image") << "data:image/png;base64,AAAA"
                                << "https://example.com/" << 400;
    QTest::newRow("no image") << ""
                              << "https://example.com/" << 400;
  }
  void adSetupChecks()
  {
    QFETCH(QString, image);
    QFETCH(QString, link);
    QFETCH(int, code);
    const Json setup{
        {"text", {"t", ""}}, {"image", {image.toStdString(), ""}}, {"link", {link.toStdString(), ""}}, {"file", ""}};
    QCOMPARE(codeOf(f.handle({{"method", "code.web.save"},
                              {"id", 0},
                              {"base", "左侧栏广告"},
                              {"setup", setup.dump()},
                              {"script", "x"}})),
             code);
  }

  void adCodeLifecycle()
  {
    // An all-empty setup is accepted for the custom base "自定义", since it is only checked for the
    // kinds that use its fields.
    const Json setup{{"text", {"", ""}}, {"image", {"", ""}}, {"link", {"", ""}}, {"file", ""}};
    const Json first = f.handle(
        {{"method", "code.web.save"}, {"id", 0}, {"base", "自定义"}, {"setup", setup.dump()}, {"script", "a()"}});
    QCOMPARE(codeOf(first), 0);
    // The id is assigned by the backend on the first save, and the name is derived from it as
    // base, "-", then the id.
    const qint64 id = first["item"]["id"];
    QCOMPARE(first["item"]["name"].get<std::string>(), "自定义-" + std::to_string(id));
    // Saving again with that id updates the item in place, which the count of one code_web row
    // confirms.
    QCOMPARE(
        codeOf(f.handle(
            {{"method", "code.web.save"}, {"id", id}, {"base", "自定义"}, {"setup", setup.dump()}, {"script", "b()"}})),
        0);
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_web")), qint64(1));
    // A custom script can't turn into a file replacement.
    QCOMPARE(codeOf(f.handle({{"method", "code.web.save"},
                              {"id", id},
                              {"base", "替换文件"},
                              {"setup", setup.dump()},
                              {"script", "b()"}})),
             400);

    // Inserting into the three selected websites creates three relations, as code.web.relation
    // reports.
    QCOMPARE(codeOf(f.handle(selected({{"method", "code.web.insert"}, {"code_id", id}}))), 0);
    Json related = f.handle({{"method", "code.web.relation"}, {"code_id", id}, {"page", 1}});
    QCOMPARE(related["total"].get<int>(), 3);
    // The first removal of b.com's relation succeeds. The second finds nothing left to remove and
    // is answered 410.
    QCOMPARE(codeOf(f.handle({{"method", "code.web.remove"}, {"code_id", id}, {"web_id", m_ids[1]}})), 0);
    QCOMPARE(codeOf(f.handle({{"method", "code.web.remove"}, {"code_id", id}, {"web_id", m_ids[1]}})), 410);
    // Keywords narrow the relation list. c.com is still related, so it is the one match.
    related = f.handle({{"method", "code.web.relation"}, {"code_id", id}, {"keywords", {"c.com"}}, {"page", 1}});
    QCOMPARE(related["total"].get<int>(), 1);
    // get returns the script of the latest save, "b()", and not the first one.
    QCOMPARE(f.handle({{"method", "code.web.get"}, {"id", id}})["item"]["script"].get<std::string>(),
             std::string("b()"));
    // Deleting the code also deletes every relation it had, and a later get of that id is answered
    // 410.
    QCOMPARE(codeOf(f.handle({{"method", "code.web.delete"}, {"id", id}})), 0);
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_web_relation")), qint64(0));
    QCOMPARE(codeOf(f.handle({{"method", "code.web.get"}, {"id", id}})), 410);
  }

  // The backend numbers new groups; links, websites and deletion in its three forms.
  void linkGroupLifecycle()
  {
    // gid 0 asks the backend to open a new group. The number it assigns is positive and differs
    // between the two calls.
    const Json first =
        f.handle({{"method", "code.link.save"}, {"id", 0}, {"gid", 0}, {"txt", "茶"}, {"href", "https://t.cn/"}});
    QCOMPARE(codeOf(first), 0);
    const qint64 gid = first["link"]["gid"];
    QVERIFY(gid > 0);
    const Json other =
        f.handle({{"method", "code.link.save"}, {"id", 0}, {"gid", 0}, {"txt", "x"}, {"href", "https://x.cn/"}});
    QVERIFY(other["link"]["gid"].get<qint64>() != gid);
    // Passing an existing gid adds the link to that group instead of opening another.
    const Json second =
        f.handle({{"method", "code.link.save"}, {"id", 0}, {"gid", gid}, {"txt", "具"}, {"href", "https://t.cn/j"}});
    const qint64 secondId = second["link"]["id"];
    // Updating the second link with an empty txt is refused with 400. The same link id under gid +
    // 1 is answered 410.
    QCOMPARE(
        codeOf(f.handle({{"method", "code.link.save"}, {"id", secondId}, {"gid", gid}, {"txt", ""}, {"href", "h"}})),
        400);
    QCOMPARE(codeOf(f.handle(
                 {{"method", "code.link.save"}, {"id", secondId}, {"gid", gid + 1}, {"txt", "t"}, {"href", "h"}})),
             410);
    // The group now holds its two links.
    QCOMPARE(f.handle({{"method", "code.link.search"}, {"gid", gid}})["link_list"].size(), size_t(2));

    // All three selected websites get the group, so its relation total is 3.
    QCOMPARE(codeOf(f.handle(selected({{"method", "code.link.insert"}, {"link_gid", gid}}))), 0);
    QCOMPARE(f.handle({{"method", "code.link.relation"}, {"link_gid", gid}, {"page", 1}})["total"].get<int>(), 3);
    // Deletion with web_id takes off only that website's relation, so the total goes from 3 to 2.
    QCOMPARE(codeOf(f.handle({{"method", "code.link.delete"}, {"link_gid", gid}, {"web_id", m_ids[0]}})), 0);
    QCOMPARE(f.handle({{"method", "code.link.relation"}, {"link_gid", gid}, {"page", 1}})["total"].get<int>(), 2);
    // Deletion with link_ids removes just those links from the group, leaving one of two.
    QCOMPARE(codeOf(f.handle({{"method", "code.link.delete"}, {"link_gid", gid}, {"link_ids", {secondId}}})), 0);
    QCOMPARE(f.handle({{"method", "code.link.search"}, {"gid", gid}})["link_list"].size(), size_t(1));
    // Deletion with only link_gid empties the group and removes every one of its relations, which
    // the zero code_link_relation count shows.
    QCOMPARE(codeOf(f.handle({{"method", "code.link.delete"}, {"link_gid", gid}})), 0);
    QCOMPARE(f.handle({{"method", "code.link.search"}, {"gid", gid}})["link_list"].size(), size_t(0));
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_link_relation")), qint64(0));
  }

  void imageUrl()
  {
    const QString png = f.dir.filePath(QStringLiteral("ad.png"));
    QFile file(png);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A PNG's signature and its header chunk of a 1 x 1 picture: what is read before it is kept.
    file.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29) +
               QByteArray(32, 'x'));
    file.close();
    // The image is copied under the local server's /upload/ path on the fixture's port. The
    // registry then serves that path as a static file.
    const Json answer = f.handle({{"method", "image.url.get"}, {"image_path", png.toStdString()}});
    QCOMPARE(codeOf(answer), 0);
    const QString url = QString::fromStdString(answer["url"].get<std::string>());
    QVERIFY(url.startsWith(QStringLiteral("http://127.0.0.1:%1/upload/").arg(f.port)));
    QVERIFY(f.backend->registry().staticFile(QUrl(url).path()).has_value());
    // backend.json is not a picture, so it is refused with 400.
    QCOMPARE(codeOf(f.handle({{"method", "image.url.get"},
                              {"image_path", f.dir.filePath(QStringLiteral("backend.json")).toStdString()}})),
             400);
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinCodeRunsTest)
#include "tst_standin_code_runs.moc"
