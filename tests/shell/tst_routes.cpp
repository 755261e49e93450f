#include "core/controls/completion.h"
#include "core/shell/framed_page.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/placeholder_page.h"
#include "core/shell/route_table.h"
#include "core/shell/side_menu.h"
#include "route_fixture.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QPixmapCache>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace tarvik;

namespace {

std::optional<Json> parseArg(const QString &text)
{
  if (text == QLatin1String("none"))
    return std::nullopt;
  return Json::parse(text.toStdString());
}

QString show(const std::optional<Json> &value)
{
  return value ? QString::fromStdString(value->dump()) : "none";
}

// A page with a frame whose back button hands `backResult` to the opener.
QWidget *framedPage(const Json &backResult = nullptr)
{
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *frame = new PageFrame(page);
  frame->setTitle("t");
  frame->setBody(new QWidget);
  if (!backResult.is_null())
    frame->setBackResult(backResult);
  layout->addWidget(frame);
  return page;
}

PageFrame *frameOf(QWidget *page)
{
  return page->findChild<PageFrame *>();
}

// Awaits a push and keeps what it yields.
struct PushResult {
  bool done = false;
  Json value;
};
QCoro::Task<void> awaitPush(QCoro::Task<Json> push, PushResult *out)
{
  out->value = co_await push;
  out->done = true;
}

// A page's opener road: open a page, and when it is closed open the next one, as long as the
// opening page itself still exists.
QCoro::Task<void> openThenOpenAgain(QPointer<QWidget> openingPage)
{
  co_await Navigator::instance()->push("/site/host");
  if (openingPage)
    Navigator::instance()->push("/site/rsa");
}

// A page that notes what the pages closed over it hand back.
class ResultListener : public FramedPage {
public:
  QStringList heard;
  void pageAboveClosed(const QString &route, const Json &result) override
  {
    heard << route + QLatin1Char(' ') + QString::fromStdString(result.dump());
  }
};

QCoro::Task<void> awaitValue(Completion<int> completion, bool *resumed)
{
  co_await completion;
  *resumed = true;
}

} // namespace

class RouteTest : public QObject {
  Q_OBJECT
  QStringList m_failures;  // route errors reported while a test ran
  QStringList m_realPages; // routes an area registered with its own page

private slots:
  void initTestCase()
  {
    setRouteFailureHandler([this](const QString &message) { m_failures << message; });
    registerAllPages();
    for (const QString &name : routeNames()) {
      if (!isPlaceholderRoute(name))
        m_realPages << name;
    }
    // From here on every page is its placeholder: no page starts its own requests.
    standInForBuiltPages();
    QCOMPARE(m_failures, QStringList()); // the built pages replaced their placeholders silently
    MainWindow::instance();
  }

  void init()
  {
    // Every test starts from a stack holding only the home page.
    Navigator::instance()->pushAndRemoveUntil("/");
    m_failures.clear();
  }

  void argumentRules_data()
  {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("received");
    QTest::newRow("rail opens the site list with exactly its keys")
        << "/site/web"
        << R"({"gid":0,"title":"全部网站","hide_back_button":true})"
        << R"({"gid":0,"title":"全部网站","hide_back_button":true})";
    QTest::newRow("site list default") << "/site/web"
                                       << "none"
                                       << R"({"cid":0,"host_id":0,"title":"全部网站","hide_back_button":false})";
    QTest::newRow("article default has an empty title")
        << "/article"
        << "none"
        << R"({"cid":0,"host_id":0,"title":"","hide_back_button":false})";
    QTest::newRow("link detail without a map") << "/code/link_detail"
                                               << "none"
                                               << R"({"gid":0})";
    QTest::newRow("link detail without gid") << "/code/link_detail"
                                             << R"({"x":1})"
                                             << R"({"gid":0})";
    QTest::newRow("link detail with gid") << "/code/link_detail"
                                          << R"({"gid":7})"
                                          << R"({"gid":7})";
    QTest::newRow("code detail reads a numeric text") << "/code/web_detail"
                                                      << R"({"code_id":"5"})"
                                                      << R"({"code_id":5})";
    QTest::newRow("code list keyword only") << "/article/code/list"
                                            << R"({"keyword":"abc"})"
                                            << R"({"group":{},"keyword":"abc"})";
    QTest::newRow("keyword list group only") << "/article/keyword/list"
                                             << R"({"group":{"id":3}})"
                                             << R"({"group":{"id":3},"keyword":""})";
    QTest::newRow("image list with a wrong-typed album") << "/article/image/list"
                                                         << R"({"album":"x","keyword":"k"})"
                                                         << R"({"album":{},"keyword":"k"})";
    QTest::newRow("catalogue takes nothing from its map") << "/app_list"
                                                          << R"({"type":"app_agent_list"})"
                                                          << "none";
    QTest::newRow("install keeps the pack map") << "/install"
                                                << R"({"name":"p","md5":"x"})"
                                                << R"({"name":"p","md5":"x"})";
    QTest::newRow("route without arguments") << "/site/host"
                                             << "none"
                                             << "none";
    QTest::newRow("unknown route is the home page") << "/no/such"
                                                    << R"({"a":1})"
                                                    << R"({"scroll_to":""})";
  }

