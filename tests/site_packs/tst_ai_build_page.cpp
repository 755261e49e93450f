#include "ai_writing/ai_account_pick_card.h"
#include "ai_writing/api_account_picker_dialog.h"
#include "core/base/record_list.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/shell/placeholder_page.h"
#include "install_fixture.h"
#include "site_packs/ai_build_form.h"
#include "site_packs/ai_build_setup.h"
#include "site_packs/ai_site_build_page.h"
#include "site_packs/ai_site_install.h"
#include "site_packs/ai_site_row_card.h"
#include "site_packs/install_confirm_dialog.h"
#include "site_packs/install_settings.h"
#include "site_packs/site_pack_requests.h"
#include "support/quiet_time.h"
#include "support/task_outcome.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrl>
#include <atomic>
#include <memory>

using namespace tarvik;
using standin::Json;

namespace {

// Passed to the page as its cache_key; the install cache is stored under this key with the
// suffixes "_select_host" and "_web_list".
const QString cacheKey = QStringLiteral("ai_pack_cache");

// The title is left empty on purpose, so building is refused until titles have been made for the
// rows.
Json site(const Json &server, const char *domain)
{
  return Json{{"domain", domain}, {"title", ""}, {"gid", 1}, {"host_id", server["id"]}, {"host_name", server["name"]}};
}

} // namespace

class AiBuildPageTest : public QObject {
  Q_OBJECT
  InstallFixture f;
  Json m_serverA;
  Json m_serverB;
  // Filled by init in the same order as the providers were listed.
  QList<qint64> m_accounts; // two site-building accounts with keys

  // The listed site-building account `listed` given a key and an alias.
  qint64 setUpAccount(const Json &listed, const char *alias, const char *key)
  {
    // The account takes its name from the provider entry, type "web", the given key, model "m-1"
    // and the alias.
    const std::string name = listed["name"].get<std::string>();
    return f.setUpAiAccount(name.c_str(), "web", {{"API_KEY", key}, {"MODEL", "m-1"}}, alias);
  }

  AiSiteBuildPage *openPage(const Json &webMap)
  {
    // pushAndRemoveUntil clears the stack first, so calling it a second time replaces the earlier
    // page instead of stacking on it.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/ai_build"),
                                              Json{{"cache_key", cacheKey.toStdString()}, {"web_map", webMap}});
    auto *page = qobject_cast<AiSiteBuildPage *>(Navigator::instance()->currentPage());
    // Returns null if the page on top is not the build page or has not settled, and callers
    // QVERIFY that.
    if (!page || !testing::settled())
      return nullptr;
    // Shortens the retry delay so that a failed build is retried within the test's wait.
    page->queue()->setRetryDelay(400);
    return page;
  }

  Json threeSites() const
  {
    // Keys are server ids as text: two sites on server A and one on server B, so the rows list s0,
    // s1, s2 in server order.
    return Json{{std::to_string(m_serverA["id"].get<qint64>()), {site(m_serverA, "s0.com"), site(m_serverA, "s1.com")}},
                {std::to_string(m_serverB["id"].get<qint64>()), {site(m_serverB, "s2.com")}}};
  }

