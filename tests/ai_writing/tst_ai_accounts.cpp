// The accounts page, the account editor and the translation settings dialog driven as a user
// would against the stand-in backend, and the area's request wrappers.

#include "ai_writing/account_choice.h"
#include "ai_writing/ai_writing_requests.h"
#include "ai_writing/api_account_card.h"
#include "ai_writing/api_account_edit_dialog.h"
#include "ai_writing/api_settings_page.h"
#include "ai_writing/register.h"
#include "ai_writing/translation_choice.h"
#include "ai_writing/translation_settings_dialog.h"
#include "ai_writing_fixture.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/card_grid.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/overlay.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>

using namespace tarvik;
using testing::saveShot;

namespace {

// Drives the AI accounts area as a user would, against the backend that AiWritingFixture runs.
// requestKeys checks each request wrapper's keys and values on the wire. The editor tests open
// showApiAccountEditDialog, fill fields, press "提交" and compare the task's result with what the
// backend recorded. The page tests push "/api" through openPage and reach cards through cardOf;
// the translation tests work through showTranslationSettingsDialog and the settings store.
// topDialog casts the top dialog layer to the type asked for and gives null for another type or no
// layer. cleanup removes the URL opener hook, the dialogs, the page and the overlay before
// stopping the backend.
template <typename T>
T *topDialog()
{
  return qobject_cast<T *>(topDialogLayer());
}

// Waits for the spinner to go and taps a toast that waits for a tap.
void settleOverlay()
{
  // Only error and notice toasts wait for a tap; any other overlay is left as it is.
  QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
  if (overlayKind() == OverlayKind::ErrorToast || overlayKind() == OverlayKind::NoticeToast)
    tapOverlay();
}

ApiAccountEditDialog *waitForEditor()
{
  // Gives null when no editor is on top within kComesWithinMs. Callers check for that with
  // QVERIFY.
  if (!QTest::qWaitFor([] { return topDialog<ApiAccountEditDialog>() != nullptr; }, testing::kComesWithinMs))
    return nullptr;
  return topDialog<ApiAccountEditDialog>();
}

void closeTopDialog()
{
  // Only a FormDialog is closed, through its close button. The editor's task then ends without a
  // value, as fieldChecks expects.
  if (auto *dialog = qobject_cast<FormDialog *>(topDialogLayer()))
    qobject_cast<QAbstractButton *>(dialog->closeButton())->click();
}

qint64 idOf(const standin::Json &account)
{
  // Gives 0 for an account without an id.
  return account.value("id", qint64(0));
}

} // namespace

class AiAccountsTest : public QObject {
  Q_OBJECT
  AiWritingFixture f;

  // The card of account `id` in `section`, made visible first.
  ApiAccountCard *cardOf(ApiSettingsPage *page, AccountSection section, qint64 id)
  {
    // The row is looked up by id in the section's RecordList; an id not listed gives null.
    CardGridView *grid = page->sectionGrid(section);
    const int row = grid->source()->indexOf(Json(id));
    if (row < 0)
      return nullptr;
    // Scrolls the nearest enclosing scroll area to the grid, then processes events so that the
    // scroll and layout have settled before the card is fetched.
    for (QWidget *up = grid->parentWidget(); up; up = up->parentWidget())
      if (auto *area = qobject_cast<QScrollArea *>(up)) {
        area->ensureWidgetVisible(grid, 0, 0);
        break;
      }
    QCoreApplication::processEvents();
    return qobject_cast<ApiAccountCard *>(grid->cardFor(Json(id)));
  }

  ApiSettingsPage *openPage()
  {
    // Gives null if "/api" did not yield an ApiSettingsPage, or if the accounts have not loaded
    // with the spinner gone within kComesWithinMs.
    Navigator::instance()->push(QStringLiteral("/api"));
    auto *page = qobject_cast<ApiSettingsPage *>(Navigator::instance()->currentPage());
    if (!page ||
        !QTest::qWaitFor([page] { return page->accounts()->hasLoaded() && overlayKind() != OverlayKind::Busy; },
                         testing::kComesWithinMs))
      return nullptr;
    testing::runPendingEvents();
    return page;
  }

  // Sets up one account of each kind the page shows, directly with the backend.
  void fillOneOfEach()
  {
    // The first account gets the alias "写作", which its card title shows later. The second uses the
    // four-field form. The other two give the Image and Translation sections a set-up account.
    f.setUpAiAccount("DeepSeek", "text", {{"API_KEY", "sk-text-1234567890abcd"}, {"MODEL", "deepseek-chat"}}, "写作");
    f.setUpAiAccount("讯飞星火", "text",
                     {{"APPID", "5f2a9c"},
                      {"APISecret", "spark-secret-000001"},
                      {"APIKey", "spark-key-000001"},
                      {"APIUrl", "https://spark-api-open.xf-yun.com/v1/chat/completions"}});
    f.setUpAiAccount("智谱清言", "image", {{"API_KEY", "zp-image-9876543210wxyz"}, {"MODEL", "cogview-3-flash"}});
    f.setUpAiAccount("百度翻译", "trans", {{"APPID", "20240101000001"}, {"APISecret", "bd-secret-5555aaaa"}});
  }

private slots:
  void initTestCase()
  {
    // A fixed window size keeps the screenshots and the veil pixel checks stable.
    // veilShowsOnlyItsOffer changes the size and puts it back.
    MainWindow::instance()->resize(1024, 750);
    registerCorePages();
    registerAiWritingPages();
  }

  void init() { f.start(); }

