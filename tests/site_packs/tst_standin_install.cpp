/*
 * Drives the fixture backend's installation methods by passing JSON requests straight to its
 * handler: pack groups, resolving pack paths, server offers, and adding websites with "web.add",
 * including AI-built sites. init and cleanup start and stop the fixture around every slot, so each
 * test begins with no packs, groups, servers or websites. The helpers build state in order:
 * addPack registers a written pack file and reads its md5 back from the listing, addServer adds a
 * host to get its id, and webAdd sends a complete valid request that a test can override key by
 * key. Each answer's "code" is 0 on success, or the fixture's NotFoundCode or BadRequestCode on a
 * refusal.
 */
#include "site_packs_fixture.h"
#include "standin_backend/clock.h"
#include "support/test_main.h"

#include <QThread>

using standin::Json;

// The stand-in's methods of the installation road: pack groups, pack paths, offers and "web.add".
class StandinInstallTest : public QObject {
  Q_OBJECT
  SitePacksFixture f;

  Json call(Json request) { return f.handle(request); }
  int code(const Json &answer) { return answer["code"].get<int>(); }

  // The md5 is found by the listed name, because the answer to "app.pack.add" is not read. An
  // empty string comes back when no listed pack has that name, which callers check with isEmpty.
  QString addPack(const QString &name)
  {
    const QString path = f.writeFile(name + QStringLiteral(".hpk.gz"), true, name.toUtf8());
    call({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}});
    const Json listed = call({{"method", "app.pack.search"}});
    for (const Json &pack : listed["app_pack_list"])
      if (pack["name"] == name.toStdString())
        return QString::fromStdString(pack["md5"].get<std::string>());
    return {};
  }

  // Returns 0 when the answer holds no "host", so callers check for a failed add with `host > 0`.
  qint64 addServer(const char *name)
  {
    const Json answer = call({{"method", "host.add"},
                              {"name", name},
                              {"port", 22},
                              {"user", "root"},
                              {"password", "pw"},
                              {"alias", ""},
                              {"panel_name", "installed"}});
    return answer.contains("host") ? answer["host"]["id"].get<qint64>() : 0;
  }

  // update replaces top-level keys, so `changes` can break exactly one field of an otherwise valid
  // request, e.g. {"host_id": 999}.
  Json webAdd(qint64 hostId, const char *domain, Json changes = Json::object())
  {
    Json request{{"method", "web.add"},
                 {"gid", 1},
                 {"host_id", hostId},
                 {"domain", domain},
                 {"app_base", "WordPress"},
                 {"app_pack", "/p/a.hpk.gz"},
                 {"title", "站点"},
                 {"image", ""},
                 {"a_user", "admin"},
                 {"a_pwd", "Pass#1234"},
                 {"a_email", "a@b.c"},
                 {"ssl", false},
                 {"ssl_auto", 0}};
    request.update(changes);
    return call(request);
  }

