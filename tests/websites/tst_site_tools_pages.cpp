// One website's dialogs and pages driven as a user would against the stand-in: the wrappers' keys,
// editing a website from its row, resetting its back-office account, exporting it into a pack the
// home page lists, importing a panel's websites (one failing), browsing its files two folders deep,
// and managing the groups.

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/settings_store.h"
#include "core/controls/card_grid.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/name_edit_dialog.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "site_packs/site_pack_requests.h"
#include "support/page_support.h"
#include "support/picture_file.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"
#include "websites/register.h"
#include "websites/site_admin_account_dialog.h"
#include "websites/site_detail_page.h"
#include "websites/site_edit_dialog.h"
#include "websites/site_group_page.h"
#include "websites/site_import_dialog.h"
#include "websites/site_list_page.h"
#include "websites/site_list_state.h"
#include "websites/site_pack_export_dialog.h"
#include "websites/site_row.h"
#include "websites/site_tool_requests.h"
#include "websites_page_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

using namespace tarvik;
using testing::saveShot;
using testing::settled;
using testing::topDialog;

namespace {

// Shared by both sides of each test: init hands it to the backend and to the client's
// tarvik::sessionKey, and cleanup clears the client copy before the fixture stops.
const QString kSessionKey = QStringLiteral("Sk9vXsessionKeyForToolsTests0001");

} // namespace

// Each slot runs against a fresh fixture that init starts and cleanup stops, so websites, servers
// and recorded calls never carry over from one test to the next.
class SiteToolsPagesTest : public QObject {
  Q_OBJECT
  WebsitesPageFixture f;
  qint64 m_host = 0;

  // Replaces the navigation stack with the website list, then waits up to kComesWithinMs until its
  // sites have loaded and busyCount is zero. It returns nullptr when the current page is not a
  // SiteListPage or the wait runs out, so every caller QVERIFYs the result.
  SiteListPage *openList()
  {
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"), Json::object());
    auto *page = qobject_cast<SiteListPage *>(Navigator::instance()->currentPage());
    if (!page || !QTest::qWaitFor([page] { return page->state()->sites()->hasLoaded() && busyCount() == 0; },
                                  testing::kComesWithinMs))
      return nullptr;
    return page;
  }

  // Overwrites host_id and path in the given fields, so a caller cannot set either. For example,
  // "alpha.com" is stored under the test server with path "/www/wwwroot/alpha.com". Returns the id
  // from f.addSite.
  qint64 addSite(const QString &domain, Json fields = Json::object())
  {
    fields["host_id"] = m_host;
    fields["path"] = toStd(QStringLiteral("/www/wwwroot/") + domain);
    return f.addSite(domain, fields);
  }

  // Writes a picture of exactly width by height into the fixture's folder and returns its path, so
  // cover drops can be tested at exact sizes.
  QString picture(int width, int height) { return writePicture(f.dir.path(), width, height); }

private slots:
  // Runs once before all tests: the window gets a fixed size and the website pages are registered
  // a single time.
  void initTestCase()
  {
    MainWindow::instance()->resize(1024, 750);
    WebsitesPageFixture::registerPages();
  }

  void init()
  {
    f.start();
    f.backend->setSessionKey(kSessionKey);
    tarvik::sessionKey = kSessionKey;
    m_host = f.addServer(QStringLiteral("10.0.0.1"));
    QVERIFY(m_host > 0);
  }

  void cleanup()
  {
    tarvik::sessionKey.clear();
    f.stop();
  }