  void argumentRules()
  {
    QFETCH(QString, route);
    QFETCH(QString, given);
    QFETCH(QString, received);
    QCOMPARE(show(routeArguments(route, parseArg(given))), show(parseArg(received)));
  }

  void tableHoldsEveryRouteOnce()
  {
    const QStringList names = routeNames();
    QCOMPARE(names.size(), 37);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 37);
  }

  // Each area registers its own pages: no route of the table is left as a placeholder.
  void areasRegisterTheirOwnPages()
  {
    QStringList real = m_realPages;
    real.sort();
    QStringList names = routeNames();
    names.sort();
    QCOMPARE(real, names);
  }

  void everyRailDestinationIsRegistered()
  {
    QCOMPARE(menuRoutes().size(), 20);
    QCOMPARE(unregisteredRoutes(menuRoutes()), QStringList());
  }

  // A mistyped or doubled route name is a programming error: it is reported (fatally in debug
  // builds); the table keeps working as before the mistake.
  void routeErrorsFailLoudly_data()
  {
    QTest::addColumn<QString>("mistake");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("built"); // the object name of the page the route then builds
    QTest::newRow("page registered twice") << "twice" << 1 << "first";
    QTest::newRow("unknown name opened") << "unknown" << 1 << "/";
    QTest::newRow("page after its placeholder") << "placeholder-then-page" << 0 << "page";
    QTest::newRow("placeholder after its page") << "page-then-placeholder" << 0 << "page";
  }

  void routeErrorsFailLoudly()
  {
    QFETCH(QString, mistake);
    QFETCH(int, failures);
    QFETCH(QString, built);
    const QString name = "/test/" + mistake;
    const auto named = [](QString objectName) {
      return [objectName](const std::optional<Json> &) {
        auto *page = new QWidget;
        page->setProperty("built", objectName);
        return page;
      };
    };
    if (mistake == "twice") {
      registerRoute({name, "A"}, named("first"));
      registerRoute({name, "B"}, named("second"));
    } else if (mistake == "placeholder-then-page") {
      registerPlaceholderRoute({name, "A"});
      registerRoute({name, "A"}, named("page"));
    } else if (mistake == "page-then-placeholder") {
      registerRoute({name, "A"}, named("page"));
      registerPlaceholderRoute({name, "A"});
    }
    std::unique_ptr<QWidget> page(generateRoute(name, std::nullopt));
    QCOMPARE(m_failures.size(), failures);
    if (mistake == "unknown")
      QCOMPARE(page->objectName(), built);
    else
      QCOMPARE(page->property("built").toString(), built);
  }

  void builderReceivesTheRuleResult()
  {
    // The builder outlives this test in the route table, so it must not capture locals.
    auto seen = std::make_shared<std::optional<Json>>(Json("unset"));
    replaceRoutePage("/site/seo", [seen](const std::optional<Json> &arguments) {
      *seen = arguments;
      return new QWidget;
    });
    QWidget *page = generateRoute("/site/seo", Json{{"x", 1}});
    QCOMPARE(show(*seen), QString("none"));
    QCOMPARE(page->objectName(), QString("/site/seo"));
    delete page;

    // An unknown name builds the home page's default, whatever the caller passed.
    QWidget *home = generateRoute("/typo", Json{{"scroll_to", "x"}});
    auto *placeholder = qobject_cast<PlaceholderPage *>(home);
    QVERIFY(placeholder);
    QCOMPARE(show(placeholder->arguments()), QString(R"({"scroll_to":""})"));
    QCOMPARE(placeholder->frame()->title(), routeTitle("/"));
    QCOMPARE(m_failures.size(), 1); // and the mistyped name was reported
    delete home;
  }

  void popHandsResultToAwaitedPush()
  {
    Navigator *nav = Navigator::instance();
    QPointer<QWidget> home = nav->currentPage();
    QWidget *page = framedPage();
    PushResult result;
    awaitPush(nav->pushPage(page), &result);
    QCOMPARE(nav->depth(), 2);
    QVERIFY(home); // the page below stays alive
    QVERIFY(!result.done);
    nav->pop(page, Json{{"saved", 3}});
    QTRY_VERIFY(result.done);
    QCOMPARE(result.value.dump(), std::string(R"({"saved":3})"));
    QCOMPARE(nav->currentPage(), home.data());
  }

  // A page that closed with a result hands it to the page it was opened over too, whoever opened
  // it (a dialog that closed as it opened the page, say), before its awaited push resumes; a page
  // closed without a result, or removed by another road, hands nothing.
  void popHandsResultToThePageBelow()
  {
    Navigator *nav = Navigator::instance();
    auto *listener = new ResultListener;
    nav->pushPage(listener);
    PushResult result;
    awaitPush(nav->push("/site/host"), &result);
    nav->pop(nav->currentPage(), Json{{"saved", 3}});
    QCOMPARE(listener->heard, QStringList{R"(/site/host {"saved":3})"});
    QVERIFY(!result.done);
    QTRY_VERIFY(result.done);
    QCOMPARE(result.value.dump(), std::string(R"({"saved":3})"));

    QWidget *built = framedPage();
    nav->pushPage(built);
    nav->pop(built, Json::object());
    nav->push("/site/rsa");
    nav->pop(nav->currentPage());
    nav->push("/site/rsa");
    nav->pushReplacement("/site/host");
    QCOMPARE(listener->heard, (QStringList{R"(/site/host {"saved":3})", " {}"}));
    QCOMPARE(nav->currentPage()->objectName(), QString("/site/host"));
  }

  void backButtonHandsBackResult()
  {
    Navigator *nav = Navigator::instance();
    QWidget *page = framedPage(Json{{"is_delete", true}});
    PushResult result;
    awaitPush(nav->pushPage(page), &result);
    PageFrame *frame = frameOf(page);
    QTRY_VERIFY(frame->backButton()->isVisible());
    qobject_cast<QAbstractButton *>(frame->backButton())->click();
    QTRY_VERIFY(result.done);
    QCOMPARE(result.value.dump(), std::string(R"({"is_delete":true})"));
  }

  void rootPageHasNoBackButton()
  {
    Navigator *nav = Navigator::instance();
    PageFrame *frame = frameOf(nav->currentPage());
    QVERIFY(frame);
    QVERIFY(!frame->canGoBack());
    QVERIFY(!frame->backButton()->isVisible());
    nav->pop(nav->currentPage()); // the only page stays
    QCOMPARE(nav->depth(), 1);
  }

  void hiddenBackButtonWithPagesBelow()
  {
    Navigator *nav = Navigator::instance();
    nav->push("/site/web", Json{{"title", "全部网站"}, {"hide_back_button", true}});
    QCOMPARE(nav->depth(), 2);
    PageFrame *frame = frameOf(nav->currentPage());
    QVERIFY(nav->hasPageBelow(nav->currentPage()));
    QVERIFY(!frame->canGoBack());
    QVERIFY(!frame->backButton()->isVisible());
  }

  // The rail's "replace all" is atomic: an opener whose page went with the old stack resumes
  // only after the change, finds its page deleted and opens nothing more.
  void replaceAllIsAtomic()
  {
    Navigator *nav = Navigator::instance();
    QWidget *opener = framedPage();
    nav->pushPage(opener);
    openThenOpenAgain(opener);
    QCOMPARE(nav->depth(), 3);
    nav->pushAndRemoveUntil("/site/web", Json{{"gid", 0}, {"title", "全部网站"}, {"hide_back_button", true}});
    QVERIFY(testing::staysTrueFor(50, [nav] { return nav->depth() == 1; }));
    QCOMPARE(nav->currentPage()->objectName(), QString("/site/web"));
  }

  // A completion never resumes its waiter inside the call that finishes it.
  void completionResumesAfterTheCurrentEvent()
  {
    Completion<int> completion;
    bool resumed = false;
    awaitValue(completion, &resumed);
    completion.finish(1);
    QVERIFY(!resumed);
    QTRY_VERIFY(resumed);
  }

  void replacementsCompleteRemovedPushes()
  {
    Navigator *nav = Navigator::instance();
    PushResult first, second;
    awaitPush(nav->push("/site/host"), &first);
    awaitPush(nav->push("/site/cdn"), &second);
    QCOMPARE(nav->depth(), 3);
    nav->pushReplacement("/site/rsa");
    QCOMPARE(nav->depth(), 3);
    QTRY_VERIFY(second.done);
    QVERIFY(second.value.is_null());
    QCOMPARE(nav->currentPage()->objectName(), QString("/site/rsa"));
    nav->pushAndRemoveUntil("/site/seo", std::nullopt, keepNoRoute);
    QCOMPARE(nav->depth(), 1);
    QTRY_VERIFY(first.done);
    QCOMPARE(nav->currentPage()->objectName(), QString("/site/seo"));
  }

  // Every road that takes a page off the stack resumes whoever awaits its push, also a page
  // deleted by its own owner while on the stack.
  void everyRemovalResumesTheOpener_data()
  {
    QTest::addColumn<QString>("road");
    for (const char *road : {"pop", "replacement", "remove until", "deleted elsewhere"})
      QTest::newRow(road) << QString(road);
  }
  void everyRemovalResumesTheOpener()
  {
    QFETCH(QString, road);
    Navigator *nav = Navigator::instance();
    QWidget *page = framedPage();
    PushResult result;
    awaitPush(nav->pushPage(page), &result);
    QCOMPARE(nav->depth(), 2);
    if (road == "pop")
      nav->pop(page, Json{{"k", 1}});
    else if (road == "replacement")
      nav->pushReplacement("/site/rsa");
    else if (road == "remove until")
      nav->pushAndRemoveUntil("/", std::nullopt, keepNoRoute);
    else
      delete page;
    QTRY_VERIFY(result.done);
    QCOMPARE(result.value.dump(), std::string(road == "pop" ? R"({"k":1})" : "null"));
  }

  // The style caches what it draws under keys tied to each widget's palette: what a removed page
  // left there is never asked for again, so every road that removes pages drops the style's
  // pixmaps (else they pile up page after page), and a push that removes nothing keeps them.
  void removingPagesDropsStylePixmaps_data()
  {
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("push") << "push" << false;
    QTest::newRow("pop") << "pop" << true;
    QTest::newRow("replacement") << "replacement" << true;
    QTest::newRow("rail") << "rail" << true;
  }

  void removingPagesDropsStylePixmaps()
  {
    QFETCH(QString, road);
    QFETCH(bool, dropped);
    Navigator *nav = Navigator::instance();
    QWidget *page = framedPage();
    nav->pushPage(page);
    QPixmap drawn(16, 16);
    drawn.fill(Qt::red);
    const QString key = QStringLiteral("tarvik-test-style-pixmap");
    QVERIFY(QPixmapCache::insert(key, drawn));
    if (road == "push")
      nav->push("/site/host");
    else if (road == "pop")
      nav->pop(page);
    else if (road == "replacement")
      nav->pushReplacement("/site/cdn");
    else
      nav->pushAndRemoveUntil("/site/seo");
    QPixmap found;
    QCOMPARE(!QPixmapCache::find(key, &found), dropped);
    QPixmapCache::remove(key);
  }
};

TARVIK_TEST_MAIN(RouteTest)
#include "tst_routes.moc"
