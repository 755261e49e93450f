// The request wrappers of the SQL and TDK runners, the ad-code pages and the link-group pages:
// every wrapper's keys in their order as the backend receives them, and the requests that are
// answered locally instead of being sent.

#include "site_targets.h"
#include "support/wire_order.h"
#include "websites_fixture.h"

#include "core/base/api_client.h"
#include "websites/code_requests.h"
#include "websites/site_run_requests.h"

#include <QTest>
#include <functional>

using namespace tarvik;

namespace {

using Send = std::function<QCoro::Task<Json>()>;

} // namespace

Q_DECLARE_METATYPE(Send)

class CodeRunRequestsTest : public QObject {
  Q_OBJECT
  WebsitesFixture f;

private slots:
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  void requestKeys_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Send>("send");
    QTest::addColumn<QStringList>("keys");
    const QStringList selection{"gid", "host_id", "keywords", "check_all", "check_ids", "uncheck_ids"};
    QTest::newRow("web.sql.make") << "web.sql.make" << Send([] { return prepareSiteSql(bulkTarget(), QStringLiteral("x")); })
                                  << QStringList{"method", "tap", "script"} + selection;
    QTest::newRow("web.sql.run") << "web.sql.run" << Send([] { return runSiteSql(bulkTarget(), QStringLiteral("x"), true); })
                                 << QStringList{"method", "tap", "script"} + selection + QStringList{"all_same"};
    QTest::newRow("web.sql.excel.demo") << "web.sql.excel.demo" << Send([] { return makeSqlExcelTemplate(Json{"a.com", "b.com"}); })
                                        << QStringList{"method", "domain_list"};
    QTest::newRow("web.sql.excel.make") << "web.sql.excel.make" << Send([] { return makeSqlFromExcel(QStringLiteral("/x.xlsx")); })
                                        << QStringList{"method", "excel_path"};
    QTest::newRow("web.tdk.make") << "web.tdk.make" << Send([] { return prepareSiteTdk(bulkTarget()); })
                                  << QStringList{"method", "tap"} + selection;
    QTest::newRow("web.tdk.run") << "web.tdk.run" << Send([] { return runSiteTdk({QStringLiteral("a||b||c||d||e")}); })
                                 << QStringList{"method", "tdk_list"};
    QTest::newRow("code.web.get") << "code.web.get" << Send([] { return getAdCode(3); }) << QStringList{"method", "id"};
    QTest::newRow("code.web.relation") << "code.web.relation" << Send([] { return searchAdCodeSites(3, QStringLiteral("a b"), 2); })
                                       << QStringList{"method", "code_id", "keywords", "page"};
    QTest::newRow("code.web.save") << "code.web.save"
                                   << Send([] { return saveAdCode(QStringLiteral("自定义"), Json{{"file", ""}}, QStringLiteral("x"), 0); })
                                   << QStringList{"method", "id", "base", "setup", "script"};
    QTest::newRow("code.web.delete") << "code.web.delete" << Send([] { return deleteAdCode(3); }) << QStringList{"method", "id"};
    QTest::newRow("code.web.remove") << "code.web.remove" << Send([] { return removeAdCodeFromSite(3, 4); })
                                     << QStringList{"method", "code_id", "web_id"};
    QTest::newRow("image.url.get") << "image.url.get" << Send([] { return getImageUrl(QStringLiteral("/tmp/a.png")); })
                                   << QStringList{"method", "image_path"};
    QTest::newRow("code.link.relation") << "code.link.relation" << Send([] { return searchLinkGroupSites(7, QStringLiteral("a b"), 1); })
                                        << QStringList{"method", "link_gid", "keywords", "page"};
    QTest::newRow("code.link.save") << "code.link.save" << Send([] { return saveLink(0, 7, QStringLiteral("t"), QStringLiteral("h")); })
                                    << QStringList{"method", "id", "gid", "txt", "href"};
    QTest::newRow("code.link.delete, links") << "code.link.delete" << Send([] { return deleteLinks(7, {1, 2}); })
                                             << QStringList{"method", "link_gid", "link_ids", "web_id"};
    // An empty list adds no field.
    QTest::newRow("code.link.delete, website") << "code.link.delete" << Send([] { return removeLinkGroupFromSite(7, 4); })
                                               << QStringList{"method", "link_gid", "web_id"};
    QTest::newRow("code.link.delete, group") << "code.link.delete" << Send([] { return deleteLinkGroup(7); })
                                             << QStringList{"method", "link_gid", "web_id"};
  }
  void requestKeys()
  {
    QFETCH(QString, method);
    QFETCH(Send, send);
    QFETCH(QStringList, keys);
    QList<standin::Json> log;
    f.record(method, &log);
    QCoro::waitFor(send());
    QCOMPARE(log.size(), 1);
    QCOMPARE(sentKeys(log.first()), keys);
    if (log.first().contains("keywords"))
      QCOMPARE(log.first()["keywords"], Json({"a", "b"}));
  }

  // A link deletion with no ids would delete the whole group, and a selection naming nothing would
  // run on every website: both are answered here.
  void refusedLocally_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Send>("send");
    const SiteTarget none = SiteTarget::selected(SiteFilters{}, SelectionSnapshot());
    QTest::newRow("no link ids") << "code.link.delete" << Send([] { return deleteLinks(7, {}); });
    QTest::newRow("no website") << "code.link.delete" << Send([] { return removeLinkGroupFromSite(7, 0); });
    QTest::newRow("sql, nothing selected") << "web.sql.run" << Send([none] { return runSiteSql(none, QStringLiteral("x"), true); });
    QTest::newRow("tdk, nothing selected") << "web.tdk.make" << Send([none] { return prepareSiteTdk(none); });
  }
  void refusedLocally()
  {
    QFETCH(QString, method);
    QFETCH(Send, send);
    QList<standin::Json> log;
    f.record(method, &log);
    const Json answer = QCoro::waitFor(send());
    QCOMPARE(jsonInt(jsonAt(answer, "code")), qint64(-1));
    QVERIFY(!answerMessage(answer).isEmpty());
    QVERIFY(log.isEmpty());
  }
};

QTEST_MAIN(CodeRunRequestsTest)
#include "tst_code_run_requests.moc"