  // One row per request method gives the expected key order. web.export is the only row where
  // method comes last rather than first.
  void requestKeys_data()
  {
    keyOrderColumns();
    keyOrderRowMethodPlaced("web.edit", {"method", "web_id", "title", "domain", "gid"});
    keyOrderRowMethodPlaced("web.admin.reset", {"method", "web_id", "a_user", "a_pwd"});
    keyOrderRowMethodPlaced("host.web.search", {"method", "host_id", "page", "keyword"});
    keyOrderRowMethodPlaced("web.import", {"method", "host_id", "bt_sid", "bt_web_name", "path"});
    keyOrderRowMethodPlaced("web.export",
                            {"web_id", "name", "version", "desc", "image_path", "dep_name", "dep_site", "method"});
    keyOrderRowMethodPlaced("image.base64.get", {"method", "image_path"});
    keyOrderRowMethodPlaced("host.file.search", {"method", "host_id", "path", "refresh"});
    keyOrderRowMethodPlaced("web.group.add", {"method", "name"});
    keyOrderRowMethodPlaced("web.group.update", {"method", "name", "gid"});
    keyOrderRowMethodPlaced("web.group.delete", {"method", "gid"});
  }
  void requestKeys()
  {
    // The host id is copied into the lambdas that need it. Each lambda builds one request, and
    // checkKeyOrder compares its keys with the row of the same method.
    const qint64 host = m_host;
    checkKeyOrder({
        {"web.edit", [] { return editSite(1, QStringLiteral("t"), QStringLiteral("a.com"), 2); }},
        {"web.admin.reset", [] { return resetSiteAdmin(1, QStringLiteral("admin"), QStringLiteral("secret12")); }},
        {"host.web.search", [host] { return searchServerSites(host, 1, {}); }},
        {"web.import",
         [host] { return importSite(host, 1, QStringLiteral("a.com"), QStringLiteral("/www/wwwroot/a.com")); }},
        // The form map may come in any order: the wrapper puts the keys in theirs.
        {"web.export",
         [] {
           // Only three form keys are given here, in an order unlike the expected row.
           return exportSite(Json{{"dep_site", ""}, {"name", "n"}, {"web_id", 1}});
         }},
        {"image.base64.get", [] { return getImageBase64(QStringLiteral("/nothing.png")); }},
        {"host.file.search", [host] { return searchServerFiles(host, QStringLiteral("/www"), true); }},
        {"web.group.add", [] { return saveSiteGroup(QStringLiteral("g")); }},
        {"web.group.update", [] { return saveSiteGroup(QStringLiteral("g"), 2); }},
        {"web.group.delete", [] { return deleteSiteGroup(2); }},
    });
  }

  // 编辑 on a row: the dialog loads the website, keeps what was typed when the group changes, and
  // the row shows the saved website with its task at once.
  void editFromTheRow()
  {
    const qint64 id = addSite(QStringLiteral("alpha.com"));
    SiteListPage *page = openList();
    QVERIFY(page);
    // The Edit control must be shown on the row before runRowAction is used, so a hidden control
    // would fail here rather than pass silently.
    QVERIFY(page->rowFor(id)->isControlShown(SiteRow::Action::Edit));
    page->runRowAction(id, SiteRow::Action::Edit);
    auto *dialog = topDialog<SiteEditDialog>();
    QVERIFY(dialog);
    QVERIFY(settled());
    QCOMPARE(dialog->domainField()->text(), QStringLiteral("alpha.com"));
    // The group dropdown offers the fixture's three groups by id.
    QCOMPARE(dialog->groupField()->choiceIds(), (QStringList{"1", "2", "3"}));
    dialog->domainField()->setText(QStringLiteral("alpha.com；www.alpha.com"));
    // The spaces around the title are kept in the field; the stored title at the end is trimmed,
    // so trimming happens on submit.
    dialog->titleField()->setText(QStringLiteral("  新标题 "));
    // The group is picked after both texts are typed. The two compares below prove that changing
    // the group did not reset them.
    dialog->groupField()->pick(QStringLiteral("3"));
    saveShot(QStringLiteral("site_edit_dialog.png"));
    QCOMPARE(dialog->domainField()->text(), QStringLiteral("alpha.com；www.alpha.com"));
    QCOMPARE(dialog->titleField()->text(), QStringLiteral("  新标题 "));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // Waits until no dialog layer is left, that is, until the edit has been handed back.
    QTRY_VERIFY(!topDialogLayer());
    // The row is read again after the dialog has gone.
    const auto rowText = [&](const char *key) {
      return jsonText(jsonAt(page->state()->sites()->recordFor(Json(id)), key));
    };
    // The task message shows on the row straight after the save, and host_name keeps the server
    // name.
    QTRY_COMPARE(rowText("msg"), QStringLiteral("即将替换整站域名"));
    QCOMPARE(rowText("host_name"), QStringLiteral("10.0.0.1"));
    // f.site reads the backend's stored record, which checks what was saved rather than what the
    // row shows.
    const Json stored = f.site(id);
    QCOMPARE(stored["domain"], Json({"alpha.com", "www.alpha.com"}));
    QCOMPARE(stored["title"].get<std::string>(), "新标题");
    QCOMPARE(stored["gid"].get<qint64>(), 3);
  }