private slots:
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  void packGroups()
  {
    const QString a = addPack(QStringLiteral("alpha"));
    const QString b = addPack(QStringLiteral("beta"));
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    // The md5s go in as b then a. The group keeps that order, not the order the packs were added.
    Json saved =
        call({{"method", "app.group.save"}, {"name", "组一"}, {"md5s", {b.toStdString(), a.toStdString()}}, {"id", 0}});
    QCOMPARE(code(saved), 0);
    const qint64 id = saved["group"]["id"].get<qint64>();
    QCOMPARE(saved["group"]["total"].get<int>(), 2);
    QCOMPARE(saved["group"]["md5s"], (Json{b.toStdString(), a.toStdString()})); // in tick order

    // A nonzero id edits that group, and its member list is replaced, not extended. A single
    // string is accepted where an array was sent before.
    Json edited = call({{"method", "app.group.save"}, {"name", "组一改"}, {"md5s", a.toStdString()}, {"id", id}});
    QCOMPARE(code(edited), 0);
    QCOMPARE(call({{"method", "app.group.get"}, {"id", id}})["group"]["md5s"], (Json{a.toStdString()}));
    const Json listed = call({{"method", "app.group.search"}})["group_list"];
    QCOMPARE(listed.size(), size_t(1));
    QCOMPARE(listed[0]["name"].get<std::string>(), std::string("组一改"));

    // A deleted pack leaves the group's count and packs.
    call({{"method", "app.pack.delete"}, {"md5", a.toStdString()}});
    // The count drops to 0 because a was the group's only member after the edit.
    QCOMPARE(call({{"method", "app.group.search"}})["group_list"][0]["total"].get<int>(), 0);

    QCOMPARE(code(call({{"method", "app.group.delete"}, {"id", id}})), 0);
    // Deleting the same group a second time is refused as not found, not treated as a success.
    QCOMPARE(code(call({{"method", "app.group.delete"}, {"id", id}})), int(standin::NotFoundCode));
    QCOMPARE(code(call({{"method", "app.group.get"}, {"id", id}})), int(standin::NotFoundCode));
  }

  void groupSaveRefusals_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withPack");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<int>("code");
    // In "blank name" the name is only a space, and it is refused even with a real pack. Sending
    // no md5s is a bad request, while a well-formed md5 that is not registered is not found.
    QTest::newRow("blank name") << " " << true << "" << int(standin::BadRequestCode);
    QTest::newRow("no packs") << "组" << false << "" << int(standin::BadRequestCode);
    QTest::newRow("unknown pack") << "组" << false << "0123456789abcdef0123456789abcdef" << int(standin::NotFoundCode);
  }
  void groupSaveRefusals()
  {
    QFETCH(QString, name);
    QFETCH(bool, withPack);
    QFETCH(QString, md5);
    Json request{{"method", "app.group.save"}, {"name", name.toStdString()}, {"id", 0}};
    if (withPack)
      request["md5s"] = addPack(QStringLiteral("p")).toStdString();
    else if (!md5.isEmpty())
      request["md5s"] = md5.toStdString();
    QFETCH(int, code);
    QCOMPARE(this->code(call(request)), code);
    // No refusal leaves a group behind.
    QCOMPARE(call({{"method", "app.group.search"}})["group_list"].size(), size_t(0));
  }

  void packsOfGroups()
  {
    const QString a = addPack(QStringLiteral("alpha"));
    const QString b = addPack(QStringLiteral("beta"));
    addPack(QStringLiteral("gamma"));
    const qint64 one = call({{"method", "app.group.save"},
                             {"name", "一"},
                             {"md5s", {a.toStdString(), b.toStdString()}},
                             {"id", 0}})["group"]["id"];
    const qint64 two =
        call({{"method", "app.group.save"}, {"name", "二"}, {"md5s", {b.toStdString()}}, {"id", 0}})["group"]["id"];
    // b is in both groups but counts once, giving 2 packs for {one, two}. Group 0 lists all three
    // local packs, including gamma, which is in no group. Leaving out g_ids is a bad request.
    QCOMPARE(call({{"method", "app.group.pack.search"}, {"g_ids", {one, two}}})["app_pack_list"].size(), size_t(2));
    QCOMPARE(call({{"method", "app.group.pack.search"}, {"g_ids", {two}}})["app_pack_list"].size(), size_t(1));
    QCOMPARE(call({{"method", "app.group.pack.search"}, {"g_ids", {0}}})["app_pack_list"].size(), size_t(3));
    QCOMPARE(code(call({{"method", "app.group.pack.search"}})), int(standin::BadRequestCode));
  }

  void packPaths()
  {
    // A local pack's path ends with its own file name. An online (agent) pack's path holds its
    // md5. An unknown md5 is not found, while an empty md5 is a bad request even without the
    // is_basic and is_agent flags.
    const QString local = addPack(QStringLiteral("alpha"));
    const Json own =
        call({{"method", "app.pack.path.get"}, {"md5", local.toStdString()}, {"is_basic", false}, {"is_agent", false}});
    QCOMPARE(code(own), 0);
    QVERIFY(QString::fromStdString(own["pack_path"].get<std::string>()).endsWith(QStringLiteral("alpha.hpk.gz")));
    const std::string online = call({{"method", "app.agent.search"}})["app_list"][0]["md5"];
    const Json fetched =
        call({{"method", "app.pack.path.get"}, {"md5", online}, {"is_basic", false}, {"is_agent", true}});
    QCOMPARE(code(fetched), 0);
    QVERIFY(QString::fromStdString(fetched["pack_path"].get<std::string>()).contains(QString::fromStdString(online)));
    QCOMPARE(code(call({{"method", "app.pack.path.get"}, {"md5", "nothing"}})), int(standin::NotFoundCode));
    QCOMPARE(code(call({{"method", "app.pack.path.get"}, {"md5", ""}})), int(standin::BadRequestCode));
  }

  void serverOffers()
  {
    // Position "host_1" yields two offers whose images are under /static/ads/. Any other position
    // yields an empty list.
    const Json offers = call({{"method", "ad.search"}, {"position", "host_1"}});
    QCOMPARE(code(offers), 0);
    QCOMPARE(offers["ad_list"].size(), size_t(2));
    QVERIFY(offers["ad_list"][0]["img_url"].get<std::string>().find("/static/ads/") != std::string::npos);
    QCOMPARE(call({{"method", "ad.search"}, {"position", "other"}})["ad_list"].size(), size_t(0));
  }

  void addedWebsiteInstallsAndEnds()
  {
    const qint64 host = addServer("10.0.0.1");
    QVERIFY(host > 0);
    const Json added = webAdd(host, "Shop.com;www.shop.com");
    QCOMPARE(code(added), 0);
    const Json installing = call({{"method", "web.search"}, {"tap", "task"}, {"limit", 20}});
    QCOMPARE(installing["total"].get<int>(), 1);
    const Json web = installing["web_list"][0];
    QCOMPARE(web["domain"], (Json{"shop.com", "www.shop.com"}));
    QCOMPARE(web["host_name"].get<std::string>(), std::string("10.0.0.1"));
    QCOMPARE(web["msg"].get<std::string>(), std::string("正在下载站包"));
    QCOMPARE(web["status"].get<int>(), 0);

    // The domain is bound on that server now, on another server it is free.
    QCOMPARE(call({{"method", "web.get"}, {"web_id", 0}, {"host_id", host}, {"domain", "www.shop.com"}})["domain"]
                 .get<std::string>(),
             std::string("www.shop.com"));
    // A domain bound on one server can still be added on another.
    const qint64 other = addServer("10.0.0.2");
    QCOMPARE(code(webAdd(other, "shop.com")), 0);
    // The clash is found regardless of case ("SHOP.com" against "shop.com"), and the message names
    // the clashing domain. new.com is not added either, which the count of 2 installed below
    // confirms.
    const Json twice = webAdd(host, "new.com;SHOP.com");
    QCOMPARE(code(twice), int(standin::BadRequestCode));
    QVERIFY(QString::fromStdString(twice["msg"].get<std::string>()).contains(QStringLiteral("shop.com")));

    // A few seconds later both installations have ended and the websites count as installed.
    standin::advanceClockForTests(4100);
    // The websites on both servers are installed, and none is left in the task tap.
    QCOMPARE(call({{"method", "web.search"}, {"tap", "installed"}, {"limit", 20}})["total"].get<int>(), 2);
    QCOMPARE(call({{"method", "web.search"}, {"tap", "task"}, {"limit", 20}})["total"].get<int>(), 0);
  }

  void addRefusals_data()
  {
    QTest::addColumn<QString>("changes"); // JSON merged into a valid request
    QTest::addColumn<int>("code");
    // Each row breaks one field. A numeric ssl_auto that names no account and an unknown gid are
    // not found, while a string ssl_auto, a malformed or wildcard main domain, an empty pack path
    // or an empty password are bad requests.
    QTest::newRow("unknown server") << R"({"host_id": 999})" << int(standin::NotFoundCode);
    QTest::newRow("bad domain") << R"({"domain": "a..com"})" << int(standin::BadRequestCode);
    QTest::newRow("wildcard main domain") << R"({"domain": "*.a.com;a.com"})" << int(standin::BadRequestCode);
    QTest::newRow("no pack path") << R"({"app_pack": ""})" << int(standin::BadRequestCode);
    QTest::newRow("no administrator") << R"({"a_pwd": ""})" << int(standin::BadRequestCode);
    QTest::newRow("deleted cloudflare account") << R"({"ssl_auto": 77})" << int(standin::NotFoundCode);
    QTest::newRow("unknown group") << R"({"gid": 404})" << int(standin::NotFoundCode);
    QTest::newRow("mistyped https mode") << R"({"ssl_auto": "auto"})" << int(standin::BadRequestCode);
  }
  void addRefusals()
  {
    QFETCH(QString, changes);
    QFETCH(int, code);
    const qint64 host = addServer("10.0.0.3");
    QCOMPARE(this->code(webAdd(host, "ok.com", Json::parse(changes.toStdString()))), code);
    // The search has no tap, so the count covers every website: no refused add leaves one behind.
    QCOMPARE(call({{"method", "web.search"}, {"limit", 20}})["total"].get<int>(), 0);
  }

  // An AI-built website needs no pack file nor administrator: it names the site generated for it.
  void aiBuiltWebsitesNameTheirGeneratedSite()
  {
    // An AI account is set up first, because the build request names it by account_id.
    const qint64 host = addServer("10.0.0.4");
    const qint64 accountId =
        f.setUpAiAccount("DeepSeek", "web", {{"API_KEY", "sk-test-0123456789"}, {"MODEL", "deepseek-chat"}}, "主");
    QVERIFY(accountId > 0);
    const Json built = call({{"method", "web.ai.build"},
                             {"gid", 1},
                             {"host_id", host},
                             {"domain", "ai.com"},
                             {"title", "AI站"},
                             {"lang", "英文"},
                             {"style", ""},
                             {"color", ""},
                             {"layout", ""},
                             {"script", ""},
                             {"script_link", ""},
                             {"account_id", accountId},
                             {"rebuild", false}});
    QCOMPARE(code(built), 0);
    // With app_base "AiBuild", the administrator fields may all be empty. app_pack then names the
    // built site by its decimal id instead of a file path.
    const Json noAdmin{{"app_base", "AiBuild"}, {"a_user", ""}, {"a_pwd", ""}, {"a_email", ""}};
    // Both an empty and an unknown id are not found here, unlike a regular pack, where an empty
    // app_pack is a bad request.
    for (const char *unknown : {"", "999999"}) {
      Json changes = noAdmin;
      changes["app_pack"] = unknown;
      QCOMPARE(code(webAdd(host, "ai.com", changes)), int(standin::NotFoundCode));
    }
    Json changes = noAdmin;
    // The id of the site built above, as text.
    changes["app_pack"] = std::to_string(built["web"]["id"].get<qint64>());
    QCOMPARE(code(webAdd(host, "ai.com", changes)), 0);
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinInstallTest)
#include "tst_standin_install.moc"
