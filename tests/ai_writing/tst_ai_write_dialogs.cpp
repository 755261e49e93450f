// The AI write dialog, its batch title dialog and the AI writing options dialog driven as a user
// would against the stand-in backend.

#include "ai_writing/account_choice.h"
#include "ai_writing/ai_write_dialog.h"
#include "ai_writing/ai_writing_dialogs.h"
#include "ai_writing/ai_writing_links.h"
#include "ai_writing/ai_writing_options_dialog.h"
#include "ai_writing/ai_writing_settings.h"
#include "ai_writing/batch_title_dialog.h"
#include "ai_writing/keyword_text.h"
#include "ai_writing/writing_settings_panel.h"
#include "ai_writing_fixture.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "standin_backend/article_selection.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tarvik;
using testing::saveShot;

namespace {

// Polls until the top dialog layer casts to T, giving up after kComesWithinMs and returning
// nullptr so the caller's QVERIFY fails instead of the case hanging; the cast is repeated after
// the wait because the lambda's result is not kept.
template <typename T>
T *waitForDialog()
{
  if (!QTest::qWaitFor([] { return qobject_cast<T *>(topDialogLayer()) != nullptr; }, testing::kComesWithinMs))
    return nullptr;
  return qobject_cast<T *>(topDialogLayer());
}

// Taps the overlay only when it is an error or notice toast, so calling this when a busy overlay
// or nothing shows leaves the screen as it is.
void tapToast()
{
  if (overlayKind() == OverlayKind::ErrorToast || overlayKind() == OverlayKind::NoticeToast)
    tapOverlay();
}

// Waits until the dialog's loads are answered.
bool settled(WritingSettingsPanel *panel)
{
  // Both conditions are needed: a filled language list shows the language load was answered, and a
  // gone busy overlay shows the remaining loads finished; until then the panel's account and
  // fields may still change.
  return QTest::qWaitFor([panel] { return !panel->languages().empty() && overlayKind() != OverlayKind::Busy; },
                         testing::kComesWithinMs);
}

// Used as the publishToSites hook: it ignores its argument and yields a fixed non-empty setting at
// once, so clicking publishChoice turns publishing on without any site picker.
QCoro::Task<std::optional<Json>> publishSetting(Json)
{
  co_return Json{{"gid", 0}, {"title", "自动发布"}, {"web", {{"check_all", true}}}};
}

// Reads the script history stored under that name; cases compare its size with 0 or 1 to tell
// whether a submit wrote the settings to history.
Json historyOf(AiWritingFixture &f)
{
  return f.call({{"method", "script.history.search"}, {"name", "article_start_script4"}})["script_list"];
}

} // namespace

// Lets QTest::addColumn and QFETCH carry standin::Json values in the data rows of standinChecks.
Q_DECLARE_METATYPE(standin::Json)

class AiWriteDialogsTest : public QObject {
  Q_OBJECT
  AiWritingFixture f;
  // Id of the text account set by setUpWriter; it stays 0 in the "no model" rows, which skip that
  // call so the dialog has no account to select.
  qint64 m_writer = 0;

  // A usable text account, remembered as the last choice.
  void setUpWriter()
  {
    // Fetches the account, then saves a key and model for it so it counts as usable, and remembers
    // it under textAccountChoiceKey, which makes it the panel's preselected account.
    m_writer = f.aiAccount("DeepSeek", "text")["id"].get<qint64>();
    const auto saved =
        f.saveAiAccount(m_writer, "DeepSeek", "text", {{"API_KEY", "sk-writer-000000001"}, {"MODEL", "deepseek-chat"}});
    QCOMPARE(saved["code"], 0);
    rememberAccountChoice(textAccountChoiceKey, Json{{"id", m_writer}, {"name", "DeepSeek"}});
  }

private slots:
  // A part of the size that is not a positive number falls back on its own: "1024x700" gives 1024
  // by 700, "1024" gives 1024 by 800 because value(1) is empty and toInt yields 0, and "abc" gives
  // 1366 by 800.
  void initTestCase()
  {
    // Screenshots are taken at the size TARVIK_SHOT_SIZE names ("1024x700"), else 1366x800.
    const QStringList size = qEnvironmentVariable("TARVIK_SHOT_SIZE", QStringLiteral("1366x800")).split(u'x');
    MainWindow::instance()->resize(size.value(0).toInt() > 0 ? size.value(0).toInt() : 1366,
                                   size.value(1).toInt() > 0 ? size.value(1).toInt() : 800);
    MainWindow::instance()->show();
    registerCorePages();
  }