  void cleanup()
  {
    // Drops keyPageLink's opener, whose lambda captures one of that test's locals. Top layers are
    // then closed one at a time until none is left.
    setUrlOpenerForTests({});
    while (QWidget *top = topDialogLayer())
      top->close();
    if (QWidget *page = Navigator::instance()->currentPage())
      Navigator::instance()->pop(page);
    hideLoading();
    f.stop();
  }

  // Each wrapper sends its keys in the backend's order, with the values it was given.
  void requestKeys_data()
  {
    // Every value travels as a string. Id 0 becomes "0", an unset sort becomes "", and api is
    // nested JSON serialised into a string, such as "{\"API_KEY\":\"k\"}".
    keyOrderColumns();
    keyOrderRow("save", {"id", "name", "type", "alias", "sort", "api"},
                "{\"method\":\"api.account.save\",\"id\":\"0\",\"name\":\"OpenApi\",\"type\":\"text\",\"alias\":"
                "\"备用\",\"sort\":\"\","
                "\"api\":\"{\\\"API_KEY\\\":\\\"k\\\"}\"}");
    // A nullopt alias is sent as "" and an empty Json api as "{}".
    keyOrderRow(
        "save without alias", {"id", "name", "type", "alias", "sort", "api"},
        R"({"method":"api.account.save","id":"3","name":"百度翻译","type":"trans","alias":"","sort":"","api":"{}"})");
    keyOrderRow("delete", {"id"}, R"({"method":"api.account.delete","id":"9"})");
    keyOrderRow("languages", {"name", "is_from"}, R"({"method":"ai.trans.lan","name":"百度翻译","is_from":"true"})");
    keyOrderRow("search", {"type"}, R"({"method":"api.account.search","type":"trans"})");
    // For the write task "method" comes last. keywords stays an array, the one-element cate_keys
    // becomes "000001", and api_id 7 becomes "7".
    keyOrderRowMethodPlaced(
        "write add", {"title", "keywords", "cate_keys", "language", "api_id", "script", "method"},
        R"({"title":"标题","keywords":["a","b"],"cate_keys":"000001","language":"英语","api_id":"7",)"
        "\"script\":\"{\\\"mode\\\":\\\"02\\\"}\",\"method\":\"article.write.add\"}");
    // The sender below calls startArticlePublish({8}, 10, 7, …), and the wire carries min_id "7",
    // max_id "10", exclude_ids "8". So the arguments run exclusions, then maximum, then minimum.
    keyOrderRow("publish start", {"min_id", "max_id", "exclude_ids", "publish"},
                "{\"method\":\"article.publish.start\",\"min_id\":\"7\",\"max_id\":\"10\",\"exclude_ids\":\"8\","
                "\"publish\":\"{\\\"gid\\\":1}\"}");
  }
  void requestKeys()
  {
    // The map handed to the write task, looked at again once it went out.
    static Json writeRow;
    // Keyed by the same tags as the data rows. Each sender makes one request through the wrapper
    // under test.
    static const QHash<QString, WireSender> senders{
        {"save",
         [] {
           return saveApiAccount(QStringLiteral("OpenApi"), QStringLiteral("text"), Json{{"API_KEY", "k"}}, 0,
                                 QStringLiteral("备用"));
         }},
        {"save without alias",
         [] { return saveApiAccount(QStringLiteral("百度翻译"), QStringLiteral("trans"), Json(), 3, std::nullopt); }},
        {"delete", [] { return deleteApiAccount(9); }},
        {"languages", [] { return getTranslationLanguages(QStringLiteral("百度翻译"), true); }},
        {"search",
         []() -> QCoro::Task<Json> {
           // This wrapper's result is not the Json the other senders return, so it is awaited and
           // an empty object is returned in its place.
           co_await searchApiAccountsOfType(QStringLiteral("trans"));
           co_return Json::object();
         }},
        {"write add",
         [] {
           writeRow = Json{{"title", "标题"},
                           {"keywords", {"a", "b"}},
                           {"cate_keys", {"000001"}},
                           {"language", "英语"},
                           {"api_id", 7},
                           {"script", Json{{"mode", "02"}}.dump()}};
           return addArticleWriteTask(writeRow);
         }},
        {"publish start",
         [] {
           return startArticlePublish({8}, 10, 7, toQString(Json{{"gid", 1}}.dump()));
         }},
    };
    checkKeyOrder(senders);
    if (QTest::currentDataTag() == QByteArray("write add"))
      QVERIFY(!writeRow.contains("method")); // the caller's map is left as it was
  }

