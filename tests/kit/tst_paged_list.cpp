/*
 * Exercises PagedList and RecordList against a fake backend whose requests stay pending until the
 * test answers them, so replies can come late, out of order, or after the owning page is gone.
 * Each data-driven test builds rows from compact id strings through records() and page(), then
 * drives the list with a short script. It compares the pages asked for, the rows as rendered by
 * shown(), and the list's state, total, paging flag, busy count and error toast.
 * FakeBackend::fetch serves as the list's fetch callback: each call stores a PendingAnswer and
 * returns a coroutine that resumes when answer() emits answered. The backend's destructor fails
 * every request still open, so waiting coroutines are resumed before it goes.
 */
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/shell/paged_list.h"
#include "support/test_main.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tarvik;

namespace {

// One request of the fake backend, answered when the test says so.
class PendingAnswer : public QObject {
  Q_OBJECT
public:
  // The arguments the list passed to its fetch callback; the tests read them back to list the
  // pages asked for and to check that limit equals the configured page size.
  qint64 page = 0;
  qint64 limit = 0;
  // Set once the test has answered, so a second answer to the same request fails and the
  // destructor skips it.
  bool done = false;
  // Filled in before answered is emitted, because the waiting coroutine reads it as soon as it
  // resumes.
  Json answer;
signals:
  // Emitted only by FakeBackend::answer; the coroutine returned from wait is suspended on it.
  void answered();
};

// Records every request the list sends and lets the test answer them in any order.
struct FakeBackend {
  // Every request in the order fetch was called, so the index in a script step such as "a1" is the
  // position here; each entry is shared with the coroutine waiting on it.
  QList<std::shared_ptr<PendingAnswer>> requests;

  PagedList::Fetch fetch()
  {
    // Captures this, so the backend must outlive any fetch still pending; each test declares it
    // before the list so it is destroyed after it.
    return [this](qint64 page, qint64 limit) {
      auto pending = std::make_shared<PendingAnswer>();
      pending->page = page;
      pending->limit = limit;
      requests << pending;
      // The shared_ptr goes in by value, so the coroutine frame keeps the PendingAnswer alive for
      // as long as it waits.
      return wait(pending);
    };
  }

  static QCoro::Task<Json> wait(std::shared_ptr<PendingAnswer> pending)
  {
    // Nothing is returned until the test answers, which is what lets replies arrive in any order
    // the script picks.
    co_await qCoro(pending.get(), &PendingAnswer::answered);
    co_return pending->answer;
  }

  void answer(int index, Json answer)
  {
    // QVERIFY2 returns from this function on failure, so an out-of-range index fails the test
    // without touching the list.
    QVERIFY2(index < requests.size(), "no such request");
    PendingAnswer *pending = requests[index].get();
    QVERIFY2(!pending->done, "answered twice");
    pending->done = true;
    pending->answer = std::move(answer);
    // Emitting resumes the waiting coroutine, which hands the stored Json to the list.
    emit pending->answered();
    // Lets queued events run so the list's reaction to the answer is in place before the script's
    // next step.
    QCoreApplication::processEvents();
  }

  ~FakeBackend()
  {
    // Fails each request still open with code 101, so no coroutine is left waiting on a
    // PendingAnswer when the backend is destroyed.
    for (int i = 0; i < requests.size(); ++i)
      if (!requests[i]->done)
        answer(i, {{"code", 101}, {"msg", "unanswered"}});
  }
};

// Builds a Json array of {id, name} records from a comma list, where a trailing star marks the
// changed record, named "new" instead of name: "3,4*" gives id 3 named "v" and id 4 named "new".
// An empty string gives an empty array, which is how a script writes an empty page.
Json records(const QString &ids, const char *name = "v")
{
  Json list = Json::array();
  for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const bool changed = id.endsWith(QLatin1Char('*'));
    // The star is stripped before toLongLong, which would otherwise fail to parse "4*".
    list.push_back({{"id", QString(id).remove(QLatin1Char('*')).toLongLong()}, {"name", changed ? "new" : name}});
  }
  return list;
}

// A successful answer with the rows under "web_list", the listKey every test configures; "-"
// leaves total out, so the list must cope without it. page("1,2", "4") gives code 0, two rows and
// total 4.
Json page(const QString &ids, const QString &total)
{
  Json answer = {{"code", 0}, {"msg", ""}, {"web_list", records(ids)}};
  if (total != QLatin1String("-"))
    answer["total"] = total.toLongLong();
  return answer;
}

