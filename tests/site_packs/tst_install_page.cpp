/*
 * Drives the site-pack install page end to end against an in-process fixture that answers
 * requests, checking the server tiles, the per-server sites dialog, bulk text input, the
 * confirmation dialog with its HTTPS choice, the administrator account alert, and what the page
 * remembers in the settings store. Each slot starts from a fresh fixture with two servers and the
 * first basic pack (init), may seed remembered choices or taken domains, then opens the page
 * through the Navigator and waits until servers have loaded and nothing is busy. Helpers fill and
 * submit dialogs by their button captions, and `f.record` collects the requests the fixture
 * receives so their counts and payloads can be compared. One data-driven slot checks the key order
 * of every request wrapper's payload.
 */
#include "core/base/app_state.h"
#include "core/base/selection_model.h"
#include "core/controls/card_grid.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/list_picker_dialog.h"
#include "core/shell/paged_list.h"
#include "core/shell/placeholder_page.h"
#include "install_fixture.h"
#include "servers/cloudflare_picker.h"
#include "site_packs/ai_site_build_page.h"
#include "site_packs/bulk_site_input_dialog.h"
#include "site_packs/https_choice.h"
#include "site_packs/install_admin_alert.h"
#include "site_packs/install_confirm_dialog.h"
#include "site_packs/install_server_tile.h"
#include "site_packs/install_settings.h"
#include "site_packs/install_site_row.h"
#include "site_packs/install_sites_dialog.h"
#include "site_packs/site_pack_install_page.h"
#include "site_packs/site_pack_requests.h"
#include "support/task_outcome.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"

#include <QListWidget>
#include <QPushButton>
#include <QSet>

using namespace tarvik;
using standin::Json;

namespace {

// Builds a remembered site row for `server` in group 1, copying the server's id and name into
// host_id and host_name, so tests can seed InstallChoices without going through the dialog.
Json row(const Json &server, const char *domain, const char *title = "")
{
  return Json{
      {"domain", domain}, {"title", title}, {"gid", 1}, {"host_id", server["id"]}, {"host_name", server["name"]}};
}

} // namespace

// Every slot runs against the fixture restarted in init(), and the three Json members are
// reassigned there, so no slot sees another's servers, pack or websites.
class InstallPageTest : public QObject {
  Q_OBJECT
  InstallFixture f;
  // Server JSON as returned by addServer: A is added with a name, B with its address only, and
  // tests read "id" as qint64 both for ticks and as string keys of the site lists.
  Json m_serverA;
  Json m_serverB;
  Json m_pack;

  // A website already on `server` holding `domain`, stored straight in the stand-in.
  void addTakenSite(const Json &server, const char *domain)
  {
    // The request goes to the fixture directly, not through the page, so the domain already exists
    // when the page or dialog checks it; partialFailure passes two domains joined by a semicolon
    // and expects a conflict for each.
    f.handle({{"method", "web.add"},
              {"gid", 1},
              {"host_id", server["id"]},
              {"domain", domain},
              {"app_base", "WordPress"},
              {"app_pack", "/p.hpk.gz"},
              {"title", ""},
              {"image", ""},
              {"a_user", "u"},
              {"a_pwd", "p"},
              {"a_email", "e"},
              {"ssl", false},
              {"ssl_auto", 0}});
  }

  // Returns null when the current page is not a SitePackInstallPage or when loading does not
  // finish within kComesWithinMs; every caller must check the result before using it.
  SitePackInstallPage *openInstall(const Json &pack)
  {
    // pushAndRemoveUntil leaves the install page at the bottom of the stack, which is why
    // aiPackHandsOver expects a depth of 2 once the next page is pushed on top.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/install"), pack);
    auto *page = qobject_cast<SitePackInstallPage *>(Navigator::instance()->currentPage());
    if (!page ||
        !QTest::qWaitFor([page] { return page->servers()->hasLoaded() && busyCount() == 0; }, testing::kComesWithinMs))
      return nullptr;
    return page;
  }

  InstallServerTile *tileOf(SitePackInstallPage *page, const Json &server)
  {
    // Cards are keyed by the server's "id"; the cast yields null if the card under that id is not
    // an InstallServerTile.
    return qobject_cast<InstallServerTile *>(page->serverGrid()->cardFor(server["id"]));
  }

  // Lays out `domains` (one row each) in the open install-sites dialog and submits it.
  void layOut(const QStringList &domains)
  {
    // Expects the sites dialog to be on top already, opened by a tile tap or by editServerSites.
    auto *dialog = testing::topDialog<InstallSitesDialog>();
    QVERIFY(dialog);
    QVERIFY(testing::settled());
    // The dialog opens with one row, so only domains.size() - 1 rows are added: two domains add
    // one row and give two rows to type into.
    for (int i = 1; i < domains.size(); ++i)
      dialog->addInstallSiteRow();
    const auto rows = dialog->rowViews();
    for (int i = 0; i < domains.size(); ++i)
      testing::type(rows[i]->domainField(), domains[i]);
    // 提交 runs the dialog's checks; the wait that follows only passes once they succeed and the
    // dialog closes, leaving no dialog layer.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    QVERIFY(testing::settled());
    hideLoading(); // the hint that points to the install button
  }

