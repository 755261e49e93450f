// The publish-to-websites dialog and the insert-code and insert-image options, driven as an
// operator would against the stand-in, and the article editor inserting through them.

#include "ai_writing/register.h"
#include "articles/article_edit_page.h"
#include "articles/article_tools.h"
#include "articles/register.h"
#include "core/base/app_state.h"
#include "core/base/record_list.h"
#include "core/base/selection_model.h"
#include "core/base/settings_store.h"
#include "core/controls/card_grid.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "core/shell/site_picker.h"
#include "media/insert_code_options_dialog.h"
#include "media/insert_image_options.h"
#include "media/insert_image_options_dialog.h"
#include "media/media_dialogs.h"
#include "media/pick_tile.h"
#include "media/publish_setting.h"
#include "media/publish_to_sites_dialog.h"
#include "media/register.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/task_outcome.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

using namespace tarvik;
using namespace testing;

namespace {

using Result = Outcome<std::optional<Json>>;

// Joins the top-level keys in iteration order; the strings compared against it are not
// alphabetical, so those compares check the order the setting's keys were built in. An empty map
// gives an empty string.
QString keysOf(const Json &map)
{
  QStringList keys;
  for (auto it = map.begin(); it != map.end(); ++it)
    keys << toQString(it.key());
  return keys.join(u',');
}

// The card of the row with `id` in `grid` once it is made (the grids here are short).
QWidget *cardOf(CardGridView *grid, qint64 id)
{
  // The assignment inside the predicate keeps the card once found; on timeout the qWaitFor result
  // is dropped and nullptr comes back for the caller's QVERIFY.
  QWidget *card = nullptr;
  (void)QTest::qWaitFor([&] { return (card = grid->cardFor(Json(id))) != nullptr; }, kWaitMs);
  return card;
}

// Shots of a dialog at both window sizes, when shots are asked for.
void shootBothSizes(const QString &name)
{
  // Without the variable no resizing happens at all, so normal runs keep the window as
  // initTestCase left it.
  if (qEnvironmentVariableIsEmpty("TARVIK_SHOT_DIR"))
    return;
  QWidget *window = MainWindow::instance();
  const QSize before = window->size();
  // Each size is shot under its own name, for example publish_dialog_1024x700.png; pending events
  // run first so the layout matches the new size.
  for (const QSize size : {QSize(1366, 800), QSize(1024, 700)}) {
    window->resize(size);
    testing::runPendingEvents();
    saveShot(QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
  }
  // The earlier size comes back so later steps lay out as before.
  window->resize(before);
}

} // namespace

class MediaDialogsTest : public QObject {
  Q_OBJECT
  PageFixture f;
  // What the dialog a test opened closed with; a member, since a dialog left open is closed (and
  // hands its result here) only after the test function has returned.
  Result out;

  // Goes through the test.web.add handler installed in init, so it works only after init; the
  // title 站点 plus the domain is what laterChoiceWins looks for, and a reply without an id gives 0.
  qint64 addSite(const char *domain, qint64 gid)
  {
    const standin::Json answer = f.call(
        {{"method", "test.web.add"},
         {"site", standin::Json{{"domain", domain}, {"title", std::string("站点 ") + domain}, {"gid", gid}}.dump()}});
    return answer.value("id", qint64(0));
  }

  // The 智谱清言 image account with a key; its id.
  qint64 readyImageAccount()
  {
    // The returned id is what insertImageOptions checks is positive and later picks as an image
    // source.
    return f.setUpAiAccount("智谱清言", "image", {{"API_KEY", "zp-image-0001"}, {"MODEL", "cogview-3-flash"}}, "绘图");
  }

  // A dialog found while requests are still pending gives nullptr, so the caller's QVERIFY fails
  // instead of driving a half-loaded dialog; a null from waitForDialog passes through too.
  template <typename T>
  T *openedDialog()
  {
    T *dialog = waitForDialog<T>();
    if (dialog && !settled())
      return nullptr;
    return dialog;
  }

private slots:
  void initTestCase()
  {
    // Set once for the class; shootBothSizes puts back whatever size it finds.
    MainWindow::instance()->resize(1024, 750);
    registerCorePages();
    registerAiWritingPages();
    registerArticlePages();
    registerMediaPages();
  }

