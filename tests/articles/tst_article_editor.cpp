// The article editor and its tools driven as a user would against the stand-in backend, and the
// key order of the area's request wrappers.

#include "ai_writing/translation_choice.h"
#include "ai_writing/translation_settings_dialog.h"
#include "articles/article_edit_page.h"
#include "articles/article_requests.h"
#include "articles/article_tools.h"
#include "articles/category_choice_view.h"
#include "articles/category_picker_dialog.h"
#include "articles/category_tree_view.h"
#include "articles/register.h"
#include "articles_fixture.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/route_table.h"
#include "core/shell/side_menu.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tarvik;
using testing::saveShot;
using testing::settleOverlay;
using testing::waitForDialog;

namespace {

// A coroutine that finishes at once with `map`. Tests put it in place of a tool's dialog, so the
// tool goes on as if the user had filled the dialog in and confirmed it, without any dialog being
// shown.
QCoro::Task<std::optional<Json>> answerWithMap(Json map)
{
  co_return map;
}

// Finishes at once with no answer, as a dialog does when it is closed without confirming.
QCoro::Task<std::optional<Json>> answerNothing()
{
  co_return std::nullopt;
}

// Finishes at once with true, in place of a yes/no confirmation.
QCoro::Task<bool> answerYes()
{
  co_return true;
}

} // namespace

// Drives the article editor through its page, its buttons and its tool runner against the test
// backend. Dialogs are answered either through their buttons or by replacing the tool dialogs with
// the coroutines above.
class ArticleEditorTest : public QObject {
  Q_OBJECT
  ArticlesFixture f;

  // Pushes the editor route and waits until the busy overlay of the initial load has gone, then
  // runs pending events. Returns nullptr when the current page is not an editor or loading does
  // not finish within kComesWithinMs.
  ArticleEditPage *openEditor(std::optional<Json> arguments)
  {
    Navigator::instance()->push(QStringLiteral("/article/edit"), arguments);
    auto *page = qobject_cast<ArticleEditPage *>(Navigator::instance()->currentPage());
    if (!page || !QTest::qWaitFor([] { return overlayKind() != OverlayKind::Busy; }, testing::kComesWithinMs))
      return nullptr;
    testing::runPendingEvents();
    return page;
  }

  // Asks the backend for article "1" and takes the id it hands back, rather than assuming the
  // number.
  qint64 firstArticleId()
  {
    return f.call({{"method", "article.get"}, {"article_id", "1"}})["article"]["id"].get<qint64>();
  }

  // Presses "保存" and answers its alert: ticks "另存为新文章" when `asNew`, then 确定.
  AlertBox *pressSave(ArticleEditPage *page, bool asNew)
  {
    // A previous alert hands its result on through the event queue; let it arrive first.
    QCoreApplication::processEvents();
    qobject_cast<QAbstractButton *>(page->findChild<QWidget *>(QStringLiteral("saveArticle")))->click();
    auto *alert = waitForDialog<AlertBox>();
    // nullptr means no alert came up. Ticking the checkbox before 确定 makes this a save-as-new.
    if (!alert)
      return nullptr;
    if (asNew)
      alert->findChild<LabeledCheckbox *>(QStringLiteral("saveAsNew"))->tapBox();
    pressDialogButton(QStringLiteral("确定"));
    return alert;
  }

  // Opens the picker through the category view's add button and waits until the list is loaded and
  // not busy. It taps the category's uni_key, looked up by name through the backend, and waits
  // until the picker has closed.
  void pickCategory(ArticleEditPage *page, const QString &name)
  {
    qobject_cast<QAbstractButton *>(page->categoryView()->addButton())->click();
    auto *picker = waitForDialog<ArticleCategoryPickerDialog>();
    QVERIFY(picker);
    QTRY_VERIFY(!picker->categoryList().empty() && overlayKind() != OverlayKind::Busy);
    const standin::Json entry = f.category(name.toUtf8().constData());
    picker->tree()->tapKey(QString::fromStdString(entry["uni_key"].get<std::string>()));
    QTRY_VERIFY(topDialogLayer() == nullptr);
  }

  // Types `text` over the field's whole text as a person would: Chinese arrives through the input
  // method as one committed string.
  void typeInto(ArticleEditPage *page, const char *key, const QString &text)
  {
    // Selecting all and pressing Delete empties the field first, so typing an empty text clears
    // the field. Non-empty text is then inserted in one committed input-method event.
    QWidget *editor = page->field(QString::fromLatin1(key))->editor();
    editor->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
      line->selectAll();
    else
      qobject_cast<QPlainTextEdit *>(editor)->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    if (text.isEmpty())
      return;
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(editor, &typed);
  }

private slots:
  // The routes are registered once for the whole run.
  void initTestCase() { ArticlesFixture::registerPages(); }

  void init()
  {
    // The tool dialogs are reset to their defaults, because several tests replace them and each
    // test must start from the real dialogs.
    f.start();
    articleToolDialogs() = defaultArticleToolDialogs();
    // An opener below the editor: the page stack never gives up its last page.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/article"));
  }

  void cleanup() { f.stop(); }

