// The website list's rules that need no backend: the selection with its refusals, search words,
// the website's addresses, the HTTPS choices and their coding, and the deletion depths.

#include "core/base/selection_model.h"
#include "core/shell/paged_list.h"
#include "support/test_main.h"
#include "websites/https_dialog_options.h"
#include "websites/site_deletion.h"
#include "websites/site_list_state.h"
#include "websites/site_target.h"
#include "websites/site_urls.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace tarvik;

namespace {

// `count` websites (ids 1..count); those in `running` carry a task message.
SiteListState::Search listOf(int count, QList<int> running)
{
  // The lambda's coroutine answers at once, with no delay, so each reload in these tests finishes
  // within a single waitFor. Ids count up from 1, unlike the fake in the list-state tests.
  return [count, running](SiteSearch search) -> QCoro::Task<Json> {
    Json list = Json::array();
    // Page p with limit l covers ids (p-1)*l+1 through p*l, capped at count. For example, page 2
    // with limit 20 and count 30 gives ids 21..30, and page 2 with count 15 gives none.
    for (qint64 id = (search.page - 1) * search.limit + 1; id <= count && id <= search.page * search.limit; ++id)
      list.push_back({{"id", id}, {"msg", running.contains(int(id)) ? "安装中" : ""}});
    // total is always the whole count, not the page length, so the state knows how many websites
    // exist beyond the loaded rows; the selection's count relies on it.
    co_return Json{{"code", 0}, {"msg", ""}, {"total", count}, {"web_list", list}};
  };
}

// Joins ids with bare commas to match the checkIds and uncheckIds columns. An empty list gives an
// empty string, which the table uses for none.
QString idsText(const QList<qint64> &ids)
{
  QStringList parts;
  for (qint64 id : ids)
    parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

} // namespace

// Each check is Qt data-driven: the slot ending in _data adds columns and rows, and QFETCH reads
// one row in each run of its twin.
class SiteLogicTest : public QObject {
  Q_OBJECT

private slots:
  // Ticks and select-all on a loaded list: "+3"/"-3" tick and untick, "all"/"none" press the
  // select-all box (a refused press leaves everything as it was).
  void selection_data()
  {
    // total is how many websites the fake backend reports. running lists the ids that carry a task
    // message, which makes select-all refuse.
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("running");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("notice"); // of the last select-all press; empty when it passed
    // checkAll, checkIds and uncheckIds are the selection as sent. With checkAll on, uncheckIds
    // names the exceptions; with it off, checkIds names the ticked rows.
    QTest::addColumn<bool>("checkAll");
    QTest::addColumn<QString>("checkIds");
    QTest::addColumn<QString>("uncheckIds");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("allTicked");
    // 3 and 1 are ticked, 3 is unticked, then 4 is ticked, leaving 1 and 4 in that order, a count
    // of 2 and checkAll off.
    QTest::newRow("ticks") << 5 << QList<int>{} << "+3 +1 -3 +4"
                           << "" << false << "1,4"
                           << "" << 2 << false;
    // Select-all on 30 rows turns checkAll on; unticking 2 and 5 records them as exceptions, so
    // count is 30 - 2 = 28 and allTicked is false.
    QTest::newRow("all minus two") << 30 << QList<int>{} << "all -2 -5"
                                   << "" << true << ""
                                   << "2,5" << 28 << false;
    // Ticking 2 again removes it from the exceptions, leaving only 5, so the count is 29.
    QTest::newRow("all, untick, tick again") << 30 << QList<int>{} << "all -2 -5 +2"
                                             << "" << true << ""
                                             << "5" << 29 << false;
    // "none" clears both checkAll and the earlier tick of 1.
    QTest::newRow("all then none") << 30 << QList<int>{} << "+1 all none"
                                   << "" << false << ""
                                   << "" << 0 << false;
    QTest::newRow("empty list refuses") << 0 << QList<int>{} << "all"
                                        << "暂无网站，不支持全选。" << false << ""
                                        << "" << 0 << false;
    // Site 7 carries a task, so select-all is refused with a notice and the ticks on 2 and 3 stay
    // as they were.
    QTest::newRow("running task refuses, ticks stay") << 8 << QList<int>{7} << "+2 +3 all"
                                                      << "任务执行中 不支持全选" << false << "2,3"
                                                      << "" << 2 << false;
    // The refusal applies only to ticking all; unticking all passes even while a task runs.
    QTest::newRow("running task: unticking all is allowed") << 8 << QList<int>{7} << "+2 none"
                                                            << "" << false << ""
                                                            << "" << 0 << false;
  }
  void selection()
  {
    QFETCH(int, total);
    QFETCH(QList<int>, running);
    QFETCH(QString, script);
    QFETCH(QString, notice);
    QFETCH(bool, checkAll);
    QFETCH(QString, checkIds);
    QFETCH(QString, uncheckIds);
    QFETCH(int, count);
    QFETCH(bool, allTicked);
    // A fresh fake is built for each row, so total and running decide both the loaded page and any
    // refusal.
    SiteListState state(Json::object(), listOf(total, running));
    QVERIFY(QCoro::waitFor(state.reload()));
    SelectionModel *selection = state.selection();
    QString lastNotice;
    // Script words split on single spaces. "all" and "none" go through selectAll, and only the
    // last press's notice is kept. Any other word is a sign and an id, e.g. "-5" unticks 5.
    for (const QString &op : script.split(QLatin1Char(' '))) {
      if (op == u"all" || op == u"none")
        lastNotice = selection->selectAll(op == u"all").value_or(QString());
      else
        selection->setTicked(op.mid(1).toLongLong(), op.startsWith(QLatin1Char('+')));
    }
    QCOMPARE(lastNotice, notice);
    QCOMPARE(selection->checkAll(), checkAll);
    QCOMPARE(idsText(selection->checkIds()), checkIds);
    QCOMPARE(idsText(selection->uncheckIds()), uncheckIds);
    // count takes the backend total, so "all minus exceptions" is counted without every row being
    // loaded.
    QCOMPARE(selection->count(state.sites()->total()), qint64(count));
    QCOMPARE(selection->allTicked(), allTicked);
    // The boxes agree with the wire keys: a row shows ticked exactly when the request names it.
    const SiteTarget target = state.selectedTarget();
    // Every id from 1 to total is checked, loaded or not, so the boxes and the wire selection must
    // agree for ids only implied by checkAll.
    for (qint64 id = 1; id <= total; ++id)
      QCOMPARE(selection->isTicked(id), target.selection.selects(id));
    // A load of page 1 starts with nothing ticked.
    QVERIFY(QCoro::waitFor(state.reload()));
    QVERIFY(selection->isEmpty());
  }