  // The file is removed before f.start so the started fixture finds no saved settings, which the
  // refusal cases rely on when they expect readAiWritingSettings to be empty.
  void init()
  {
    // Every case starts from a new user's settings.
    QFile::remove(f.dir.filePath(QStringLiteral("settings.json")));
    f.start();
  }

  // Links are reset, then three hooks get inert bodies (an empty widget, an editor opener that
  // ignores its arguments, a publish hook yielding nullopt), so a hook set by one case never
  // reaches the next.
  void cleanup()
  {
    aiWritingLinks() = AiWritingLinks();
    aiWritingLinks().categoryChoice = [](Json, std::function<void(Json)>) { return new QWidget; };
    aiWritingLinks().openArticleEditor = [](Json) {};
    aiWritingLinks().publishToSites = [](Json) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    // Closes dialogs from the top down until none is left, which ends only because each close
    // removes its layer; a case that fails midway would otherwise leave a dialog over the next
    // case.
    while (QWidget *top = topDialogLayer())
      top->close();
    hideLoading();
    f.stop();
  }

  // Every job hands back the same keys; only the keyword job publishes, and only after the
  // operator accepted the AI-publishing statement; settings and history are written on success.
  void optionsModes_data()
  {
    QTest::addColumn<QString>("title");
    // publishing says whether the case clicks the publish choice, publishes what the result should
    // show; the "rewrite" row asks to publish but has no publish box, so it expects no publishing.
    QTest::addColumn<bool>("publishing");
    QTest::addColumn<bool>("publishes");
    QTest::newRow("rewrite") << "智能改写" << true << false;
    QTest::newRow("assist") << "智能辅写" << false << false;
    QTest::newRow("library settings") << "写作设置" << false << false;
    QTest::newRow("keywords, publishing") << "关键词写文章" << true << true;
    QTest::newRow("keywords") << "关键词写文章" << false << false;
  }
  // Opens the dialog under each title, checks the defaults, sets a padded role, optionally turns
  // publishing on, submits, and checks the returned keys, the stored settings and the single
  // history entry.
  void optionsModes()
  {
    QFETCH(QString, title);
    QFETCH(bool, publishing);
    QFETCH(bool, publishes);
    setUpWriter();
    aiWritingLinks().publishToSites = publishSetting;
    auto task = showAiWritingOptionsDialog(title);
    auto *dialog = waitForDialog<AiWritingOptionsDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    QCOMPARE(dialog->panel()->selectedAccountId(), m_writer);
    QCOMPARE(dialog->panel()->languageId(), 1); // 英语, the default
    QCOMPARE(dialog->panel()->field("role")->text(), QString());
    // The padding is trimmed on submit, as the compare of script["role"] with "推广专家" below shows.
    dialog->panel()->field("role")->setText(QStringLiteral("  推广专家 "));
    auto *publishBox = dialog->findChild<QPushButton *>(QStringLiteral("publishChoice"));
    // The publish box exists only under the keyword title, so for the other titles publishBox is
    // null and the click below is skipped.
    QCOMPARE(publishBox != nullptr, title == u"关键词写文章");
    if (publishing && publishBox) {
      publishBox->click();
      // The publish hook is a coroutine, so the setting is filled only after it resumes; the box's
      // "on" property follows it.
      QTRY_VERIFY(!dialog->publishSetting().empty());
      QVERIFY(publishBox->property("on").toBool());
    }
    if (title == u"关键词写文章")
      saveShot(QStringLiteral("ai_writing_options_keywords.png"));
    if (title == u"智能改写")
      saveShot(QStringLiteral("ai_writing_options_rewrite.png"));
    if (title == u"写作设置") {
      // The command history button is no Tab stop: it could show no focus.
      auto *history = dialog->findChild<QWidget *>(QStringLiteral("commandHistory"));
      QVERIFY(history);
      QVERIFY(!(history->focusPolicy() & Qt::TabFocus));
      saveShot(QStringLiteral("ai_writing_options_library.png"));
    }
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // With publishing on, submit first raises a statement dialog, and the task does not finish
    // until it is accepted.
    if (publishes) {
      QTRY_VERIFY(findButton(topDialogLayer(), QStringLiteral("已阅读并承诺承担责任")));
      QVERIFY(pressDialogButton(QStringLiteral("已阅读并承诺承担责任")));
    }
    const std::optional<Json> result = QCoro::waitFor(std::move(task));
    QVERIFY(result);
    QStringList keys;
    // Keys are compared in the order the iterator yields them, so both the set of keys and their
    // order are checked.
    for (auto it = result->begin(); it != result->end(); ++it)
      keys << QString::fromStdString(it.key());
    QCOMPARE(keys, (QStringList{"api_id", "script", "publish", "rewrite", "cate_keys", "cate_list"}));
    QCOMPARE(jsonInt((*result)["api_id"]), m_writer);
    // The script comes back as JSON text, not as an object, so it is parsed before the role is
    // read.
    const Json script = parseJson(toStd(jsonText((*result)["script"])));
    QCOMPARE(script["role"], Json("推广专家"));
    // Without publishing the publish entry is the text "{}".
    QCOMPARE(jsonText((*result)["publish"]) != u"{}", publishes);
    // The rewrite parts default to all four, since no case here touches the boxes.
    QCOMPARE((*result)["rewrite"], Json({"title", "keywords", "description", "content"}));
    QCOMPARE(readAiWritingSettings(), std::optional<Json>(script));
    QCOMPARE(historyOf(f).size(), size_t(1));
  }