  // A further account from a filled template: its own key and alias, the template's provider,
  // type and model; the template itself is not touched.
  void furtherAccountSaved()
  {
    // Every api.account.save request is copied into log, so each test can see what the editor
    // sent, or that it sent nothing.
    fillOneOfEach();
    QList<standin::Json> log;
    f.record(QStringLiteral("api.account.save"), &log);
    const Json template_ = f.aiAccount("DeepSeek", "text");
    // With isNew true the editor starts from the template with an empty key and alias but with the
    // template's model chosen. It offers no delete.
    auto task = showApiAccountEditDialog(template_, true);
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("新增 DeepSeek 接口"));
    QCOMPARE(dialog->field(QStringLiteral("API_KEY"))->text(), QString());
    QCOMPARE(dialog->field(QStringLiteral("别名"))->text(), QString());
    QCOMPARE(dialog->modelSelect()->selectedId(), QStringLiteral("deepseek-chat"));
    QVERIFY(!dialog->offersDeletion());
    QVERIFY(findButton(dialog, QStringLiteral("取消")));
    // Spaces around the pasted key and the alias must be gone from the saved account.
    dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral(" sk-second-key "));
    dialog->field(QStringLiteral("别名"))->setText(QStringLiteral("  备用 "));
    saveShot(QStringLiteral("api_account_editor_new.png"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    const std::optional<Json> saved = QCoro::waitFor(std::move(task));
    QVERIFY(saved);
    // A new account gets an id above its template's. On the wire it went out as id "0" with the
    // template's name and type.
    QVERIFY(idOf(*saved) > idOf(template_));
    QCOMPARE((*saved)["alias"], "备用");
    QCOMPARE((*saved)["api"]["API_KEY"], "sk-second-key"); // a pasted key loses the blanks around it
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0]["id"], "0");
    QCOMPARE(log[0]["name"], "DeepSeek");
    QCOMPARE(log[0]["type"], "text");
    QCOMPARE(f.aiAccount("DeepSeek", "text"), template_);
  }

  // Required fields refuse blanks alone; addresses must be https (http only on the local network);
  // nothing is sent meanwhile.
  void fieldChecks_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("notice");
    QTest::newRow("blank key") << "API_KEY"
                               << "   "
                               << "请输入API_KEY";
    QTest::newRow("blank model") << "MODEL"
                                 << " \t"
                                 << "请输入模型";
    QTest::newRow("http address")
        << "POST_URL"
        << "http://api.example.com/v1"
        << "请使用https://开头的地址：http://不加密，密钥会以明文传出（仅本机或局域网地址可用http://）";
    QTest::newRow("no address") << "POST_URL"
                                << "  "
                                << "请输入POST_URL";
    QTest::newRow("not an address") << "POST_URL"
                                    << "api.example.com"
                                    << "请输入以https://开头的完整地址";
  }
  void fieldChecks()
  {
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, notice);
    QList<standin::Json> log;
    f.record(QStringLiteral("api.account.save"), &log);
    auto task = showApiAccountEditDialog(f.aiAccount("OpenApi", "text"), false);
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    // A valid key and model are filled in first, so that only this row's field can fail the check.
    dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("sk-valid"));
    dialog->field(QStringLiteral("MODEL"))->setText(QStringLiteral("gpt-4o"));
    dialog->field(field)->setText(input);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayText(), notice);
    // The notice is shown, no save request goes out within 100 ms, and the same editor stays on
    // top.
    QVERIFY(testing::staysTrueFor(100, [&log] { return log.isEmpty(); }));
    QCOMPARE(topDialog<ApiAccountEditDialog>(), dialog);
    settleOverlay();
    closeTopDialog();
    QVERIFY(!QCoro::waitFor(std::move(task)));
  }

  // A self-deployed model on the local network is reached over http: accepted by the editor and
  // the backend, with the warning shown while such an address is in the field.
  void plainAddressOnLocalNetwork_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("warned");
    QTest::newRow("private network") << "http://192.168.1.5:8000/v1/chat/completions" << true;
    QTest::newRow("loopback") << "http://127.0.0.1:11434/v1/chat/completions" << true;
    QTest::newRow("https") << "https://api.example.com/v1/chat/completions" << false;
  }
  void plainAddressOnLocalNetwork()
  {
    QFETCH(QString, address);
    QFETCH(bool, warned);
    auto task = showApiAccountEditDialog(f.aiAccount("OpenApi", "text"), false);
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    // The warning label exists from the start but is hidden while the stored https address is in
    // the field.
    QVERIFY(dialog->plainAddressWarning());
    QVERIFY(!dialog->plainAddressWarning()->isVisibleTo(dialog)); // the stored address is https
    dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("sk-valid"));
    dialog->field(QStringLiteral("MODEL"))->setText(QStringLiteral("local-model"));
    // The address goes through the line edit as typed input, replacing the selected text, rather
    // than through setText.
    auto *line = qobject_cast<QLineEdit *>(dialog->field(QStringLiteral("POST_URL"))->editor());
    QVERIFY(line);
    line->selectAll();
    line->insert(address); // as typed
    QCOMPARE(dialog->plainAddressWarning()->isVisibleTo(dialog), warned);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    const std::optional<Json> saved = QCoro::waitFor(std::move(task));
    QVERIFY(saved);
    // The address typed into the POST_URL field comes back in the saved account's api under
    // BASE_URL, unchanged.
    QCOMPARE(QString::fromStdString((*saved)["api"]["BASE_URL"].get<std::string>()), address);
  }

  // Which rows each form shows, what the buttons are and what the save sends.
  void forms_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("leftButton");
    // rows is the comma-joined list of labels the dialog shows, in the order they are probed in
    // forms. leftButton is "删除" only on the first two rows.
    QTest::newRow("openai text") << "OpenApi"
                                 << "text" << true << "API_KEY,MODEL,POST_URL,MAX_TOKENS,别名"
                                 << "删除";
    QTest::newRow("openai image") << "OpenApi"
                                  << "image" << true << "API_KEY,MODEL,POST_URL,别名"
                                  << "删除";
    QTest::newRow("model form, unset") << "智谱清言"
                                       << "image" << false << "API_KEY,别名"
                                       << "取消";
    QTest::newRow("spark") << "讯飞星火"
                           << "text" << true << "APPID,APISecret,APIKey,APIUrl,别名"
                           << "取消";
    QTest::newRow("translation") << "百度翻译"
                                 << "trans" << true << "APPID2,密钥"
                                 << "取消";
  }
  void forms()
  {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(bool, filled);
    QFETCH(QString, rows);
    QFETCH(QString, leftButton);
    const QByteArray n = name.toUtf8(), t = type.toUtf8();
    // In filled rows, each known key in the account's api becomes "v-" plus its name, and the
    // account is saved with the alias "旧别名". Status 1 confirms the backend now counts it as set
    // up.
    standin::Json account = f.aiAccount(n.constData(), t.constData());
    if (filled) {
      standin::Json api = account["api"];
      for (const char *key : {"API_KEY", "MODEL", "APPID", "APISecret", "APIKey"})
        if (api.contains(key))
          api[key] = std::string("v-") + key;
      account = f.saveAiAccount(idOf(account), n.constData(), t.constData(), api, "旧别名")["account"];
      QCOMPARE(account["status"], 1);
    }
    QList<standin::Json> log;
    f.record(QStringLiteral("api.account.save"), &log);
    auto task = showApiAccountEditDialog(account, false);
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("设置 %1 接口").arg(name));
    // The labels are probed in a fixed order and the ones the dialog shows are joined. The
    // translation form, for example, yields "APPID2,密钥".
    QStringList shown;
    for (const QString &label : {"APPID", "APPID2", "APISecret", "密钥", "APIKey", "APIUrl", "API_KEY", "MODEL",
                                 "POST_URL", "MAX_TOKENS", "别名"})
      if (dialog->field(label))
        shown << label;
    QCOMPARE(shown.join(u','), rows);
    QVERIFY(findButton(dialog, leftButton));
    if (name == u"讯飞星火")
      saveShot(QStringLiteral("api_account_editor_spark.png"));
    if (name == u"OpenApi" && type == u"text")
      saveShot(QStringLiteral("api_account_editor_openapi.png"));
    // The form that was not set up needs a key before its save passes the field checks.
    if (!filled)
      dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("new-key"));
    // An alias can be cleared; the translation form has none, and sends it without a value.
    if (TextInputField *alias = dialog->field(QStringLiteral("别名"))) {
      QCOMPARE(alias->text(), filled ? QStringLiteral("旧别名") : QString());
      alias->setText(QString());
    }
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    const std::optional<Json> saved = QCoro::waitFor(std::move(task));
    QVERIFY(saved && idOf(*saved) == idOf(account));
    QCOMPARE(log.size(), 1);
    // Whether the alias was cleared or the form had no alias row, the request and the saved
    // account both carry "".
    QCOMPARE(log[0]["alias"], "");
    QCOMPARE((*saved)["alias"], "");
  }

  // The link beside the title: the provider's own console, or a notice for an unknown provider.
  void keyPageLink()
  {
    QList<QUrl> opened;
    // URLs are captured instead of opened, and success is reported, so openKeyPage goes on to its
    // success toast.
    setUrlOpenerForTests([&opened](const QUrl &url) {
      opened << url;
      return true;
    });
    auto known = showApiAccountEditDialog(f.aiAccount("Kimi", "text"), false);
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    // Zero-width spaces in the label text are removed before the text is compared.
    QCOMPARE(dialog->keyPageLink()->text().remove(QChar(0x200B)), QStringLiteral("没有API？去申请"));
    QCoro::waitFor(dialog->openKeyPage());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].host(), QStringLiteral("platform.moonshot.cn"));
    QCOMPARE(overlayKind(), OverlayKind::SuccessToast);
    closeTopDialog();
    QCoro::waitFor(std::move(known));

    // An unknown provider with an empty api has no model choices. openKeyPage opens nothing, so
    // opened stays at 1, and shows a notice instead.
    auto unknown =
        showApiAccountEditDialog(Json{{"id", 0}, {"name", "自部署"}, {"type", "text"}, {"api", Json::object()}}, true);
    dialog = waitForEditor();
    QVERIFY(dialog);
    QVERIFY(dialog->modelSelect()->choiceIds().isEmpty());
    QCoro::waitFor(dialog->openKeyPage());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(overlayText(), QStringLiteral("请根据不同的平台自行申请，也可以对接自部署模型！"));
    settleOverlay();
    closeTopDialog();
    QCoro::waitFor(std::move(unknown));
  }

  // The page: three sections, keyed and set-up accounts with their buttons, the rest veiled; a
  // text account of an unlisted provider and the site-building accounts are not shown.
  void pageSections()
  {
    fillOneOfEach();
    // Adds a text account under a name the page does not list. The counts below include the
    // accounts the backend already holds and leave this one out.
    f.saveAiAccount(0, "豆包", "text", {{"API_KEY", "db-key"}, {"MODEL", "doubao-seed-1-6"}});
    ApiSettingsPage *page = openPage();
    QVERIFY(page);
    QCOMPARE(page->sectionGrid(AccountSection::Text)->source()->size(), 6);
    QCOMPARE(page->sectionGrid(AccountSection::Image)->source()->size(), 2);
    QCOMPARE(page->sectionGrid(AccountSection::Translation)->source()->size(), 1);

    ApiAccountCard *deepseek = cardOf(page, AccountSection::Text, idOf(f.aiAccount("DeepSeek", "text")));
    QVERIFY(deepseek);
    QCOMPARE(deepseek->titleLine(), QStringLiteral("DeepSeek - 写作"));
    // A key is shown as six asterisks and its last four characters, so "…abcd" becomes
    // "******abcd".
    QCOMPARE(deepseek->lines(),
             (QStringList{QStringLiteral("API_KEY: ******abcd"), QStringLiteral("MODEL: deepseek-chat")}));
    // A set-up text account offers add and edit. The four-field one offers edit only. A veiled
    // card offers no edit, and the translation card offers no add.
    QVERIFY(deepseek->addButton() && deepseek->editButton() && !deepseek->veil());
    ApiAccountCard *spark = cardOf(page, AccountSection::Text, idOf(f.aiAccount("讯飞星火", "text")));
    QVERIFY(spark && !spark->addButton() && spark->editButton());
    ApiAccountCard *kimi = cardOf(page, AccountSection::Text, idOf(f.aiAccount("Kimi", "text")));
    QVERIFY(kimi && kimi->veil() && !kimi->editButton());
    ApiAccountCard *baidu = cardOf(page, AccountSection::Translation, idOf(f.aiAccount("百度翻译", "trans")));
    QVERIFY(baidu && !baidu->addButton() && baidu->editButton());
    QCOMPARE(baidu->lines().last(), QStringLiteral("密钥: ******aaaa"));
    saveShot(QStringLiteral("api_settings_page.png"));
  }

  // Editing from a card: the list takes the saved account on success only. A cancelled editor or
  // a failed save leaves the key and the model chosen meanwhile out of the list.
  void editChangesListOnlyOnSuccess_data()
  {
    QTest::addColumn<QString>("ending");
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("failed") << "fail";
    QTest::newRow("succeeded") << "save";
  }
  void editChangesListOnlyOnSuccess()
  {
    QFETCH(QString, ending);
    fillOneOfEach();
    const qint64 id = idOf(f.aiAccount("DeepSeek", "text"));
    ApiSettingsPage *page = openPage();
    QVERIFY(page);
    cardOf(page, AccountSection::Text, id)->editButton()->click();
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    // The editor opens with the stored key. Both the key and the model are changed before the
    // row's ending.
    QCOMPARE(dialog->field(QStringLiteral("API_KEY"))->text(), QStringLiteral("sk-text-1234567890abcd"));
    dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("sk-changed-0000000002"));
    dialog->modelSelect()->pick(QStringLiteral("deepseek-reasoner"));
    if (ending == u"cancel") {
      closeTopDialog();
    } else {
      // The real save handler is kept so that it can be put back after the failed attempt, before
      // later requests go out.
      const standin::Handler real = *f.backend->registry().find(QStringLiteral("api.account.save"));
      if (ending == u"fail")
        f.answerWith(QStringLiteral("api.account.save"), {{"code", 500}, {"msg", "保存失败，请重试"}});
      QVERIFY(pressDialogButton(QStringLiteral("提交")));
      if (ending == u"fail") {
        // A failed save shows the backend's msg and leaves the editor open on top, so the user can
        // try again.
        QTRY_COMPARE(overlayText(), QStringLiteral("保存失败，请重试"));
        QCOMPARE(topDialog<ApiAccountEditDialog>(), dialog);
        settleOverlay();
        closeTopDialog();
        f.backend->registry().replace(QStringLiteral("api.account.save"), real);
      }
    }
    QTRY_VERIFY(!topDialogLayer());
    settleOverlay();
    const bool saved = ending == u"save";
    // The opener resumes on a queued call after the dialog has gone: wait for the list, not the layer.
    QTRY_VERIFY(page->accounts()->recordFor(Json(id))["api"]["API_KEY"] ==
                (saved ? "sk-changed-0000000002" : "sk-text-1234567890abcd"));
    // Once the list holds the right key, the model, the card's masked key and the backend's model
    // must all agree with it.
    const Json &row = page->accounts()->recordFor(Json(id));
    QCOMPARE(row["api"]["MODEL"], saved ? "deepseek-reasoner" : "deepseek-chat");
    ApiAccountCard *card = cardOf(page, AccountSection::Text, id);
    QCOMPARE(card->lines().first(),
             saved ? QStringLiteral("API_KEY: ******0002") : QStringLiteral("API_KEY: ******abcd"));
    QCOMPARE(f.aiAccount("DeepSeek", "text")["api"]["MODEL"], saved ? "deepseek-reasoner" : "deepseek-chat");
  }

  // Adding from a card puts the new account last in its section; deleting it through its editor
  // asks first, keeps everything open on a failure and loads the page again after a success.
  void addThenDelete()
  {
    fillOneOfEach();
    ApiSettingsPage *page = openPage();
    QVERIFY(page);
    const qint64 templateId = idOf(f.aiAccount("智谱清言", "image"));
    // Adding from the image card opens the editor with isNew set, based on that card's account.
    cardOf(page, AccountSection::Image, templateId)->addButton()->click();
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog && dialog->isNew());
    dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("zp-second-key-00000009"));
    dialog->field(QStringLiteral("别名"))->setText(QStringLiteral("第二个"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    RecordList *images = page->sectionGrid(AccountSection::Image)->source();
    // The new account comes in at index 2, after the two image accounts already listed. Its card
    // title joins the name and the alias with " - ".
    QTRY_COMPARE(images->size(), 3);
    const qint64 addedId = idOf(images->at(2));
    QVERIFY(addedId > templateId);
    QCOMPARE(cardOf(page, AccountSection::Image, addedId)->titleLine(), QStringLiteral("智谱清言 - 第二个"));

    cardOf(page, AccountSection::Image, addedId)->editButton()->click();
    dialog = waitForEditor();
    QVERIFY(dialog && dialog->offersDeletion());
    // Deletion is made to fail once, so that the test can check what stays open before the real
    // handler is put back.
    const standin::Handler real = *f.backend->registry().find(QStringLiteral("api.account.delete"));
    f.answerWith(QStringLiteral("api.account.delete"), {{"code", 500}, {"msg", "删除失败"}});
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QTRY_VERIFY(findButton(topDialogLayer(), QStringLiteral("确定删除")));
    auto *description = topDialogLayer()->findChild<TextLabel *>(QStringLiteral("alertDescription"));
    QCOMPARE(description->text().remove(QChar(0x200B)), QStringLiteral("是否删除API 智谱清言 ，删除后将无法找回。"));
    QVERIFY(pressDialogButton(QStringLiteral("确定删除")));
    QTRY_COMPARE(overlayText(), QStringLiteral("删除失败"));
    settleOverlay();
    // After the failure, both the editor and the confirmation alert are still open.
    QCOMPARE(openDialogs().size(), 2);
    f.backend->registry().replace(QStringLiteral("api.account.delete"), real);
    // Confirming again with the real handler closes every layer. Both the section and the
    // backend's own search then hold 2 image accounts.
    QVERIFY(pressDialogButton(QStringLiteral("确定删除")));
    QTRY_VERIFY(!topDialogLayer());
    QTRY_COMPARE(images->size(), 2);
    QVERIFY(f.handle({{"method", "api.account.search"}, {"type", "image"}})["account_list"].size() == 2);
  }

  // On a card not set up, the dark veil shows its offer "点击设置…" alone: nothing of the card
  // beneath (its title, its lines) is painted anywhere else on it, at both window sizes.
  void veilShowsOnlyItsOffer_data()
  {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x700") << QSize(1024, 700);
    QTest::newRow("1366x800") << QSize(1366, 800);
  }
  void veilShowsOnlyItsOffer()
  {
    QFETCH(QSize, size);
    MainWindow *window = MainWindow::instance();
    const QSize before = window->size();
    window->resize(size);
    // The guard restores the window size even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&] { window->resize(before); });
    fillOneOfEach();
    ApiSettingsPage *page = openPage();
    QVERIFY(page);
    int veiled = 0;
    for (AccountSection section : {AccountSection::Text, AccountSection::Image, AccountSection::Translation}) {
      for (ApiAccountCard *card : page->cards(section)) {
        if (!card->veil())
          continue;
        ++veiled;
        const QImage shot = card->grab().toImage();
        auto *offer = card->veil()->findChild<TextLabel *>();
        QVERIFY(offer && offer->isVisible());
        QVERIFY(offer->text().remove(QChar(0x200B)).startsWith(QStringLiteral("点击设置")));
        // The veil's face inside its rounded corners, the offer's text and its edge left out.
        const QRect face = card->veil()->geometry().adjusted(6, 6, -6, -6);
        const QRect offerPlace = QRect(offer->mapTo(card, QPoint(0, 0)), offer->size()).adjusted(-2, -2, 2, 2);
        // The colour at the face's top-left counts as veil colour. Every pixel elsewhere in the
        // face that differs from it is joined into painted, which stays null only if there is
        // none.
        const QRgb veilColour = shot.pixel(face.topLeft());
        QRect painted;
        for (int y = face.top(); y <= face.bottom(); ++y)
          for (int x = face.left(); x <= face.right(); ++x)
            if (!offerPlace.contains(x, y) && shot.pixel(x, y) != veilColour)
              painted |= QRect(x, y, 1, 1);
        QVERIFY2(painted.isNull(), qPrintable(QStringLiteral("%1: painted under the veil at %2,%3 %4x%5")
                                                  .arg(card->titleLine())
                                                  .arg(painted.x())
                                                  .arg(painted.y())
                                                  .arg(painted.width())
                                                  .arg(painted.height())));
      }
    }
    QVERIFY(veiled >= 5); // 通义千问, 智谱清言, Kimi and OpenApi for text, OpenApi for pictures
    saveShot(QStringLiteral("api_settings_veils.png"));
  }

  // The veil of an account not set up opens its editor; after the save the page loads again.
  void veilSetsUp()
  {
    // Runs without fillOneOfEach, using an account the backend already holds that has not been set
    // up.
    ApiSettingsPage *page = openPage();
    QVERIFY(page);
    const qint64 id = idOf(f.aiAccount("Kimi", "text"));
    ApiAccountCard *kimi = cardOf(page, AccountSection::Text, id);
    QVERIFY(kimi && kimi->veil());
    kimi->veil()->click();
    ApiAccountEditDialog *dialog = waitForEditor();
    QVERIFY(dialog);
    // The veiled account's editor offers exactly four models.
    QCOMPARE(dialog->modelSelect()->choiceIds().size(), 4);
    dialog->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("sk-kimi-000000000001"));
    dialog->modelSelect()->pick(QStringLiteral("moonshot-v1-32k"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!topDialogLayer());
    // The card is looked up again after the save, because the page reloads its accounts and
    // rebuilds its cards.
    QTRY_VERIFY(cardOf(page, AccountSection::Text, id) && !cardOf(page, AccountSection::Text, id)->veil());
    QCOMPARE(cardOf(page, AccountSection::Text, id)->lines().last(), QStringLiteral("MODEL: moonshot-v1-32k"));
  }

  // A failed load says why and leaves every section empty.
  void failedLoad()
  {
    // Every account search fails with code 500, so the page's load gets the error msg.
    f.answerWith(QStringLiteral("api.account.search"), {{"code", 500}, {"msg", "读取接口失败"}});
    Navigator::instance()->push(QStringLiteral("/api"));
    auto *page = qobject_cast<ApiSettingsPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_COMPARE(overlayText(), QStringLiteral("读取接口失败"));
    for (AccountSection section : {AccountSection::Text, AccountSection::Image, AccountSection::Translation})
      QCOMPARE(page->sectionGrid(section)->source()->size(), 0);
    settleOverlay();
  }

  // With a usable translation account and nothing else stored: "百度翻译", "auto" and no target;
  // "翻译" asks for the target.
  void translationDefaults()
  {
    fillOneOfEach();
    auto task = showTranslationSettingsDialog();
    QTRY_VERIFY(topDialog<TranslationSettingsDialog>());
    auto *dialog = topDialog<TranslationSettingsDialog>();
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    // One usable account, so it is chosen with source "auto" and an empty target. Its single chip
    // shows as selected.
    QCOMPARE(dialog->choice(), Json({{"api_name", "百度翻译"}, {"lan_from", "auto"}, {"lan_to", ""}}));
    QCOMPARE(dialog->chips().size(), 1);
    QVERIFY(dialog->chips()[0]->property("selected").toBool());
    QCOMPARE(dialog->sourceSelect()->selectedId(), QStringLiteral("auto"));
    saveShot(QStringLiteral("translation_settings_dialog.png"));
    QVERIFY(pressDialogButton(QStringLiteral("翻译")));
    // The missing target is reported at once; no request comes first.
    QCOMPARE(overlayText(), QStringLiteral("请选择目标语言"));
    settleOverlay();
    dialog->targetSelect()->pick(QStringLiteral("en"));
    // Picking a target stores it under translationToKey straight away, before "翻译" is pressed.
    QCOMPARE(f.store->readText(translationToKey), std::optional<QString>(QStringLiteral("en")));
    QVERIFY(pressDialogButton(QStringLiteral("翻译")));
    QCOMPARE(QCoro::waitFor(std::move(task)),
             std::optional<Json>(Json({{"api_name", "百度翻译"}, {"lan_from", "auto"}, {"lan_to", "en"}})));
  }

  // A stored account that is not usable is forgotten when the accounts arrive; "翻译" then asks for
  // an account.
  void unusableStoredAccountForgotten()
  {
    // Without fillOneOfEach the stored account is not set up, so its name is removed from the
    // store once the accounts arrive.
    f.store->writeText(translationAccountKey, QStringLiteral("百度翻译")); // the seeded account is not set up
    f.store->writeText(translationToKey, QStringLiteral("en"));
    auto task = showTranslationSettingsDialog();
    QTRY_VERIFY(topDialog<TranslationSettingsDialog>());
    auto *dialog = topDialog<TranslationSettingsDialog>();
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(jsonText(dialog->choice()["api_name"]), QString());
    QVERIFY(!f.store->readText(translationAccountKey));
    QVERIFY(!dialog->chips()[0]->property("selected").toBool());
    QVERIFY(pressDialogButton(QStringLiteral("翻译")));
    QCOMPARE(overlayText(), QStringLiteral("请选择翻译助手"));
    settleOverlay();
    closeTopDialog();
    QVERIFY(!QCoro::waitFor(std::move(task)));
  }

  // Another account brings its own languages; a language choice the new lists lack is dropped,
  // one they hold stays. An account that is not usable opens the editor first: closed without a
  // save it changes nothing, saved usable it is chosen.
  void languagesFollowTheAccount()
  {
    fillOneOfEach();
    // A second translation account with an empty key comes back with status 0, meaning not usable.
    const Json other = f.saveAiAccount(0, "另一翻译", "trans", {{"API_KEY", ""}})["account"];
    QCOMPARE(other["status"], 0);
    // Languages depend on account and direction. The first account reads "auto,zh,en" as sources
    // and "zh,en,jp" as targets; the other reads "zh,en" and "en,kor".
    f.backend->registry().replace(QStringLiteral("ai.trans.lan"), [](standin::Call &call) {
      const bool baidu = call.text("name") == u"百度翻译";
      const bool from = call.text("is_from") == u"true";
      const char *ids = baidu ? (from ? "auto,zh,en" : "zh,en,jp") : (from ? "zh,en" : "en,kor");
      standin::Json list = standin::Json::array();
      for (const QString &id : QString::fromLatin1(ids).split(u','))
        list.push_back({{"id", id.toStdString()}, {"name", id.toStdString()}});
      return standin::ok({{"lan_list", list}});
    });
    f.store->writeText(translationFromKey, QStringLiteral("auto"));
    f.store->writeText(translationToKey, QStringLiteral("en"));
    auto task = showTranslationSettingsDialog();
    QTRY_VERIFY(topDialog<TranslationSettingsDialog>());
    auto *dialog = topDialog<TranslationSettingsDialog>();
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(dialog->targetSelect()->choiceIds(), (QStringList{"zh", "en", "jp"}));
    QCOMPARE(dialog->chips().size(), 2);

    // Clicking the unusable chip opens its editor. Closing it unsaved keeps the first account
    // chosen and the second at status 0.
    dialog->chips()[1]->click();
    ApiAccountEditDialog *editor = waitForEditor();
    QVERIFY(editor);
    closeTopDialog();
    QTRY_COMPARE(topDialog<TranslationSettingsDialog>(), dialog);
    QTRY_VERIFY(!dialog->isActionRunning());
    QCOMPARE(jsonText(dialog->choice()["api_name"]), QStringLiteral("百度翻译"));
    QCOMPARE(dialog->accounts()[1]["status"], 0);

    dialog->chips()[1]->click();
    editor = waitForEditor();
    QVERIFY(editor);
    editor->field(QStringLiteral("API_KEY"))->setText(QStringLiteral("other-key-0001"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(topDialog<TranslationSettingsDialog>(), dialog);
    // After the save the new account is chosen. The stored "auto" is missing from its sources
    // "zh,en", so it is dropped from the choice and the store. The stored "en" is among its
    // targets "en,kor" and stays.
    QTRY_COMPARE(jsonText(dialog->choice()["api_name"]), QStringLiteral("另一翻译"));
    QTRY_COMPARE(dialog->sourceSelect()->choiceIds(), (QStringList{"zh", "en"}));
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(dialog->targetSelect()->choiceIds(), (QStringList{"en", "kor"}));
    QCOMPARE(dialog->choice(), Json({{"api_name", "另一翻译"}, {"lan_from", ""}, {"lan_to", "en"}}));
    QCOMPARE(f.store->readText(translationAccountKey), std::optional<QString>(QStringLiteral("另一翻译")));
    QVERIFY(!f.store->readText(translationFromKey));
    QCOMPARE(dialog->accounts()[1]["status"], 1);
    dialog->sourceSelect()->pick(QStringLiteral("zh"));
    QVERIFY(pressDialogButton(QStringLiteral("翻译")));
    QCOMPARE(QCoro::waitFor(std::move(task)),
             std::optional<Json>(Json({{"api_name", "另一翻译"}, {"lan_from", "zh"}, {"lan_to", "en"}})));
  }

  // A new user sets up a text, an image, a site-building and a translation account, changes one,
  // deletes a further one and chooses translation languages; remembered choices hold ids and
  // names; no key reaches the settings file or the log.
  void newUserKeepsKeysOutOfFilesAndLogs()
  {
    // Every message logged during this test is recorded. The previous handler comes back when logs
    // goes out of scope.
    AiWritingFixture::LogRecorder logs;
    const QStringList keys = {QStringLiteral("sk-journey-text-000001"), QStringLiteral("sk-journey-image-00002"),
                              QStringLiteral("sk-journey-web-000003"),  QStringLiteral("journey-trans-secret-4"),
                              QStringLiteral("sk-journey-extra-00005"), QStringLiteral("sk-journey-changed-06")};
    // Opens the editor for the named account, fills APPID2 when the form shows it, sets the given
    // field and submits. It returns the saved account, or nullopt if no editor appeared.
    const auto setUp = [&](const char *name, const char *type, bool isNew, const QString &field, const QString &value) {
      auto task = showApiAccountEditDialog(f.aiAccount(name, type), isNew);
      ApiAccountEditDialog *dialog = waitForEditor();
      if (!dialog)
        return std::optional<Json>();
      if (dialog->field(QStringLiteral("APPID2")))
        dialog->field(QStringLiteral("APPID2"))->setText(QStringLiteral("20240101000009"));
      dialog->field(field)->setText(value);
      pressDialogButton(QStringLiteral("提交"));
      return QCoro::waitFor(std::move(task));
    };
    const std::optional<Json> text = setUp("DeepSeek", "text", false, QStringLiteral("API_KEY"), keys[0]);
    QVERIFY(text && (*text)["status"] == 1);
    QVERIFY(setUp("智谱清言", "image", false, QStringLiteral("API_KEY"), keys[1]));
    QVERIFY(setUp("DeepSeek", "web", false, QStringLiteral("API_KEY"), keys[2]));
    QVERIFY(setUp("百度翻译", "trans", false, QStringLiteral("密钥"), keys[3]));
    const std::optional<Json> extra = setUp("DeepSeek", "text", true, QStringLiteral("API_KEY"), keys[4]);
    QVERIFY(extra);
    // The remembered text account later loads keys[5], which confirms that this change went to the
    // first account.
    QVERIFY(setUp("DeepSeek", "text", false, QStringLiteral("API_KEY"), keys[5]));
    QCOMPARE(f.handle({{"method", "api.account.delete"}, {"id", std::to_string(idOf(*extra))}})["code"], 0);

    // Only the id and the name are stored for a remembered account, as the comparison below
    // checks.
    rememberAccountChoice(textAccountChoiceKey, *text);
    rememberAccountChoice(imageAccountChoiceKey, f.aiAccount("智谱清言", "image"));
    auto choose = showTranslationSettingsDialog();
    QTRY_VERIFY(topDialog<TranslationSettingsDialog>());
    auto *dialog = topDialog<TranslationSettingsDialog>();
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    dialog->chips()[0]->click();
    dialog->sourceSelect()->pick(QStringLiteral("zh"));
    dialog->targetSelect()->pick(QStringLiteral("en"));
    QVERIFY(pressDialogButton(QStringLiteral("翻译")));
    QVERIFY(QCoro::waitFor(std::move(choose)));

    QCOMPARE(f.store->readJson(textAccountChoiceKey), Json({{"id", idOf(*text)}, {"name", "DeepSeek"}}));
    QCOMPARE(f.store->readJson(imageAccountChoiceKey)["name"], "智谱清言");
    // loadRememberedAccount fetches the account again through the type search, so it carries the
    // key that was changed last.
    QCOMPARE(QCoro::waitFor(loadRememberedAccount(textAccountChoiceKey, QStringLiteral("text")))["api"]["API_KEY"],
             keys[5].toStdString());
    const QString file = f.settingsFileText();
    // The settings file must hold the translation choice, which shows it was written, before the
    // checks that no key appears in it or in the log.
    QVERIFY(file.contains(QStringLiteral("百度翻译")));
    const QString logged = AiWritingFixture::LogRecorder::lines().join(u'\n');
    for (const QString &key : keys) {
      QVERIFY2(!file.contains(key), qPrintable(key));
      QVERIFY2(!logged.contains(key), qPrintable(key));
    }
  }
};

TARVIK_TEST_MAIN(AiAccountsTest)
#include "tst_ai_accounts.moc"