  // Presses 确认安装 and fills the administrator account (or keeps what it shows).
  void confirmWithAccount(bool typeAccount)
  {
    // Requires the confirmation dialog on top; 确认安装 then opens the account alert whose fields are
    // found by the object names a_user, a_pwd and a_email.
    QVERIFY(testing::topDialog<InstallConfirmDialog>());
    QVERIFY(pressDialogButton(QStringLiteral("确认安装")));
    auto *alert = testing::topDialog<AlertBox>();
    QVERIFY(alert);
    // With typeAccount false the alert keeps whatever it was prefilled with, which partialFailure
    // provides through a remembered account.
    if (typeAccount) {
      testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_user")), QStringLiteral("siteadmin"));
      testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_pwd")), QStringLiteral("Strong#Pass1"));
      testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_email")), QStringLiteral("ops@example.com"));
    }
    // 保存 is the step that starts the installation once the alert accepts the account.
    QVERIFY(pressDialogButton(QStringLiteral("保存")));
  }

  void rememberRows(const Json &pack, const QList<qint64> &ticked, const Json &lists)
  {
    // Writes under packCacheKey(pack), the key the page reads when it opens, so this must run
    // before openInstall to take effect; `lists` maps each server id as a string to its rows.
    rememberInstallChoices(f.store.get(), packCacheKey(pack), InstallChoices{ticked, lists});
  }

private slots:
  // Registers the routed pages once for the whole run, so the Navigator can build /install and the
  // pages it moves on to.
  void initTestCase() { InstallFixture::registerPages(); }

  void init()
  {
    f.start();
    QVERIFY(f.store->clear()); // the settings file outlives each test
    m_serverA = f.addServer("10.1.0.1", "香港主机");
    m_serverB = f.addServer("10.1.0.2");
    // Takes the first entry of the basic pack search, so every slot depends on the fixture listing
    // at least one basic pack.
    m_pack = f.handle({{"method", "app.basic.search"}})["app_list"][0];
  }

  // Stopping the fixture also ends any task still waiting, which adminAccountFields relies on for
  // its refused rows.
  void cleanup() { f.stop(); }

  // Each row pairs a request method with the keys its payload must carry, in this order, with
  // "method" first.
  void wrapperKeyOrder_data()
  {
    keyOrderColumns();
    keyOrderRowMethodPlaced("app.group.search", {"method"});
    keyOrderRowMethodPlaced("app.group.get", {"method", "id"});
    keyOrderRowMethodPlaced("app.group.save", {"method", "name", "md5s", "id"});
    keyOrderRowMethodPlaced("app.group.delete", {"method", "id"});
    keyOrderRowMethodPlaced("app.group.pack.search", {"method", "g_ids"});
    keyOrderRowMethodPlaced("app.pack.path.get", {"method", "md5", "is_basic", "is_agent"});
    keyOrderRowMethodPlaced("ad.search", {"method", "position"});
    keyOrderRowMethodPlaced("cdn.account.get", {"method", "id"});
    // The same thirteen keys, in the same order, that addTakenSite hands to the fixture.
    keyOrderRowMethodPlaced("web.add", {"method", "gid", "host_id", "domain", "app_base", "app_pack", "title", "image",
                                        "a_user", "a_pwd", "a_email", "ssl", "ssl_auto"});
  }
  void wrapperKeyOrder()
  {
    // Only the domain is set; the other SiteAddition fields keep their defaults, yet web.add must
    // still carry every key of its row.
    SiteAddition site;
    site.domain = QStringLiteral("a.com");
    // Keyed by the same method names as the data rows, so each row finds the lambda that builds
    // its request.
    const QHash<QString, WireSender> senders = {
        {"app.group.search", [] { return searchSitePackGroups(); }},
        {"app.group.get", [] { return getSitePackGroup(1); }},
        {"app.group.save", [] { return saveSitePackGroup(QStringLiteral("组"), {QStringLiteral("m1")}, 0); }},
        {"app.group.delete", [] { return deleteSitePackGroup(1); }},
        {"app.group.pack.search",
         [] {
           return searchSitePacksByGroups({1, 2});
         }},
        {"app.pack.path.get", [] { return getSitePackPath(QStringLiteral("m1"), false, true); }},
        {"ad.search", [] { return searchAds(); }},
        {"cdn.account.get", [] { return getCdnAccount(3); }},
        {"web.add", [site] { return addSite(site); }},
    };
    checkKeyOrder(senders);
  }