  // Each wrapper sends its keys in the backend's order, with the values it was given.
  void requestKeys_data()
  {
    // Each row gives the keys the request must send, in order, and the full request as it should
    // go out.
    keyOrderColumns();
    keyOrderRow("category save", {"id", "name", "parent_id"},
                R"({"method":"article.cate.save","id":"0","name":"茶","parent_id":"4"})");
    keyOrderRow("category delete", {"cate_id"}, R"({"method":"article.cate.delete","cate_id":"9"})");
    keyOrderRow("get", {"article_id"}, R"({"method":"article.get","article_id":"3"})");
    // The save wrapper sends the map's keys in the map's order and appends method last. Numbers
    // become strings ("id" 0 becomes "0"), the cate_list array becomes an object keyed by index
    // ("0"), and a one-element path list becomes the plain string.
    keyOrderRowMethodPlaced(
        "save: the map's keys, then method", {"id", "title", "keywords", "cate_list", "extra", "method"},
        R"({"id":"0","title":"标题","keywords":["a","b"],"cate_list":{"0":{"uni_key":"k3m9q2","path":"新闻"}},)"
        R"("extra":{"x":"1"},"method":"article.save"})");
    // The editor deletes through the list's wrapper, every key but `check_ids` at its default (an
    // empty `uncheck_ids` sends no field).
    keyOrderRow(
        "delete one article from the editor", {"status", "check_all", "check_ids", "cate_id", "keyword_id", "keywords"},
        R"({"method":"article.delete","status":"0","check_all":"false","check_ids":"7","cate_id":"0","keyword_id":"0",)"
        R"("keywords":""})");
    // The "ext" value names the method ("excel" gives article.export.excel) and is not sent as a
    // key. Booleans become "true"/"false". A snapshot of check-all with id 5 gives check_all
    // "true" and check_ids "5", and the scope's 1, 0, 0 fill status, cate_id and keyword_id.
    keyOrderRow(
        "export",
        {"field", "clear_html", "prefix", "status", "check_all", "check_ids", "cate_id", "keyword_id", "keywords"},
        R"({"method":"article.export.excel","field":["title","content"],"clear_html":"true","prefix":"false",)"
        R"("status":"1","check_all":"true","check_ids":"5","cate_id":"0","keyword_id":"0","keywords":""})");
    // An empty content is still sent, as "".
    keyOrderRow("title", {"api_id", "content"}, R"({"method":"article.title.take","api_id":"2","content":""})");
    keyOrderRow("summary", {"api_id", "content"}, R"({"method":"article.desc.take","api_id":"2","content":"正文"})");
    keyOrderRow("local keywords", {"content"}, R"({"method":"article.keyword.take","content":"正文"})");
    keyOrderRow("writing", {"api_id", "title", "keywords", "script"},
                R"({"method":"article.write","api_id":"2","title":"题","keywords":["a","b"],"script":"{}"})");
    // An empty keyword array drops the keywords key entirely.
    keyOrderRow("writing without keywords", {"api_id", "title", "script"},
                R"({"method":"article.write","api_id":"2","title":"题","script":"{}"})");
    keyOrderRow("translation", {"trans_name", "query", "from", "to"},
                R"({"method":"ai.trans","trans_name":"百度翻译","query":"你好","from":"auto","to":"en"})");
    // album_ids [1] becomes "1" and keywords ["k"] becomes "k". The options not given are filled
    // in: every "0", replace "false", align "".
    keyOrderRow(
        "images without every", {"content", "album_ids", "keywords", "every", "replace", "align"},
        R"({"method":"article.img.insert","content":"正文","album_ids":"1","keywords":"k","every":"0","replace":"false","align":""})");
    // group_ids [1,2] goes out as the string list gid_list ["1","2"]. The missing every and max
    // are sent as "100" and "1".
    keyOrderRow("code without every and max", {"content", "gid_list", "every", "max"},
                R"({"method":"article.code.insert","content":"正文","gid_list":["1","2"],"every":"100","max":"1"})");
  }
  void requestKeys()
  {
    // Keyed by the same tags as the data rows, each entry builds its request through the real
    // wrapper.
    static const QHash<QString, WireSender> senders{
        {"category save", [] { return saveArticleCategory(0, QStringLiteral("茶"), 4); }},
        {"category delete", [] { return deleteArticleCategory(9); }},
        {"get", [] { return getArticle(3); }},
        {"save: the map's keys, then method",
         [] {
           return saveArticle(Json{{"id", 0},
                                   {"title", "标题"},
                                   {"keywords", {"a", "b"}},
                                   {"cate_list", Json::array({Json{{"uni_key", "k3m9q2"}, {"path", {"新闻"}}}})},
                                   {"extra", Json{{"x", "1"}}}});
         }},
        {"delete one article from the editor",
         [] { return deleteArticles({.selection = SelectionSnapshot::single(7)}); }},
        {"export",
         [] {
           return exportArticles(
               Json{{"ext", "excel"}, {"field", {"title", "content"}}, {"clear_html", true}, {"prefix", false}},
               ArticleScope{SelectionSnapshot(true, {5}, {}), 1, 0, 0, QString()});
         }},
        {"title", [] { return extractTitleWithAi(2, QString()); }},
        {"summary", [] { return extractDescriptionWithAi(2, QStringLiteral("正文")); }},
        {"local keywords", [] { return extractKeywords(QStringLiteral("正文")); }},
        {"writing",
         [] {
           return writeArticleWithAi(2, QStringLiteral("题"), Json{"a", "b"}, QStringLiteral("{}"));
         }},
        {"writing without keywords",
         [] { return writeArticleWithAi(2, QStringLiteral("题"), Json::array(), QStringLiteral("{}")); }},
        {"translation",
         [] {
           return translateText(QStringLiteral("百度翻译"), QStringLiteral("你好"), QStringLiteral("auto"),
                                QStringLiteral("en"));
         }},
        {"images without every",
         [] {
           return insertImagesIntoArticle(QStringLiteral("正文"), Json{{"album_ids", {1}}}, Json{"k"});
         }},
        {"code without every and max",
         [] {
           return insertSnippetsIntoArticle(QStringLiteral("正文"), Json{{"group_ids", {1, 2}}});
         }},
    };
    checkKeyOrder(senders);
  }

