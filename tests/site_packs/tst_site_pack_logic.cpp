/*
 * Checks site-pack logic that runs without a backend: comparing a published version with the
 * running build, deciding when an update check is due, refusing dropped files, and the shape of
 * the JSON requests sent for site packs. Each `*_data` slot fills rows that its paired slot reads
 * back with QFETCH, so one slot body covers every case.
 */
#include "site_packs/home_page.h"
#include "site_packs/site_pack_requests.h"
#include "site_packs/version_check.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QHash>
#include <QTest>

using namespace tarvik;

class SitePackLogicTest : public QObject {
  Q_OBJECT
private slots:
  void versionComparison_data()
  {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("newer");
    // Against the running build 26.07.05.
    QTest::newRow("same") << "26.07.05" << false;
    QTest::newRow("older day") << "26.07.04" << false;
    QTest::newRow("next day") << "26.07.06" << true;
    QTest::newRow("later month") << "26.10.01" << true;
    QTest::newRow("one-digit part is still later") << "26.10.1" << true;
    QTest::newRow("same without leading zeros") << "26.7.5" << false;
    QTest::newRow("older year, larger month") << "25.12.31" << false;
    QTest::newRow("extra part") << "26.07.05.1" << true;
    QTest::newRow("shorter but later") << "27" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "v26.08.01" << false;
    QTest::newRow("empty part") << "26..08" << false;
  }
  void versionComparison()
  {
    QFETCH(QString, latest);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(latest, QStringLiteral("26.07.05")), newer);
  }

  // The window's edge: once start-up is done, a check 300 s after the last one is not due and one
  // at 301 s is. Before start-up is done a check is due even at 0 s.
  void updateCheckWindow_data()
  {
    QTest::addColumn<bool>("startupDone");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<bool>("due");
    QTest::newRow("first start-up always checks") << false << qint64(0) << true;
    QTest::newRow("reopened after 300 s") << true << qint64(300) << false;
    QTest::newRow("reopened after 301 s") << true << qint64(301) << true;
  }
  void updateCheckWindow()
  {
    QFETCH(bool, startupDone);
    QFETCH(qint64, elapsed);
    QFETCH(bool, due);
    // The second argument is the last check's time plus `elapsed` and the third is the last
    // check's time, so each row sets only the gap.
    QCOMPARE(isUpdateCheckDue(startupDone, 1'700'000'000 + elapsed, 1'700'000'000), due);
  }

  // An empty refusal means the drop is accepted, including with a backslash Windows path. The
  // suffix match is case-sensitive and must end the file name, so a suffix on a folder does not
  // count. Two files are refused even when one of them is a pack.
  void droppedFiles_data()
  {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("one pack") << QStringList{"/home/u/site.hpk.gz"} << QString();
    QTest::newRow("windows path") << QStringList{"C:\\packs\\site.hpk.gz"} << QString();
    QTest::newRow("two files, one a pack")
        << QStringList{"/home/u/site.hpk.gz", "/home/u/b.txt"} << QStringLiteral("每次最多只能导入一个站包");
    QTest::newRow("upper case") << QStringList{"/home/u/site.HPK.GZ"} << QStringLiteral("站包格式错误");
    QTest::newRow("further extension") << QStringList{"/home/u/site.hpk.gz.bak"} << QStringLiteral("站包格式错误");
    QTest::newRow("suffix only on the folder")
        << QStringList{"/home/u/a.hpk.gz/site.zip"} << QStringLiteral("站包格式错误");
  }
  void droppedFiles()
  {
    QFETCH(QStringList, paths);
    QFETCH(QString, refusal);
    // value_or turns "no refusal" into an empty string, so one column covers both accepted and
    // refused drops.
    QCOMPARE(checkDroppedPackFiles(paths).value_or(QString()), refusal);
  }

  // The key order of every request wrapper of the area, as the backend reads the parts.
  void wireKeyOrder_data()
  {
    // Each row pairs a method name with its expected keys. The lists leave out "method" itself,
    // and an empty list means the request has no parameters.
    keyOrderColumns();
    keyOrderRow("app.basic.search", {});
    keyOrderRow("app.agent.search", {"page", "page_size", "re_index", "cid_list"});
    keyOrderRow("app.agent.cate.search", {});
    keyOrderRow("app.pack.search", {});
    keyOrderRow("app.pack.add", {"pack_path"});
    keyOrderRow("app.pack.delete", {"md5"});
  }
  void wireKeyOrder()
  {
    // Keyed by the same method names as the data rows, each lambda builds one request with fixed
    // arguments.
    static const QHash<QString, WireSender> senders{
        {"app.basic.search", [] { return searchBasicSitePacks(); }},
        {"app.agent.search",
         [] {
           // Passes true for re_index so that the key is present. onlinePacksRequest shows that
           // false drops it.
           return searchOnlineSitePacks(2, true, {4, 7});
         }},
        {"app.agent.cate.search", [] { return searchOnlineSitePackCategories(); }},
        {"app.pack.search", [] { return searchLocalSitePacks(); }},
        {"app.pack.add", [] { return addLocalSitePack(QStringLiteral("/tmp/a.hpk.gz")); }},
        {"app.pack.delete", [] { return deleteLocalSitePack(QStringLiteral("abc")); }},
    };
    checkKeyOrder(senders);
  }

  // Comparing the exact dump pins the key order as well as the values. page_size stays 50 whatever
  // the page, re_index appears only when true, and cid_list is sent even when empty.
  void onlinePacksRequest()
  {
    const Json first = onlineSitePacksRequest(1, true, {});
    QCOMPARE(first.dump(),
             std::string(R"({"method":"app.agent.search","page":1,"page_size":50,"re_index":true,"cid_list":[]})"));
    const Json filtered = onlineSitePacksRequest(3, false, {4, 7});
    QCOMPARE(filtered.dump(), std::string(R"({"method":"app.agent.search","page":3,"page_size":50,"cid_list":[4,7]})"));
  }
};

TARVIK_TEST_MAIN(SitePackLogicTest)
#include "tst_site_pack_logic.moc"
