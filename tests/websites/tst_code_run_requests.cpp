// The request wrappers of the SQL and TDK runners, the ad-code pages and the link-group pages:
// every wrapper's keys in their order as the backend receives them, and the requests that are
// answered locally instead of being sent.

#include "core/base/api_client.h"
#include "site_targets.h"
#include "support/test_main.h"
#include "support/wire_order.h"
#include "websites/code_requests.h"
#include "websites/site_run_requests.h"
#include "websites_fixture.h"

#include <QTest>
#include <functional>

using namespace tarvik;

namespace {

using Send = std::function<QCoro::Task<Json>()>;

} // namespace

// Registers the std::function type with Qt's meta-type system. Without it, QTest::addColumn<Send>
// and QFETCH in refusedLocally cannot store or read a column of this type.
Q_DECLARE_METATYPE(Send)

class CodeRunRequestsTest : public QObject {
  Q_OBJECT
  WebsitesFixture f;

private slots:
  // Qt Test calls init before and cleanup after every test function, once per data row for the
  // data-driven ones. Each row's recorders and calls therefore run inside one start and stop of
  // the fixture.
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  // Every wrapper's keys in their order, under its method; the search words go as a list.
  void requestKeys_data()
  {
    keyOrderColumns();
    // The website-selection keys, filters first and tick keys after. Each runner row appends them
    // after its own leading keys, and web.sql.run adds all_same after them.
    const QStringList selection{"gid", "host_id", "keywords", "check_all", "check_ids", "uncheck_ids"};
    // The row name doubles as the key of the senders hash in requestKeys that supplies the call to
    // send. The JSON lists values the sent request must carry, here the search words as the list
    // ["a","b"].
    keyOrderRow("web.sql.make", QStringList{"tap", "script"} + selection,
                R"({"method":"web.sql.make","keywords":["a","b"]})");
    keyOrderRow("web.sql.run", QStringList{"tap", "script"} + selection + QStringList{"all_same"},
                R"({"method":"web.sql.run","keywords":["a","b"]})");
    // The Json array passed to makeSqlExcelTemplate goes out under domain_list.
    keyOrderRow("web.sql.excel.demo", {"domain_list"}, R"({"method":"web.sql.excel.demo"})");
    keyOrderRow("web.sql.excel.make", {"excel_path"}, R"({"method":"web.sql.excel.make"})");
    // web.tdk.make sends no script key: the selection follows tap directly.
    keyOrderRow("web.tdk.make", QStringList{"tap"} + selection, R"({"method":"web.tdk.make","keywords":["a","b"]})");
    keyOrderRow("web.tdk.run", {"tdk_list"}, R"({"method":"web.tdk.run"})");
    keyOrderRow("code.web.get", {"id"}, R"({"method":"code.web.get"})");
    // searchAdCodeSites(3, "a b", 2) splits its words on the space, so keywords arrives as
    // ["a","b"] between code_id and page.
    keyOrderRow("code.web.relation", {"code_id", "keywords", "page"},
                R"({"method":"code.web.relation","keywords":["a","b"]})");
    // The wire order differs from the argument order. saveAdCode gets base, setup, script and the
    // id 0 last, yet id goes out first.
    keyOrderRow("code.web.save", {"id", "base", "setup", "script"}, R"({"method":"code.web.save"})");
    keyOrderRow("code.web.delete", {"id"}, R"({"method":"code.web.delete"})");
    keyOrderRow("code.web.remove", {"code_id", "web_id"}, R"({"method":"code.web.remove"})");
    keyOrderRow("image.url.get", {"image_path"}, R"({"method":"image.url.get"})");
    keyOrderRow("code.link.relation", {"link_gid", "keywords", "page"},
                R"({"method":"code.link.relation","keywords":["a","b"]})");
    // saveLink(0, 7, "t", "h") maps its arguments to id, gid, txt and href in that order.
    keyOrderRow("code.link.save", {"id", "gid", "txt", "href"}, R"({"method":"code.link.save"})");
    // deleteLinks sends web_id too, although it names no website. The three code.link.delete rows
    // share one method and differ only in whether link_ids appears.
    keyOrderRow("code.link.delete, links", {"link_gid", "link_ids", "web_id"}, R"({"method":"code.link.delete"})");
    // An empty list adds no field.
    keyOrderRow("code.link.delete, website", {"link_gid", "web_id"}, R"({"method":"code.link.delete"})");
    // Deleting a whole group sends the same two keys as taking it off a website.
    keyOrderRow("code.link.delete, group", {"link_gid", "web_id"}, R"({"method":"code.link.delete"})");
  }
  void requestKeys()
  {
    // Static, so the hash of calls is built once and reused by every data row. No request goes out
    // until a lambda is called.
    static const QHash<QString, WireSender> senders{
        {"web.sql.make", [] { return prepareSiteSql(bulkTarget(), QStringLiteral("x")); }},
        {"web.sql.run", [] { return runSiteSql(bulkTarget(), QStringLiteral("x"), true); }},
        {"web.sql.excel.demo",
         [] {
           // Two domains given as a Json array.
           return makeSqlExcelTemplate(Json{"a.com", "b.com"});
         }},
        {"web.sql.excel.make", [] { return makeSqlFromExcel(QStringLiteral("/x.xlsx")); }},
        {"web.tdk.make", [] { return prepareSiteTdk(bulkTarget()); }},
        {"web.tdk.run", [] { return runSiteTdk({QStringLiteral("a||b||c||d||e")}); }},
        {"code.web.get", [] { return getAdCode(3); }},
        {"code.web.relation", [] { return searchAdCodeSites(3, QStringLiteral("a b"), 2); }},
        {"code.web.save",
         [] {
           // The setup object and the script are passed whole; the id 0 comes last among the
           // arguments.
           return saveAdCode(QStringLiteral("自定义"), Json{{"file", ""}}, QStringLiteral("x"), 0);
         }},
        {"code.web.delete", [] { return deleteAdCode(3); }},
        {"code.web.remove", [] { return removeAdCodeFromSite(3, 4); }},
        {"image.url.get", [] { return getImageUrl(QStringLiteral("/tmp/a.png")); }},
        {"code.link.relation", [] { return searchLinkGroupSites(7, QStringLiteral("a b"), 1); }},
        {"code.link.save", [] { return saveLink(0, 7, QStringLiteral("t"), QStringLiteral("h")); }},
        {"code.link.delete, links",
         [] {
           // Two ids give link_ids; with an empty list the same wrapper is refused locally, as
           // refusedLocally checks.
           return deleteLinks(7, {1, 2});
         }},
        {"code.link.delete, website", [] { return removeLinkGroupFromSite(7, 4); }},
        {"code.link.delete, group", [] { return deleteLinkGroup(7); }},
    };
    // Runs the call filed under the current row's name and compares what the backend receives
    // against that row's keys and values.
    checkKeyOrder(senders);
  }