  void init()
  {
    // The fixture starts first; the loop below then clears keys that publishSetting and
    // insertImageOptions write, so one test's choices never seed another's openings.
    f.start();
    // Every test starts without remembered choices.
    for (const char *key : {kPublishCronKey, kPublishSetupKey, kInsertImageKey, kImageSourceKey})
      GlobalState::settingsStore->remove(QString::fromLatin1(key));
    // Added after f.start() so the handler is on the backend that addSite calls in this test.
    f.backend->registry().add(QStringLiteral("test.web.add"), [](standin::Call &call) {
      return standin::ok({{"id", standin::addWebsite(call, call.needJson("site"))}});
    });
    articleToolDialogs() = defaultArticleToolDialogs();
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/article"));
  }

  void cleanup() { f.stop(); }

  // A group, a search, single ticks, everything but one, a schedule, an addition and the task
  // name: the setting that comes back, and what is remembered.
  void publishSetting()
  {
    // Three sites in group 2 and one in group 1: the whole list holds 4, group 2 alone 3.
    const qint64 a = addSite("alpha.com", 2), b = addSite("beta.com", 2), c = addSite("gamma.com", 2);
    addSite("delta.com", 1);
    // out is cleared before each keep, so out.done below can only come from this opening.
    out = Result();
    keep(showPublishToSitesDialog(), &out);
    auto *dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->picker()->sites()->size(), 4);
    QCOMPARE(dialog->picker()->groups()->size(), 4); // 全部网站 and the three groups
    QCOMPARE(dialog->countText(), QStringLiteral("共选中0个网站"));

    // A group, then a search inside it.
    dialog->picker()->selectGroup(2);
    // Group and search reloads arrive asynchronously, hence QTRY for the size and settled() before
    // acting on rows.
    QTRY_COMPARE(dialog->picker()->sites()->size(), 3);
    QVERIFY(settled());
    type(dialog->picker()->searchField(), QStringLiteral("beta"));
    dialog->picker()->runSiteSearch();
    QTRY_COMPARE(dialog->picker()->sites()->size(), 1);
    QVERIFY(settled());
    dialog->picker()->toggleSiteRow(b);
    QCOMPARE(dialog->countText(), QStringLiteral("共选中1个网站"));

    // Back to the whole group: the tick stays; then everything but one.
    dialog->picker()->selectGroup(2);
    QTRY_COMPARE(dialog->picker()->sites()->size(), 3);
    QVERIFY(settled());
    // Choosing the group again dropped the search text from the setting, yet the tick on b made
    // under the search is still held.
    QCOMPARE(jsonText(dialog->setting()["web"]["keyword"]), QString());
    QVERIFY(dialog->picker()->selection()->isTicked(b));
    dialog->picker()->selectAllBox()->tapBox();
    QTRY_VERIFY(dialog->picker()->selection()->checkAll());
    QCOMPARE(dialog->countText(), QStringLiteral("共选中3个网站"));
    // After 全选 the count is 3; unticking a gives 2, and re-ticking a then unticking c leaves
    // check_ids empty, because with check_all on the selection is kept as uncheck_ids, here just
    // c.
    dialog->picker()->toggleSiteRow(a);
    QCOMPARE(dialog->countText(), QStringLiteral("共选中2个网站"));
    dialog->picker()->toggleSiteRow(a);
    dialog->picker()->toggleSiteRow(c);
    QVERIFY(dialog->setting()["web"]["check_ids"].empty());