  void editRefusalsKeepTheDialogOpen()
  {
    const qint64 id = addSite(QStringLiteral("alpha.com"));
    addSite(QStringLiteral("beta.com"));
    // Collects every web.edit call that reaches the backend. Staying empty proves a refusal was
    // decided in the client.
    QList<standin::Json> log;
    f.record(QStringLiteral("web.edit"), &log);
    // Outlives this test: the dialog is closed in cleanup.
    auto done = std::make_shared<bool>(false);
    // The coroutine is called but its Task is never awaited. It stays suspended in
    // showSiteEditDialog while the dialog is open, and sets the flag only once the dialog returns.
    [](qint64 webId, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
      co_await showSiteEditDialog(nullptr, webId);
      *finished = true;
    }(id, done);
    auto *dialog = topDialog<SiteEditDialog>();
    QVERIFY(dialog && settled());
    // A wildcard domain placed first is refused before any request is sent.
    dialog->domainField()->setText(QStringLiteral("*.alpha.com;alpha.com"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QCOMPARE(overlayText(), QStringLiteral("主域名不能为泛解析，请将*.alpha.com域名置后"));
    QVERIFY(log.isEmpty());
    // Clears the refusal so the next overlayText reads only the backend's message.
    hideLoading();
    // The backend refuses a domain bound to another website: told, and the dialog stays.
    dialog->domainField()->setText(QStringLiteral("beta.com"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // Exactly one request reached the backend. Its refusal names beta.com, the same dialog stays
    // on top, and the flag is still false because the dialog never returned.
    QTRY_COMPARE(log.size(), 1);
    QVERIFY(settled());
    QVERIFY(overlayText().contains(QStringLiteral("beta.com")));
    QCOMPARE(topDialogLayer(), dialog);
    QVERIFY(!*done);
  }

  void adminAccountReset()
  {
    // The site is created with stored credentials, and the dialog opens with them.
    const qint64 id = addSite(QStringLiteral("alpha.com"), {{"a_user", "admin"}, {"a_pwd", "first-pass1"}});
    SiteListPage *page = openList();
    QVERIFY(page);
    QVERIFY(page->rowFor(id)->isControlShown(SiteRow::Action::AdminAccount));
    page->runRowAction(id, SiteRow::Action::AdminAccount);
    auto *dialog = topDialog<SiteAdminAccountDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->passwordField()->text(), QStringLiteral("first-pass1"));
    auto *edit = qobject_cast<QLineEdit *>(dialog->passwordField()->editor());
    // The password is shown masked.
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    saveShot(QStringLiteral("site_admin_dialog.png"));

    // Typed but not applied: the copy takes the values the dialog opened with.
    dialog->userField()->setText(QStringLiteral("root"));
    dialog->passwordField()->setText(QStringLiteral("short"));
    dialog->copy();
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("\n账号：admin\n密码：first-pass1")));
    // "short" has 5 characters, under the 8-character minimum, so the reset is refused in the
    // client.
    QVERIFY(pressDialogButton(QStringLiteral("重置密码")));
    QCOMPARE(overlayText(), QStringLiteral("密码长度不能小于8位"));
    hideLoading();
    // "second-pass2" has 12 characters, enough to pass the length check.
    dialog->passwordField()->setText(QStringLiteral("second-pass2"));
    QVERIFY(pressDialogButton(QStringLiteral("重置密码")));
    QVERIFY(settled());
    QCOMPARE(overlayText(), QStringLiteral("重置成功"));
    dialog->copy();
    // After a successful reset, the copy carries the newly applied values, both the user and the
    // password.
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("\n账号：root\n密码：second-pass2")));
    // Closes the dialog with no result, which lets the row take the reset record.
    dialog->done(std::nullopt);
    // The row takes the record of the reset, with the server name it showed.
    QTRY_COMPARE(jsonText(jsonAt(page->state()->sites()->recordFor(Json(id)), "a_user")), QStringLiteral("root"));
    QCOMPARE(jsonText(jsonAt(page->state()->sites()->recordFor(Json(id)), "host_name")), QStringLiteral("10.0.0.1"));
    // Reads the raw a_pwd column and unseals it with the backend's key. value_or turns a failed
    // unseal into an empty string, which cannot equal the expected password.
    QSqlQuery q(f.backend->database());
    QVERIFY(q.exec(QStringLiteral("SELECT a_pwd FROM websites WHERE id = %1").arg(id)) && q.next());
    QCOMPARE(f.backend->unseal(q.value(0).toString()).value_or(QString()), QStringLiteral("second-pass2"));
  }

  void undecryptablePasswordIsNotShown()
  {
    // The a_pwd value here is not one the client can decrypt, which siteAdminPassword reports as
    // nullopt.
    const Json site{
        {"id", 1}, {"title", "t"}, {"domain", {"a.com"}}, {"a_user", "admin"}, {"a_pwd", "bm90LWEtY2lwaGVyLXRleHQ="}};
    QCOMPARE(siteAdminPassword(site), std::nullopt);
    auto outcome = std::make_shared<SiteAdminAccountDialog::Outcome>();
    // The dialog is built directly, without a page. The undecryptable value must show neither in
    // the password field nor in the copy text.
    SiteAdminAccountDialog dialog(site, outcome);
    QCOMPARE(dialog.passwordField()->text(), QString());
    QVERIFY(!dialog.copyText().contains(QStringLiteral("bm90")));
  }

  // 站包 on a row: a real pack the home page's local packs list; the developer is remembered.
  void exportFromTheRow()
  {
    const qint64 id = addSite(QStringLiteral("alpha.com"));
    SiteListPage *page = openList();
    QVERIFY(page);
    page->runRowAction(id, SiteRow::Action::SitePack);
    auto *dialog = topDialog<SitePackExportDialog>();
    QVERIFY(dialog);
    // The default version is pre-filled in the pattern two digits, dot, two digits, dot, two
    // digits, dot, four digits.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{4}$"))
                .match(dialog->field("version")->text())
                .hasMatch());
    dialog->field("name")->setText(QStringLiteral("阿尔法站包"));
    dialog->field("dep_name")->setText(QStringLiteral("开发者甲"));
    // An ftp address is refused at submit, while the https one entered later is accepted.
    dialog->field("dep_site")->setText(QStringLiteral("ftp://dev.example"));

    // Covers: a good one, a bigger good one, then a wrong one that is refused.
    QCoro::waitFor(dialog->dropCover({picture(400, 300)}));
    QCoro::waitFor(dialog->dropCover({picture(800, 600)}));
    // The 300 by 225 drop is refused, and the cover keeps the 800 by 600 picture from the last
    // accepted drop.
    QCoro::waitFor(dialog->dropCover({picture(300, 225)}));
    QCOMPARE(overlayText(), QStringLiteral("仅支持尺寸为 400*300的图片"));
    QCOMPARE(dialog->coverZone()->pictureSize(), QSize(800, 600));
    hideLoading();
    saveShot(QStringLiteral("site_export_dialog.png"));
    // Two files in one drop are refused, whatever their sizes.
    QCoro::waitFor(dialog->dropCover({picture(400, 300), picture(640, 480)}));
    QCOMPARE(overlayText(), QStringLiteral("请拖拽单张图片到此处"));
    hideLoading();

    // A refused website is not remembered; the developer's name is.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QCOMPARE(overlayText(), QStringLiteral("请输入正确的网站地址"));
    QCOMPARE(GlobalState::settingsStore->readText(QStringLiteral("web_export_dep_name")).value_or(QString()),
             QStringLiteral("开发者甲"));
    QVERIFY(!GlobalState::settingsStore->readText(QStringLiteral("web_export_dep_site")));
    hideLoading();
    // With an https address the submit goes through and the dialog closes.
    dialog->field("dep_site")->setText(QStringLiteral("https://dev.example"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    // The row shows the notice until a refresh brings the export task's own steps (within a second
    // or so), so it is read as soon as the dialog has handed back.
    QTRY_COMPARE(jsonText(jsonAt(page->state()->sites()->recordFor(Json(id)), "msg")),
                 QStringLiteral("准备生成站包，导出成功后点击左侧导航栏开始按钮查看本地站包。"));
    QVERIFY(settled());
    // Lists the local packs and gathers their names from app_pack_list, proving the export
    // produced a real pack.
    const Json packs = QCoro::waitFor(searchLocalSitePacks());
    QStringList names;
    for (const Json &pack : jsonAt(packs, "app_pack_list"))
      names << jsonText(jsonAt(pack, "name"));
    QVERIFY(names.contains(QStringLiteral("阿尔法站包")));

    // The next export starts with the remembered developer.
    page->runRowAction(id, SiteRow::Action::SitePack);
    auto *next = topDialog<SitePackExportDialog>();
    QVERIFY(next);
    QCOMPARE(next->field("name")->text(), QString()); // a new dialog
    QCOMPARE(next->field("dep_name")->text(), QStringLiteral("开发者甲"));
    QCOMPARE(next->field("dep_site")->text(), QStringLiteral("https://dev.example"));
  }

  // 全部导入 with more than one page and one website already bound: every other one comes in, and
  // the end says how many failed.
  void importAllWithOneFailing()
  {
    // p7.com is already a website on this host. Panel site 7 uses the same name, so it is the one
    // import expected to fail.
    addSite(QStringLiteral("p7.com"));
    // 130 panel sites give two pages in the dialog: 100 first, then 30 after loadMore.
    for (int i = 1; i <= 130; ++i)
      f.sql(QStringLiteral("INSERT INTO panel_sites (host_id, bt_sid, name, path) VALUES (%1, %2, 'p%2.com', "
                           "'/www/wwwroot/p%2.com')")
                .arg(m_host)
                .arg(i));
    f.sql(QStringLiteral("INSERT INTO panel_hosts (host_id) VALUES (%1)").arg(m_host));
    SiteListPage *page = openList();
    QVERIFY(page);
    // The list page shows the importSites button, but the dialog is opened directly.
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("importSites")));
    showSiteImportDialog(nullptr);
    auto *dialog = topDialog<SiteImportDialog>();
    QVERIFY(dialog && settled());
    QCOMPARE(dialog->serverCards().size(), 1);
    // The search field stays hidden until a server is chosen.
    QVERIFY(!dialog->searchField()->isVisible());
    dialog->selectImportServer(Json{{"id", m_host}});
    QVERIFY(settled());
    QCOMPARE(dialog->sites()->size(), 100);
    QVERIFY(dialog->sites()->hasMore());
    QCoro::waitFor(dialog->sites()->loadMore());
    QCOMPARE(dialog->sites()->size(), 130);
    QVERIFY(!dialog->sites()->hasMore());
    saveShot(QStringLiteral("site_import_dialog.png"));

    // Importing all first asks for confirmation, and 确定 confirms it. isImportingAll then stays
    // true, with the progress panel shown, until the run ends.
    dialog->importAllServerSites();
    QVERIFY(pressDialogButton(QStringLiteral("确定")));
    QTRY_VERIFY(dialog->isImportingAll());
    QVERIFY(dialog->progressPanel()->isVisible());
    saveShot(QStringLiteral("site_import_progress.png"));
    // Up to 20 seconds are allowed for the 130 imports to run through.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isImportingAll(), 20000);
    QCOMPARE(overlayKind(), OverlayKind::NoticeToast);
    QCOMPARE(overlayText(), QStringLiteral("部分站点导入失败：成功 129，失败 1"));
    // 130 websites in all: the one added first plus the 129 imported.
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM websites")), qint64(130));
  }

  void importWithoutServers()
  {
    // Removes the server added in init, so the dialog has no server cards.
    f.sql(QStringLiteral("DELETE FROM host"));
    showSiteImportDialog(nullptr);
    auto *dialog = topDialog<SiteImportDialog>();
    QVERIFY(dialog && settled());
    QVERIFY(dialog->serverCards().isEmpty());
    QVERIFY(!dialog->searchField()->isVisible());
    // With no server chosen, import all refuses and asks for a server; nothing is imported.
    QCoro::waitFor(dialog->importAllServerSites());
    QCOMPARE(overlayText(), QStringLiteral("请先选择左侧的服务器"));
  }

  // Another server whose list cannot be read leaves nothing of the first one's list.
  void anotherServerThatFails()
  {
    const qint64 other = f.addServer(QStringLiteral("10.0.0.2"));
    showSiteImportDialog(nullptr);
    auto *dialog = topDialog<SiteImportDialog>();
    QVERIFY(dialog && settled());
    dialog->selectImportServer(Json{{"id", m_host}});
    QVERIFY(settled());
    QVERIFY(dialog->sites()->size() > 0);
    // Search text is typed for the first server so the test can check that switching servers
    // clears it.
    dialog->searchField()->setText(QStringLiteral("shop"));
    // From now on every site-list request fails with code 500 and a message, and the dialog shows
    // that message as it is.
    f.backend->registry().replace(QStringLiteral("host.web.search"), [](standin::Call &) -> standin::Json {
      return {{"code", 500}, {"msg", "面板连接失败"}};
    });
    dialog->selectImportServer(Json{{"id", other}});
    QVERIFY(settled());
    // The failed switch empties the list and the search field, leaving nothing of the first
    // server's sites.
    QCOMPARE(dialog->sites()->size(), 0);
    QCOMPARE(dialog->searchField()->text(), QString());
    QCOMPARE(overlayText(), QStringLiteral("面板连接失败"));
  }

  void importAllStopsWhenTheDialogCloses()
  {
    for (int i = 1; i <= 30; ++i)
      f.sql(QStringLiteral("INSERT INTO panel_sites (host_id, bt_sid, name, path) VALUES (%1, %2, 'q%2.com', "
                           "'/www/wwwroot/q%2.com')")
                .arg(m_host)
                .arg(i));
    f.sql(QStringLiteral("INSERT INTO panel_hosts (host_id) VALUES (%1)").arg(m_host));
    int imports = 0;
    // The original handler is copied before it is replaced, so the wrapper counts each call and
    // still performs the real import.
    const standin::Handler original = *f.backend->registry().find(QStringLiteral("web.import"));
    f.backend->registry().replace(QStringLiteral("web.import"), [original, &imports](standin::Call &call) {
      ++imports;
      return original(call);
    });
    showSiteImportDialog(nullptr);
    auto *dialog = topDialog<SiteImportDialog>();
    QVERIFY(dialog && settled());
    dialog->selectImportServer(Json{{"id", m_host}});
    QVERIFY(settled());
    dialog->importAllServerSites();
    QVERIFY(pressDialogButton(QStringLiteral("确定")));
    // Waits for at least two imports, then closes the dialog while the run is still going.
    QTRY_VERIFY(imports >= 2);
    dialog->done(std::nullopt);
    // Closing shows a stopped notice.
    QTRY_COMPARE(overlayKind(), OverlayKind::NoticeToast);
    QVERIFY(overlayText().startsWith(QStringLiteral("已停止导入：")));
    // The count must not change for 100 ms after the close and must stay under 30, proving the run
    // stopped instead of finishing.
    const int atClose = imports;
    QVERIFY(testing::staysTrueFor(100, [&] { return imports == atClose; }));
    QVERIFY(imports < 30);
  }

  // The detail page two folders deep, the path bar's way back, refresh, and a failed listing.
  void detailBrowsesTwoFoldersDeep()
  {
    const qint64 id = addSite(QStringLiteral("alpha.com"), {{"title", "阿尔法"}});
    QList<standin::Json> log;
    f.record(QStringLiteral("host.file.search"), &log);
    // The site record is passed as the page's arguments. The page opens at the site's path, shows
    // "domain - title" as its title, and hides the path bar at the root.
    Navigator::instance()->push(QStringLiteral("/site/web_detail"), f.site(id));
    auto *page = qobject_cast<SiteDetailPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_COMPARE(page->currentPath(), QStringLiteral("/www/wwwroot/alpha.com"));
    QVERIFY(settled());
    QCOMPARE(page->frame()->title(), QStringLiteral("alpha.com - 阿尔法"));
    QVERIFY(!page->pathBar()->isVisible());
    QVERIFY(!page->files().empty());

    // Finds a folder by name in the current listing, or returns a null Json, which fails the
    // is_object check below.
    const auto folder = [page](const char *name) {
      for (const Json &file : page->files())
        if (jsonBool(jsonAt(file, "is_dir")) && jsonText(jsonAt(file, "name")) == QLatin1String(name))
          return file;
      return Json();
    };
    // Pairs the i-th fileRow child with the i-th entry of files(), so it depends on the rows being
    // in the same order as the files.
    const auto rowOf = [page](const Json &file) -> QWidget * {
      const auto rows = page->fileList()->findChildren<QWidget *>(QStringLiteral("fileRow"));
      for (qsizetype i = 0; i < rows.size(); ++i)
        if (page->files()[size_t(i)] == file)
          return rows[i];
      return nullptr;
    };
    // A file does not open; a folder opens on a double click.
    for (const Json &file : page->files())
      if (!jsonBool(jsonAt(file, "is_dir"))) {
        QTest::mouseDClick(rowOf(file), Qt::LeftButton);
        break;
      }
    QCOMPARE(log.size(), 1);
    const QString first = QStringLiteral("wp-content");
    // pathPieces is relative to the site root, so one folder deep gives a single piece.
    QTest::mouseDClick(rowOf(folder("wp-content")), Qt::LeftButton);
    QTRY_COMPARE(page->pathPieces(), QStringList{first});
    QVERIFY(settled());
    QVERIFY(page->pathBar()->isVisible());
    const QString second = QStringLiteral("themes");
    QVERIFY(folder("themes").is_object());
    // openEntry opens a folder the same way a double click does.
    page->openEntry(folder("themes"));
    QTRY_COMPARE(page->pathPieces(), (QStringList{first, second}));
    QVERIFY(settled());
    saveShot(QStringLiteral("site_detail_two_deep.png"));

    // 刷新 asks again with refresh true; moving on sends false.
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("refreshFiles")));
    // A refresh sends refresh as the string "true", while moving to another folder sends "false".
    QCoro::waitFor(page->loadSiteFiles(page->currentPath(), true));
    QCOMPARE(log.last()["refresh"], Json("true"));
    // Opening piece 0 goes back to the first folder.
    page->openPathPiece(0);
    QTRY_COMPARE(page->pathPieces(), QStringList{first});
    QCOMPARE(log.last()["refresh"], Json("false"));

    // A failed listing keeps both the path and the entries shown.
    const Json before = page->files();
    // A listing that fails shows an error toast and leaves both the path and the shown files as
    // they were.
    QCoro::waitFor(page->loadSiteFiles(page->currentPath() + QStringLiteral("/missing")));
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(page->pathPieces(), QStringList{first});
    QCOMPARE(page->files(), before);
    hideLoading();
    // A hostile name is not followed.
    const qsizetype sent = log.size();
    // Neither ".." nor a name that climbs out through "../" is requested: the log size holds for
    // 50 ms.
    page->openEntry(Json{{"is_dir", true}, {"name", ".."}});
    page->openEntry(Json{{"is_dir", true}, {"name", "a/../../etc"}});
    QVERIFY(testing::staysTrueFor(50, [&] { return log.size() == sent; }));
    // Index -1 returns to the site root, where pathPieces is empty.
    page->openPathPiece(-1);
    QTRY_VERIFY(page->pathPieces().isEmpty());
  }

  // 删除 on the detail page deletes this website alone and leaves for the website list.
  void detailDeletesItsWebsite()
  {
    const qint64 id = addSite(QStringLiteral("gone.com"));
    const qint64 stays = addSite(QStringLiteral("stays.com"));
    QList<standin::Json> log;
    f.record(QStringLiteral("web.delete"), &log);
    Navigator::instance()->push(QStringLiteral("/site/web_detail"), f.site(id));
    auto *page = qobject_cast<SiteDetailPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QVERIFY(settled());
    auto *remove = page->findChild<QWidget *>(QStringLiteral("deleteSite"));
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    // A QPointer stays usable in the comparison below even if the first dialog has been deleted by
    // then.
    const QPointer<QWidget> asked = topDialog<DialogBase>();
    QVERIFY(asked);
    // Choosing local-only deletion brings up a second dialog that asks for a typed confirmation.
    QVERIFY(pressDialogButton(QStringLiteral("仅删除本地")));
    QTRY_VERIFY(topDialogLayer() && topDialogLayer() != asked); // the typed confirmation is up
    QWidget *typed = topDialog<DialogBase>();
    QVERIFY(typed);
    typed->findChild<TextInputField *>()->setText(QStringLiteral("确认删除"));
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    // After the delete the navigator is back on the website list.
    QTRY_VERIFY(qobject_cast<SiteListPage *>(Navigator::instance()->currentPage()));
    QCOMPARE(log.size(), 1);
    // One request names only this website, its id sent as a decimal string, for example id 1 as
    // "1". The other website is still stored.
    QCOMPARE(log.first()["check_ids"], Json(QString::number(id).toStdString()));
    QVERIFY(f.site(stays).is_object());
  }

  void detailTitle_data()
  {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // A title equal to the first domain shows the domain alone; any other title shows "domain -
    // title".
    QTest::newRow("same as the domain") << "a.com"
                                        << "a.com";
    QTest::newRow("own title") << "茶园"
                               << "a.com - 茶园";
  }
  void detailTitle()
  {
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(siteDetailTitle(Json{{"domain", {"a.com", "www.a.com"}}, {"title", toStd(title)}}), shown);
  }

  void groupPage()
  {
    // The site is put in group 2, so that group's total_web is 1 later on.
    addSite(QStringLiteral("alpha.com"), {{"gid", 2}});
    Navigator::instance()->push(QStringLiteral("/site/web_group"));
    auto *page = qobject_cast<SiteGroupPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(page->groups()->hasLoaded());
    QVERIFY(settled());
    QCOMPARE(page->groups()->size(), 3);
    QTRY_COMPARE(page->grid()->cardCount(), 3);
    // Group 1's card has no edit button, while group 2's card has one.
    QVERIFY(!page->grid()->cardFor(Json(1))->findChild<QWidget *>(QStringLiteral("editSiteGroup")));
    QVERIFY(page->grid()->cardFor(Json(2))->findChild<QWidget *>(QStringLiteral("editSiteGroup")));

    page->addSiteGroup();
    auto *named = topDialog<NameEditDialog>();
    QVERIFY(named);
    named->field()->setText(QStringLiteral("新分组"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(page->groups()->size(), 4);
    QVERIFY(settled());
    // The new group is appended at index 3 with no websites.
    const Json added = page->groups()->at(3);
    QCOMPARE(jsonText(jsonAt(added, "name")), QStringLiteral("新分组"));
    QCOMPARE(jsonInt(jsonAt(added, "total_web")), qint64(0));
    saveShot(QStringLiteral("site_group_page.png"));

    // Rename the second group in its place.
    page->editSiteGroup(page->groups()->at(1));
    named = topDialog<NameEditDialog>();
    QVERIFY(named);
    named->field()->setText(QStringLiteral("企业站点"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(jsonText(jsonAt(page->groups()->at(1), "name")), QStringLiteral("企业站点"));
    QCOMPARE(jsonInt(jsonAt(page->groups()->at(1), "total_web")), qint64(1));

    // Delete it after the typed confirmation; the other cards stay as they were.
    page->editSiteGroup(page->groups()->at(1));
    QVERIFY(topDialog<NameEditDialog>());
    // 删除 in the name dialog opens a typed confirmation. The test waits until that confirmation,
    // not the name dialog, is on top before typing.
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QTRY_VERIFY(qobject_cast<NameEditDialog *>(topDialogLayer()) == nullptr);
    topDialogLayer()->findChild<TextInputField *>()->setText(QStringLiteral("确认删除"));
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QTRY_COMPARE(page->groups()->size(), 3);
    // Back to three groups, and gid 2 is gone.
    QVERIFY(page->groups()->indexOf(Json(2)) < 0);

    // A card opens the website list of its group.
    page->openGroupSites(page->groups()->at(1));
    auto *list = qobject_cast<SiteListPage *>(Navigator::instance()->currentPage());
    QVERIFY(list);
    QCOMPARE(jsonText(jsonAt(list->state()->args(), "title")), QStringLiteral("博客站"));
  }
};

TARVIK_TEST_MAIN(SiteToolsPagesTest)
#include "tst_site_tools_pages.moc"