private slots:
  void initTestCase()
  {
    InstallFixture::registerPages();
    // A tick interval of 60 and a URL opener that only returns true keep the page fast and stop
    // any browser from opening.
    AiSiteBuildPage::setTickIntervalForTests(60);
    setUrlOpenerForTests([](const QUrl &) { return true; });
  }

  void init()
  {
    f.start();
    // Starts each test with no stored setup, no remembered choices and no cache.
    QVERIFY(f.store->clear());
    m_serverA = f.addServer("10.2.0.1", "主机A");
    m_serverB = f.addServer("10.2.0.2", "主机B");
    const Json providers = f.handle({{"method", "api.account.search"}, {"type", "web"}})["account_list"];
    // At least two web providers are needed for the two accounts.
    QVERIFY(providers.size() >= 2);
    m_accounts = {setUpAccount(providers[0], "甲", "sk-first-000111"),
                  setUpAccount(providers[1], "乙", "sk-second-000222")};
    QVERIFY(m_accounts[0] > 0 && m_accounts[1] > 0);
  }

  void cleanup() { f.stop(); }

  // Records one web.ai.build call and checks both the order of its keys and the fields that were
  // left unset.
  void buildAiSiteKeyOrder()
  {
    QList<Json> sent;
    f.record(QStringLiteral("web.ai.build"), &sent);
    AiSiteBuild build;
    build.language = QStringLiteral("英文");
    build.site = site(m_serverA, "k.com");
    build.accountId = m_accounts[0];
    (void)QCoro::waitFor(buildAiSite(build));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sentKeys(sent[0]), (QStringList{"method", "gid", "host_id", "domain", "title", "lang", "style", "color",
                                             "layout", "script", "script_link", "account_id", "rebuild"}));
    // A style that is never given is still sent, as empty text.
    QCOMPARE(jsonText(sent[0]["style"]), QString()); // not given: the empty text
  }

  // Two accounts picked, three sites titled and built (one build fails once and is retried),
  // one previewed, then installed with one failing row: every site is created exactly once.
  void buildAndInstall()
  {
    // What the install page remembered: these three sites and one that is not being built.
    rememberInstallChoices(f.store.get(), cacheKey,
                           InstallChoices{{m_serverA["id"].get<qint64>(), m_serverB["id"].get<qint64>()}, [&] {
                                            // Adds keep.com on server B to the remembered lists.
                                            // It is not being built, so it must survive pruning
                                            // after the install.
                                            Json lists = threeSites();
                                            lists[std::to_string(m_serverB["id"].get<qint64>())].push_back(
                                                site(m_serverB, "keep.com"));
                                            return lists;
                                          }()});
    // A stored choice naming an account that is gone, and keys never stored.
    f.store->writeJson(aiBuildSetupKey, Json{{"ai_ids", {999999}}, {"ai_list", Json::array()}});
    // Account 999999 does not exist, so the page starts with no model chosen and shows the choose
    // prompt.
    AiSiteBuildPage *page = openPage(threeSites());
    QVERIFY(page);
    QCOMPARE(page->queue()->rowCount(), 3);
    QCOMPARE(page->form()->modelButton()->text(), QStringLiteral("点击选择AI模型"));
    QVERIFY(!page->languages().empty());

    // 生成网站代码 without a model, then without titles.
    page->form()->buildButton()->click();
    // With no model chosen the build click is refused and the queue stays idle.
    QTRY_COMPARE(page->queue()->stage(), AiBuildQueue::Stage::Idle);

    page->form()->modelButton()->click();
    auto *picker = testing::topDialog<ApiAccountPickerDialog>();
    QVERIFY(picker && testing::settled());
    for (qint64 id : m_accounts) {
      QTRY_VERIFY(picker->cardFor(id));
      // Ticks both accounts, so the dialog should report two chosen.
      picker->cardFor(id)->box()->tapBox();
    }
    QCOMPARE(picker->countText(), QStringLiteral("已选中2个"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    QTRY_COMPARE(page->form()->modelButton()->text(), QStringLiteral("已选择2个模型"));
    const QString stored = QString::fromStdString(f.store->readJson(aiBuildSetupKey, Json()).dump());
    // Either order of the two ids is accepted, as long as the stored setup carries no key.
    QVERIFY(stored.contains(QStringLiteral("\"ai_ids\":[%1,%2]").arg(m_accounts[0]).arg(m_accounts[1])) ||
            stored.contains(QStringLiteral("\"ai_ids\":[%1,%2]").arg(m_accounts[1]).arg(m_accounts[0])));
    QVERIFY(!stored.contains(QStringLiteral("sk-")));

    testing::type(page->form()->field("script_title"), QStringLiteral("户外露营装备"));
    QList<Json> titleAsks;
    f.record(QStringLiteral("ai.title.make"), &titleAsks);
    page->form()->titleButton()->click();
    QTRY_VERIFY(titleAsks.size() == 1 && page->queue()->stage() == AiBuildQueue::Stage::Idle);
    // The second element of the request is the generated instruction; it names the language and a
    // count of 3, one per row.
    QCOMPARE(jsonText(titleAsks[0]["ask"][1]), QStringLiteral("请根据上面的提示使用英文生成3个网站的标题"));
    for (const Json &row : page->queue()->rows()->rows())
      QVERIFY(!jsonText(row["title"]).isEmpty());

    // s1.com fails once; the retry builds it.
    // Shared with the backend's worker threads and kept alive by the handler.
    struct Seen {
      // Guards the list because the backend's worker threads append to it while the test thread
      // reads it through copy().
      QMutex lock;
      QStringList domains;
      QStringList copy()
      {
        QMutexLocker locker(&lock);
        return domains;
      }
    };
    const auto seen = std::make_shared<Seen>();
    // Keeps the original handler so the replacement can hand every other call on to it.
    const standin::Handler original = *f.backend->registry().find(QStringLiteral("web.ai.build"));
    f.backend->registry().replace(QStringLiteral("web.ai.build"), [original, seen](standin::Call &call) {
      const QString domain = call.text("domain");
      bool fail = false;
      {
        QMutexLocker locker(&seen->lock);
        // Only calls not flagged deferred are counted, so each real attempt adds its domain
        // exactly once.
        if (!call.deferred)
          seen->domains << domain;
        // The first attempt for s1.com fails; any later one passes through to the original
        // handler.
        fail = domain == QStringLiteral("s1.com") && seen->domains.count(domain) == 1;
      }
      if (fail)
        return Json{{"code", 500}, {"msg", "模型繁忙"}};
      return original(call);
    });
    QStringList messagesSeen;
    connect(page->queue()->rows(), &RecordList::rowChanged, this,
            [&messagesSeen, page](int index) { messagesSeen << jsonText(page->queue()->rowAt(index)["msg"]); });
    QList<Json> checks;
    f.record(QStringLiteral("ai.check"), &checks);
    page->form()->buildButton()->click();
    QTRY_COMPARE(page->queue()->stage(), AiBuildQueue::Stage::Sites);
    // 其它 is empty and still vetted.
    QCOMPARE(checks.size(), 1);
    // The check is sent even when the extra prompt is empty.
    QCOMPARE(jsonText(jsonAt(checks[0], "prompt")), QString());
    // Up to 20 s are allowed, because one row has to wait out the retry delay.
    QTRY_VERIFY_WITH_TIMEOUT(page->queue()->allGenerated(), 20000);
    QCOMPARE(page->queue()->stage(), AiBuildQueue::Stage::Idle);
    const QStringList buildsSeen = seen->copy();
    QCOMPARE(buildsSeen.count(QStringLiteral("s1.com")), 2);
    // Four builds in total: three sites plus one retry of s1.com.
    QCOMPARE(buildsSeen.size(), 4);
    QVERIFY(std::any_of(messagesSeen.begin(), messagesSeen.end(), [](const QString &m) {
      return m.startsWith(QStringLiteral("准备重试 [")) && m.endsWith(QStringLiteral("模型繁忙"));
    }));
    QVERIFY(std::any_of(messagesSeen.begin(), messagesSeen.end(),
                        [](const QString &m) { return m.startsWith(QStringLiteral("正在生成网站 [")); }));

    // The first row's card links its preview, which the stand-in serves.
    const Json first = page->queue()->rowAt(0);
    AiSiteRowCard *card = page->cardFor(first["row_key"].get<qint64>());
    QVERIFY(card && card->showsLinks() && !card->showsVeil());
    QUrl opened;
    // Swaps in an opener that records the URL, and puts the silent one back right after the
    // preview.
    setUrlOpenerForTests([&opened](const QUrl &url) {
      opened = url;
      return true;
    });
    (void)QCoro::waitFor(page->previewAiSite(first["row_key"].get<qint64>()));
    setUrlOpenerForTests([](const QUrl &) { return true; });
    QCOMPARE(opened.toString(), jsonText(first["preview"]));
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(opened));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(QString::fromUtf8(reply->readAll()).contains(jsonText(first["title"]).toHtmlEscaped()));
    reply->deleteLater();

    // Installation: the second "web.add" fails once.
    const auto addCalls = std::make_shared<std::atomic_int>(0);
    const standin::Handler add = *f.backend->registry().find(QStringLiteral("web.add"));
    f.backend->registry().replace(QStringLiteral("web.add"), [add, addCalls](standin::Call &call) {
      // The second call fails and every other call goes to the real handler; the atomic counter is
      // safe across worker threads.
      if (++*addCalls == 2)
        return Json{{"code", 500}, {"msg", "服务器忙"}};
      return add(call);
    });
    QList<Json> added;
    f.record(QStringLiteral("web.add"), &added);
    page->form()->installButton()->click();
    // Installing first shows a responsibility notice and then a confirmation dialog; both must be
    // accepted.
    QVERIFY(testing::topDialog<AlertBox>());
    QVERIFY(pressDialogButton(QStringLiteral("已阅读并承诺承担责任")));
    QVERIFY(testing::topDialog<InstallConfirmDialog>());
    QVERIFY(pressDialogButton(QStringLiteral("确认安装")));
    QTRY_VERIFY(!topDialogLayer());
    // Waits for two add calls. The first creates s0.com and the second fails, so the page stays
    // open with the two uncreated rows.
    QTRY_COMPARE(addCalls->load(), 2);
    QVERIFY(testing::settled());
    QCOMPARE(page, qobject_cast<AiSiteBuildPage *>(Navigator::instance()->currentPage()));
    QCOMPARE(page->queue()->rowCount(), 2); // the created site left the rows at once
    QCOMPARE(jsonText(added[0]["app_base"]), QStringLiteral("AiBuild"));
    // The package sent for each created site is the id returned for that row's build.
    QCOMPARE(jsonText(added[0]["app_pack"]), QString::number(first["id"].get<qint64>()));
    QCOMPARE(jsonText(added[0]["domain"]), QStringLiteral("s0.com"));

    page->form()->installButton()->click();
    QVERIFY(testing::topDialog<AlertBox>());
    QVERIFY(pressDialogButton(QStringLiteral("已阅读并承诺承担责任")));
    QVERIFY(testing::topDialog<InstallConfirmDialog>());
    QVERIFY(pressDialogButton(QStringLiteral("确认安装")));
    // The second install succeeds and leaves only a placeholder page tapped to "task" on the
    // stack.
    QTRY_VERIFY(qobject_cast<PlaceholderPage *>(Navigator::instance()->currentPage()));
    QCOMPARE(Navigator::instance()->depth(), 1);
    QCOMPARE(jsonText((*qobject_cast<PlaceholderPage *>(Navigator::instance()->currentPage())->arguments())["tap"]),
             QStringLiteral("task"));
    QStringList domains;
    const Json websites = f.handle({{"method", "web.search"}, {"limit", 20}});
    for (const Json &web : websites["web_list"])
      domains << jsonText(web["domain"].is_array() ? web["domain"][0] : web["domain"]);
    domains.sort();
    // Each of the three sites appears exactly once, even though one add call failed and was
    // retried.
    QCOMPARE(domains, (QStringList{"s0.com", "s1.com", "s2.com"}));
    // The install page keeps only what was not installed.
    QCOMPARE(f.store->readJson(cacheKey + QStringLiteral("_select_host"), Json()), Json::array({m_serverB["id"]}));
    const Json kept = f.store->readJson(cacheKey + QStringLiteral("_web_list"), Json());
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(jsonText(kept[std::to_string(m_serverB["id"].get<qint64>())][0]["domain"]), QStringLiteral("keep.com"));
    // The prompt history remembers the settings without keys.
    Json history;
    // Polls until the prompt history holds exactly one entry, because it is written after the
    // install finishes.
    QTRY_VERIFY(
        (history = f.handle({{"method", "script.history.search"}, {"name", "ai_web_setup5"}})["script_list"]).size() ==
        1);
    QVERIFY(!QString::fromStdString(history[0]["content"].get<std::string>()).contains(QStringLiteral("sk-")));
  }

  // Refusals before anything is sent; a failed title request leaves the page idle.
  void refusals()
  {
    AiSiteBuildPage *page = openPage(threeSites());
    QVERIFY(page);
    QList<Json> sent;
    f.record(QStringLiteral("web.ai.build"), &sent);
    f.record(QStringLiteral("web.add"), &sent);
    // Each click here is refused for its own reason, and none opens a dialog or starts a stage.
    page->form()->installButton()->click(); // nothing generated yet
    page->form()->buildButton()->click();   // no model
    page->form()->titleButton()->click();   // no instruction
    QVERIFY(testing::settled());
    QVERIFY(!topDialogLayer());
    QCOMPARE(page->queue()->stage(), AiBuildQueue::Stage::Idle);

    // A stored setup with one account and an instruction: reopening the page must load both.
    f.store->writeJson(aiBuildSetupKey, Json{{"ai_ids", {m_accounts[0]}}, {"script_title", "x"}});
    page = openPage(threeSites());
    QVERIFY(page);
    QCOMPARE(page->form()->modelButton()->text(), QStringLiteral("已选择1个模型"));
    // An empty title list counts as a failed title request.
    f.answerWith(QStringLiteral("ai.title.make"), Json{{"code", 0}, {"msg", ""}, {"title_list", Json::array()}});
    QList<Json> asks;
    f.record(QStringLiteral("ai.title.make"), &asks);
    page->form()->titleButton()->click();
    QTRY_VERIFY(asks.size() == 1 && page->queue()->stage() == AiBuildQueue::Stage::Idle);
    // Checks that the page stays idle, which would not be seen right after the single request.
    QVERIFY(testing::staysTrueFor(200, [page] { return page->queue()->stage() == AiBuildQueue::Stage::Idle; }));
    for (const Json &row : page->queue()->rows()->rows()) {
      QCOMPARE(jsonText(row["msg"]), QString());
      QCOMPARE(jsonText(row["title"]), QString());
    }
    // Building is refused while titles are still missing. Since both methods were recorded into
    // one list, neither a build nor an install call is sent.
    page->form()->buildButton()->click(); // 请先生成网站标题
    QVERIFY(testing::staysTrueFor(200, [&sent] { return sent.isEmpty(); }));
  }

  // Preselected accounts come ticked; keys show their last 4 characters at most; an account
  // without a key is veiled; 提交 needs one ticked account.
  void accountPicker()
  {
    // Adds an account with an empty key, whose card must be veiled.
    const Json keyless = f.saveAiAccount(0, "DeepSeek", "web", {{"API_KEY", ""}, {"MODEL", "deepseek-chat"}});
    QCOMPARE(keyless["code"].get<int>(), 0);
    Outcome<std::optional<Json>> outcome;
    // keep runs the dialog's task and puts its result into outcome once the dialog closes.
    keep(showApiAccountPickerDialog(m_accounts), &outcome);
    auto *picker = testing::topDialog<ApiAccountPickerDialog>();
    QVERIFY(picker && testing::settled());
    QTRY_VERIFY(picker->cardFor(m_accounts[0]) && picker->cardFor(m_accounts[1]));
    QCOMPARE(picker->countText(), QStringLiteral("已选中2个"));
    AiAccountPickCard *first = picker->cardFor(m_accounts[0]);
    QVERIFY(first->box()->shownValue());
    // Only the last four characters of the key are shown; the key's prefix is never shown.
    QVERIFY(first->keyLine().endsWith(QStringLiteral("0111")));
    QVERIFY(!first->keyLine().contains(QStringLiteral("sk-first")));
    QVERIFY(!first->veil());
    qint64 keylessId = 0;
    // The keyless account's id is looked up in the picker's own list, since saveAiAccount's answer
    // is not used for it.
    for (const Json &account : picker->pick().accounts())
      if (jsonText(account["api"]["API_KEY"]).isEmpty())
        keylessId = account["id"].get<qint64>();
    QVERIFY(keylessId > 0);
    QTRY_VERIFY(picker->cardFor(keylessId));
    QVERIFY(picker->cardFor(keylessId)->veil() && picker->cardFor(keylessId)->veil()->isVisible());

    for (qint64 id : m_accounts)
      picker->cardFor(id)->box()->tapBox();
    QCOMPARE(picker->countText(), QStringLiteral("已选中0个"));
    // Submitting with nothing ticked is refused and the dialog stays open, so outcome must stay
    // unfinished for 50.
    picker->submitAccountPicker(); // 请至少选择1个接口
    QVERIFY(testing::staysTrueFor(50, [&outcome] { return !outcome.done; }));
    picker->cardFor(m_accounts[1])->box()->tapBox();
    picker->submitAccountPicker();
    QTRY_VERIFY(outcome.done);
    QVERIFY(outcome.value);
    // Only the account ticked again is returned, both as an id and as a full record.
    QCOMPARE((*outcome.value)["select_ids"], Json::array({m_accounts[1]}));
    QCOMPARE((*outcome.value)["select_gpt"][0]["id"], Json(m_accounts[1]));
  }

  // The stand-in's AI methods check what they are sent.
  void standinMethods()
  {
    const qint64 host = m_serverA["id"].get<qint64>();
    const auto code = [this](const Json &request) { return f.handle(request)["code"].get<int>(); };
    for (const Json &ask :
         {Json("露营装备，生成3个网站的标题"), Json{"露营装备", "请根据上面的提示使用英文生成3个网站的标题"}}) {
      const Json titles = f.handle({{"method", "ai.title.make"}, {"api_id", m_accounts[0]}, {"ask", ask}});
      QCOMPARE(titles["code"].get<int>(), 0);
      QCOMPARE(titles["title_list"].size(), size_t(3));
    }
    QVERIFY(code({{"method", "ai.title.make"}, {"api_id", m_accounts[0]}, {"ask", ""}}) != 0);
    QVERIFY(code({{"method", "ai.check"}, {"prompt", "赌博网站"}}) != 0);
    QCOMPARE(code({{"method", "ai.check"}, {"prompt", "户外用品"}}), 0);
    // An empty extra prompt passes the check, matching what the page sends.
    QCOMPARE(code({{"method", "ai.check"}, {"prompt", ""}}), 0); // 其它 left empty is sent too

    const auto build = [&](qint64 account, qint64 server, const char *title) {
      // Every key the page sends is present, so each of the refusals below comes from the one
      // value changed.
      return Json{{"method", "web.ai.build"},
                  {"gid", 1},
                  {"host_id", server},
                  {"domain", "x.com"},
                  {"title", title},
                  {"lang", "英文"},
                  {"style", ""},
                  {"color", ""},
                  {"layout", ""},
                  {"script", ""},
                  {"script_link", ""},
                  {"account_id", account},
                  {"rebuild", false}};
    };
    QVERIFY(code(build(m_accounts[0], 999999, "T")) != 0); // no such server
    QVERIFY(code(build(999999, host, "T")) != 0);          // no such account
    // An empty title is refused, just as the page refuses to build before titles exist.
    QVERIFY(code(build(m_accounts[0], host, "")) != 0);    // no title yet
    QCOMPARE(code(build(m_accounts[0], host, "T")), 0);

    const Json added = f.handle(
        {{"method", "script.history.add"}, {"name", "ai_web_setup5"}, {"script", Json{{"script_title", "t"}}}});
    QCOMPARE(added["code"].get<int>(), 0);
    const Json listed = f.handle({{"method", "script.history.search"}, {"name", "ai_web_setup5"}});
    QCOMPARE(listed["script_list"].size(), size_t(1));
    QCOMPARE(code({{"method", "script.history.delete"}, {"id", added["id"]}}), 0);
    // Deleting the same entry twice fails the second time.
    QVERIFY(code({{"method", "script.history.delete"}, {"id", added["id"]}}) != 0);
  }

  void pruneRememberedLists()
  {
    // Writes both cache entries exactly as the install page would remember them.
    const auto remember = [this](const Json &servers, const Json &lists) {
      f.store->writeJson(cacheKey + QStringLiteral("_select_host"), servers);
      f.store->writeJson(cacheKey + QStringLiteral("_web_list"), lists);
    };
    remember(Json{1, 2}, Json{{"1", {{{"domain", "a.com"}}}}, {"2", {{{"domain", "b.com"}}, {{"domain", "c.com"}}}}});
    // Removing a.com empties server 1, so it leaves both the server choice and the lists; b.com
    // leaves only its own entry.
    pruneInstallCache(f.store.get(), cacheKey, {QStringLiteral("a.com"), QStringLiteral("b.com")});
    QCOMPARE(f.store->readJson(cacheKey + QStringLiteral("_select_host"), Json()), Json{2});
    QCOMPARE(f.store->readJson(cacheKey + QStringLiteral("_web_list"), Json()), (Json{{"2", {{{"domain", "c.com"}}}}}));
    pruneInstallCache(f.store.get(), cacheKey, {QStringLiteral("c.com")});
    // Once nothing is left, both keys are removed rather than stored empty.
    QVERIFY(!f.store->readText(cacheKey + QStringLiteral("_select_host")));
    QVERIFY(!f.store->readText(cacheKey + QStringLiteral("_web_list")));
  }
};

TARVIK_TEST_MAIN(AiBuildPageTest)
#include "tst_ai_build_page.moc"