    // The schedule: a maximum above what fits is lowered, and the field shows it.
    dialog->scheduleBox()->tapBox();
    // 8:00 to 20:00 is 720 minutes; every 30 fits 720 / 30 = 24 posts, so the typed 100 is lowered
    // to 24 with a notice and the field is rewritten.
    type(dialog->startField(), QStringLiteral("8:00"));
    type(dialog->endField(), QStringLiteral("20:00"));
    type(dialog->intervalField(), QStringLiteral("30"));
    type(dialog->maximumField(), QStringLiteral("100"));
    QVERIFY(waitForToast(QStringLiteral("如果最少间隔30分钟发1篇文章，那么最多发布数不能超过24篇/天")));
    QCOMPARE(dialog->maximumField()->text(), QStringLiteral("24"));
    // Each tapOverlay dismisses the toast just checked so the next typing reaches the field.
    tapOverlay();
    type(dialog->maximumField(), QStringLiteral("abc"));
    QVERIFY(waitForToast(QStringLiteral("每天发布篇数请输入不小于1的整数")));
    // The refused abc leaves the setting at the earlier 24.
    QCOMPARE(dialog->setting()["cron"]["max"], 24);
    tapOverlay();

    // Every website, with code from the first snippet group.
    QVERIFY(pressDialogButton(QStringLiteral("每篇文章发所有站")));
    // Toggling the code addition opens InsertCodeOptionsDialog; inserting with its first group
    // ticked hands the options back into this dialog's insert_code.
    dialog->toggleAddition(QStringLiteral("insert_code"));
    auto *code = openedDialog<InsertCodeOptionsDialog>();
    QVERIFY(code);
    code->toggleGroup(jsonInt(code->groups()->at(0)["id"]));
    code->insert();
    QTRY_VERIFY(!dialog->setting()["insert_code"].empty());
    shootBothSizes(QStringLiteral("publish_dialog"));

    // 提交: the task name, then the statement.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    auto *alert = waitForDialog<AlertBox>();
    QVERIFY(alert);
    auto *name = alert->findChild<TextInputField *>(QStringLiteral("taskName"));
    QVERIFY(name);
    QVERIFY(name->text().startsWith(QStringLiteral("任务_")));
    type(name, QStringLiteral("每日发布"));
    QVERIFY(pressDialogButton(QStringLiteral("确定")));
    QVERIFY(pressWhenShown(QStringLiteral("已阅读并承诺承担责任")));
    QTRY_VERIFY(out.done);
    QVERIFY(out.value);
    const Json setting = *out.value;
    QCOMPARE(keysOf(setting), QStringLiteral("gid,title,one2more,only,web,insert_img,insert_code,trans,cron"));
    // gid is filled in at confirmation, so only a lower bound is checked.
    QVERIFY(jsonInt(setting["gid"]) > 1700000000000000LL);
    QCOMPARE(jsonText(setting["title"]), QStringLiteral("每日发布"));
    QCOMPARE(setting["one2more"], true);
    // The web part keeps the group and the exclusion form: check_all true with only c unticked,
    // and the empty keyword left by choosing group 2 again.
    QCOMPARE(setting["web"].dump(), Json({{"gid", 2},
                                          {"keyword", ""},
                                          {"check_all", true},
                                          {"check_ids", Json::array()},
                                          {"uncheck_ids", Json::array({c})}})
                                        .dump());
    QCOMPARE(setting["cron"].dump(),
             std::string(R"({"open":true,"start_time":"8:00","end_time":"20:00","every":30,"max":24})"));
    QCOMPARE(setting["insert_code"]["group_ids"].size(), size_t(1));
    // Both the whole setting and its cron part are stored, under separate keys.
    QCOMPARE(GlobalState::settingsStore->readJson(QString::fromLatin1(kPublishSetupKey)).dump(), setting.dump());
    QCOMPARE(GlobalState::settingsStore->readJson(QString::fromLatin1(kPublishCronKey)).dump(), setting["cron"].dump());

    // The next new setting starts from the remembered schedule; a given one keeps its own.
    out = Result();
    keep(showPublishToSitesDialog(), &out);
    dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    // A new opening takes every 30 from the stored schedule but starts with nothing selected.
    QCOMPARE(dialog->setting()["cron"]["every"], 30);
    QCOMPARE(dialog->setting()["web"]["check_all"], false);
    // done() without a result closes the dialog, so out ends done with no value.
    dialog->done();
    QTRY_VERIFY(out.done);
    QVERIFY(!out.value);
  }