  // A translation of an empty text asks nobody.
  void emptyTextIsNotSent()
  {
    QList<standin::Json> log;
    // Every ai.trans request that reaches the backend is appended to `log`.
    f.record(QStringLiteral("ai.trans"), &log);
    const Json answer = QCoro::waitFor(
        translateText(QStringLiteral("百度翻译"), QString(), QStringLiteral("auto"), QStringLiteral("en")));
    // An empty text is answered at once with code 0 and an empty res. The empty log shows that no
    // request reached the backend.
    QCOMPARE(answer, (Json{{"code", 0}, {"res", ""}}));
    QVERIFY(log.isEmpty());
  }

  // What the editor loads and shows for the arguments it is opened with.
  void opening_data()
  {
    // Row arguments are the JSON map handed to the route.
    QTest::addColumn<QString>("arguments"); // "none" for no map; "$id" is a stored article's id
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("frameTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no arguments: a new article, nothing loaded") << "none" << false << "新增文章"
                                                                 << ""
                                                                 << ""
                                                                 << "";
    QTest::newRow("article 0: a new article, nothing loaded") << R"({"article_id":0})" << false << "新增文章"
                                                              << ""
                                                              << ""
                                                              << "";
    // For a stored article, the title handed with the arguments is ignored in favour of the loaded
    // one.
    QTest::newRow("a stored article") << R"({"article_id":$id,"title":"不用"})" << true << "编辑文章"
                                      << "绿茶的冲泡方法"
                                      << "绿茶,冲泡,茶叶"
                                      << "";
    // For a missing article, the editor keeps the handed title, shows the not-found toast and
    // stays a new article.
    QTest::newRow("a missing article keeps the handed title")
        << R"({"article_id":9999,"title":"保留"})" << true << "新增文章"
        << "保留"
        << ""
        << "文章不存在或已删除";
    // Without an article_id nothing is loaded. The handed keywords list is shown joined with
    // commas, and the handed categories are shown by their names.
    QTest::newRow("manual writing: handed keys and categories")
        << R"({"title":"手写","keywords":["甲","乙"],"cate_keys":["k3m9q2"],"cate_list":[{"uni_key":"k3m9q2","name":"新闻资讯"}]})"
        << false << "新增文章"
        << "手写"
        << "甲,乙"
        << "";
  }
  void opening()
  {
    QFETCH(QString, arguments);
    QFETCH(bool, requested);
    QFETCH(QString, frameTitle);
    QFETCH(QString, title);
    QFETCH(QString, keywords);
    QFETCH(QString, toast);
    // The placeholder is filled in here, because data rows are built before any article id can be
    // asked for.
    if (arguments.contains(QStringLiteral("$id")))
      arguments.replace(QStringLiteral("$id"), QString::number(firstArticleId()));
    QList<standin::Json> log;
    f.record(QStringLiteral("article.get"), &log);
    // "none" pushes the route with no argument map at all, which differs from pushing an empty
    // map.
    const std::optional<Json> map =
        arguments == u"none" ? std::nullopt : std::optional<Json>(Json::parse(arguments.toStdString()));
    ArticleEditPage *page = openEditor(map);
    QVERIFY(page);
    // Exactly one article.get is expected when the editor loads an article, and none otherwise.
    QCOMPARE(log.size(), requested ? 1 : 0);
    QCOMPARE(overlayText(), toast);
    settleOverlay();
    QCOMPARE(page->frame()->title(), frameTitle);
    QCOMPARE(page->field(QStringLiteral("title"))->text(), title);
    QCOMPARE(page->field(QStringLiteral("keywords"))->text(), keywords);
    // Only the manual-writing row brings categories without loading. The other rows that load
    // nothing show no chips, and a stored article shows its category path as "parent > child".
    if (QTest::currentDataTag() == QByteArray("manual writing: handed keys and categories"))
      QCOMPARE(page->categoryView()->chipLabels(), QStringList{QStringLiteral("新闻资讯")});
    else if (!requested)
      QVERIFY(page->categoryView()->chipLabels().isEmpty());
    if (QTest::currentDataTag() == QByteArray("a stored article"))
      QCOMPARE(page->categoryView()->chipLabels(), QStringList{QStringLiteral("新闻资讯 > 行业动态")});
  }