  // A link deletion with no ids would delete the whole group, and a selection naming nothing would
  // run on every website: both are answered here.
  void refusedLocally_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Send>("send");
    // No filters and an empty snapshot name no website. Sent, such a selection would act on every
    // website, so the wrappers answer it themselves.
    const SiteTarget none = SiteTarget::selected(SiteFilters{}, SelectionSnapshot());
    // An empty id list, which would otherwise delete the whole group.
    QTest::newRow("no link ids") << "code.link.delete" << Send([] { return deleteLinks(7, {}); });
    // Website id 0 counts as no website for removeLinkGroupFromSite.
    QTest::newRow("no website") << "code.link.delete" << Send([] { return removeLinkGroupFromSite(7, 0); });
    QTest::newRow("sql, nothing selected")
        << "web.sql.run" << Send([none] { return runSiteSql(none, QStringLiteral("x"), true); });
    QTest::newRow("tdk, nothing selected") << "web.tdk.make" << Send([none] { return prepareSiteTdk(none); });
  }
  void refusedLocally()
  {
    QFETCH(QString, method);
    QFETCH(Send, send);
    // Recorder for the row's method; it stays empty unless a request of that method reaches the
    // backend.
    QList<standin::Json> log;
    f.record(method, &log);
    // QCoro::waitFor runs the coroutine to completion from this synchronous slot.
    const Json answer = QCoro::waitFor(send());
    // code -1 with a non-empty message is the local refusal's answer, and the empty log shows
    // nothing was sent.
    QCOMPARE(jsonInt(jsonAt(answer, "code")), qint64(-1));
    QVERIFY(!answerMessage(answer).isEmpty());
    QVERIFY(log.isEmpty());
  }
};

TARVIK_TEST_MAIN(CodeRunRequestsTest)
#include "tst_code_run_requests.moc"