  // The schedule fields keep what the operator types key by key: an emptied field is not filled
  // in under the caret (typing 10 stays 10, not 110), the setting takes the typed number, and
  // once editing ends the field shows what it stands for.
  void scheduleFieldsKeepTyping()
  {
    addSite("solo.com", 1);
    out = Result();
    keep(showPublishToSitesDialog(), &out);
    auto *dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    QVERIFY(settled());
    dialog->scheduleBox()->tapBox();
    auto *interval = dialog->intervalField()->editor();
    auto *maximum = qobject_cast<QLineEdit *>(dialog->maximumField()->editor());
    // Focus, select-all, Delete and key clicks mimic an operator, so the field sees each
    // keystroke; setText would skip the key-by-key editing this test checks.
    const auto retype = [](QLineEdit *line, const QString &text) {
      line->activateWindow();
      line->setFocus();
      QVERIFY(QTest::qWaitFor([line] { return line->hasFocus(); }, testing::kComesWithinMs));
      line->selectAll();
      QTest::keyClick(line, Qt::Key_Delete);
      QTest::keyClicks(line, text);
    };
    retype(interval, QStringLiteral("10"));
    QCOMPARE(interval->text(), QStringLiteral("10"));
    QCOMPARE(dialog->setting()["cron"]["every"], 10);
    retype(maximum, QStringLiteral("5"));
    QCOMPARE(maximum->text(), QStringLiteral("5"));
    QCOMPARE(dialog->setting()["cron"]["max"], 5);
    QCOMPARE(interval->text(), QStringLiteral("10"));

    // Emptied, then left: the field shows the 1 it stood for.
    retype(maximum, QString());
    // An emptied maximum stays empty while being edited, but the setting already reads it as 1.
    QCOMPARE(maximum->text(), QString());
    QCOMPARE(dialog->setting()["cron"]["max"], 1);
    // Moving focus to interval ends editing of maximum, which then shows its 1; clearFocus does
    // the same for interval.
    retype(interval, QString());
    QCOMPARE(maximum->text(), QStringLiteral("1"));
    QCOMPARE(interval->text(), QString());
    interval->clearFocus();
    QCOMPARE(interval->text(), QStringLiteral("1"));
    QCOMPARE(dialog->setting()["cron"]["every"], 1);
    dialog->done();
    QTRY_VERIFY(out.done);
  }

  // A task name of blanks is refused at 确定 with "请输入任务名"; the alert stays.
  void blankTaskName()
  {
    const qint64 site = addSite("solo.com", 1);
    out = Result();
    keep(showPublishToSitesDialog(), &out);
    auto *dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    QVERIFY(settled());
    dialog->picker()->toggleSiteRow(site);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    auto *alert = waitForDialog<AlertBox>();
    QVERIFY(alert);
    auto *name = alert->findChild<TextInputField *>(QStringLiteral("taskName"));
    QVERIFY(name);
    // Three blanks are no name: the task name is judged trimmed.
    type(name, QStringLiteral("   "));
    QVERIFY(pressDialogButton(QStringLiteral("确定")));
    // The statement comes before the name is judged, so the refusal shows only after it is
    // accepted.
    QVERIFY(pressWhenShown(QStringLiteral("已阅读并承诺承担责任")));
    QVERIFY(waitForToast(QStringLiteral("请输入任务名")));
    // The alert stays the top layer and no result reaches out.
    QTRY_COMPARE(topDialogLayer(), alert);
    QVERIFY(!out.done);
  }