  // A new article written, saved, saved again as a new one, translated and deleted.
  void writeSaveTranslateDelete()
  {
    // A translation account is set up and "en" is stored as the target, so the translation dialog
    // opens ready with that target.
    f.readyTranslation();
    GlobalState::settingsStore->writeText(translationToKey, QStringLiteral("en"));
    ArticleEditPage *page = openEditor(std::nullopt);
    QVERIFY(page);
    typeInto(page, "title", QStringLiteral("白茶的储存"));
    typeInto(page, "content", QStringLiteral("<p>白茶要避光防潮。</p>"));
    // The keywords mix a full-width comma, spaces, a repeat and a trailing comma. They are stored
    // as ["白茶","储存"], split on both commas, trimmed, with the repeat and the empty entry dropped,
    // and the field is rewritten the same way.
    typeInto(page, "keywords", QStringLiteral("白茶，储存, 白茶 ,"));
    typeInto(page, "description", QStringLiteral("储存白茶的要点"));
    pickCategory(page, QStringLiteral("公司新闻"));
    QTRY_COMPARE(page->categoryView()->chipLabels(), QStringList{QStringLiteral("新闻资讯 > 公司新闻")});
    saveShot(QStringLiteral("article_editor_new.png"));

    // After the first save the article has an id, so the frame title changes from 新增文章 to 编辑文章.
    QVERIFY(pressSave(page, false));
    QTRY_COMPARE(page->frame()->title(), QStringLiteral("编辑文章"));
    QTRY_VERIFY(topDialogLayer() == nullptr);
    QCOMPARE(overlayText(), QStringLiteral("文章保存成功"));
    const qint64 id = jsonInt(page->article()["id"]);
    const standin::Json stored = f.call({{"method", "article.get"}, {"article_id", std::to_string(id)}})["article"];
    QCOMPARE(stored["keywords"], (standin::Json{"白茶", "储存"}));
    QCOMPARE(stored["cate_keys"], standin::Json::array({f.category("公司新闻")["uni_key"]}));
    QCOMPARE(stored["description"], "储存白茶的要点");
    // The page's result holds the saved record, which is what it hands back when the user goes
    // back.
    QCOMPARE(page->result()["id"], id);
    QCOMPARE(page->field(QStringLiteral("keywords"))->text(), QStringLiteral("白茶,储存"));

    // Save as new: a second article whose parent is the first; the first stays as stored. The
    // success toast takes no keys: typing waits until it has gone.
    QTRY_COMPARE_WITH_TIMEOUT(overlayKind(), OverlayKind::None, testing::kComesWithinMs);
    typeInto(page, "title", QStringLiteral("白茶的储存（二）"));
    QVERIFY(pressSave(page, true));
    // The copy gets a larger id, and its parent_id points at the first article. The first
    // article's stored title is unchanged.
    QTRY_VERIFY(jsonInt(page->article()["id"]) > id);
    const qint64 copy = jsonInt(page->article()["id"]);
    QCOMPARE(jsonInt(page->article()["parent_id"]), id);
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", std::to_string(id)}})["article"]["title"], "白茶的储存");
    QTRY_VERIFY(topDialogLayer() == nullptr);

    // Translation through the translation dialog.
    qobject_cast<QAbstractButton *>(page->toolButton(ArticleTool::Translation))->click();
    auto *settings = waitForDialog<TranslationSettingsDialog>();
    QVERIFY(settings);
    QTRY_VERIFY(!settings->accounts().empty() && overlayKind() != OverlayKind::Busy);
    QVERIFY(pressDialogButton(QStringLiteral("翻译")));
    QTRY_COMPARE(page->field(QStringLiteral("title"))->text(), QStringLiteral("[en] 白茶的储存（二）"));
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(page->field(QStringLiteral("keywords"))->text(), QStringLiteral("[en] 白茶,[en] 储存"));
    QCOMPARE(page->field(QStringLiteral("description"))->text(), QStringLiteral("[en] 储存白茶的要点"));
    saveShot(QStringLiteral("article_editor_translated.png"));

    // Deleting: the page closes with {"is_delete": true}, the article is gone.
    qobject_cast<QAbstractButton *>(page->findChild<QWidget *>(QStringLiteral("deleteArticle")))->click();
    QVERIFY(waitForDialog<AlertBox>());
    // The guard becomes null once the page is destroyed, which shows that deleting closed the
    // editor.
    QPointer<ArticleEditPage> guard(page);
    QVERIFY(pressDialogButton(QStringLiteral("确定")));
    QTRY_VERIFY(!guard);
    // Only the copy, the article on screen, is deleted. The first article remains.
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", std::to_string(copy)}})["code"], standin::NotFoundCode);
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", std::to_string(id)}})["code"], 0);
  }