  void filtersFromTheRouteMap_data()
  {
    QTest::addColumn<Json>("args");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<QString>("gid");    // "-" for none
    QTest::addColumn<QString>("hostId"); // "-" for none
    // gid 0 is kept as a real group filter, shown as "0" rather than "-". A missing tap falls back
    // to installed.
    QTest::newRow("rail") << Json{{"gid", 0}, {"title", "全部网站"}, {"hide_back_button", true}} << "installed"
                          << "0"
                          << "-";
    // host_id becomes the host filter, and no group is set.
    QTest::newRow("server card") << Json{{"host_id", 4}, {"title", "10.0.0.4"}} << "installed"
                                 << "-"
                                 << "4";
    QTest::newRow("reopened on the task tab") << Json{{"tap", "task"}, {"gid", 3}} << "task"
                                              << "3"
                                              << "-";
    // An unknown tap value is kept as given, and a null gid counts as no group.
    QTest::newRow("another tab value is kept") << Json{{"tap", "odd"}, {"gid", nullptr}} << "odd"
                                               << "-"
                                               << "-";
  }
  void filtersFromTheRouteMap()
  {
    QFETCH(Json, args);
    QFETCH(QString, tap);
    QFETCH(QString, gid);
    QFETCH(QString, hostId);
    SiteListState state(args, listOf(0, {}));
    QCOMPARE(jsonText(jsonAt(state.args(), "tap")), tap);
    const SiteFilters filters = state.filters();
    // A missing id prints as "-", so absence and 0 are told apart in the comparison.
    const auto text = [](const std::optional<qint64> &id) { return id ? QString::number(*id) : QStringLiteral("-"); };
    QCOMPARE(text(filters.gid), gid);
    QCOMPARE(text(filters.hostId), hostId);
  }