  // What 提交 refuses, and what a schedule-required opening asks.
  void submitRefusals_data()
  {
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nothing chosen") << false << ""
                                    << "请选择网站";
    // Ticking all and then unticking the only site leaves check_all with every listed row
    // excluded, which counts as nothing chosen.
    QTest::newRow("everything unticked") << false << "all,untick"
                                         << "请选择网站";
    // The second argument of showPublishToSitesDialog asks for a schedule; with a site ticked but
    // the schedule box untouched, submitting is refused.
    QTest::newRow("schedule off") << true << "tick"
                                  << "请开启并设置定时发布";
    // 24:00 fails the time format check that runs once the schedule is open.
    QTest::newRow("schedule check") << false << "tick,open,bad-start"
                                    << "请输入正确的开始时间格式：00:00";
  }
  void submitRefusals()
  {
    QFETCH(bool, required);
    QFETCH(QString, steps);
    QFETCH(QString, notice);
    const qint64 site = addSite("solo.com", 1);
    out = Result();
    keep(showPublishToSitesDialog(nullptr, required), &out);
    auto *dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    // SkipEmptyParts makes the nothing-chosen row run no steps at all.
    for (const QString &step : steps.split(u',', Qt::SkipEmptyParts)) {
      if (step == u"tick")
        dialog->picker()->toggleSiteRow(site);
      else if (step == u"all")
        dialog->picker()->selectAllBox()->tapBox();
      else if (step == u"untick")
        dialog->picker()->toggleSiteRow(site);
      else if (step == u"open")
        dialog->scheduleBox()->tapBox();
      else if (step == u"bad-start")
        type(dialog->startField(), QStringLiteral("24:00"));
    }
    // A step may leave an overlay up; clearing it first makes the toast awaited below the one from
    // submitting.
    if (isOverlayShown())
      tapOverlay();
    QTRY_VERIFY(!isOverlayShown());
    dialog->submitPublishSetting();
    QVERIFY(waitForToast(notice));
    QCOMPARE(topDialogLayer(), dialog);
    QVERIFY(!out.done);
  }

  // With a required schedule, 全选 asks first; 取消 changes nothing.
  void selectAllAsksWhenScheduled()
  {
    addSite("solo.com", 1);
    out = Result();
    Json given = defaultPublishSetting();
    given["title"] = "关键词库任务";
    keep(showPublishToSitesDialog(given, true), &out);
    auto *dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    dialog->picker()->selectAllBox()->tapBox();
    QVERIFY(waitForDialog<AlertBox>());
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QTRY_COMPARE(topDialogLayer(), dialog);
    QVERIFY(!dialog->picker()->selection()->checkAll());
    QTRY_VERIFY(!dialog->picker()->selectAllBox()->shownValue());
    dialog->picker()->selectAllBox()->tapBox();
    QVERIFY(waitForDialog<AlertBox>());
    // 继续 goes ahead: the one site is selected and counted.
    QVERIFY(pressDialogButton(QStringLiteral("继续")));
    QTRY_VERIFY(dialog->picker()->selection()->checkAll());
    QCOMPARE(dialog->countText(), QStringLiteral("共选中1个网站"));
  }

  // A group chosen while a search is on its way: the search's late answer never shows.
  void laterChoiceWins()
  {
    addSite("slow-one.com", 1);
    addSite("other.com", 3);
    // The registered web.search handler is copied so the replacement can hand every call on to it;
    // only a search whose keywords contain slow is held back 600 ms, once.
    const standin::Handler original = *f.backend->registry().find(QStringLiteral("web.search"));
    f.backend->registry().replace(QStringLiteral("web.search"), [original](standin::Call &call) {
      if (call.list("keywords").contains(QStringLiteral("slow")))
        call.deferOnce(600);
      return original(call);
    });
    out = Result();
    keep(showPublishToSitesDialog(), &out);
    auto *dialog = openedDialog<PublishToSitesDialog>();
    QVERIFY(dialog);
    type(dialog->picker()->searchField(), QStringLiteral("slow"));
    dialog->picker()->runSiteSearch();
    // The group is chosen right away, while the slow search is still pending.
    dialog->picker()->selectGroup(3);
    QVERIFY(settled()); // the slow answer is in as well
    // Only group 3's single site is listed, the search text is gone and gid is 3, so the later
    // group choice decided the list.
    QCOMPARE(dialog->picker()->sites()->size(), 1);
    QCOMPARE(jsonText(dialog->picker()->sites()->at(0)["title"]), QStringLiteral("站点 other.com"));
    QCOMPARE(jsonText(dialog->setting()["web"]["keyword"]), QString());
    QCOMPARE(dialog->setting()["web"]["gid"], 3);
  }