  // Going back hands the record of the last save; a deletion, sent with the list's delete keys,
  // hands {"is_delete": true}; deleting an article never stored sends nothing and hands an empty map.
  void resultHandedBack_data()
  {
    QTest::addColumn<QString>("ending");
    // "saved" compares only the handed id; "deleted" and JSON texts compare the whole map.
    QTest::addColumn<QString>("handed"); // "saved", "deleted" or the exact JSON
    QTest::addColumn<int>("deletes");
    QTest::newRow("back without saving") << "back"
                                         << "{}" << 0;
    QTest::newRow("back after a save") << "save"
                                       << "saved" << 0;
    QTest::newRow("deleted") << "delete"
                             << "deleted" << 1;
    QTest::newRow("new article deleted") << "delete new"
                                         << "{}" << 0;
  }
  void resultHandedBack()
  {
    QFETCH(QString, ending);
    QFETCH(QString, handed);
    QFETCH(int, deletes);
    QList<standin::Json> log;
    f.record(QStringLiteral("article.delete"), &log);
    const bool fresh = ending == u"delete new";
    // push returns a task that finishes with whatever the page hands back on closing. A fresh page
    // gets an empty map, so it has no stored article.
    auto opened = Navigator::instance()->push(QStringLiteral("/article/edit"),
                                              fresh ? Json::object() : Json{{"article_id", firstArticleId()}});
    auto *page = qobject_cast<ArticleEditPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    if (ending == u"back") {
      page->frame()->goBack();
    } else if (ending == u"save") {
      QVERIFY(pressSave(page, false));
      QTRY_VERIFY(topDialogLayer() == nullptr);
      page->frame()->goBack();
    } else {
      qobject_cast<QAbstractButton *>(page->findChild<QWidget *>(QStringLiteral("deleteArticle")))->click();
      QVERIFY(waitForDialog<AlertBox>());
      QVERIFY(pressDialogButton(QStringLiteral("确定")));
    }
    // Waiting for the task needs the page to have closed in every branch above.
    const Json result = QCoro::waitFor(std::move(opened));
    if (handed == u"saved")
      QCOMPARE(result["id"], firstArticleId());
    else if (handed == u"deleted")
      QCOMPARE(result, (Json{{"is_delete", true}}));
    else
      QCOMPARE(result, Json::parse(handed.toStdString()));
    QCOMPARE(log.size(), deletes);
    if (deletes > 0)
      QCOMPARE(sentKeys(log[0]),
               (QStringList{"method", "status", "check_all", "check_ids", "cate_id", "keyword_id", "keywords"}));
  }

  // Leaving with edits asks 保存 / 放弃 / 取消, by the back button and by the rail alike; a form
  // that matches what was loaded (also after an edit typed back) leaves at once.
  void leavingWithEdits_data()
  {
    QTest::addColumn<QString>("road");
    // "=" types another title and then the loaded title again, so the form ends up matching what
    // was loaded.
    QTest::addColumn<QString>("typed");  // the title typed over the loaded one; empty: none
    QTest::addColumn<QString>("answer"); // the alert's button; empty: no alert expected
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QString>("stored"); // the title on the backend afterwards; empty: unchanged
    QTest::newRow("back, unchanged") << "back"
                                     << ""
                                     << "" << true << "";
    QTest::newRow("back, edit typed back") << "back"
                                           << "="
                                           << "" << true << "";
    QTest::newRow("back, 取消") << "back"
                                << "新标题"
                                << "取消" << false << "";
    QTest::newRow("back, 放弃") << "back"
                                << "新标题"
                                << "放弃" << true << "";
    QTest::newRow("back, 保存") << "back"
                                << "新标题"
                                << "保存" << true << "新标题";
    QTest::newRow("rail, unchanged") << "rail"
                                     << ""
                                     << "" << true << "";
    QTest::newRow("rail, 取消") << "rail"
                                << "新标题"
                                << "取消" << false << "";
    QTest::newRow("rail, 放弃") << "rail"
                                << "新标题"
                                << "放弃" << true << "";
    QTest::newRow("rail, 保存") << "rail"
                                << "新标题"
                                << "保存" << true << "新标题";
  }
  void leavingWithEdits()
  {
    QFETCH(QString, road);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(bool, leaves);
    QFETCH(QString, stored);
    const qint64 id = firstArticleId();
    const standin::Json before = f.call({{"method", "article.get"}, {"article_id", std::to_string(id)}})["article"];
    auto opened = Navigator::instance()->push(QStringLiteral("/article/edit"), Json{{"article_id", id}});
    QPointer<ArticleEditPage> page = qobject_cast<ArticleEditPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QTRY_VERIFY(!page->field(QStringLiteral("title"))->text().isEmpty());
    if (typed == u"=") {
      typeInto(page, "title", QStringLiteral("临时"));
      typeInto(page, "title", QString::fromStdString(before["title"].get<std::string>()));
    } else if (!typed.isEmpty()) {
      typeInto(page, "title", typed);
    }
    // The rail road leaves by selecting the first section of the side menu instead of the back
    // button.
    if (road == u"back")
      page->frame()->goBack();
    else
      page->frame()->sideMenu()->onSectionSelected(0);
    if (!answer.isEmpty()) {
      auto *alert = waitForDialog<AlertBox>();
      QVERIFY(alert);
      QCOMPARE(alert->findChild<TextLabel *>(QStringLiteral("alertTitle"))->text(), QStringLiteral("未保存的修改"));
      saveShot(QStringLiteral("article_editor_leaving.png"));
      QVERIFY(pressDialogButton(answer));
    }
    // A page that stays has its alert closed, survives 100 ms and keeps the typed title.
    if (leaves) {
      QTRY_VERIFY(!page);
    } else {
      QTRY_VERIFY(topDialogLayer() == nullptr);
      QVERIFY(testing::staysTrueFor(100, [&page] { return !page.isNull(); }));
      QCOMPARE(page->field(QStringLiteral("title"))->text(), typed); // the typed text is kept
    }
    // Only 保存 changes the stored title; 放弃, 取消 and an unchanged form leave it as loaded.
    const standin::Json after = f.call({{"method", "article.get"}, {"article_id", std::to_string(id)}})["article"];
    QCOMPARE(QString::fromStdString(after["title"].get<std::string>()),
             stored.isEmpty() ? QString::fromStdString(before["title"].get<std::string>()) : stored);
    // Only the back road's task is awaited. Leaving without saving hands an empty map, and 保存
    // hands the saved record with the new title.
    if (road == u"back" && leaves) {
      const Json result = QCoro::waitFor(std::move(opened));
      if (stored.isEmpty())
        QCOMPARE(result, Json::object());
      else
        QCOMPARE(result["title"], Json(stored.toStdString()));
    }
  }