  void keywords_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");
    QTest::newRow("empty: no words") << "" << QStringList{};
    QTest::newRow("one word") << "alpha" << QStringList{"alpha"};
    QTest::newRow("two words") << "alpha 茶园" << QStringList{"alpha", "茶园"};
    // The split happens at each single space and keeps the empty parts, so two spaces send three
    // words, the middle one empty.
    QTest::newRow("two spaces keep an empty word") << "a  b" << QStringList{"a", "", "b"};
    QTest::newRow("leading and trailing space") << " a " << QStringList{"", "a", ""};
  }
  void keywords()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    SiteFilters filters;
    filters.keyword = text;
    QStringList sent;
    for (const Json &word : filters.keywords())
      sent << jsonText(word);
    QCOMPARE(sent, keywords);
  }

  void siteUrls_data()
  {
    QTest::addColumn<QString>("appBase");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("login");
    // Login addresses exist only for these exact type names; the lower-case "wordpress" gets none.
    // ssl picks the scheme for both addresses.
    QTest::newRow("WordPress") << "WordPress" << false << "http://a.com"
                               << "http://a.com/wp-admin";
    QTest::newRow("ZBlog, https") << "ZBlog" << true << "https://a.com"
                                  << "https://a.com/zb_system/login.php";
    QTest::newRow("EYouCms") << "EYouCms" << false << "http://a.com"
                             << "http://a.com/login.php";
    QTest::newRow("other case: no login") << "wordpress" << true << "https://a.com"
                                          << "";
    QTest::newRow("unknown type") << "Typecho" << false << "http://a.com"
                                  << "";
  }
  void siteUrls()
  {
    QFETCH(QString, appBase);
    QFETCH(bool, ssl);
    QFETCH(QString, home);
    QFETCH(QString, login);
    // Only the first domain appears in the addresses and the title line; the second one never
    // shows in these checks.
    const Json site{{"domain", {"a.com", "www.a.com"}}, {"ssl", ssl}, {"app_base", toStd(appBase)}, {"title", "A"}};
    QCOMPARE(buildSiteUrls(site), (QStringList{"a.com", home, login}));
    // The title line joins domain and title with " - ". When the title equals the domain, the next
    // line shows that only the domain is given.
    QCOMPARE(siteTitleLine(site), QStringLiteral("a.com - A"));
    QCOMPARE(siteTitleLine(Json{{"domain", {"a.com"}}, {"title", "a.com"}}), QStringLiteral("a.com"));
    // The logo path lower-cases the type name; for example, "ZBlog" ends in "/logo/zblog-60.png".
    QVERIFY(appLogoUrl(appBase).endsWith(QStringLiteral("/logo/") + appBase.toLower() + QStringLiteral("-60.png")));
  }

  // The HTTPS dialog's title, labels and marked option for a website (or the bulk dialog).
  void httpsOptions_data()
  {
    QTest::addColumn<bool>("ssl");
    // sslAuto codes the last-used source, as the sslAutoCoding rows show: -1 automatic, -2
    // ZeroSSL, -3 Let's Encrypt, a positive Cloudflare account id, and 0 for none.
    QTest::addColumn<qint64>("sslAuto");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("marked"); // -1: none
    const QString autoRenew = QStringLiteral("自动续签，如果zerossl申请失败则申请let's");
    const QString autoApply = QStringLiteral("自动申请，如果zerossl申请失败则申请let's");
    const QString last = QStringLiteral("（上次使用）");
    // With ssl on there are five options, the last one closing SSL. Any positive account id, here
    // 7, marks the Cloudflare option at index 1.
    QTest::newRow("on, Cloudflare account 7")
        << true << qint64(7) << "续签SSL"
        << QStringList{autoRenew, "继续使用Cloudflare" + last, "继续使用ZeroSSL", "继续使用Let's Encrypt", "关闭SSL"}
        << 1;
    QTest::newRow("off, ZeroSSL") << false << qint64(-2) << "申请SSL证书"
                                  << QStringList{autoApply, "使用Cloudflare", "使用ZeroSSL" + last, "使用Let's Encrypt"}
                                  << 2;
    QTest::newRow("on, automatic") << true << qint64(-1) << "续签SSL"
                                   << QStringList{autoRenew + last, "继续使用Cloudflare", "继续使用ZeroSSL",
                                                  "继续使用Let's Encrypt", "关闭SSL"}
                                   << 0;
    QTest::newRow("off, Let's Encrypt") << false << qint64(-3) << "申请SSL证书"
                                        << QStringList{autoApply, "使用Cloudflare", "使用ZeroSSL",
                                                       "使用Let's Encrypt" + last}
                                        << 3;
    // sslAuto 0 marks no option, and with ssl off there is no close option, so four labels remain.
    QTest::newRow("bulk: nothing marked, no close")
        << false << qint64(0) << "申请SSL证书"
        << QStringList{autoApply, "使用Cloudflare", "使用ZeroSSL", "使用Let's Encrypt"} << -1;
  }
  void httpsOptions()
  {
    QFETCH(bool, ssl);
    QFETCH(qint64, sslAuto);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    QFETCH(int, marked);
    QCOMPARE(httpsDialogTitle(ssl), title);
    const QList<HttpsDialogOption> options = tarvik::httpsOptions(ssl, sslAuto);
    QStringList shown;
    int markedAt = -1;
    for (int i = 0; i < options.size(); ++i) {
      shown << options[i].label;
      if (options[i].lastUsed) {
        // At most one option may be marked as last used; a second mark fails this comparison.
        QCOMPARE(markedAt, -1);
        markedAt = i;
      }
    }
    QCOMPARE(shown, labels);
    QCOMPARE(markedAt, marked);
  }

  void sslAutoCoding_data()
  {
    QTest::addColumn<int>("source");
    QTest::addColumn<qint64>("value");
    QTest::newRow("automatic") << int(HttpsSource::Auto) << qint64(-1);
    QTest::newRow("ZeroSSL") << int(HttpsSource::ZeroSsl) << qint64(-2);
    QTest::newRow("Let's Encrypt") << int(HttpsSource::LetsEncrypt) << qint64(-3);
    QTest::newRow("Cloudflare account") << int(HttpsSource::Cloudflare) << qint64(12);
    QTest::newRow("close") << int(HttpsSource::Close) << qint64(0);
  }
  void sslAutoCoding()
  {
    QFETCH(int, source);
    QFETCH(qint64, value);
    // Enum values travel through the data table as int and are cast back here.
    const auto chosen = HttpsSource(source);
    // 12 is the Cloudflare account id passed in. Only the Cloudflare row encodes to it; the other
    // sources give fixed codes.
    QCOMPARE(sslAutoValue(chosen, 12), value);
    const std::optional<HttpsSource> back = httpsSourceOf(value);
    // Close encodes to 0 but decodes to nothing, so it is the only source that does not
    // round-trip.
    QCOMPARE(back.has_value(), chosen != HttpsSource::Close);
    if (back)
      QCOMPARE(int(*back), source);
    // -4 lies outside the known codes, so it maps to no source.
    QVERIFY(!httpsSourceOf(-4)); // an unknown value marks nothing
  }

  void deletion_data()
  {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("delWeb");
    QTest::addColumn<bool>("delDb");
    QTest::newRow("local only") << int(DeletionDepth::LocalOnly) << false << false;
    QTest::newRow("server, database kept") << int(DeletionDepth::KeepDatabase) << true << false;
    QTest::newRow("server and database") << int(DeletionDepth::WithDatabase) << true << true;
  }
  void deletion()
  {
    QFETCH(int, depth);
    QFETCH(bool, delWeb);
    QFETCH(bool, delDb);
    // LocalOnly clears both flags, KeepDatabase sets only delWeb, and WithDatabase sets both.
    const DeletionFlags flags = deletionFlags(DeletionDepth(depth));
    QCOMPARE(flags.delWeb, delWeb);
    QCOMPARE(flags.delDb, delDb);
    // These text checks do not depend on the row; they run unchanged for every depth.
    QCOMPARE(deletionTexts(true).firstTitle, QStringLiteral("删除当前网站"));
    QCOMPARE(deletionTexts(false).withDatabaseSubject, QStringLiteral("已选中网站及网站数据库"));
  }
};

TARVIK_TEST_MAIN(SiteLogicTest)
#include "tst_site_logic.moc"