  void insertCodeOptions()
  {
    out = Result();
    keep(showInsertCodeOptionsDialog(), &out);
    auto *dialog = openedDialog<InsertCodeOptionsDialog>();
    QVERIFY(dialog);
    QVERIFY(dialog->groups()->size() >= 1);
    QCOMPARE(dialog->options().dump(), std::string(R"({"group_ids":[],"every":100,"max":1})"));
    dialog->insert();
    QVERIFY(waitForToast(QStringLiteral("请选择代码分组")));
    tapOverlay();

    const qint64 first = jsonInt(dialog->groups()->at(0)["id"]);
    QWidget *tile = cardOf(dialog->groupGrid(), first);
    QVERIFY(tile);
    // A click on the tile toggles its group, so two clicks leave group_ids empty; tapping the
    // tile's own box ticks it.
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(dialog->options()["group_ids"], Json::array());
    pickTileBox(tile)->tapBox();
    QCOMPARE(dialog->options()["group_ids"], Json::array({first}));
    // 0 is refused with a toast; 300 and 2 typed next are returned as typed.
    type(dialog->everyField(), QStringLiteral("0"));
    QVERIFY(waitForToast(QStringLiteral("不能小于1")));
    tapOverlay();
    type(dialog->everyField(), QStringLiteral("300"));
    type(dialog->maxField(), QStringLiteral("2"));
    shootBothSizes(QStringLiteral("insert_code_dialog"));
    QVERIFY(pressDialogButton(QStringLiteral("插入")));
    QTRY_VERIFY(out.done);
    QCOMPARE(out.value->dump(), Json({{"group_ids", {first}}, {"every", 300}, {"max", 2}}).dump());

    // Nothing is remembered.
    out = Result();
    keep(showInsertCodeOptionsDialog(), &out);
    dialog = openedDialog<InsertCodeOptionsDialog>();
    QVERIFY(dialog);
    // The second opening shows the defaults again although the last one returned 300 and 2.
    QCOMPARE(dialog->options().dump(), std::string(R"({"group_ids":[],"every":100,"max":1})"));
    QCOMPARE(dialog->everyField()->text(), QStringLiteral("100"));
  }

  void insertImageOptions()
  {
    const qint64 account = readyImageAccount();
    QVERIFY(account > 0);
    out = Result();
    keep(showInsertImageOptionsDialog(), &out);
    auto *dialog = openedDialog<InsertImageOptionsDialog>();
    QVERIFY(dialog);
    // Starts with no albums, every 100, replace on and no alignment; chosen source 0 is the local
    // library, listed first.
    QCOMPARE(dialog->options().dump(), std::string(R"({"album_ids":[],"every":100,"replace":true,"align":""})"));
    QCOMPARE(jsonInt(dialog->chosenSource()["id"]), 0);
    QVERIFY(dialog->sources().size() >= 2);
    const qint64 album = jsonInt(dialog->albums()->at(0)["id"]);

    // An AI account drops the albums; an album brings the local library back.
    dialog->sourceSelect()->pick(QString::number(account));
    // Picking the account stores it in album_ids as its negated id, so album and account choices
    // share one list.
    QTRY_COMPARE(dialog->options()["album_ids"], Json::array({-account}));
    QWidget *tile = cardOf(dialog->albumGrid(), album);
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    // Clicking an album replaces the account entry and switches the source select back to 0.
    QCOMPARE(dialog->options()["album_ids"], Json::array({album}));
    QCOMPARE(jsonInt(dialog->chosenSource()["id"]), 0);
    QCOMPARE(dialog->sourceSelect()->selectedId(), QStringLiteral("0"));

    // Positions: exactly one shows ticked; unticking 居中 goes back to 默认.
    dialog->alignBoxes()[2]->tapBox();
    // Box 2 sets center; tapping it again clears align to the empty default and box 0 takes the
    // tick back.
    QCOMPARE(jsonText(dialog->options()["align"]), QStringLiteral("center"));
    dialog->alignBoxes()[2]->tapBox();
    QCOMPARE(jsonText(dialog->options()["align"]), QString());
    QVERIFY(dialog->alignBoxes()[0]->shownValue());

    // The h2 rule names the character rule's fallback.
    dialog->h2Box()->tapBox();
    // Zero-width spaces (U+200B) are removed before comparing the character box's label.
    QCOMPARE(qobject_cast<TextLabel *>(dialog->characterBox()->label())->text().remove(QChar(0x200B)),
             QStringLiteral("每 "));
    dialog->characterBox()->tapBox();
    // After these two taps inserting is refused with 请设置配图选项; one more tap on the h2 box lets the
    // insert through.
    dialog->insert();
    QVERIFY(waitForToast(QStringLiteral("请设置配图选项")));
    tapOverlay();
    dialog->h2Box()->tapBox();
    type(dialog->everyField(), QStringLiteral("250"));
    shootBothSizes(QStringLiteral("insert_image_dialog"));
    QVERIFY(pressDialogButton(QStringLiteral("插入")));
    QTRY_VERIFY(out.done);
    // every is 0 although 250 was typed, since the character rule is off at insert.
    QCOMPARE(out.value->dump(), Json({{"album_ids", {album}}, {"every", 0}, {"replace", true}, {"align", ""}}).dump());

    // The next opening keeps the album that still exists, and the character rule off.
    out = Result();
    keep(showInsertImageOptionsDialog(), &out);
    dialog = openedDialog<InsertImageOptionsDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->options()["album_ids"], Json::array({album}));
    // The character rule stays off on reopening; ticking it restores every 100 and the field shows
    // 100, not the 250 typed last time.
    QVERIFY(!dialog->characterRule());
    dialog->characterBox()->tapBox();
    QCOMPARE(dialog->options()["every"], 100);
    QCOMPARE(dialog->everyField()->text(), QStringLiteral("100"));