  // Refusals stop the submit before anything is remembered.
  void optionsRefusals_data()
  {
    // setup picks the fault: 0 leaves out setUpWriter so no account is chosen, 1 unticks every
    // rewrite part, 2 makes ai.check fail with the notice, 3 puts letters into the section count.
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("notice");
    QTest::newRow("no model") << 0 << "请选择GPT模型";
    QTest::newRow("no part to rewrite") << 1 << "改写项请至少选择一项";
    QTest::newRow("prompt refused") << 2 << "指令不合规";
    QTest::newRow("letters in a length") << 3 << "章节数量：应该输入正确的数字";
  }
  void optionsRefusals()
  {
    QFETCH(int, setup);
    QFETCH(QString, notice);
    if (setup != 0)
      setUpWriter();
    if (setup == 2)
      f.answerWith(QStringLiteral("ai.check"), standin::fail(1, notice));
    int checks = 0;
    // Only setup 2 reaches ai.check; the other refusals come from checks made before the prompt is
    // sent, so their count stays 0.
    f.countCalls(QStringLiteral("ai.check"), &checks);
    auto task = showAiWritingOptionsDialog(QStringLiteral("智能改写"));
    auto *dialog = waitForDialog<AiWritingOptionsDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    if (setup == 1)
      for (const char *part : {"title", "keywords", "description", "content"})
        dialog->rewriteBox(QString::fromLatin1(part))->tapBox();
    if (setup == 3)
      dialog->panel()->field("section")->setText(QStringLiteral("12a"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayText(), notice);
    QCOMPARE(checks, setup == 2 ? 1 : 0);
    tapToast();
    QVERIFY(!readAiWritingSettings());
    QCOMPARE(historyOf(f).size(), size_t(0));
    // A refusal leaves the dialog open; closing it by hand resolves the task with nullopt.
    QCOMPARE(topDialogLayer(), dialog);
    dialog->close();
    QVERIFY(!QCoro::waitFor(std::move(task)));
  }

  // A keyword library's own account, categories and settings: the account is preselected without
  // touching the remembered one, a deleted category drops out, and the settings go to the history
  // only.
  void optionsOfKeywordLibrary()
  {
    // Opens library settings with another account, a category list holding an unknown key, and a
    // saved script whose mode "01" shows words and hides section.
    setUpWriter();
    const qint64 other = f.aiAccount("通义千问", "text")["id"].get<qint64>();
    f.saveAiAccount(other, "通义千问", "text", {{"API_KEY", "sk-other-000000002"}, {"MODEL", "qwen-turbo"}}, "库");
    const Json categories = f.call({{"method", "article.cate.search"}})["cate_list"];
    QVERIFY(categories.size() >= 2);
    // The keys are given as c1, "999999", c0; the result keeps c0 and c1 in the backend's category
    // order, dropping the unknown key.
    const Json keys = {categories[1]["uni_key"], "999999", categories[0]["uni_key"]};
    AiWritingOptionsArgs args{
        .apiId = other, .cateKeys = keys, .script = QStringLiteral(R"({"mode":"01","language":"日语","words":800})")};
    auto task = showAiWritingOptionsDialog(QStringLiteral("写作设置"), args);
    auto *dialog = waitForDialog<AiWritingOptionsDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    // Categories load asynchronously, so the result is polled until both known keys are in.
    QTRY_COMPARE(dialog->result()["cate_keys"].size(), size_t(2));
    QCOMPARE(dialog->panel()->selectedAccountId(), other);
    QCOMPARE(dialog->panel()->field("words")->text(), QStringLiteral("800"));
    QVERIFY(dialog->panel()->field("words")->isVisible());
    QVERIFY(!dialog->panel()->field("section")->isVisible());
    QCOMPARE(dialog->panel()->languageSelect()->shownText(), QStringLiteral("日语"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    const std::optional<Json> result = QCoro::waitFor(std::move(task));
    QVERIFY(result);
    QCOMPARE(jsonInt((*result)["api_id"]), other);
    QCOMPARE((*result)["cate_keys"], Json({categories[0]["uni_key"], categories[1]["uni_key"]}));
    QCOMPARE((*result)["cate_list"][0]["uni_key"], categories[0]["uni_key"]);
    QVERIFY(!readAiWritingSettings());
    QCOMPARE(historyOf(f).size(), size_t(1));
    // Preselecting the library's account leaves the remembered choice at m_writer.
    QCOMPARE(jsonInt(jsonAt(rememberedAccountChoice(textAccountChoiceKey, Json::object()), "id")), m_writer);
  }

  // The stand-in checks what it is sent: a row needs a title or keywords, a usable text account
  // and a settings map; a start names a bounded range and a publish setting.
  void standinChecks_data()
  {
    QTest::addColumn<standin::Json>("request");
    QTest::addColumn<int>("code");
    // The script is sent as JSON text of a map, which is what the backend accepts.
    const standin::Json script = standin::Json{{"mode", "01"}}.dump();
    QTest::newRow("row") << standin::Json{{"method", "article.write.add"}, {"title", "绿茶"}, {"script", script}} << 0;
    // A title of only a space counts as empty, and with no keywords the row is refused.
    QTest::newRow("empty row") << standin::Json{{"method", "article.write.add"}, {"title", " "}, {"script", script}}
                               << 400;
    // An api_id of "0" names no usable account and gets 410, not 400.
    QTest::newRow("no account") << standin::Json{{"method", "article.write.add"},
                                                 {"title", "绿茶"},
                                                 {"api_id", "0"},
                                                 {"script", script}}
                                << 410;
    // "[1]" is valid JSON but not a map, so it is refused.
    QTest::newRow("script not a map") << standin::Json{{"method", "article.write.add"},
                                                       {"title", "绿茶"},
                                                       {"script", "[1]"}}
                                      << 400;
    QTest::newRow("unknown category") << standin::Json{{"method", "article.write.add"},
                                                       {"title", "绿茶"},
                                                       {"cate_keys", "zzzzzz"},
                                                       {"script", script}}
                                      << 400;
    const standin::Json publish = standin::Json{{"web", {{"check_all", true}}}}.dump();
    // The id span is wider than the backend allows.
    QTest::newRow("range too wide") << standin::Json{{"method", "article.publish.start"},
                                                     {"min_id", "1"},
                                                     {"max_id", "1000000"},
                                                     {"publish", publish}}
                                    << 400;
    // min_id above max_id is refused even though both ids are small.
    QTest::newRow("range upside down") << standin::Json{{"method", "article.publish.start"},
                                                        {"min_id", "5"},
                                                        {"max_id", "4"},
                                                        {"publish", publish}}
                                       << 400;
    // An empty publish setting is refused.
    QTest::newRow("no setting") << standin::Json{{"method", "article.publish.start"},
                                                 {"min_id", "1"},
                                                 {"max_id", "1"},
                                                 {"publish", "{}"}}
                                << 400;
  }
  void standinChecks()
  {
    QFETCH(standin::Json, request);
    QFETCH(int, code);
    setUpWriter();
    // Write rows without an api_id get m_writer as a string; the "no account" row keeps its "0".
    if (!request.contains("api_id") && request["method"] == "article.write.add")
      request["api_id"] = std::to_string(m_writer);
    QCOMPARE(f.call(request)["code"].get<int>(), code);
  }

  // Three rows, one refused by the backend, publishing on and its start refused once: the two
  // queued articles come back (and are reported with the failures), the backend writes them, and
  // a second dialog queues only its own row.
  void writeDialogQueuesAndPublishes()
  {
    // Three rows, one refused by name; publishing on, with its first start refused; then a second
    // dialog queues one row.
    setUpWriter();
    aiWritingLinks().publishToSites = publishSetting;
    // Any other title gets nullopt from the wrapper and is queued normally, as the two queued
    // articles show.
    f.wrap(QStringLiteral("article.write.add"), [](standin::Call &call) -> std::optional<standin::Json> {
      if (call.text("title") == u"坏标题")
        return standin::fail(1, QStringLiteral("写作队列已满"));
      return std::nullopt;
    });
    // Shared so that copies of the lambda count down one counter; the decrement runs only while it
    // is positive, so with 1 the first start fails, the counter drops to 0 and later starts pass.
    auto refusals = std::make_shared<int>(1);
    f.wrap(QStringLiteral("article.publish.start"), [refusals](standin::Call &) -> std::optional<standin::Json> {
      if (*refusals > 0 && (*refusals)-- > 0)
        return standin::fail(1, QStringLiteral("发布服务繁忙"));
      return std::nullopt;
    });
    QList<standin::Json> starts;
    f.record(QStringLiteral("article.publish.start"), &starts);

    auto task = showAiWriteDialog(Json::object());
    auto *dialog = waitForDialog<AiWriteDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    // A single row has no remove control; once there are three, row 0 gets one.
    QCOMPARE(dialog->rows().size(), size_t(1));
    QVERIFY(!dialog->rowWidget(0)->findChild<QWidget *>(QStringLiteral("removeRow")));
    dialog->addRow();
    dialog->addRow();
    QVERIFY(dialog->rowWidget(0)->findChild<QWidget *>(QStringLiteral("removeRow")));
    dialog->titleField(0)->setText(QStringLiteral("绿茶的冲泡方法"));
    dialog->titleField(1)->setText(QStringLiteral("坏标题"));
    // The full-width comma and space split into two trimmed keywords, and this title-less row is
    // later titled with its first keyword.
    dialog->keywordsField(2)->setText(QStringLiteral("办公家具， 人体工学"));
    dialog->findChild<QPushButton *>(QStringLiteral("publishChoice"))->click();
    QTRY_VERIFY(!dialog->publishSetting().empty());
    // The setting is stored under aiWritePublishKey as soon as it is chosen, before any submit.
    QCOMPARE(f.store->readJson(aiWritePublishKey), dialog->publishSetting());
    saveShot(QStringLiteral("ai_write_dialog.png"));

    // 开始写作 raises a confirmation, and the task finishes only after 继续.
    QVERIFY(pressDialogButton(QStringLiteral("开始写作")));
    QTRY_VERIFY(findButton(topDialogLayer(), QStringLiteral("继续")));
    QVERIFY(pressDialogButton(QStringLiteral("继续")));
    const std::optional<Json> queued = QCoro::waitFor(std::move(task));
    QVERIFY(queued);
    // Two of the three rows were queued; the refused row is reported in the toast along with the
    // refused start.
    QCOMPARE(queued->size(), size_t(2));
    QTRY_VERIFY(overlayText().contains(QStringLiteral("1 行失败：写作队列已满")));
    QVERIFY(overlayText().contains(QStringLiteral("发布服务繁忙")));
    tapToast();
    QCOMPARE(jsonText((*queued)[0]["msg"]), queuedForWritingText);
    QCOMPARE(historyOf(f).size(), size_t(1));
    QVERIFY(readAiWritingSettings());
    QCOMPARE((*queued)[1]["keywords"], Json({"办公家具", "人体工学"}));
    // One start covers the queued ids from the first to the second, e.g. ids 7 and 8 give min_id
    // "7" and max_id "8".
    QCOMPARE(starts.size(), 1);
    const qint64 first = jsonInt((*queued)[0]["id"]);
    const qint64 second = jsonInt((*queued)[1]["id"]);
    QCOMPARE(starts[0]["min_id"], std::to_string(first));
    QCOMPARE(starts[0]["max_id"], std::to_string(second));

    // The backend writes what was queued once its time has come.
    standin::advanceClockForTests(standin::kArticleWritingDelayMs);
    for (const qint64 id : {first, second}) {
      QTRY_COMPARE(f.call({{"method", "article.get"}, {"article_id", id}})["article"]["status"], 1);
      const standin::Json article = f.call({{"method", "article.get"}, {"article_id", id}})["article"];
      QVERIFY(!article["content"].get<std::string>().empty());
      QCOMPARE(article["msg"], "");
    }
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", first}})["article"]["title"], "绿茶的冲泡方法");
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", second}})["article"]["title"], "办公家具");

    // Again: publishing stays on, and only the new row is queued.
    auto again = showAiWriteDialog(Json{{"keywords", {"红茶"}}});
    dialog = waitForDialog<AiWriteDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    QVERIFY(!dialog->publishSetting().empty());
    QCOMPARE(dialog->rows()[0]["keywords"], Json({"红茶"}));
    QVERIFY(pressDialogButton(QStringLiteral("开始写作")));
    QTRY_VERIFY(findButton(topDialogLayer(), QStringLiteral("继续")));
    QVERIFY(pressDialogButton(QStringLiteral("继续")));
    const std::optional<Json> more = QCoro::waitFor(std::move(again));
    QVERIFY(more);
    QCOMPARE(more->size(), size_t(1));
    QCOMPARE(starts.size(), 2);
    // Only the new article, id second + 1, is in the range, and second + 2 answering 410 shows no
    // other article was made.
    QCOMPARE(starts[1]["min_id"], std::to_string(second + 1));
    QCOMPARE(starts[1]["max_id"], std::to_string(second + 1));
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", second + 2}})["code"].get<int>(), 410);
  }

  // What stops 开始写作; nothing is remembered before a row is queued.
  void writeDialogRefusals_data()
  {
    // setup 0 has no account, 1 saves settings naming a language not offered, 2 leaves the one row
    // empty, 3 makes every add fail.
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("notice");
    QTest::newRow("no model") << 0 << "请选择GPT模型";
    QTest::newRow("language not offered") << 1 << "请指定文章语种";
    QTest::newRow("empty rows") << 2 << "文章标题、关键词请至少填写1项";
    QTest::newRow("every row refused") << 3 << "1 行失败：写作队列已满";
  }
  void writeDialogRefusals()
  {
    QFETCH(int, setup);
    QFETCH(QString, notice);
    if (setup != 0)
      setUpWriter();
    if (setup == 1)
      saveAiWritingSettings(Json{{"mode", "02"}, {"language", "克林贡语"}, {"command", Json::array()}});
    if (setup == 3)
      f.answerWith(QStringLiteral("article.write.add"), standin::fail(1, QStringLiteral("写作队列已满")));
    int adds = 0;
    f.countCalls(QStringLiteral("article.write.add"), &adds);
    // Case 3 starts with a keyword so the row passes the local checks and reaches
    // article.write.add.
    auto task = showAiWriteDialog(setup == 3 ? Json{{"keywords", {"绿茶"}}} : Json::object());
    auto *dialog = waitForDialog<AiWriteDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    if (setup == 1)
      QCOMPARE(dialog->panel()->languageSelect()->shownText(), QStringLiteral("指定语种 "));
    QVERIFY(pressDialogButton(QStringLiteral("开始写作")));
    QTRY_COMPARE(overlayText(), notice);
    tapToast();
    QCOMPARE(readAiWritingSettings().has_value(), setup == 1); // set up by the case itself
    QCOMPARE(historyOf(f).size(), size_t(0));
    QCOMPARE(adds, setup == 3 ? 1 : 0);
    // Publishing was never chosen, so nothing is stored under the publish key.
    QVERIFY(!f.store->readText(aiWritePublishKey));
    QCOMPARE(topDialogLayer(), dialog);
    dialog->close();
    QVERIFY(!QCoro::waitFor(std::move(task)));
  }

  // 提取 for one row replaces its keywords; for every row it fills only rows that have none.
  void keywordExtraction()
  {
    setUpWriter();
    QList<standin::Json> takes;
    f.record(QStringLiteral("article.keywords.take"), &takes);
    auto task = showAiWriteDialog(Json::object());
    auto *dialog = waitForDialog<AiWriteDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    // With an empty title the toast names the row counting from 1.
    dialog->extractKeywords(0);
    QTRY_COMPARE(overlayText(), QStringLiteral("请输入文章1的标题"));
    tapToast();
    dialog->titleField(0)->setText(QStringLiteral("绿茶 冲泡 绿茶 水温 绿茶"));
    dialog->extractKeywords(0);
    QTRY_VERIFY(findButton(topDialogLayer(), QStringLiteral("提取")));
    // With a single row no extractAll box is offered; it appears once there are more rows.
    QVERIFY(topDialogLayer()->findChildren<QWidget *>(QStringLiteral("extractAll")).isEmpty());
    QVERIFY(pressDialogButton(QStringLiteral("提取")));
    QTRY_VERIFY(!dialog->rows()[0]["keywords"].empty());
    const Json first = dialog->rows()[0]["keywords"];
    QTRY_COMPARE(dialog->keywordsField(0)->text(), keywordText(first));

    dialog->addRow();
    dialog->addRow();
    dialog->titleField(1)->setText(QStringLiteral("办公家具 挑选"));
    // With extractAll ticked, row 0 keeps its keywords and row 2, having no title, is skipped, so
    // only row 1 is sent.
    dialog->extractKeywords(1);
    QTRY_VERIFY(topDialogLayer()->findChild<LabeledCheckbox *>(QStringLiteral("extractAll")));
    topDialogLayer()->findChild<LabeledCheckbox *>(QStringLiteral("extractAll"))->tapBox();
    QVERIFY(pressDialogButton(QStringLiteral("提取")));
    QTRY_VERIFY(!dialog->rows()[1]["keywords"].empty());
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(takes.size(), 2); // row 1 had keywords already, row 3 has no title
    QCOMPARE(dialog->rows()[0]["keywords"], first);
    QVERIFY(dialog->rows()[2]["keywords"].empty());
    // The take request carries the row's title as content and the account id as a string.
    QCOMPARE(takes[1]["content"], "办公家具 挑选");
    QCOMPARE(takes[1]["api_id"], std::to_string(m_writer));
    dialog->close();
    QVERIFY(!QCoro::waitFor(std::move(task)));
  }

  // Generated titles replace the rows; 人工撰写 hands the first row with the categories to the
  // editor.
  void batchTitlesThenWriteByHand()
  {
    setUpWriter();
    Json opened;
    aiWritingLinks().openArticleEditor = [&opened](Json arguments) { opened = arguments; };
    // Each keyword group becomes a row whose keyword text is shown as given.
    auto task = showAiWriteDialog(Json{{"keyword_list", {"绿茶,冲泡", "红茶"}}});
    auto *dialog = waitForDialog<AiWriteDialog>();
    QVERIFY(dialog);
    QVERIFY(settled(dialog->panel()));
    QCOMPARE(dialog->rows().size(), size_t(2));
    QCOMPARE(dialog->keywordsField(0)->text(), QStringLiteral("绿茶,冲泡"));
    dialog->titleField(1)->setText(QStringLiteral("红茶的功效"));

    dialog->makeBatchTitles();
    auto *batch = waitForDialog<BatchTitleDialog>();
    QVERIFY(batch);
    // Only titled rows are prefilled, one per line as title｜｜｜keywords, so row 0 with no title is
    // left out.
    QCOMPARE(batch->titlesField()->text(), QStringLiteral("红茶的功效｜｜｜红茶\n"));
    batch->generate();
    QTRY_COMPARE(overlayText(), QStringLiteral("请输入指令"));
    tapToast();
    // Edited as a user would, so that the instruction is stored at each change.
    auto *editor = qobject_cast<QPlainTextEdit *>(batch->instructionField()->editor());
    QVERIFY(editor);
    editor->setPlainText(QStringLiteral("请根据关键词 绿茶 生成3个英文文章标题"));
    batch->generate();
    // Two line breaks mean three lines, so the generated titles replaced the prefilled line.
    QTRY_VERIFY(batch->titlesField()->text().count(u'\n') == 2);
    QCOMPARE(f.store->readText(titleInstructionKey),
             std::optional<QString>(QStringLiteral("请根据关键词 绿茶 生成3个英文文章标题")));
    // The added line's full-width comma splits its keywords into a and b, giving a fourth row.
    batch->titlesField()->setText(batch->titlesField()->text() + QStringLiteral("\n自拟标题｜｜｜a，b"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(dialog->rows().size(), size_t(4));
    QCOMPARE(dialog->rows()[3]["keywords"], Json({"a", "b"}));
    QCOMPARE(dialog->titleField(3)->text(), QStringLiteral("自拟标题"));

    // 人工撰写 ends the dialog with nullopt and passes a start row to openArticleEditor, captured in
    // opened.
    QVERIFY(pressDialogButton(QStringLiteral("人工撰写")));
    QVERIFY(!QCoro::waitFor(std::move(task)));
    // Opened with keyword groups, the start row is the last group's, not one of the rows.
    QCOMPARE(opened,
             Json({{"title", ""}, {"keywords", {"红茶"}}, {"cate_keys", Json::array()}, {"cate_list", Json::array()}}));
  }
};

TARVIK_TEST_MAIN(AiWriteDialogsTest)
#include "tst_ai_write_dialogs.moc"
