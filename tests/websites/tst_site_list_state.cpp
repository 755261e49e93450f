// How the website list folds its one-second refresh into the rows, and how a tab or search
// supersedes a load in flight. The backend is a small table in the test that answers
// "web.search" as the backend would, after a chosen delay.

#include "core/base/selection_model.h"
#include "core/shell/paged_list.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "websites/site_list_state.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace tarvik;

namespace {

struct FakeSites {
  // Newest first, as "web.up_time desc" lists them.
  QList<Json> sites;
  QList<SiteSearch> asked;
  QList<int> delays; // per request, in order; 0 when the list runs out
  bool failing = false;

  bool matches(const Json &site, const SiteSearch &search) const
  {
    if (!search.ids.isEmpty() && !search.ids.contains(jsonInt(jsonAt(site, "id"))))
      return false;
    if (search.tap == u"tip")
      return !jsonText(jsonAt(site, "tip")).isEmpty();
    if (search.tap == u"task")
      return !jsonText(jsonAt(site, "msg")).isEmpty();
    return true;
  }

  Json answer(const SiteSearch &search) const
  {
    if (failing)
      return Json{{"code", 1}, {"msg", "出错了"}};
    QList<Json> found;
    for (const Json &site : sites)
      if (matches(site, search))
        found.append(site);
    Json page = Json::array();
    for (qint64 i = (search.page - 1) * search.limit; i < found.size() && i < search.page * search.limit; ++i)
      page.push_back(found[i]);
    return Json{{"code", 0}, {"msg", ""}, {"total", found.size()}, {"web_list", page}};
  }

  Json &site(qint64 id)
  {
    for (Json &site : sites)
      if (jsonInt(jsonAt(site, "id")) == id)
        return site;
    static Json none;
    return none;
  }
};

QCoro::Task<Json> later(Json answer, int ms)
{
  if (ms > 0) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
  }
  co_return answer;
}

SiteListState::Search searchOf(std::shared_ptr<FakeSites> fake)
{
  return [fake](SiteSearch search) {
    fake->asked.append(search);
    const int delay = fake->delays.isEmpty() ? 0 : fake->delays.takeFirst();
    return later(fake->answer(search), delay);
  };
}

// Websites `first`..`last`, newest (highest id) first.
QList<Json> sitesFrom(int last, int first = 1)
{
  QList<Json> list;
  for (int id = last; id >= first; --id)
    list.append(Json{{"id", id}, {"title", "site " + std::to_string(id)}, {"msg", ""}, {"tip", ""}});
  return list;
}

QList<qint64> rowIds(const SiteListState &state, int count)
{
  QList<qint64> ids;
  for (int i = 0; i < count && i < state.sites()->size(); ++i)
    ids << jsonInt(jsonAt(state.sites()->at(i), "id"));
  return ids;
}

} // namespace

class SiteListStateTest : public QObject {
  Q_OBJECT

private slots:
  void newWebsitesGoOnTopAndFollowedOnesAreReplaced()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(30);
    fake->site(25)["msg"] = "正在安装";
    SiteListState state(Json::object(), searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    QCOMPARE(state.sites()->size(), 20);
    QCOMPARE(state.watchedIds(), QList<qint64>{25});

    // Two new websites; a followed one moves on; a listed one that nobody follows changes too.
    fake->sites.prepend(Json{{"id", 31}, {"title", "new 31"}, {"msg", ""}, {"tip", ""}});
    fake->sites.prepend(Json{{"id", 32}, {"title", "new 32"}, {"msg", "正在部署"}, {"tip", ""}});
    fake->site(25)["msg"] = "";
    fake->site(25)["tip"] = "安装完成";
    fake->site(24)["title"] = "changed";
    fake->asked.clear();
    QCoro::waitFor(state.refresh());

    QCOMPARE(rowIds(state, 3), (QList<qint64>{31, 32, 30})); // in answer order, the last new one topmost
    QCOMPARE(state.sites()->total(), qint64(32));
    QCOMPARE(jsonText(jsonAt(state.sites()->recordFor(25), "tip")), QStringLiteral("安装完成"));
    QCOMPARE(jsonText(jsonAt(state.sites()->recordFor(24), "title")), QStringLiteral("site 24"));
    QCOMPARE(state.watchedIds(), (QList<qint64>{25, 32}));
    QCOMPARE(fake->asked.size(), 2);
    const SiteSearch &followed = fake->asked[1];
    QCOMPARE(followed.ids, (QList<qint64>{25, 32}));
    QCOMPARE(followed.limit, qint64(100));
    QVERIFY(followed.tap.isEmpty() && !followed.gid && !followed.hostId && followed.searchText.isEmpty() &&
            !followed.orderBy);
  }