    // An AI account chosen and inserted is the source of the next opening.
    dialog->sourceSelect()->pick(QString::number(account));
    // Inserting with the account chosen stores it, so the next opening starts from that account
    // and album_ids holds its negated id.
    QVERIFY(pressDialogButton(QStringLiteral("插入")));
    QTRY_VERIFY(out.done && out.value);
    out = Result();
    keep(showInsertImageOptionsDialog(), &out);
    dialog = openedDialog<InsertImageOptionsDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->options()["album_ids"], Json::array({-account}));
    QCOMPARE(jsonInt(dialog->chosenSource()["id"]), account);
  }

  // The editor's 图库配图 and 插入代码 go through the dialogs and put what they chose into the text.
  void editorInsertsThroughDialogs()
  {
    // Opens the editor on article 1, whose content is read first to show later that the inserts
    // changed it.
    Navigator::instance()->push(QStringLiteral("/article/edit"), Json{{"article_id", 1}});
    auto *page = current<ArticleEditPage>();
    QVERIFY(page);
    const QString before = page->field(QStringLiteral("content"))->text();

    // The Images tool opens InsertImageOptionsDialog; inserting with the first album puts an <img
    // tag into the content.
    qobject_cast<QAbstractButton *>(page->toolButton(ArticleTool::Images))->click();
    auto *images = openedDialog<InsertImageOptionsDialog>();
    QVERIFY(images);
    images->toggleAlbum(jsonInt(images->albums()->at(0)["id"]));
    QVERIFY(pressDialogButton(QStringLiteral("插入")));
    QTRY_VERIFY(page->field(QStringLiteral("content"))->text().contains(QStringLiteral("<img ")));
    QVERIFY(settled());

    // The Code tool goes through InsertCodeOptionsDialog; the snippet from the first group carries
    // class="promo".
    qobject_cast<QAbstractButton *>(page->toolButton(ArticleTool::Code))->click();
    auto *code = openedDialog<InsertCodeOptionsDialog>();
    QVERIFY(code);
    code->toggleGroup(jsonInt(code->groups()->at(0)["id"]));
    QVERIFY(pressDialogButton(QStringLiteral("插入")));
    QTRY_VERIFY(page->field(QStringLiteral("content"))->text().contains(QStringLiteral("class=\"promo\"")));
    QVERIFY(page->field(QStringLiteral("content"))->text() != before);
  }
};

TARVIK_TEST_MAIN(MediaDialogsTest)
#include "tst_media_dialogs.moc"