  // Save as new works on a copy: after a failure the article keeps its id and parent, and the
  // next plain save updates the stored article; after a success both take the backend's values.
  void saveAsNewIds_data()
  {
    QTest::addColumn<bool>("fails");
    QTest::newRow("failure") << true;
    QTest::newRow("success") << false;
  }
  void saveAsNewIds()
  {
    QFETCH(bool, fails);
    const qint64 id = firstArticleId();
    ArticleEditPage *page = openEditor(Json{{"article_id", id}});
    QVERIFY(page);
    QList<standin::Json> log;
    // The real handler is kept so it can be put back after the failing answer.
    const standin::Handler real = *f.backend->registry().find(QStringLiteral("article.save"));
    if (fails)
      f.answerWith(QStringLiteral("article.save"), {{"code", 500}, {"msg", "保存失败，请重试"}});
    f.record(QStringLiteral("article.save"), &log);
    AlertBox *alert = pressSave(page, true);
    QVERIFY(alert);
    // Save-as-new sends id "0" and the current id as parent_id, as strings.
    QTRY_COMPARE(log.size(), 1);
    QCOMPARE(log[0]["id"], "0");
    QCOMPARE(log[0]["parent_id"], std::to_string(id));
    if (fails) {
      // On failure the backend's msg is shown and the alert stays open. The page keeps its id and
      // a parent_id of 0, because the changed copy is thrown away.
      QTRY_COMPARE(overlayText(), QStringLiteral("保存失败，请重试"));
      QCOMPARE(topDialog<AlertBox>(), alert); // the alert stays
      QCOMPARE(jsonInt(page->article()["id"]), id);
      QCOMPARE(jsonInt(page->article()["parent_id"]), 0);
      settleOverlay();
      QVERIFY(pressDialogButton(QStringLiteral("取消")));
      QTRY_VERIFY(topDialogLayer() == nullptr);
      // Putting back the real handler and saving plainly must then update the original article,
      // whose id stays the same.
      QTRY_VERIFY(!page->isActionRunning()); // the alert's opener resumes in a later turn of the event loop
      f.backend->registry().replace(QStringLiteral("article.save"), real);
      QVERIFY(pressSave(page, false));
      QTRY_VERIFY(topDialogLayer() == nullptr);
      QCOMPARE(jsonInt(page->article()["id"]), id);
    } else {
      // On success the page takes the new id and the original becomes its parent.
      QTRY_VERIFY(topDialogLayer() == nullptr);
      QVERIFY(jsonInt(page->article()["id"]) > id);
      QCOMPARE(jsonInt(page->article()["parent_id"]), id);
    }
  }

  // A save with an empty title or content stops at the field's check; the alert stays.
  void saveValidates()
  {
    ArticleEditPage *page = openEditor(Json{{"article_id", firstArticleId()}});
    QVERIFY(page);
    QList<standin::Json> log;
    f.record(QStringLiteral("article.save"), &log);
    // Emptying the content makes the save stop at the content check before any request is sent.
    typeInto(page, "content", QString());
    AlertBox *alert = pressSave(page, false);
    QVERIFY(alert);
    QTRY_COMPARE(overlayText(), QStringLiteral("输入文章内容"));
    // No article.save arrives within 50 ms, and the alert stays on top for another try.
    QVERIFY(testing::staysTrueFor(50, [&log] { return log.isEmpty(); }));
    QCOMPARE(topDialog<AlertBox>(), alert);
  }

