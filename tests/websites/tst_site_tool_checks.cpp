// The checks of one website's dialogs and pages, without widgets: the domain and title checks of
// the edit dialog, the back-office account, the export form and cover, the detail page's path bar
// and folder paths, and the paging and counting of importing every website of a panel.

#include "core/base/api_client.h"
#include "support/test_main.h"
#include "websites/site_import_run.h"
#include "websites/site_tool_checks.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <algorithm>

using namespace tarvik;

namespace {

// Builds a success answer with code 0 and copies each given field into it; a field named code or
// msg would replace the default.
Json okAnswer(Json fields = Json::object())
{
  Json answer{{"code", 0}, {"msg", "ok"}};
  for (auto it = fields.begin(); it != fields.end(); ++it)
    answer[it.key()] = it.value();
  return answer;
}

// Code 400 marks failure, and msg becomes the reported error text.
Json failed(const char *msg)
{
  return Json{{"code", 400}, {"msg", msg}};
}

// Gives `count` websites with ids from `from` to `from+count-1` and names like s101.com; a count
// of 0 gives an empty `web_list`.
Json panelPage(qint64 from, qint64 count)
{
  Json list = Json::array();
  for (qint64 i = 0; i < count; ++i)
    list.push_back(
        Json{{"id", from + i}, {"name", toStd(QStringLiteral("s%1.com").arg(from + i))}, {"path", "/www/wwwroot/x"}});
  return okAnswer({{"web_list", list}});
}

// A coroutine that completes with the answer at once, so the step callbacks can return tasks
// without a server.
QCoro::Task<Json> ready(Json answer)
{
  co_return answer;
}

} // namespace