  // A new user installs a sample pack on two servers with three websites and ends on the list.
  void installRoad()
  {
    QList<Json> pathLookups;
    // Every app.pack.path.get the fixture receives is appended here, so the count right after
    // opening shows the pack path is looked up once while loading.
    f.record(QStringLiteral("app.pack.path.get"), &pathLookups);
    SitePackInstallPage *page = openInstall(m_pack);
    QVERIFY(page);
    QCOMPARE(pathLookups.size(), 1);
    QCOMPARE(page->serverGrid()->cardCount(), 2);
    QVERIFY(page->adSection()->isVisible());

    // Tapping the tick box of a tile opens the sites dialog for that server instead of ticking it
    // at once.
    tileOf(page, m_serverA)->box()->tapBox();
    // The first row holds two domains in mixed case; the websites queried at the end show them
    // lowercased as one website with a two-element domain array.
    layOut({QStringLiteral("Alpha.com, www.Alpha.com"), QStringLiteral("beta.com")});
    QCOMPARE(page->selectedServerIds(), (QList<qint64>{m_serverA["id"].get<qint64>()}));
    QVERIFY(tileOf(page, m_serverA)->isTicked());

    // The second server by bulk text.
    QTest::mouseClick(tileOf(page, m_serverB)->card(), Qt::LeftButton);
    auto *sites = testing::topDialog<InstallSitesDialog>();
    QVERIFY(sites && testing::settled());
    sites->openBulkSiteInput();
    auto *bulk = testing::topDialog<BulkSiteInputDialog>();
    QVERIFY(bulk);
    // Fields are split by full-width bars: domain, title, then group, which the row afterwards
    // holds as gid 2; the trailing line feed adds no extra row.
    testing::type(bulk->textField(), QStringLiteral("gamma.com｜伽马站｜企业站\n"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // QTRY because the bulk text reaches the sites dialog's rows only after the bulk dialog has
    // closed.
    QTRY_COMPARE(jsonText(sites->rows()[0]["domain"]), QStringLiteral("gamma.com"));
    QCOMPARE(jsonInt(sites->rows()[0]["gid"]), 2);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    QVERIFY(testing::settled());
    hideLoading();
    QCOMPARE(page->selectedServerIds().size(), 2);
    // A submitted layout is remembered under the page's cache key with the _web_list suffix before
    // anything is installed.
    QVERIFY(f.store->readText(page->cacheKey() + QStringLiteral("_web_list")));

    page->installButton()->click();
    auto *confirm = testing::topDialog<InstallConfirmDialog>();
    QVERIFY(confirm);
    // With two servers the confirmation shows one header per server address, in tick order.
    QCOMPARE(confirm->headers(), (QStringList{"10.1.0.1", "10.1.0.2"}));
    // Three cards, one per row: the two rows of server A carry no title and show 默认标题, the bulk
    // row shows its own title.
    QCOMPARE(confirm->cardTitles(), (QStringList{"默认标题", "默认标题", "伽马站"}));
    // ZeroSsl comes preselected when no mode is stored; after installing it shows up as ssl_auto
    // -2 on every website and as the remembered mode.
    QVERIFY(confirm->httpsRow()->box(HttpsSource::ZeroSsl)->shownValue());
    confirmWithAccount(true);

    // A full success replaces the stack with the website list page: depth 1, menu section 1, and
    // the exact arguments compared below.
    QTRY_VERIFY(qobject_cast<PlaceholderPage *>(Navigator::instance()->currentPage()));
    auto *list = qobject_cast<PlaceholderPage *>(Navigator::instance()->currentPage());
    QCOMPARE(QString::fromStdString(list->arguments()->dump()),
             QStringLiteral("{\"title\":\"全部网站\",\"hide_back_button\":true,\"tap\":\"task\"}"));
    QCOMPARE(Navigator::instance()->depth(), 1);
    QCOMPARE(selectedMenuSection, 1);

    // Queried from the fixture in ascending id order so indexes follow creation order: [0] is the
    // two-domain row, [2] the bulk row on server B.
    const Json websites = f.handle({{"method", "web.search"}, {"limit", 20}, {"order_by", "web.id asc"}});
    // Three websites from three rows, since the row with two domains becomes a single website.
    QCOMPARE(websites["total"].get<int>(), 3);
    QCOMPARE(websites["web_list"][0]["domain"], (Json{"alpha.com", "www.alpha.com"}));
    QCOMPARE(websites["web_list"][2]["title"].get<std::string>(), std::string("伽马站"));
    QCOMPARE(websites["web_list"][2]["host_id"], m_serverB["id"]);
    for (const Json &web : websites["web_list"]) {
      QCOMPARE(web["ssl_auto"].get<int>(), -2);
      QCOMPARE(web["app_base"].get<std::string>(), std::string("WordPress"));
      // app_pack is the path found by the lookup, never left empty.
      QVERIFY(!web["app_pack"].get<std::string>().empty());
    }
    // Forgotten once created; the mode and the account are remembered, the password not in the file.
    QVERIFY(!f.store->readText(packCacheKey(m_pack) + QStringLiteral("_web_list")));
    QVERIFY(!f.store->readText(packCacheKey(m_pack) + QStringLiteral("_select_host")));
    QCOMPARE(readWebInstallSsl(f.store.get()).value_or(0), qint64(-2));
    QVERIFY(readInstallTipShown(f.store.get()));
    QVERIFY(!f.store->readText(QString::fromLatin1(installAdminKey))->contains(QStringLiteral("Strong")));
  }

  // The add-server tile is the first administrator's alone: nobody signed in sees none either.
  void addServerTileForFirstAdminOnly_data()
  {
    QTest::addColumn<int>("adminId");
    QTest::addColumn<bool>("shown");
    QTest::newRow("nobody signed in") << 0 << false;
    QTest::newRow("first administrator") << 1 << true;
    QTest::newRow("another administrator") << 2 << false;
  }
  void addServerTileForFirstAdminOnly()
  {
    QFETCH(int, adminId);
    QFETCH(bool, shown);
    // The signed-in administrator is restored before QVERIFY, so a failed row cannot leave a
    // changed administrator to the slots that follow.
    const tarvik::Json signedIn = GlobalState::currentAdmin;
    GlobalState::currentAdmin = tarvik::Json{{"id", adminId}};
    SitePackInstallPage *page = openInstall(m_pack);
    GlobalState::currentAdmin = signedIn;
    QVERIFY(page);
    // The tile is looked up by its object name, so a rename of that name breaks every row of this
    // slot.
    QCOMPARE(page->findChild<QWidget *>(QStringLiteral("addServerTile")) != nullptr, shown);
  }

  // The site administrator alert: blanks alone never pass as an account or an address, blanks
  // around them go, and the password is kept exactly as typed.
  void adminAccountFields_data()
  {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("storedUser");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("storedEmail");
    // Each refused row expects the toast of the first field it fails, checked in the order
    // account, address, password as the rows show; its stored columns are never read.
    QTest::newRow("blank account") << "   "
                                   << "Strong#Pass1"
                                   << "a@b.cn"
                                   << "请输入管理员账号"
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("blank address") << "siteadmin"
                                   << "Strong#Pass1"
                                   << " \t "
                                   << "请输入管理员邮箱"
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("blank password") << "siteadmin"
                                    << ""
                                    << "a@b.cn"
                                    << "请输入管理员密码"
                                    << ""
                                    << ""
                                    << "";
    // The only accepted row: account and address are trimmed, while the password keeps its leading
    // and trailing blanks.
    QTest::newRow("blanks around") << " siteadmin "
                                   << "  Strong#Pass1  "
                                   << " a@b.cn "
                                   << ""
                                   << "siteadmin"
                                   << "  Strong#Pass1  "
                                   << "a@b.cn";
  }
  void adminAccountFields()
  {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, email);
    QFETCH(QString, refusal);
    // A refused row returns while the alert's task still runs; cleanup() ends that task later.
    auto result = std::make_shared<Outcome<tarvik::Json>>();
    // keep ties the alert's task to `result`, whose done flag and value are what the assertions
    // below read.
    keep(showInstallAdminAccountAlert(), result);
    auto *alert = testing::topDialog<AlertBox>();
    QVERIFY(alert);
    testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_user")), user);
    testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_pwd")), password);
    testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_email")), email);
    QVERIFY(pressDialogButton(QStringLiteral("保存")));
    // On a refused row the toast must appear while the alert's task stays unfinished, so the alert
    // is still waiting for a valid account.
    if (!refusal.isEmpty()) {
      QVERIFY(testing::waitForToast(refusal));
      QVERIFY(!result->done);
      return;
    }
    // QFETCH for the stored columns only after the refusal branch, since refused rows leave them
    // empty.
    QTRY_VERIFY(result->done);
    QFETCH(QString, storedUser);
    QFETCH(QString, storedPassword);
    QFETCH(QString, storedEmail);
    QCOMPARE(jsonText(jsonAt(result->value, "a_user")), storedUser);
    QCOMPARE(jsonText(jsonAt(result->value, "a_pwd")), storedPassword);
    QCOMPARE(jsonText(jsonAt(result->value, "a_email")), storedEmail);
  }

  // One website fails: the others are created once, and a second press sends only the failed row.
  void partialFailure()
  {
    // Server B already holds both domains that its remembered rows ask for, while server A's rows
    // are free.
    addTakenSite(m_serverB, "taken.com;taken.net");
    const QString a = QString::number(m_serverA["id"].get<qint64>());
    const QString b = QString::number(m_serverB["id"].get<qint64>());
    rememberRows(m_pack, {m_serverA["id"].get<qint64>(), m_serverB["id"].get<qint64>()},
                 Json{{a.toStdString(), {row(m_serverA, "one.com"), row(m_serverA, "two.com")}},
                      {b.toStdString(), {row(m_serverB, "taken.com"), row(m_serverB, "taken.net")}}});
    // a_cache true is what lets the alert open prefilled, so confirmWithAccount(false) can save
    // without typing.
    rememberInstallAdminAccount(
        f.store.get(),
        Json{{"a_user", "siteadmin"}, {"a_pwd", "Strong#Pass1"}, {"a_email", "ops@example.com"}, {"a_cache", true}});
    QList<Json> added;
    f.record(QStringLiteral("web.add"), &added);
    SitePackInstallPage *page = openInstall(m_pack);
    QVERIFY(page);
    QCOMPARE(page->selectedServerIds().size(), 2);

    page->installButton()->click();
    confirmWithAccount(false); // the remembered account fills the alert
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    QVERIFY(testing::settled());
    // All four rows are sent even though two fail: a conflict does not stop the rows after it.
    QCOMPARE(added.size(), 4);
    // Both failures in one toast, one per line.
    QCOMPARE(overlayText(),
             QStringLiteral("域名「taken.com」已存在，请不要重复绑定。\n域名「taken.net」已存在，请不要重复绑定。"));
    // The remembered account's password reaches the request exactly as stored.
    QCOMPARE(added[0]["a_pwd"].get<std::string>(), std::string("Strong#Pass1"));
    // What was created has left the rows, the ticks and the remembered choices.
    QCOMPARE(page->selectedServerIds(), (QList<qint64>{m_serverB["id"].get<qint64>()}));
    QCOMPARE(page->siteLists().size(), size_t(1));
    QVERIFY(!tileOf(page, m_serverA)->isTicked());
    // Restoring from the store gives back the same ticks and lists the page now holds, so the
    // created rows are gone from the remembered choices too.
    const InstallChoices left = restoreInstallChoices(f.store.get(), page->cacheKey(), page->servers()->rows());
    QCOMPARE(left.selectedServerIds, page->selectedServerIds());
    QCOMPARE(left.siteLists.dump(), page->siteLists().dump());
    // A failure keeps the user on the install page instead of moving on to the website list.
    QCOMPARE(Navigator::instance()->currentPage(), static_cast<QWidget *>(page));

    // The error toast is hidden before the second press so the next toast can be awaited.
    hideLoading();
    page->installButton()->click();
    confirmWithAccount(false);
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    // The second round sends only B's two rows: 4 earlier requests plus 2 makes 6.
    QCOMPARE(added.size(), 6);
    QCOMPARE(added[4]["domain"].get<std::string>(), std::string("taken.com"));
    QCOMPARE(added[5]["domain"].get<std::string>(), std::string("taken.net"));
    // Three websites in all: the two created on server A plus the one website holding both taken
    // domains.
    QCOMPARE(f.handle({{"method", "web.search"}, {"limit", 20}})["total"].get<int>(), 3);
  }

  void restoredTicksAndCancelledLayouts()
  {
    const qint64 a = m_serverA["id"].get<qint64>();
    const qint64 b = m_serverB["id"].get<qint64>();
    // Server id 999 is not among the fixture's servers; restoring drops both its tick and its
    // rows, leaving only server A and one site list.
    rememberRows(m_pack, {999, a},
                 Json{{std::to_string(a), {row(m_serverA, "one.com")}}, {"999", {row(m_serverA, "x.com")}}});
    SitePackInstallPage *page = openInstall(m_pack);
    QVERIFY(page);
    QCOMPARE(page->selectedServerIds(), (QList<qint64>{a}));
    QCOMPARE(page->siteLists().size(), size_t(1));

    // Ticking a box and cancelling its dialog leaves the server unticked and remembers that.
    tileOf(page, m_serverB)->box()->tapBox();
    QVERIFY(testing::topDialog<InstallSitesDialog>());
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QTRY_VERIFY(!tileOf(page, m_serverB)->box()->shownValue());
    QCOMPARE(page->selectedServerIds(), (QList<qint64>{a}));
    QCOMPARE(f.store->readText(page->cacheKey() + QStringLiteral("_select_host")).value_or(QString()),
             QStringLiteral("[%1]").arg(a));

    // A tap on a ticked tile that is cancelled changes nothing; it opened with the rows laid out before.
    QTest::mouseClick(tileOf(page, m_serverA)->card(), Qt::LeftButton);
    auto *sites = testing::topDialog<InstallSitesDialog>();
    QVERIFY(sites);
    QCOMPARE(jsonText(sites->rows()[0]["domain"]), QStringLiteral("one.com"));
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QTRY_VERIFY(!topDialogLayer());
    QCOMPARE(page->selectedServerIds(), (QList<qint64>{a}));

    // A layout without websites (bulk text of line feeds) neither ticks nor is remembered.
    const QString remembered = f.store->readText(page->cacheKey() + QStringLiteral("_web_list")).value_or(QString());
    tileOf(page, m_serverB)->box()->tapBox();
    sites = testing::topDialog<InstallSitesDialog>();
    QVERIFY(sites && testing::settled());
    sites->openBulkSiteInput();
    // Two line feeds give no rows, and submitting a dialog with no rows closes it without ticking
    // the server.
    testing::type(testing::topDialog<BulkSiteInputDialog>()->textField(), QStringLiteral("\n\n"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(sites->rows().empty());
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    QVERIFY(testing::settled());
    QCOMPARE(page->selectedServerIds(), (QList<qint64>{a}));
    QTRY_VERIFY(!tileOf(page, m_serverB)->box()->shownValue());
    QCOMPARE(f.store->readText(page->cacheKey() + QStringLiteral("_web_list")).value_or(QString()), remembered);
    Q_UNUSED(b);
  }

  void aiPackHandsOver()
  {
    // An AI pack with no md5: the page neither looks up a pack path nor installs, and hands the
    // rows to the building page instead.
    const Json ai{{"name", "AI智能建站"}, {"is_basic", true}, {"version", "25.10.15"}, {"desc", "d"}, {"image", ""}};
    const qint64 a = m_serverA["id"].get<qint64>();
    const qint64 b = m_serverB["id"].get<qint64>();
    // Only A is ticked while both servers have remembered rows, so what the building page receives
    // shows that B's rows were dropped.
    rememberRows(ai, {a},
                 Json{{std::to_string(b), {row(m_serverB, "b.com")}}, {std::to_string(a), {row(m_serverA, "a.com")}}});
    // The unticked server's rows are dropped on restore; lay them out again without ticking.
    QList<Json> pathLookups;
    f.record(QStringLiteral("app.pack.path.get"), &pathLookups);
    SitePackInstallPage *page = openInstall(ai);
    QVERIFY(page);
    // For this pack the install button reads 生成网站, and loading makes no path lookup.
    QCOMPARE(page->installButton()->text(), QStringLiteral("生成网站"));
    QVERIFY(pathLookups.isEmpty());
    page->installButton()->click();
    QTRY_VERIFY(qobject_cast<AiSiteBuildPage *>(Navigator::instance()->currentPage()));
    auto *aiPage = qobject_cast<AiSiteBuildPage *>(Navigator::instance()->currentPage());
    // The building page works under the same cache key as the install page, so it reads and writes
    // the same remembered choices.
    QCOMPARE(aiPage->cacheKey(), packCacheKey(ai));
    const Json handed = aiPage->queue()->siteMap();
    QCOMPARE(handed.size(), size_t(1));
    QVERIFY(handed.contains(std::to_string(a)));
    QTRY_VERIFY(readInstallTipShown(f.store.get())); // the building page, not the install page, marks the tip
    QVERIFY(testing::settled());
    QCOMPARE(Navigator::instance()->depth(), 2); // on top of the install page
  }

  void missingPackFile()
  {
    Json broken = m_pack;
    // With the md5 replaced, loading shows an error toast and leaves the pack's "path" empty.
    broken["md5"] = "00000000000000000000000000000000";
    SitePackInstallPage *page = openInstall(broken);
    QVERIFY(page);
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(jsonText(page->pack()["path"]), QString());
    hideLoading();
    // With nothing ticked, the install button first asks for a server, before the missing file is
    // reported.
    page->installButton()->click();
    QCOMPARE(overlayText(), QStringLiteral("请选择服务器"));
    // Seeds a ticked server with one row and opens the page again, so the press now reaches the
    // pack file check.
    rememberRows(broken, {m_serverA["id"].get<qint64>()},
                 Json{{std::to_string(m_serverA["id"].get<qint64>()), {row(m_serverA, "a.com")}}});
    page = openInstall(broken);
    hideLoading();
    page->installButton()->click();
    // The missing pack file is reported on the press and no confirmation dialog opens.
    QCOMPARE(overlayText(), QStringLiteral("站包文件不存在，请重新上传。"));
    QVERIFY(!topDialogLayer());
  }

  void domainChecksOfTheDialog()
  {
    addTakenSite(m_serverA, "used.com");
    SitePackInstallPage *page = openInstall(m_pack);
    QVERIFY(page);
    // editServerSites opens the sites dialog for a server directly, without a tile tap.
    page->editServerSites(m_serverA);
    auto *sites = testing::topDialog<InstallSitesDialog>();
    QVERIFY(sites && testing::settled());
    QCOMPARE(sites->rowViews().size(), 1);
    // The only row has no remove button, so a dialog can never reach zero rows by removing.
    QVERIFY(!sites->rowViews()[0]->removeButton());
    // A new row takes the group picked last, so the row added next holds gid 2.
    sites->rowViews()[0]->groupSelect()->pick(QStringLiteral("2"));
    sites->addInstallSiteRow();
    QCOMPARE(sites->rowViews().size(), 2);
    QVERIFY(sites->rowViews()[1]->removeButton());
    QCOMPARE(jsonInt(sites->rows()[1]["gid"]), 2); // the group chosen last
    // The footer names the server address and counts the rows currently laid out.
    QCOMPARE(sites->footerText(), QStringLiteral("*将在服务器 10.1.0.1 上安装 2 个网站"));

    struct Case {
      QString first, second, notice;
    };
    // A malformed domain is reported with the row number before any existence check; an existing
    // domain is matched regardless of case and quoted lowercased with its row number.
    const QList<Case> cases = {
        {QStringLiteral("bad"), QStringLiteral("ok.com"), QStringLiteral("网站1：域名 bad 格式不正确")},
        {QStringLiteral("ok.com"), QStringLiteral("USED.com"),
         QStringLiteral("网站2 域名「used.com」已存在，请不要重复绑定。")},
    };
    for (const Case &c : cases) {
      testing::type(sites->rowViews()[0]->domainField(), c.first);
      testing::type(sites->rowViews()[1]->domainField(), c.second);
      QVERIFY(pressDialogButton(QStringLiteral("提交")));
      QVERIFY(testing::settled());
      QTRY_COMPARE(overlayText(), c.notice);
      // A refused submit keeps the sites dialog on top with the rows as typed.
      QCOMPARE(topDialogLayer(), static_cast<QWidget *>(sites));
      hideLoading();
    }

    // A check that fails is told as it failed: neither a conflict nor a pass.
    f.answerWith(QStringLiteral("web.get"), Json{{"code", 500}, {"msg", "检查域名失败"}});
    testing::type(sites->rowViews()[1]->domainField(), QStringLiteral("free.com"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(overlayText(), QStringLiteral("检查域名失败"));
    QCOMPARE(topDialogLayer(), static_cast<QWidget *>(sites));

    // Removing a row leaves one, which has no remove icon.
    qobject_cast<QAbstractButton *>(sites->rowViews()[1]->removeButton())->click();
    QTRY_COMPARE(sites->rowViews().size(), 1);
    QVERIFY(!sites->rowViews()[0]->removeButton());
  }

  void randomPackRows()
  {
    const Json alpha = f.addLocalPack(QStringLiteral("alpha"));
    const Json beta = f.addLocalPack(QStringLiteral("beta"));
    const qint64 group = f.addGroup("组", Json{alpha["md5"], beta["md5"]});
    // A random pack carries no md5 and names its groups in "gids"; its rows draw real packs from
    // those groups.
    const Json random{{"md5", ""},   {"name", "随机站包"}, {"base", "Rand"}, {"version", "25.07.09"},
                      {"desc", "d"}, {"image", ""},        {"total", 2},     {"gids", {group}}};
    QList<Json> pathLookups;
    f.record(QStringLiteral("app.pack.path.get"), &pathLookups);
    QList<Json> added;
    f.record(QStringLiteral("web.add"), &added);
    SitePackInstallPage *page = openInstall(random);
    QVERIFY(page);
    // No path lookup on open, since a random pack has no file of its own.
    QVERIFY(pathLookups.isEmpty());

    page->editServerSites(m_serverA);
    auto *sites = testing::topDialog<InstallSitesDialog>();
    QVERIFY(sites && testing::settled());
    // The dialog loads both packs of the group, draws one for the first row (id above 0) and gives
    // each row a pack select.
    QCOMPARE(sites->groupPacks().size(), size_t(2));
    QVERIFY(jsonInt(sites->rows()[0]["app_pack"]["id"]) > 0);
    QVERIFY(sites->rowViews()[0]->packSelect());
    layOut({QStringLiteral("r1.com"), QStringLiteral("r2.com")});

    page->installButton()->click();
    confirmWithAccount(true);
    QTRY_VERIFY(qobject_cast<PlaceholderPage *>(Navigator::instance()->currentPage()));
    // One path lookup per row at install time: two rows make two lookups.
    QCOMPARE(pathLookups.size(), 2);
    QCOMPARE(added.size(), 2);
    // Each row installs its own drawn pack, never the random pack's card.
    const QSet<std::string> packs{alpha["md5"].get<std::string>(), beta["md5"].get<std::string>()};
    for (int i = 0; i < 2; ++i) {
      QVERIFY(packs.contains(pathLookups[i]["md5"].get<std::string>()));
      QVERIFY(QString::fromStdString(added[i]["app_pack"].get<std::string>()).endsWith(QStringLiteral(".hpk.gz")));
      QVERIFY(added[i]["app_base"].get<std::string>() != "Rand");
    }
  }

  void randomPackWithoutPacks()
  {
    const qint64 group = f.addGroup("空组", Json{f.addLocalPack(QStringLiteral("gone"))["md5"]});
    // The group search is answered with an empty list, so nothing can be drawn even though the
    // group holds a pack.
    f.answerWith(QStringLiteral("app.group.pack.search"), Json{{"code", 0}, {"app_pack_list", Json::array()}});
    const Json random{{"md5", ""}, {"name", "随机站包"}, {"base", "Rand"}, {"gids", {group}}};
    SitePackInstallPage *page = openInstall(random);
    QVERIFY(page);
    page->editServerSites(m_serverA);
    auto *sites = testing::topDialog<InstallSitesDialog>();
    QVERIFY(sites && testing::settled());
    QTRY_VERIFY(overlayText().contains(QStringLiteral("无法随机抽取")));
    // A failed draw leaves the row with pack id 0 instead of stopping the dialog.
    QCOMPARE(jsonInt(sites->rows()[0]["app_pack"]["id"]), 0);
    hideLoading();
    sites->addInstallSiteRow(); // drawing from nothing again refuses with the notice, no crash
    QVERIFY(overlayText().contains(QStringLiteral("无法随机抽取")));
    hideLoading();
    testing::type(sites->rowViews()[0]->domainField(), QStringLiteral("a.com"));
    testing::type(sites->rowViews()[1]->domainField(), QStringLiteral("b.com"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // Submitting reports only the first row without a pack and keeps the dialog open.
    QCOMPARE(overlayText(), QStringLiteral("网站1：请选择主题站包"));
    QCOMPARE(topDialogLayer(), static_cast<QWidget *>(sites));
  }

  void httpsChoiceInTheConfirmation()
  {
    const qint64 a = m_serverA["id"].get<qint64>();
    rememberRows(m_pack, {a}, Json{{std::to_string(a), {row(m_serverA, "a.com")}}});
    // A stored mode of -3 is preselected in the confirmation, and shows as the LetsEncrypt box
    // ticked.
    saveWebInstallSsl(f.store.get(), -3);
    SitePackInstallPage *page = openInstall(m_pack);
    QVERIFY(page);
    page->installButton()->click();
    auto *confirm = testing::topDialog<InstallConfirmDialog>();
    QVERIFY(confirm);
    QVERIFY(confirm->headers().isEmpty()); // one server: no header
    HttpsChoiceRow *https = confirm->httpsRow();
    QCOMPARE(https->choice(), qint64(-3));

    // No account yet: the picker shows the form; closing it keeps the mode.
    https->box(HttpsSource::Cloudflare)->tapBox();
    auto *picker = testing::topDialog<ListPickerDialog>();
    QVERIFY(picker);
    QCOMPARE(picker->title(), QStringLiteral("设置Cloudflare"));
    picker->close();
    QTRY_COMPARE(topDialogLayer(), static_cast<QWidget *>(confirm));
    QTRY_VERIFY(!https->box(HttpsSource::Cloudflare)->shownValue());
    QCOMPARE(https->choice(), qint64(-3));
    QVERIFY(https->box(HttpsSource::LetsEncrypt)->shownValue());

    // The form: both fields needed; a saved account becomes the choice.
    https->box(HttpsSource::Cloudflare)->tapBox();
    picker = testing::topDialog<ListPickerDialog>();
    auto *form = picker->findChild<CloudflareAccountForm *>();
    QVERIFY(form);
    testing::type(form->accountField(), QStringLiteral("cf@example.com"));
    // The form refuses unless both account and key are filled; a saved account closes the picker
    // and its id, a value above 0, becomes the choice.
    form->submit();
    QCOMPARE(overlayText(), QStringLiteral("请输入账号和密钥"));
    testing::type(form->keyField(), QStringLiteral("global-key"));
    form->submit();
    QTRY_COMPARE(topDialogLayer(), static_cast<QWidget *>(confirm));
    // The picker's result reaches the row on a queued call, a turn after the picker has gone.
    QTRY_VERIFY(https->choice() > 0);
    QTRY_VERIFY(https->box(HttpsSource::Cloudflare)->shownValue());

    // Listed by e-mail when it has no name.
    const qint64 account = https->choice();
    // With an account saved, the picker lists accounts, shown by e-mail when they have no name;
    // closing it keeps the chosen account.
    https->box(HttpsSource::Cloudflare)->tapBox();
    picker = testing::topDialog<ListPickerDialog>();
    QVERIFY(picker && picker->listView());
    QCOMPARE(picker->listView()->item(0)->text(), QStringLiteral("cf@example.com"));
    picker->close();
    QTRY_COMPARE(topDialogLayer(), static_cast<QWidget *>(confirm));
    QCOMPARE(https->choice(), account);

    // An account deleted meanwhile stops at 确认安装 and stores nothing.
    f.handle({{"method", "cdn.account.delete"}, {"id", account}});
    QVERIFY(pressDialogButton(QStringLiteral("确认安装")));
    QTRY_COMPARE(overlayText(), QStringLiteral("所选的cloudflare账号不存在或已被删除，请重新选择。"));
    QCOMPARE(topDialogLayer(), static_cast<QWidget *>(confirm));
    // Nothing is stored on this refusal: the remembered mode is still -3.
    QCOMPARE(readWebInstallSsl(f.store.get()).value_or(0), qint64(-3));

    // Clearing the ticked certificate leaves no HTTPS.
    hideLoading();
    // Auto sets the choice to -1; tapping the same ticked box again clears it to 0.
    https->box(HttpsSource::Auto)->tapBox();
    QCOMPARE(https->choice(), qint64(-1));
    https->box(HttpsSource::Auto)->tapBox();
    QCOMPARE(https->choice(), qint64(0));
  }

  void administratorAccountAlert()
  {
    const qint64 a = m_serverA["id"].get<qint64>();
    rememberRows(m_pack, {a}, Json{{std::to_string(a), {row(m_serverA, "a.com")}}});
    SitePackInstallPage *page = openInstall(m_pack);
    QVERIFY(page);
    page->installButton()->click();
    auto *confirm = testing::topDialog<InstallConfirmDialog>();
    QVERIFY(pressDialogButton(QStringLiteral("确认安装")));
    auto *alert = testing::topDialog<AlertBox>();
    QVERIFY(alert);
    // Account and password are equal, which the alert refuses with a toast while staying on top.
    testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_user")), QStringLiteral("Same#Pass12"));
    testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_pwd")), QStringLiteral("Same#Pass12"));
    testing::type(alert->findChild<TextInputField *>(QStringLiteral("a_email")), QStringLiteral("e@x.com"));
    QVERIFY(pressDialogButton(QStringLiteral("保存")));
    QCOMPARE(overlayText(), QStringLiteral("账号密码不要设置成一样的，不安全！"));
    QCOMPARE(topDialogLayer(), static_cast<QWidget *>(alert));
    hideLoading();
    // Cancelling the alert returns to the confirmation dialog.
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QTRY_COMPARE(topDialogLayer(), static_cast<QWidget *>(confirm));
    // Neither the HTTPS mode nor the account is stored, so both are written only when the account
    // is accepted.
    QVERIFY(!readWebInstallSsl(f.store.get()));
    QVERIFY(!f.store->readText(QString::fromLatin1(installAdminKey)));
  }
};

TARVIK_TEST_MAIN(InstallPageTest)
#include "tst_install_page.moc"