  // Each tool: what it asks for, what it sends, which field takes the answer.
  void tools_data()
  {
    QTest::addColumn<int>("tool");
    // "$gpt" is replaced by the id of the account set up in the test. "yes" marks the
    // local-keywords row, whose only dialog is a confirmation.
    QTest::addColumn<QString>("dialog"); // the dialog's answer as JSON; "none" when it is closed
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // the field's text afterwards; "=" unchanged
    QTest::newRow("title") << int(ArticleTool::Title) << R"({"api_id":$gpt})"
                           << "article.title.take"
                           << "title"
                           << "选择合适的水温";
    QTest::newRow("summary")
        << int(ArticleTool::Summary) << R"({"api_id":$gpt})"
        << "article.desc.take"
        << "description"
        << "选择合适的水温 绿茶细嫩，水温以80℃左右为宜，过烫的水会烫熟茶叶，使茶汤发苦。 掌握投茶量 "
           "一般每150毫升水放3克茶叶，喜欢浓一些可以适当增加。 冲泡时间 第一泡约1分钟即可出汤，之后每泡可延长20秒。";
    QTest::newRow("AI keywords") << int(ArticleTool::AiKeywords) << R"({"api_id":$gpt})"
                                 << "article.keywords.take"
                                 << "keywords"
                                 << "水温,茶叶,选择,择合,合适";
    // A closed picker and an account id of 0 both stop the tool before any request, and the field
    // is left unchanged.
    QTest::newRow("picker closed") << int(ArticleTool::Title) << "none"
                                   << "article.title.take"
                                   << "title"
                                   << "=";
    QTest::newRow("no account") << int(ArticleTool::Title) << R"({"api_id":0})"
                                << "article.title.take"
                                << "title"
                                << "=";
    QTest::newRow("local keywords") << int(ArticleTool::LocalKeywords) << "yes"
                                    << "article.keyword.take"
                                    << "keywords"
                                    << "水温,茶叶,选择,择合,合适,绿茶,茶细,细嫩";
    QTest::newRow("writing")
        << int(ArticleTool::Writing) << "{\"api_id\":$gpt,\"script\":\"{\\\"mode\\\":\\\"01\\\",\\\"words\\\":150}\"}"
        << "article.write"
        << "content"
        << "<p>谈到绿茶的冲泡方法，很多人首先想到的是绿茶。其实，真正值得关注的是它在日常中的实际用处。</p>";
    // Inserted images and code are counted, not compared as whole texts.
    QTest::newRow("images") << int(ArticleTool::Images)
                            << R"({"album_ids":[],"every":100,"replace":true,"align":"center"})"
                            << "article.img.insert"
                            << "content"
                            << "images";
    QTest::newRow("code") << int(ArticleTool::Code) << R"({"group_ids":[],"every":1000,"max":1})"
                          << "article.code.insert"
                          << "content"
                          << "code";
  }
  void tools()
  {
    QFETCH(int, tool);
    QFETCH(QString, dialog);
    QFETCH(QString, method);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const qint64 gpt = f.readyTextAccount();
    dialog.replace(QStringLiteral("$gpt"), QString::number(gpt));
    // "none" and "yes" both give no answer map. The "yes" row still runs, because its tool only
    // asks the confirmation, which answerYes answers.
    const std::optional<Json> answer =
        dialog == u"none" || dialog == u"yes" ? std::nullopt : std::optional<Json>(Json::parse(dialog.toStdString()));
    // Every dialog opener is replaced by the same answer; each tool calls only the ones it needs.
    ArticleToolDialogs &dialogs = articleToolDialogs();
    const auto open = [answer] { return answer ? answerWithMap(*answer) : answerNothing(); };
    dialogs.gptAccount = open;
    dialogs.writingOptions = open;
    dialogs.insertImage = open;
    dialogs.insertCode = open;
    dialogs.confirmLocalKeywords = answerYes;

    ArticleEditPage *page = openEditor(Json{{"article_id", firstArticleId()}});
    QVERIFY(page);
    const QString before = page->field(field)->text();
    QList<standin::Json> log;
    f.record(method, &log);
    // The tool is awaited to its end, and then the busy overlay must clear before the field is
    // read.
    QCoro::waitFor(runArticleTool(QPointer<ArticleEditPage>(page), ArticleTool(tool)));
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    const QString after = page->field(field)->text();
    if (expected == u"=") {
      QVERIFY(log.isEmpty());
      QCOMPARE(after, before);
      return;
    }
    QCOMPARE(log.size(), 1);
    if (expected == u"images") {
      // Three images are expected, one after each h2 heading, with center alignment written as an
      // inline style.
      QCOMPARE(after.count(QStringLiteral("<img ")), 3); // one after each h2 heading
      QVERIFY(after.contains(QStringLiteral("style=\"text-align:center\"")));
    } else if (expected == u"code") {
      QCOMPARE(after.count(QStringLiteral("class=\"promo\"")), 1);
    } else {
      QCOMPARE(after, expected);
    }
    // The tools never save.
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", "1"}})["article"][field.toStdString()],
             Json(field == u"keywords" ? Json(Json::parse(R"(["绿茶","冲泡","茶叶"])")) : Json(before.toStdString())));
  }

  // Assisted writing needs a title but not a content; the keywords travel only when there are any.
  void writingPreconditions_data()
  {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("keywordsSent");
    QTest::newRow("no title: nothing sent") << ""
                                            << "a" << 0 << false;
    QTest::newRow("title, no content, no keywords") << "标题"
                                                    << "" << 1 << false;
    QTest::newRow("title and keywords") << "标题"
                                        << "甲,乙" << 1 << true;
  }
  void writingPreconditions()
  {
    QFETCH(QString, title);
    QFETCH(QString, keywords);
    QFETCH(int, requests);
    QFETCH(bool, keywordsSent);
    const qint64 gpt = f.readyTextAccount();
    // The writing dialog always answers with the set-up account and an empty script.
    articleToolDialogs().writingOptions = [gpt] { return answerWithMap(Json{{"api_id", gpt}, {"script", "{}"}}); };
    ArticleEditPage *page = openEditor(std::nullopt);
    QVERIFY(page);
    typeInto(page, "title", title);
    typeInto(page, "keywords", keywords);
    QList<standin::Json> log;
    f.record(QStringLiteral("article.write"), &log);
    QCoro::waitFor(runArticleTool(QPointer<ArticleEditPage>(page), ArticleTool::Writing));
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(log.size(), requests);
    // Without a title nothing is sent, and the title check's toast is shown.
    if (requests == 0) {
      QCOMPARE(overlayText(), QStringLiteral("输入文章标题"));
      return;
    }
    // Keywords travel only when the field holds some. The written content replaces the field and
    // starts with an h2 heading.
    QCOMPARE(log[0].contains("keywords"), keywordsSent);
    QVERIFY(page->field(QStringLiteral("content"))->text().startsWith(QStringLiteral("<h2>")));
  }

  // A translation run stops at the first failure: what was translated before it stays, the
  // keywords stay as they were, and the backend's msg is shown.
  void translationStopsAtFailure_data()
  {
    QTest::addColumn<QString>("failOn"); // the text whose translation fails; empty: none
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("keywords");
    // The empty summary is skipped, so queries go out for title, content and then each keyword.
    // When any keyword fails, the keywords stay untranslated, because they are written back
    // together only after all succeed. A failing content stops the run before any keyword is sent.
    QTest::newRow("all through, empty summary not sent") << "" << QStringList{"标题", "正文", "甲", "乙"} << "[en] 标题"
                                                         << ""
                                                         << "[en] 甲,[en] 乙";
    QTest::newRow("second keyword fails") << "乙" << QStringList{"标题", "正文", "甲", "乙"} << "[en] 标题"
                                          << ""
                                          << "甲,乙";
    QTest::newRow("content fails") << "正文" << QStringList{"标题", "正文"} << "[en] 标题"
                                   << ""
                                   << "甲,乙";
  }
  void translationStopsAtFailure()
  {
    QFETCH(QString, failOn);
    QFETCH(QStringList, sent);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, keywords);
    f.readyTranslation();
    articleToolDialogs().translation = [] {
      return answerWithMap(Json{{"api_name", "百度翻译"}, {"lan_from", "auto"}, {"lan_to", "en"}});
    };
    const standin::Handler real = *f.backend->registry().find(QStringLiteral("ai.trans"));
    QStringList queries;
    // Records every query and fails only the one matching failOn, passing the others to the real
    // handler. An empty failOn never matches, because empty texts are not sent.
    f.backend->registry().replace(QStringLiteral("ai.trans"), [real, failOn, &queries](standin::Call &call) {
      const QString query = call.text("query");
      queries << query;
      if (query == failOn)
        return standin::fail(400, QStringLiteral("翻译额度已用完"));
      return real(call);
    });
    ArticleEditPage *page = openEditor(std::nullopt);
    QVERIFY(page);
    typeInto(page, "title", QStringLiteral("标题"));
    typeInto(page, "content", QStringLiteral("正文"));
    typeInto(page, "keywords", QStringLiteral("甲,乙"));
    QCoro::waitFor(runArticleTool(QPointer<ArticleEditPage>(page), ArticleTool::Translation));
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QCOMPARE(queries, sent);
    QCOMPARE(overlayText(), failOn.isEmpty() ? QString() : QStringLiteral("翻译额度已用完"));
    QCOMPARE(page->field(QStringLiteral("title"))->text(), title);
    QCOMPARE(page->field(QStringLiteral("description"))->text(), description);
    QCOMPARE(page->field(QStringLiteral("keywords"))->text(), keywords);
    QVERIFY(!page->article().contains("author"));
  }

  // A tool's failure shows the backend's msg and changes nothing.
  void toolFailureChangesNothing()
  {
    ArticleEditPage *page = openEditor(Json{{"article_id", firstArticleId()}});
    QVERIFY(page);
    // The code tool is given a group id that does not exist, so the backend answers with the
    // not-found message.
    articleToolDialogs().insertCode = [] { return answerWithMap(Json{{"group_ids", {999}}}); };
    const QString before = page->field(QStringLiteral("content"))->text();
    QCoro::waitFor(runArticleTool(QPointer<ArticleEditPage>(page), ArticleTool::Code));
    QTRY_COMPARE(overlayText(), QStringLiteral("代码分组不存在或已删除"));
    // The failure is shown as a notice toast, and the content stays as it was.
    QCOMPARE(overlayKind(), OverlayKind::NoticeToast);
    QCOMPARE(page->field(QStringLiteral("content"))->text(), before);
  }

  // The editor at the window's size, with a stored article.
  void looks()
  {
    ArticleEditPage *page = openEditor(Json{{"article_id", firstArticleId()}});
    QVERIFY(page);
    saveShot(QStringLiteral("article_editor.png"));
    // The save alert is captured over the page, without answering it.
    qobject_cast<QAbstractButton *>(page->findChild<QWidget *>(QStringLiteral("saveArticle")))->click();
    QVERIFY(waitForDialog<AlertBox>());
    saveShot(QStringLiteral("article_editor_save_alert.png"));
  }
};

TARVIK_TEST_MAIN(ArticleEditorTest)
#include "tst_article_editor.moc"