// Each `_data` slot feeds its rows to the slot of the same name, calling the checks and the import
// loop without widgets.
class SiteToolChecksTest : public QObject {
  Q_OBJECT
private slots:
  void domains_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error");
    QTest::newRow("one") << "a.com"
                         << "a.com"
                         << "";
    // Full-width ；and ，, ASCII commas, spaces and CR/LF all separate domains, and the stored value
    // joins them with `;`.
    QTest::newRow("full-width separators, spaces, breaks") << " a.com；b.com， c.com,\nd.com \r\n"
                                                           << "a.com;b.com;c.com;d.com"
                                                           << "";
    // Empty entries between separators are dropped rather than reported.
    QTest::newRow("repeated and trailing separators") << ";;a.com;;b.com;"
                                                      << "a.com;b.com"
                                                      << "";
    // Text made only of separators is treated like empty text.
    QTest::newRow("only separators") << " ;；,， "
                                     << ""
                                     << "请输入网站域名";
    QTest::newRow("empty") << ""
                           << ""
                           << "请输入网站域名";
    QTest::newRow("spaces only") << "   "
                                 << ""
                                 << "请输入网站域名";
    // A wildcard may not be the first, main domain, but may follow it, as the next row shows.
    QTest::newRow("wildcard first") << "*.a.com;a.com"
                                    << ""
                                    << "主域名不能为泛解析，请将*.a.com域名置后";
    QTest::newRow("wildcard later") << "a.com;*.a.com"
                                    << "a.com;*.a.com"
                                    << "";
    // `*` is accepted only as a whole first label.
    QTest::newRow("wildcard not first label") << "a.*.com"
                                              << ""
                                              << "域名 a.*.com 格式不正确";
    QTest::newRow("label begins with -") << "-a.com"
                                         << ""
                                         << "域名 -a.com 格式不正确";
    QTest::newRow("label ends with -") << "a.com;b-.com"
                                       << ""
                                       << "域名 b-.com 格式不正确";
    QTest::newRow("- and _ inside labels") << "my-site.a_b.com"
                                           << "my-site.a_b.com"
                                           << "";
    // By these rows, Chinese is accepted only in the last label.
    QTest::newRow("Chinese in a lower label") << "例子.a.中国"
                                              << ""
                                              << "域名 例子.a.中国 格式不正确";
    QTest::newRow("Chinese TLD after Latin labels") << "shop.中国"
                                                    << "shop.中国"
                                                    << "";
    // Together with the rows for `a.abcdefg` and `a.c`, the last label must be 2 to 6 characters,
    // letters only.
    QTest::newRow("Chinese TLD of six") << "a.中文中文中文"
                                        << "a.中文中文中文"
                                        << "";
    QTest::newRow("TLD of seven") << "a.abcdefg"
                                  << ""
                                  << "域名 a.abcdefg 格式不正确";
    QTest::newRow("TLD of one") << "a.c"
                                << ""
                                << "域名 a.c 格式不正确";
    QTest::newRow("upper case") << "WWW.Example.COM"
                                << "WWW.Example.COM"
                                << "";
    QTest::newRow("no dot") << "localhost"
                            << ""
                            << "域名 localhost 格式不正确";
    // A label of 64 characters is refused, so 63 is the most allowed.
    QTest::newRow("label of 64") << QString(64, u'a') + ".com"
                                 << ""
                                 << "域名 " + QString(64, u'a') + ".com 格式不正确";
    QTest::newRow("digits in TLD") << "a.c0m"
                                   << ""
                                   << "域名 a.c0m 格式不正确";
    // Full-width Latin letters and digits do not count as the ASCII ones.
    QTest::newRow("full-width digits are not digits") << "ａ１.com"
                                                      << ""
                                                      << "域名 ａ１.com 格式不正确";
  }
  void domains()
  {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    const FieldCheck check = checkSiteDomains(text);
    // The stored value is compared only when no error is expected.
    QCOMPARE(check.error.value_or(QString()), error);
    if (error.isEmpty())
      QCOMPARE(check.value, stored);
  }

  void titleIsTrimmed()
  {
    // The title is trimmed first, so spaces alone count as empty.
    QCOMPARE(checkSiteTitle(QStringLiteral("   ")).error.value_or(QString()), QStringLiteral("请输入网站标题"));
    QCOMPARE(checkSiteTitle(QStringLiteral("  茶园-首页 ")).value, QStringLiteral("茶园-首页"));
  }

  void adminAccount_data()
  {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userError");
    QTest::addColumn<QString>("passwordError");
    QTest::newRow("empty") << ""
                           << ""
                           << "请输入账号"
                           << "请输入密码";
    // One character short of each minimum: 2 for an account of at least 3, and 7 for a password of
    // at least 8.
    QTest::newRow("too short") << "ab"
                               << "1234567"
                               << "账号长度不能小于3位"
                               << "密码长度不能小于8位";
    QTest::newRow("shortest accepted") << "abc"
                                       << "12345678"
                                       << ""
                                       << "";
  }
  void adminAccount()
  {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, userError);
    QFETCH(QString, passwordError);
    QCOMPARE(adminUserError(user).value_or(QString()), userError);
    QCOMPARE(adminPasswordError(password).value_or(QString()), passwordError);
  }

  void versions_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Empty is accepted; otherwise the rows want at least two groups of digits joined by single
    // dots.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("1.0.0") << "1.0.0" << true;
    QTest::newRow("dated") << "26.01.02.0304" << true;
    QTest::newRow("1..0") << "1..0" << false;
    QTest::newRow("1.") << "1." << false;
    QTest::newRow(".5") << ".5" << false;
    QTest::newRow("1.a") << "1.a" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("sign") << "1.-2" << false;
  }
  void versions()
  {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isPackVersion(text), valid);
  }

  void developerSites_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("scheme only") << "http://" << false;
    QTest::newRow("scheme and one character") << "http://a" << true;
    QTest::newRow("https scheme only") << "https://" << true; // 8 characters, as the rule counts
    QTest::newRow("https") << "https://dev.example" << true;
    QTest::newRow("other scheme") << "ftp://dev.example" << false;
    QTest::newRow("no scheme") << "dev.example.com" << false;
  }
  void developerSites()
  {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isDeveloperSite(text), valid);
  }

  void coverSizes_data()
  {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("valid");
    // Only 400×300, 640×480 and 800×600 pass, as these rows show.
    QTest::newRow("400x300") << 400 << 300 << true;
    QTest::newRow("640x480") << 640 << 480 << true;
    QTest::newRow("800x600") << 800 << 600 << true;
    QTest::newRow("300x225") << 300 << 225 << false;
    QTest::newRow("1024x768") << 1024 << 768 << false;
    QTest::newRow("400x301") << 400 << 301 << false;
    // An exact 4:3 ratio is needed: 401×301 is close but refused.
    QTest::newRow("401x301, near but not 4:3") << 401 << 301 << false;
    QTest::newRow("no height") << 400 << 0 << false;
  }
  void coverSizes()
  {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, valid);
    QCOMPARE(isCoverSize(width, height), valid);
  }

  void initialVersion()
  {
    // 2026-01-02 03:04:59 gives yy.MM.dd.hhmm, so the seconds are dropped; one more second rolls
    // over to 0305.
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 59));
    QCOMPARE(initialPackVersion(at), QStringLiteral("26.01.02.0304"));
    QCOMPARE(initialPackVersion(at.addSecs(1)), QStringLiteral("26.01.02.0305"));
  }

  void pathBar_data()
  {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("targets");
    const QString root = QStringLiteral("/www/wwwroot/a.com");
    // With no current path, or the root itself, there are no pieces to show.
    QTest::newRow("nothing listed") << root << "" << QStringList{} << QStringList{};
    QTest::newRow("root") << root << root << QStringList{} << QStringList{};
    QTest::newRow("one down") << root << root + "/wp-content" << QStringList{"wp-content"}
                              << QStringList{root + "/wp-content"};
    QTest::newRow("three down") << root << root + "/a/b/c" << QStringList{"a", "b", "c"}
                                << QStringList{root + "/a", root + "/a/b", root + "/a/b/c"};
    // Only the leading root is taken off; a later copy of it becomes ordinary pieces.
    QTest::newRow("root name twice") << root << root + "/x" + root << QStringList{"x", "www", "wwwroot", "a.com"}
                                     << QStringList{root + "/x", root + "/x/www", root + "/x/www/wwwroot",
                                                    root + "/x/www/wwwroot/a.com"};
    // Doubled slashes leave no empty pieces, and the targets are rebuilt with single slashes.
    QTest::newRow("doubled slashes") << root << root + "//a//b" << QStringList{"a", "b"}
                                     << QStringList{root + "/a", root + "/a/b"};
  }
  void pathBar()
  {
    QFETCH(QString, root);
    QFETCH(QString, current);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, targets);
    const QStringList got = pathBarPieces(root, current);
    QCOMPARE(got, pieces);
    // The target of piece i is the root joined with pieces 0 to i, e.g. i=1 gives root + "/a/b".
    for (qsizetype i = 0; i < got.size(); ++i)
      QCOMPARE(pathBarTarget(root, got, i), targets[i]);
  }

  void childFolders_data()
  {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // empty: refused
    QTest::newRow("plain") << "/r"
                           << "a"
                           << "/r/a";
    // A trailing slash on the current folder is not doubled.
    QTest::newRow("current ends with /") << "/r/"
                                         << "a"
                                         << "/r/a";
    // Dots inside a name are allowed; only the whole names `.` and `..` are refused.
    QTest::newRow("dots in a name") << "/r"
                                    << "..a"
                                    << "/r/..a";
    QTest::newRow("dot") << "/r"
                         << "."
                         << "";
    QTest::newRow("dot-dot") << "/r"
                             << ".."
                             << "";
    // Any `/` or `\` is refused, so a name cannot leave the current folder.
    QTest::newRow("slash") << "/r"
                           << "a/../../etc"
                           << "";
    QTest::newRow("backslash") << "/r"
                               << "a\\b"
                               << "";
    QTest::newRow("empty") << "/r"
                           << ""
                           << "";
  }
  void childFolders()
  {
    QFETCH(QString, current);
    QFETCH(QString, name);
    QFETCH(QString, path);
    // A refused name gives no value, which becomes the empty path of the rows.
    QCOMPARE(childFolderPath(current, name).value_or(QString()), path);
  }

  // Pages are read until one holds fewer than 100 websites; every import is counted.
  void importAllPaging_data()
  {
    QTest::addColumn<int>("sites");
    QTest::addColumn<QList<int>>("failing"); // ids whose import fails
    QTest::addColumn<int>("pagesRead");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none") << 0 << QList<int>{} << 1 << "成功 0，失败 0";
    QTest::newRow("99") << 99 << QList<int>{} << 1 << "成功 99，失败 0";
    // A page of exactly 100 makes the loop read the next one, so 100 sites take 2 reads and 200
    // take 3.
    QTest::newRow("exactly 100") << 100 << QList<int>{} << 2 << "成功 100，失败 0";
    // Ids 1 and 120 fail, so of 130 sites 128 succeed and 2 fail.
    QTest::newRow("130 with two failing") << 130 << QList<int>{1, 120} << 2 << "成功 128，失败 2";
    QTest::newRow("200") << 200 << QList<int>{200} << 3 << "成功 199，失败 1";
  }
  void importAllPaging()
  {
    QFETCH(int, sites);
    QFETCH(QList<int>, failing);
    QFETCH(int, pagesRead);
    QFETCH(QString, summary);
    int pages = 0;
    QList<qint64> imported;
    ImportAllSteps steps;
    steps.fetchPage = [&](qint64 page) {
      ++pages;
      // Pages are numbered from 1, so page 2 starts at id 101.
      const qint64 from = (page - 1) * 100 + 1;
      // The count is clamped to 0..100: with 130 sites, page 2 holds 30, and any later page would
      // hold none.
      return ready(panelPage(from, std::clamp<qint64>(sites - from + 1, 0, 100)));
    };
    steps.importOne = [&](Json site) {
      const qint64 id = jsonInt(jsonAt(site, "id"));
      imported << id;
      return ready(failing.contains(int(id)) ? failed("导入失败") : okAnswer());
    };
    // Never asks to stop, so only the page sizes end the loop.
    steps.keepGoing = [] { return true; };
    const ImportAllOutcome outcome = QCoro::waitFor(importAllSites(std::move(steps)));
    QCOMPARE(pages, pagesRead);
    QCOMPARE(imported.size(), sites);
    QCOMPARE(outcome.summary(), summary);
    QVERIFY(!outcome.stopped && !outcome.searchError);
  }

  void importAllStopsOnSearchFailureAndWhenAsked()
  {
    ImportAllSteps steps;
    // The first page holds a full 100 websites, so the loop asks for page 2, which fails.
    steps.fetchPage = [](qint64 page) { return ready(page == 1 ? panelPage(1, 100) : failed("面板连接失败")); };
    steps.importOne = [](Json) { return ready(okAnswer()); };
    steps.keepGoing = [] { return true; };
    // Steps are passed by copy here, so the same steps can run again below.
    ImportAllOutcome outcome = QCoro::waitFor(importAllSites(steps));
    QCOMPARE(outcome.searchError.value_or(QString()), QStringLiteral("面板连接失败"));
    // The imports done before the failed search still count, and the search's msg is kept as the
    // error.
    QCOMPARE(outcome.imported, 100);

    int asked = 0;
    steps.keepGoing = [&] { return ++asked <= 4; }; // the page, then three imports
    outcome = QCoro::waitFor(importAllSites(steps));
    // The fifth check returns false, so the run stops after three imports and reports that it
    // stopped.
    QVERIFY(outcome.stopped);
    QCOMPARE(outcome.imported, 3);
  }
};

TARVIK_TEST_GUILESS_MAIN(SiteToolChecksTest)
#include "tst_site_tool_checks.moc"