// Joins ids with commas so requested pages and selections compare against the table strings.
QString text(const QList<qint64> &ids)
{
  QStringList parts;
  for (qint64 id : ids)
    parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// "1,2*,3": the ids in row order, a star where the record is the changed one.
QString shown(const RecordList &list)
{
  QStringList parts;
  for (const Json &row : list.rows())
    parts << QString::number(jsonInt(jsonAt(row, "id"))) + (jsonText(jsonAt(row, "name")) == "new" ? "*" : "");
  return parts.join(QLatin1Char(','));
}

} // namespace

// Each slot with a _data companion runs once per table row, with cleanup after each row.
class PagedListTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup()
  {
    // Clears any spinner a row left showing so the next row starts fresh, then checks the counter
    // is zero.
    hideLoading();
    QCOMPARE(busyCount(), 0);
  }

  // A script of calls and answers: "R" reloads, "M" asks for more, "a1=3,4/9" answers request 1
  // with rows 3 and 4 and a total of 9 ("-": no total), "f1=msg" fails request 1, "D" destroys
  // the page that owns the list; the page's own edits: "X2" takes row 2 out, "T9" puts the new
  // row 9 on top, "V3" moves the listed row 3 to the top.
  void loading_data()
  {
    QTest::addColumn<qint64>("pageSize");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("pages"); // asked for, in order
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("everLoaded");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("toast");

    // The state column is an int, so the enum values are converted once here.
    const int loaded = int(RecordList::State::Loaded), failed = int(RecordList::State::Failed);
    // Two rows held of a total of four, so hasMore stays true.
    QTest::newRow("first page") << 2ll << "R a0=1,2/4"
                                << "1"
                                << "1,2" << loaded << true << true << 4ll << "";
    QTest::newRow("next page appended") << 2ll << "R a0=1,2/4 M a1=3,4/4"
                                        << "1,2"
                                        << "1,2,3,4" << loaded << true << false << 4ll << "";
    // Row 2 comes back on page 2 and is kept once; three rows held of five leaves more to load.
    QTest::newRow("overlapping pages") << 2ll << "R a0=1,2/5 M a1=2,3/5"
                                       << "1,2"
                                       << "1,2,3" << loaded << true << true << 5ll << "";
    // The empty page ends paging although the total says five; the last M sends no request, so
    // pages stops at 2.
    QTest::newRow("empty page stops paging") << 2ll << "R a0=1,2/5 M a1=/5 M"
                                             << "1,2"
                                             << "1,2" << loaded << true << false << 5ll << "";
    // Page 2 brings only rows already held and the total did not grow, so nothing has shifted and
    // paging stops.
    QTest::newRow("page of held rows stops paging") << 2ll << "R a0=1,2/9 M a1=2,1/9 M"
                                                    << "1,2"
                                                    << "1,2" << loaded << true << false << 9ll << "";
    // Rows that appeared on the backend above the held ones push them into later pages: the total
    // tells how many appeared, and paging goes on past a page of held rows for each page's worth.
    QTest::newRow("a page's worth on top: paging goes on") << 2ll << "R a0=1,2/5 M a1=1,2/7 M a2=3,4/7 M a3=5/7 M a4=/7"
                                                           << "1,2,3,4,5"
                                                           << "1,2,3,4,5" << loaded << true << false << 7ll << "";
    QTest::newRow("two pages' worth on top: two pages of held rows")
        << 2ll << "R a0=1,2/6 M a1=3,4/6 M a2=1,2/10 M a3=3,4/10 M a4=5,6/10 M a5=/10"
        << "1,2,3,4,5,6"
        << "1,2,3,4,5,6" << loaded << true << false << 10ll << "";
    // The total grew by two, one page's worth, so page 3 of held rows is tolerated, page 4 of held
    // rows ends paging, and the final M sends nothing.
    QTest::newRow("repeated rows past what appeared stop paging")
        << 2ll << "R a0=1,2/6 M a1=3,4/6 M a2=1,2/8 M a3=3,4/8 M"
        << "1,2,3,4"
        << "1,2,3,4" << loaded << true << false << 8ll << "";
    QTest::newRow("page of held rows covering the total stops paging")
        << 2ll << "R a0=1,2/4 M a1=2,3/4 M a2=1,3/6 M"
        << "1,2,3"
        << "1,2,3" << loaded << true << false << 6ll << "";
    // X2 takes row 2 out locally and moves the rows below it up by one, so the next M asks page 2
    // again rather than 3; that page adds only row 5.
    QTest::newRow("removed row: its page asked again") << 2ll << "R a0=1,2/6 M a1=3,4/6 X2 M a2=4,5/5"
                                                       << "1,2,2"
                                                       << "1,3,4,5" << loaded << true << true << 5ll << "";
    // Two rows put on top by the page push the held rows down by one page of size 2, so the next M
    // skips to page 3.
    QTest::newRow("rows put on top: a later page asked") << 2ll << "R a0=1,2/6 T8 T9 M a1=3,4/8"
                                                         << "1,3"
                                                         << "9,8,1,2,3,4" << loaded << true << true << 8ll << "";
    // V3 moves a row already listed, leaving the row count unchanged, so the next page is still 3.
    QTest::newRow("moved row shifts nothing") << 2ll << "R a0=1,2/6 M a1=3,4/6 V3 M a2=5,6/6"
                                              << "1,2,3"
                                              << "3,1,2,4,5,6" << loaded << true << false << 6ll << "";
    // The M sent while the reload is pending makes no request.
    QTest::newRow("no page while one loads") << 2ll << "R M a0=1,2/4"
                                             << "1"
                                             << "1,2" << loaded << true << true << 4ll << "";
    // The second reload, answered first, wins; the first reload's answer arriving afterwards is
    // dropped.
    QTest::newRow("older reload answered last") << 2ll << "R R a1=3,4/2 a0=1,2/2"
                                                << "1,1"
                                                << "3,4" << loaded << true << false << 2ll << "";
    // The page asked before the second reload is answered last and dropped; only the newer
    // reload's rows remain.
    QTest::newRow("page of an older reload") << 2ll << "R a0=1,2/4 M R a2=5,6/2 a1=3,4/4"
                                             << "1,2,1"
                                             << "5,6" << loaded << true << false << 2ll << "";
    // The superseded reload's failure shows no toast.
    QTest::newRow("older failure is silent") << 2ll << "R R f0=旧的 a1=3,4/2"
                                             << "1,1"
                                             << "3,4" << loaded << true << false << 2ll << "";
    // The message shows unchanged in the toast; hasLoaded stays false because no answer ever
    // succeeded.
    QTest::newRow("first load fails") << 2ll << "R f0=网络连接失败01:refused"
                                      << "1"
                                      << "" << failed << false << false << 0ll << "网络连接失败01:refused";
    // The rows from the earlier load stay while the state turns Failed.
    QTest::newRow("failed reload keeps rows") << 2ll << "R a0=1,2/2 R f1=服务器错误"
                                              << "1,1"
                                              << "1,2" << failed << true << false << 2ll << "服务器错误";
    // The failed page is asked again; the toast from the failure remains although the state is
    // back to Loaded.
    QTest::newRow("failed page asked again") << 2ll << "R a0=1,2/4 M f1=服务器错误 M a2=3,4/4"
                                             << "1,2,2"
                                             << "1,2,3,4" << loaded << true << false << 4ll << "服务器错误";
    // After a failed reload the next M asks page 1 again, and its rows replace the old ones.
    QTest::newRow("failed reload retried by the next page") << 2ll << "R a0=1,2/4 R f1=x M a2=7,8/4"
                                                            << "1,1,1"
                                                            << "7,8" << loaded << true << true << 4ll << "x";
    // Page size 0 asks for the whole list once with limit 0; without a total the row count gives
    // 3, and M sends nothing.
    QTest::newRow("whole list") << 0ll << "R a0=1,2,3/- M"
                                << "1"
                                << "1,2,3" << loaded << true << false << 3ll << "";
    // A page shorter than the page size ends paging, and the rows held become the total.
    QTest::newRow("short page without total") << 2ll << "R a0=1,2/- M a1=3/-"
                                              << "1,2"
                                              << "1,2,3" << loaded << true << false << 3ll << "";
    // Q replaces the loaded rows as a reload does, but shows no spinner.
    QTest::newRow("quiet reload supersedes") << 2ll << "R a0=1,2/4 Q a1=5,6/2"
                                             << "1,1"
                                             << "5,6" << loaded << true << false << 2ll << "";
    QTest::newRow("quiet reload fails, rows stay") << 2ll << "R a0=1,2/2 Q f1=服务器错误"
                                                   << "1,1"
                                                   << "1,2" << failed << true << false << 2ll << "服务器错误";
    // Deleting the owner destroys the list, so for these rows only the requests, the toast and the
    // busy count are checked.
    QTest::newRow("owner gone before the answer") << 2ll << "R D a0=1,2/2"
                                                  << "1"
                                                  << "" << 0 << false << false << 0ll << "";
    QTest::newRow("owner gone before a failure") << 2ll << "R D f0=x"
                                                 << "1"
                                                 << "" << 0 << false << false << 0ll << "";
  }

  void loading()
  {
    QFETCH(qint64, pageSize);
    QFETCH(QString, script);
    FakeBackend backend;
    // Allocated on the heap so a "D" step can delete it mid-script; the QPointer turns null once
    // the list goes with it.
    auto *owner = new QObject;
    QPointer<PagedList> list =
        new PagedList(owner, PagedList::Options{.listKey = "web_list", .pageSize = pageSize}, backend.fetch());

    for (const QString &op : script.split(QLatin1Char(' '))) {
      if (op == QLatin1String("R")) {
        list->reload();
        // The busy count rises as soon as the reload starts, before any answer.
        QVERIFY(busyCount() > 0); // the spinner stays while a reload runs
      } else if (op == QLatin1String("Q")) {
        list->reloadQuietly();
        QCOMPARE(busyCount(), 0); // a reload after the page's own action shows no spinner
      } else if (op == QLatin1String("M")) {
        list->loadMore();
      } else if (op == QLatin1String("D")) {
        delete owner;
        owner = nullptr;
      } else if (op.startsWith(QLatin1Char('X'))) {
        // X removes by id, as a row deleted by the page's own action.
        list->remove(Json(op.mid(1).toLongLong()));
      } else if (op.startsWith(QLatin1Char('T'))) {
        // T inserts a fresh record at row 0.
        list->insert(0, records(op.mid(1))[0]);
      } else if (op.startsWith(QLatin1Char('V'))) {
        // V passes the record already listed, so insert moves it rather than adding a copy.
        list->insert(0, list->recordFor(Json(op.mid(1).toLongLong())));
      } else {
        // "a1=3,4/9" gives index 1 and value "3,4/9"; the sections below split that into rows
        // "3,4" and total "9".
        const int index = op.mid(1, op.indexOf(QLatin1Char('=')) - 1).toInt();
        const QString value = op.mid(op.indexOf(QLatin1Char('=')) + 1);
        if (op.startsWith(QLatin1Char('a')))
          backend.answer(index, page(value.section(QLatin1Char('/'), 0, 0), value.section(QLatin1Char('/'), 1)));
        else
          backend.answer(index, {{"code", 101}, {"msg", value.toStdString()}});
      }
    }

    QList<qint64> pages;
    for (const auto &request : std::as_const(backend.requests)) {
      pages << request->page;
      // Every request carries the configured page size as its limit, 0 included.
      QCOMPARE(request->limit, pageSize);
    }
    QTEST(text(pages), "pages");
    QFETCH(QString, toast);
    // Only an error toast counts; any other overlay compares as no toast.
    QCOMPARE(overlayKind() == OverlayKind::ErrorToast ? overlayText() : QString(), toast);
    QCOMPARE(busyCount(), 0);
    // With the owner deleted the list must be gone too, so nothing more of it is read.
    if (!owner) {
      QVERIFY(!list);
      return;
    }
    QTEST(shown(*list), "rows");
    QTEST(int(list->state()), "state");
    QTEST(list->hasLoaded(), "everLoaded");
    QTEST(list->hasMore(), "hasMore");
    QTEST(list->total(), "total");
    // failureMessage is expected only while the state is Failed; a toast left by a failed page
    // does not set it.
    QCOMPARE(list->failureMessage(), toast.isEmpty() || list->state() != RecordList::State::Failed ? QString() : toast);
    // Deletes the list with its owner before the backend, declared earlier, is destroyed.
    delete owner;
  }

  // Paging against a backend that lists rows 1 to 10, newest first, four to a page, with rows
  // written on top of it between the pages: "W8" writes eight (101 onwards, each on top). The page's
  // own edits: "X3" takes row 3 out (deleted on the backend too), "T" puts a new row on top
  // (written on the backend too). "R" loads page 1, "M" asks for the next page, "E" asks on until
  // paging ends, as a view scrolled to its end does; each is answered at once. A repeating backend
  // answers every page with its first four rows, its total counting what was written.
  void rowsAppearingOnTop_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<QString>("pages"); // asked for, in order
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("total");

    // Pages of 4 over 10 rows: page 3 brings two rows, a short page, and that ends paging.
    QTest::newRow("nothing on top") << "R E" << false << "1,2,3"
                                    << "1,2,3,4,5,6,7,8,9,10" << 10ll;
    // W2 shifts the stored rows down by two, so page 2 brings 3,4,5,6 with 3 and 4 already held,
    // and page 4 comes back empty.
    QTest::newRow("half a page on top") << "R W2 E" << false << "1,2,3,4"
                                        << "1,2,3,4,5,6,7,8,9,10" << 12ll;
    QTest::newRow("a page on top") << "R W4 E" << false << "1,2,3,4,5"
                                   << "1,2,3,4,5,6,7,8,9,10" << 14ll;
    // Page 2 brings the lower half of the new rows, page 3 only held rows, page 4 the rest.
    QTest::newRow("two pages on top") << "R W8 E" << false << "1,2,3,4,5,6"
                                      << "1,2,3,4,104,103,102,101,5,6,7,8,9,10" << 18ll;
    QTest::newRow("two and a half pages on top") << "R W10 E" << false << "1,2,3,4,5,6"
                                                 << "1,2,3,4,106,105,104,103,102,101,5,6,7,8,9,10" << 20ll;
    QTest::newRow("three pages on top") << "R W12 E" << false << "1,2,3,4,5,6,7"
                                        << "1,2,3,4,108,107,106,105,104,103,102,101,5,6,7,8,9,10" << 22ll;
    QTest::newRow("two pages on top after page 2") << "R M W8 E" << false << "1,2,3,4,5,6"
                                                   << "1,2,3,4,5,6,7,8,9,10" << 18ll;
    QTest::newRow("a page on top, then two more") << "R W4 M W8 E" << false << "1,2,3,4,5,6,7"
                                                  << "1,2,3,4,104,103,102,101,5,6,7,8,9,10" << 22ll;
    // Row 3 taken out moves the rows below it up: page 2 is asked again, and with a row written on
    // top it brings only held rows. That is the page's own doing, not the written row's.
    QTest::newRow("a row on top and one taken out") << "R M W1 X3 E" << false << "1,2,2,3,4"
                                                    << "1,2,4,5,6,7,8,9,10" << 10ll;
    QTest::newRow("a row put in by the page, a page on top") << "R T W4 E" << false << "1,2,3,4,5"
                                                             << "101,1,2,3,4,5,6,7,8,9,10" << 15ll;
    // The repeating backend answers page 2 with rows 1 to 4 again while the total stays 10, so
    // paging stops with four rows.
    QTest::newRow("repeating backend") << "R E" << true << "1,2"
                                       << "1,2,3,4" << 10ll;
    // Eight rows written, two pages' worth, let pages 2 and 3 of held rows pass; page 4 of held
    // rows ends paging.
    QTest::newRow("repeating backend, two pages written") << "R W8 E" << true << "1,2,3,4"
                                                          << "1,2,3,4" << 18ll;
  }

  void rowsAppearingOnTop()
  {
    QFETCH(QString, script);
    QFETCH(bool, repeating);
    // Four rows to a page, so page n covers stored positions (n-1)*4 up to n*4-1.
    constexpr qint64 size = 4;
    QList<qint64> stored; // the backend's rows, newest first
    for (qint64 id = 1; id <= 10; ++id)
      stored << id;
    // Written rows are numbered from 101, each prepended as the newest.
    qint64 written = 100;
    QList<qint64> firstRows;
    FakeBackend backend;
    QObject owner;
    PagedList list(&owner, PagedList::Options{.listKey = "web_list", .pageSize = size}, backend.fetch());
    // Answers the newest request from the backend's current rows, with stored.size() as total;
    // after "R W8", page 2 brings positions 4 to 7, that is 104,103,102,101.
    const auto answerLast = [&] {
      const qint64 asked = backend.requests.last()->page;
      // The repeating backend only takes over once the reload has set firstRows.
      const QList<qint64> rows = repeating && !firstRows.isEmpty() ? firstRows : stored.mid((asked - 1) * size, size);
      backend.answer(int(backend.requests.size()) - 1, page(text(rows), QString::number(stored.size())));
    };
    const auto askMore = [&] {
      const qsizetype before = backend.requests.size();
      // loadMore may send nothing, when paging has ended or a page is pending, so the request
      // count decides whether there is anything to answer.
      list.loadMore();
      if (backend.requests.size() > before)
        answerLast();
    };

    for (const QString &op : script.split(QLatin1Char(' '))) {
      if (op == QLatin1String("R")) {
        list.reload();
        answerLast();
        // Set after the reload's own answer, which is therefore still drawn from stored.
        firstRows = stored.mid(0, size);
      } else if (op == QLatin1String("M")) {
        askMore();
      } else if (op == QLatin1String("E")) {
        // Capped at 50 requests so a list that never stops paging fails the test instead of
        // looping.
        for (int asked = 0; asked < 50 && list.hasMore(); ++asked)
          askMore();
      } else if (op == QLatin1String("T")) {
        // The row is written on the backend and inserted by the page, as a record the page itself
        // created.
        stored.prepend(++written);
        list.insert(0, records(QString::number(written))[0]);
      } else if (op.startsWith(QLatin1Char('W'))) {
        for (int i = op.mid(1).toInt(); i > 0; --i)
          stored.prepend(++written);
      } else if (op.startsWith(QLatin1Char('X'))) {
        // Removed on both sides, as a delete done through the page.
        stored.removeOne(op.mid(1).toLongLong());
        list.remove(Json(op.mid(1).toLongLong()));
      }
    }

    QList<qint64> pages;
    for (const auto &request : std::as_const(backend.requests))
      pages << request->page;
    QTEST(text(pages), "pages");
    QTEST(shown(list), "rows");
    QTEST(list.total(), "total");
    // Every script ends with paging finished.
    QVERIFY(!list.hasMore());
  }

  // Rows addressed by id, as the page's own actions change them: "top 9", "end 9", "set 2"
  // (replaced by a changed record), "del 2".
  void editsById_data()
  {
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("rows");

    QTest::newRow("new on top") << "top 9" << true << "9,1,2,3";
    QTest::newRow("listed moves to the top") << "top 3*" << true << "3*,1,2";
    QTest::newRow("new at the end") << "end 9" << true << "1,2,3,9";
    QTest::newRow("replace in place") << "set 2*" << true << "1,2*,3";
    QTest::newRow("replace unknown") << "set 7*" << false << "1,2,3";
    QTest::newRow("remove") << "del 2" << true << "1,3";
    QTest::newRow("remove unknown") << "del 7" << false << "1,2,3";
  }

  void editsById()
  {
    QFETCH(QString, op);
    // A bare RecordList with no backend, seeded with rows 1, 2 and 3.
    RecordList list;
    list.setRows(records("1,2,3"));
    const QString verb = op.section(QLatin1Char(' '), 0, 0);
    // The record is parsed from the second word, so "set 2*" yields id 2 named "new".
    const Json record = records(op.section(QLatin1Char(' '), 1))[0];
    bool found = true;
    if (verb == QLatin1String("top"))
      list.prepend(record);
    else if (verb == QLatin1String("end"))
      list.append(record);
    else if (verb == QLatin1String("set"))
      found = list.replace(record);
    else
      found = list.remove(record["id"]);
    QTEST(found, "found");
    QTEST(shown(list), "rows");
    // The id index follows every change.
    for (int row = 0; row < list.size(); ++row)
      QCOMPARE(list.indexOf(list.at(row)["id"]), row);
  }

  // A refresh folds fresh records into the loaded rows ("2*" is a changed record 2).
  void refreshMerge_data()
  {
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<int>("newRecords");
    QTest::addColumn<bool>("replaceListed");
    QTest::addColumn<bool>("stale"); // a reload happened after the refresh was sent
    QTest::addColumn<QString>("rows");

    const int ignore = int(RecordList::NewRecords::Ignore), onTop = int(RecordList::NewRecords::OnTop),
              atEnd = int(RecordList::NewRecords::AtEnd);
    // Each new record goes on top in answer order, so 5, coming last, ends above 4.
    QTest::newRow("new ones on top, the last topmost") << "4,5" << onTop << false << false << "5,4,1,2,3";
    // With replaceListed false the listed record 2 keeps its old name.
    QTest::newRow("listed ones kept") << "2*,4" << onTop << false << false << "4,1,2,3";
    // Ignore drops the unlisted 9, while the listed 2 is still replaced.
    QTest::newRow("watched ones replaced only") << "2*,9" << ignore << true << false << "1,2*,3";
    QTest::newRow("new ones at the end") << "4,3*" << atEnd << true << false << "1,2,3*,4";
    // Only the first copy of id 4 lands: it is added, and the changed second copy does not replace
    // it.
    QTest::newRow("an id twice in one answer") << "4,4*" << onTop << true << false << "4,1,2,3";
    // The reload after the refresh was sent changes the generation, so the merge is refused and
    // the rows stay.
    QTest::newRow("answer to an older list") << "2*,4" << onTop << true << true << "1,2,3";
  }

  void refreshMerge()
  {
    QFETCH(QString, fresh);
    QFETCH(int, newRecords);
    QFETCH(bool, replaceListed);
    QFETCH(bool, stale);
    FakeBackend backend;
    QObject owner;
    PagedList list(&owner, PagedList::Options{.listKey = "web_list", .pageSize = 20}, backend.fetch());
    list.reload();
    backend.answer(0, page("1,2,3", "3"));
    // The generation of the list this refresh belongs to; a later reload makes it stale.
    const quint64 generation = list.generation();
    if (stale) {
      list.reload();
      backend.answer(1, page("1,2,3", "3"));
    }
    const bool merged = list.mergeRefresh(
        records(fresh), {.newRecords = RecordList::NewRecords(newRecords), .replaceListed = replaceListed}, generation);
    // mergeRefresh reports whether it applied the records, false for a stale generation.
    QCOMPARE(merged, !stale);
    QTEST(shown(list), "rows");
  }

  // The refresh of a tab that shows only the first rows brings them anew; paging goes on where
  // it was.
  void refreshReplacesRowsKeepingPaging()
  {
    FakeBackend backend;
    QObject owner;
    PagedList list(&owner, PagedList::Options{.listKey = "web_list", .pageSize = 2}, backend.fetch());
    list.reload();
    backend.answer(0, page("1,2", "6"));
    list.loadMore();
    backend.answer(1, page("3,4", "6"));
    // Pages 1 and 2 are loaded; replaceRows swaps in 7,8 but keeps the page count, so the next
    // loadMore asks page 3.
    QVERIFY(list.replaceRows(records("7,8"), list.generation()));
    QCOMPARE(shown(list), QString("7,8"));
    list.loadMore();
    QCOMPARE(backend.requests.last()->page, 3ll);
  }

  void selectionFollowsTheRows_data()
  {
    QTest::addColumn<bool>("clearOnReload");
    QTest::addColumn<QString>("afterRemove");
    QTest::addColumn<QString>("afterReload");

    QTest::newRow("cleared by a reload") << true << "1"
                                         << "";
    QTest::newRow("kept across a reload") << false << "1"
                                          << "1";
  }

  void selectionFollowsTheRows()
  {
    QFETCH(bool, clearOnReload);
    FakeBackend backend;
    QObject owner;
    // No pageSize is given, and the answers here carry no total either.
    PagedList list(&owner, PagedList::Options{.listKey = "web_list"}, backend.fetch());
    SelectionModel selection;
    // clearOnReload decides whether ticks survive a reload.
    list.attachSelection(&selection, clearOnReload);
    list.reload();
    backend.answer(0, page("1,2,3", "-"));
    selection.tick(1);
    selection.tick(2);
    // Removing row 2 drops its tick, leaving only 1.
    list.remove(2);
    QTEST(text(selection.checkIds()), "afterRemove");
    // The reload answers rows 1 and 3; tick 1 stays or is cleared depending on clearOnReload.
    list.reload();
    backend.answer(1, page("1,3", "-"));
    QTEST(text(selection.checkIds()), "afterReload");
  }
};

TARVIK_TEST_MAIN(PagedListTest)
#include "tst_paged_list.moc"