  void nothingFollowedSendsOneRequest()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(5);
    SiteListState state(Json::object(), searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    fake->asked.clear();
    QCoro::waitFor(state.refresh());
    QCOMPARE(fake->asked.size(), 1);
    QCOMPARE(fake->asked[0].page, qint64(1));
    QCOMPARE(fake->asked[0].limit, qint64(20));
    QCOMPARE(fake->asked[0].orderBy.value_or(QString()), QStringLiteral("web.up_time desc"));
  }

  // The task tab's rows are the backend's running tasks, as many as are loaded (20 to 100).
  void taskTabSwapsTheLoadedRows_data()
  {
    QTest::addColumn<int>("running");
    QTest::addColumn<int>("pages"); // loaded before the tick
    QTest::addColumn<int>("limit");
    QTest::newRow("one page") << 30 << 1 << 20;
    QTest::newRow("three pages") << 70 << 3 << 60;
    QTest::newRow("more than 100 loaded") << 130 << 6 << 100;
  }
  void taskTabSwapsTheLoadedRows()
  {
    QFETCH(int, running);
    QFETCH(int, pages);
    QFETCH(int, limit);
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(running);
    for (Json &site : fake->sites)
      site["msg"] = "任务中";
    SiteListState state(Json{{"tap", "task"}}, searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    for (int page = 2; page <= pages; ++page)
      QVERIFY(QCoro::waitFor(state.sites()->loadMore()));
    // The newest task ends, another starts.
    fake->site(running)["msg"] = "";
    fake->sites.prepend(Json{{"id", 1000}, {"msg", "新任务"}, {"tip", ""}});
    fake->asked.clear();
    QCoro::waitFor(state.refresh());
    QCOMPARE(fake->asked.size(), 1);
    QCOMPARE(fake->asked[0].limit, qint64(limit));
    QCOMPARE(state.sites()->size(), limit);
    QCOMPARE(rowIds(state, 2), (QList<qint64>{1000, running - 1}));
    QCOMPARE(state.sites()->total(), qint64(running));
  }

  void secondStepAsksForTheFirstHundred()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(130);
    SiteListState state(Json::object(), searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    for (qint64 id = 1; id <= 120; ++id)
      state.watch(id);
    state.watch(5); // followed once
    fake->asked.clear();
    QCoro::waitFor(state.refresh());
    QCOMPARE(fake->asked.size(), 2);
    QCOMPARE(fake->asked[1].ids.size(), 100);
    QCOMPARE(fake->asked[1].ids.first(), qint64(1));
    QCOMPARE(fake->asked[1].ids.last(), qint64(100));
  }

  // A tab pressed while another tab's page 1 is on its way: the earlier answer, which comes
  // last, is dropped; the rows are the later tab's.
  void laterTabSupersedesALoadInFlight()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(10);
    fake->site(3)["tip"] = "消息";
    fake->site(4)["msg"] = "任务";
    SiteListState state(Json::object(), searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    fake->delays = {300, 20};
    QCoro::Task<bool> tip = state.showTab(QStringLiteral("tip"));
    QCoro::Task<bool> task = state.showTab(QStringLiteral("task"));
    QVERIFY(QCoro::waitFor(std::move(task)));
    QVERIFY(!QCoro::waitFor(std::move(tip)));
    QCOMPARE(state.tap(), QStringLiteral("task"));
    QCOMPARE(rowIds(state, 10), QList<qint64>{4});
  }

  // A tick that was asked before a tab change is not folded into the new tab's rows, and no tick
  // runs while page 1 is on its way.
  void tickOfEarlierFiltersIsDropped()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(10);
    fake->site(2)["tip"] = "消息";
    SiteListState state(Json::object(), searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    fake->sites.prepend(Json{{"id", 50}, {"msg", ""}, {"tip", ""}});
    fake->delays = {200, 10};
    QCoro::Task<void> tick = state.refresh(); // installed tab, answers late
    QCoro::Task<bool> tab = state.showTab(QStringLiteral("tip"));
    QVERIFY(QCoro::waitFor(std::move(tab)));
    fake->asked.clear();
    QCoro::waitFor(state.refresh()); // allowed again: page 1 is in
    QCOMPARE(fake->asked.size(), 1);
    QCoro::waitFor(std::move(tick));
    QCOMPARE(rowIds(state, 10), QList<qint64>{2});
  }

  // A row changed by the page's own answer (a stopped task) while a tick was under way: the
  // tick's older record must not put the task back, in either step.
  void tickSentBeforeARowChangeIsDropped_data()
  {
    QTest::addColumn<QList<int>>("delays");
    QTest::newRow("first step late") << QList<int>{200};
    QTest::newRow("second step late") << QList<int>{0, 200};
  }
  void tickSentBeforeARowChangeIsDropped()
  {
    QFETCH(QList<int>, delays);
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(3);
    fake->site(2)["msg"] = "正在安装";
    SiteListState state(Json::object(), searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    fake->delays = delays;
    const qsizetype askedBefore = fake->asked.size();
    QCoro::Task<void> tick = state.refresh();
    // The row changes while the late step is under way.
    QTRY_COMPARE(fake->asked.size() - askedBefore, delays.size());
    Json stopped = state.sites()->recordFor(Json(2));
    stopped["msg"] = "";
    state.replaceRecord(stopped);
    QCoro::waitFor(std::move(tick));
    QCOMPARE(jsonText(jsonAt(state.sites()->recordFor(Json(2)), "msg")), QString());
  }

  // A tab whose load fails leaves the rows and puts the filters back to those of the rows.
  void failedTabLoadKeepsTheShownFilters()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(3);
    SiteListState state(Json{{"keyword", "old"}}, searchOf(fake));
    QVERIFY(QCoro::waitFor(state.reload()));
    fake->failing = true;
    QVERIFY(!QCoro::waitFor(state.showTab(QStringLiteral("task"))));
    QCOMPARE(state.tap(), QStringLiteral("installed"));
    QVERIFY(!QCoro::waitFor(state.search(QStringLiteral("new"))));
    QCOMPARE(state.filters().keyword, QStringLiteral("old"));
    QCOMPARE(state.sites()->size(), 3);
  }

  void rowActionsChangeOneRecord()
  {
    auto fake = std::make_shared<FakeSites>();
    fake->sites = sitesFrom(4);
    SiteListState state(Json{{"tap", "tip"}}, searchOf(fake));
    fake->site(2)["tip"] = "a";
    fake->site(3)["tip"] = "b";
    QVERIFY(QCoro::waitFor(state.reload()));
    QCOMPARE(state.sites()->total(), qint64(2));
    state.removeRecord(3, true);
    QCOMPARE(state.sites()->size(), 1);
    QCOMPARE(state.sites()->total(), qint64(1));
    state.removeRecord(3, true); // gone already: the count stays
    QCOMPARE(state.sites()->total(), qint64(1));
  }
};

TARVIK_TEST_MAIN(SiteListStateTest)
#include "tst_site_list_state.moc"
