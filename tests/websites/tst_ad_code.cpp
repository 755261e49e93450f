// Ad code: the scripts made for the ad types with hostile values, the checks before a save, and the
// pages against the stand-in (an item created, saved twice as one item, put into websites, taken
// off one, deleted; the list following what the detail page hands back).

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "support/page_support.h"
#include "support/picture_file.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "websites/ad_code_detail_page.h"
#include "websites/ad_script.h"
#include "websites/carrier_sites_panel.h"
#include "websites/code_list_page.h"
#include "websites/register.h"
#include "websites_page_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace tarvik;
using testing::current;
using testing::pressWhenAsked;

namespace {

// Builds a setup whose text, image and link each hold a pair: the given value first, then a fixed
// second value that the couplet row expects in its right-hand createAd call; the file entry stays
// empty.
Json setupOf(const QString &text, const QString &image, const QString &link)
{
  return Json{{"text", {toStd(text), "右"}},
              {"image", {toStd(image), "https://i.cn/r.png"}},
              {"link", {toStd(link), "https://r.cn/"}},
              {"file", ""}};
}

} // namespace

// QTest calls init and cleanup around every test function and around each data row, so every row
// gets a fresh start of the fixture f with no sites or code items left from the one before. Pages
// are registered once, which lets the /code/web routes resolve in every test.
class AdCodeTest : public QObject {
  Q_OBJECT
  WebsitesPageFixture f;

private slots:
  void initTestCase() { WebsitesPageFixture::registerPages(); }
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  // A hostile value never leaves its string literal: every quote, backslash, line break and "<"
  // is escaped, placeholders inside values stay text, and only http(s) addresses are
  // used as image and link.
  void scripts_data()
  {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("link");
    // Each piece in contains must appear in the generated script, and each piece in absent must
    // not.
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("absent");
    // With the id source fixed to 7, the element id is left-ad-7. An absent "__" shows that no
    // placeholder was left unreplaced.
    QTest::newRow("left sidebar") << "左侧栏广告"
                                  << "夏季"
                                  << "https://i.cn/a.png"
                                  << "https://a.cn/"
                                  << QStringList{"left-ad-7", "bottom:20px;left:20px", "img.title = '夏季'",
                                                 "img.src = 'https://i.cn/a.png'",
                                                 "window.open('https://a.cn/', '_blank')"}
                                  << QStringList{"__"};
    // An empty text still yields a script. The absent "left-ad-" shows that the type picks the
    // right-hand template, not the left one.
    QTest::newRow("right sidebar") << "右侧栏广告"
                                   << ""
                                   << "https://i.cn/a.png"
                                   << "https://a.cn/" << QStringList{"right-ad-7", "right:20px"}
                                   << QStringList{"left-ad-"};
    QTest::newRow("quotes and backslash")
        << "左侧栏广告"
        << "it's \"x\" \\"
        << "https://i.cn/a.png"
        << "https://a.cn/" << QStringList{"'it\\'s \\\"x\\\" \\\\'"} << QStringList{"it's"};
    // Every "<" becomes \x3C, so the value cannot end the surrounding script element. The absent
    // "<\/script>" rules out that other form of escape.
    QTest::newRow("closing the script") << "左侧栏广告"
                                        << "</script><script>alert(1)</script>"
                                        << ""
                                        << "" << QStringList{"\\x3C/script>\\x3Cscript>alert(1)\\x3C/script>"}
                                        << QStringList{"</script><script>alert", "<\\/script>"};
    // A comment opener is broken up in the same way, since its "<" becomes \x3C.
    QTest::newRow("opening a comment") << "左侧栏广告"
                                       << "<!--<script>"
                                       << ""
                                       << "" << QStringList{"img.title = '\\x3C!--\\x3Cscript>'"}
                                       << QStringList{"<!--"};
    // Addresses are percent-encoded before use: a blank becomes %20 and a bar becomes %7C. The raw
    // forms must not remain.
    QTest::newRow("address with a blank and a bar")
        << "左侧栏广告"
        << "t"
        << "https://i.cn/a b.png"
        << "https://a.cn/a|b"
        << QStringList{"img.src = 'https://i.cn/a%20b.png'", "window.open('https://a.cn/a%7Cb', '_blank')"}
        << QStringList{"a b.png", "a|b"};
    QTest::newRow("line breaks") << "左侧栏广告" << QStringLiteral("a\nb\rc") + QChar(0x2028) + QStringLiteral("d")
                                 << ""
                                 << "" << QStringList{"a\\nb\\rc\\u2028d"} << QStringList{};
    // Values that look like placeholders stay literal. Substitution does not rescan text it has
    // already put in, so the title never turns into the link.
    QTest::newRow("placeholders in values")
        << "左侧栏广告"
        << "__link__"
        << "https://i.cn/__text__.png"
        << "https://a.cn/" << QStringList{"img.title = '__link__'", "img.src = 'https://i.cn/__text__.png'"}
        << QStringList{"img.title = 'https://a.cn/'"};
    // A link that is not http(s) is replaced by an empty string in window.open.
    QTest::newRow("script link") << "左侧栏广告"
                                 << "t"
                                 << "https://i.cn/a.png"
                                 << "javascript:alert(1)" << QStringList{"window.open('', '_blank')"}
                                 << QStringList{"javascript:"};
    // The left side takes the row's values and the right side takes the fixed second entries from
    // setupOf.
    QTest::newRow("couplet")
        << "对联广告"
        << "左"
        << "https://i.cn/l.png"
        << "https://l.cn/"
        << QStringList{"createAd('left', 'left-ad-7', 'https://l.cn/', 'https://i.cn/l.png', '左')",
                       "createAd('right', 'right-ad-7', 'https://r.cn/', 'https://i.cn/r.png', '右')"}
        << QStringList{"__"};
    // The custom type produces no script, so nothing is expected and no script tag may appear.
    QTest::newRow("custom") << "自定义"
                            << "t"
                            << "https://i.cn/a.png"
                            << "https://a.cn/" << QStringList{} << QStringList{"<script>"};
  }
  void scripts()
  {
    QFETCH(QString, base);
    QFETCH(QString, text);
    QFETCH(QString, image);
    QFETCH(QString, link);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, absent);
    // The third argument supplies the id number; returning 7 makes the ids predictable.
    const QString script = generateAdScript(base, setupOf(text, image, link), [] { return 7; });
    // An empty script is expected exactly when the type is not a generated ad type.
    QCOMPARE(script.isEmpty(), !isGeneratedAdType(base));
    for (const QString &piece : contains)
      QVERIFY2(script.contains(piece), qPrintable(piece));
    for (const QString &piece : absent)
      QVERIFY2(!script.contains(piece), qPrintable(piece));
  }

  // Without an id source the id is drawn by the generator, and every id it draws must lie between
  // 0 and 998.
  void randomIds()
  {
    const QString script = generateAdScript(QStringLiteral("左侧栏广告"), setupOf({}, {}, {}));
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("left-ad-(\\d+)")).match(script);
    QVERIFY(id.hasMatch());
    QVERIFY(id.captured(1).toInt() >= 0 && id.captured(1).toInt() <= 998);
  }

  // Only absolute paths pass. Two dots inside a name are allowed, but ".." as a path segment, a
  // backslash or a NUL character refuses the path.
  void filePaths_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("from the root") << "/index.php" << true;
    QTest::newRow("dots in a name") << "/a/b..c.php" << true;
    QTest::newRow("relative") << "index.php" << false;
    QTest::newRow("parent") << "/a/../../etc/passwd" << false;
    QTest::newRow("trailing parent") << "/a/.." << false;
    QTest::newRow("backslash") << "/a\\b.php" << false;
    QTest::newRow("NUL") << QStringLiteral("/a") + QChar(0) + QStringLiteral("b") << false;
  }
  void filePaths()
  {
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(isSiteFilePath(path), accepted);
  }

  // The rows share one item, left, and each row repairs the error of the row before so that the
  // next check comes up. The rows trace the order of the checks: image present, link present, link
  // scheme, link host, then the image scheme. An empty error means the save is allowed.
  void saveChecks_data()
  {
    QTest::addColumn<Json>("item");
    QTest::addColumn<QString>("error");
    Json left = newAdCodeItem();
    left["script"] = "x";
    QTest::newRow("no image") << left << "请上传广告图";
    left["setup"]["image"][0] = "https://i.cn/a.png";
    QTest::newRow("no link") << left << "请输入跳转链接";
    left["setup"]["link"][0] = "javascript:alert(1)";
    QTest::newRow("script link") << left << "跳转链接须以http://或https://开头";
    left["setup"]["link"][0] = "https://";
    QTest::newRow("link without a host") << left << "跳转链接不是有效的网址";
    left["setup"]["link"][0] = "http://a b.cn/";
    QTest::newRow("link with a blank in its host") << left << "跳转链接不是有效的网址";
    left["setup"]["link"][0] = "https://a.cn/a|b";
    // A bar in the link's path is accepted, unlike a blank in its host.
    QTest::newRow("link with a bar") << left << "";
    left["setup"]["image"][0] = " https://i.cn/a b.png ";
    QTest::newRow("image with a blank") << left << "";
    left["setup"]["image"][0] = "ftp://i.cn/a.png";
    QTest::newRow("image not on the web") << left << "广告图地址须以http://或https://开头";
    left["setup"]["image"][0] = "https://i.cn/a.png";
    left["setup"]["link"][0] = "https://a.cn/";
    QTest::newRow("complete ad") << left << "";
    // The couplet starts from the complete left ad, so the only thing missing is the right-hand
    // image.
    Json couplet = left;
    couplet["base"] = "对联广告";
    QTest::newRow("couplet without its right image") << couplet << "请上传右侧广告图";
    // A file-replacement item needs a path, and that path must pass the same rule that filePaths
    // tests.
    Json file = newAdCodeItem();
    file["base"] = "替换文件";
    file["script"] = "<?php";
    QTest::newRow("no path") << file << "请输入文件路径";
    file["setup"]["file"] = "/../x.php";
    QTest::newRow("path out of the root") << file << "文件路径须以/开头，且不能含有..、反斜杠或空字符";
    // With no type chosen, the item's code itself is what the check asks for.
    Json none = newAdCodeItem();
    none["base"] = "";
    QTest::newRow("no type, no code") << none << "请输入代码";
  }
  void saveChecks()
  {
    QFETCH(Json, item);
    QFETCH(QString, error);
    // value_or maps "no error" to an empty string, which matches the rows that expect "".
    QCOMPARE(adCodeSaveError(item).value_or(QString()), error);
  }

  // A new custom item: saved twice it stays one item; put into two websites, taken off one,
  // then saved with the websites' update and deleted.
  void itemLifecycle()
  {
    const qint64 a = f.addSite(QStringLiteral("a.com"));
    const qint64 b = f.addSite(QStringLiteral("b.com"));
    // The list route replaces the stack, so each test starts from a known page.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/web"));
    auto *list = current<CodeListPage>();
    QVERIFY(list);
    list->addEntry();
    auto *page = current<AdCodeDetailPage>();
    QVERIFY(page);
    QCOMPARE(page->frame()->title(), QStringLiteral("增加代码"));
    // A new item starts as the left-sidebar ad, with its script already generated.
    QVERIFY(page->codeField()->text().contains(QStringLiteral("left-ad-")));
    QCoro::waitFor(page->setType(QStringLiteral("自定义"), true));
    QCOMPARE(page->codeField()->text(), QString()); // the ad's script does not become typed code
    page->editCode(QStringLiteral("console.log(1);"));
    QCoro::waitFor(page->save());
    // The first save assigns an id and switches the title from add to edit. The second save must
    // update that row, which the count of 1 confirms.
    QVERIFY(page->codeId() > 0);
    QCOMPARE(page->frame()->title(), QStringLiteral("编辑代码"));
    page->editCode(QStringLiteral("console.log(2);"));
    QCoro::waitFor(page->save());
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_web")), qint64(1));
    const qint64 id = page->codeId();

    // Into both websites, as the website list does.
    QCOMPARE(f.handle({{"method", "code.web.insert"}, {"code_id", id}, {"check_ids", {a, b}}})["code"].get<int>(), 0);
    // Back to a fresh list, which lists the new item.
    Navigator::instance()->pop(page);
    // The old list pointer is kept only to compare identity. The page swap is asynchronous, hence
    // the QTRY wait for a different CodeListPage.
    CodeListPage *const before = list;
    QTRY_VERIFY(Navigator::instance()->currentPage() != before &&
                qobject_cast<CodeListPage *>(Navigator::instance()->currentPage()));
    list = current<CodeListPage>();
    QVERIFY(list);
    // The fresh list loads its entries asynchronously.
    QTRY_VERIFY(list->entries()->indexOf(Json(id)) >= 0);
    list->openEntry(list->entries()->recordFor(Json(id)));
    page = current<AdCodeDetailPage>();
    QVERIFY(page);
    QCOMPARE(page->codeField()->text(), QStringLiteral("console.log(2);"));
    // Both sites carry the item after the insert through the handler above.
    QCOMPARE(page->sitesPanel()->sites()->total(), qint64(2));
    // The answer is armed before the removal so that its confirmation dialog is accepted.
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->sitesPanel()->removeFromSite(a));
    QCOMPARE(page->sitesPanel()->sites()->total(), qint64(1));
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_web_relation")), qint64(1));

    // Leaving with the back button hands back the saved item, which the list shows.
    page->frame()->goBack();
    // Going back returns to the same list instance, whose entry picks up the handed-back name: the
    // type, then the id.
    QTRY_COMPARE(Navigator::instance()->currentPage(), list);
    QTRY_COMPARE(jsonText(jsonAt(list->entries()->recordFor(Json(id)), "name")), QStringLiteral("自定义-%1").arg(id));

    // A save of an item that websites carry asks, updates them and opens their task tab.
    list->openEntry(list->entries()->recordFor(Json(id)));
    page = current<AdCodeDetailPage>();
    QVERIFY(page);
    // Saving an item that websites carry asks first. Site a was taken off earlier, so only site b
    // is expected to get a message.
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->save());
    QTRY_VERIFY(Navigator::instance()->currentPage() &&
                Navigator::instance()->currentPage()->inherits("tarvik::SiteListPage"));
    QVERIFY(!jsonText(jsonAt(f.site(b), "msg")).isEmpty());

    // Deleting from the list's detail page removes the entry.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/web"));
    list = current<CodeListPage>();
    QVERIFY(list);
    list->openEntry(list->entries()->recordFor(Json(id)));
    page = current<AdCodeDetailPage>();
    QVERIFY(page);
    pressWhenAsked(QStringLiteral("确定"));
    page->deleteItem();
    // Deleting pops back to the list, which drops the entry once the reply arrives; the table is
    // then empty.
    QTRY_COMPARE(Navigator::instance()->currentPage(), list);
    QTRY_COMPARE(list->entries()->indexOf(Json(id)), -1);
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_web")), qint64(0));
  }

  // A dropped picture becomes the ad's image through the backend; several files are refused.
  void imageDrop()
  {
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/web_detail"));
    auto *page = current<AdCodeDetailPage>();
    QVERIFY(page);
    // A real picture: the backend reads its size from the header before it keeps it.
    const QString png = writePicture(f.dir.path(), 4, 3);
    QVERIFY(!png.isEmpty());
    // Two paths in one drop are refused with an error toast, and the image stays unset.
    QCoro::waitFor(page->dropImage(0, {png, png}));
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(overlayText(), QStringLiteral("请拖拽单张图片到此处"));
    // Clears the toast and busy state before the single-file drop.
    hideLoading();
    QCoro::waitFor(page->dropImage(0, {png}));
    // The kept image is served by the local backend, and the regenerated script must use that
    // address as img.src.
    const QString url = setupValue(jsonAt(page->item(), "setup"), "image", 0);
    QVERIFY(url.startsWith(QStringLiteral("http://127.0.0.1:")));
    QVERIFY(page->codeField()->text().contains(QStringLiteral("img.src = '") + url + u'\''));
  }

  // Leaving an ad type for typed code drops the ad's script (a file replacement must never write
  // it into a site file); an edited script goes only when the operator agrees, and code typed
  // under a typed-code type stays.
  void typeSwitchDropsGeneratedCode_data()
  {
    QTest::addColumn<QStringList>("types"); // ticked in turn; "-" unticks the current one
    QTest::addColumn<QString>("edit");      // typed into the code before the last switch
    QTest::addColumn<QString>("answer");    // pressed when asked
    QTest::addColumn<QString>("code");
    QTest::newRow("ad to file") << QStringList{"替换文件"} << ""
                                << ""
                                << "";
    QTest::newRow("ad to custom") << QStringList{"自定义"} << ""
                                  << ""
                                  << "";
    QTest::newRow("ad to none") << QStringList{"-"} << ""
                                << ""
                                << "";
    QTest::newRow("edited ad to file, dropped") << QStringList{"替换文件"} << "<script>x</script>"
                                                << "清空"
                                                << "";
    QTest::newRow("edited ad to file, kept") << QStringList{"替换文件"} << "<script>x</script>"
                                             << "保留修改"
                                             << "<script>x</script>";
    // Code typed under the custom type survives the switch to a file replacement without any
    // prompt.
    QTest::newRow("typed custom to file") << QStringList{"自定义", "替换文件"} << "<?php echo 1;"
                                          << ""
                                          << "<?php echo 1;";
  }
  void typeSwitchDropsGeneratedCode()
  {
    QFETCH(QStringList, types);
    QFETCH(QString, edit);
    QFETCH(QString, answer);
    QFETCH(QString, code);
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/web_detail"));
    auto *page = current<AdCodeDetailPage>();
    QVERIFY(page);
    QVERIFY(page->codeField()->text().contains(QStringLiteral("<script")));
    // The edit and the armed answer apply only before the last switch, so earlier switches run on
    // untouched code.
    for (int i = 0; i < types.size(); ++i) {
      if (i == types.size() - 1) {
        if (!edit.isEmpty())
          page->editCode(edit);
        if (!answer.isEmpty())
          pressWhenAsked(answer);
      }
      // A "-" passes the current type with false, which unticks it instead of choosing another.
      const QString type = types[i] == u"-" ? jsonText(jsonAt(page->item(), "base")) : types[i];
      QCoro::waitFor(page->setType(type, types[i] != u"-"));
    }
    QCOMPARE(page->codeField()->text(), code);
    QCOMPARE(jsonText(jsonAt(page->item(), "script")), code);
    // No dialog may remain open: each prompt was either answered or never shown.
    QVERIFY(!topDialogLayer());
  }

  // The code follows the ad's fields until it is edited by hand; then the page asks first.
  void handEditsAreKept()
  {
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/web_detail"));
    auto *page = current<AdCodeDetailPage>();
    QVERIFY(page);
    // While untouched, the code is regenerated on each field change.
    QCoro::waitFor(page->setField(QStringLiteral("link"), 0, QStringLiteral("https://a.cn/")));
    QVERIFY(page->codeField()->text().contains(QStringLiteral("https://a.cn/")));
    page->editCode(QStringLiteral("// mine"));
    pressWhenAsked(QStringLiteral("保留修改"));
    // The first change after the hand edit asks, and the armed "keep" answer leaves the edit in
    // place.
    QCoro::waitFor(page->setField(QStringLiteral("text"), 0, QStringLiteral("t")));
    QCOMPARE(page->codeField()->text(), QStringLiteral("// mine"));
    // No answer is armed for this change, yet the edited code still stays.
    QCoro::waitFor(page->setField(QStringLiteral("text"), 0, QStringLiteral("tt")));
    QCOMPARE(page->codeField()->text(), QStringLiteral("// mine"));
    // Unticking the type asks before the edited code goes.
    pressWhenAsked(QStringLiteral("保留修改"));
    // Unticking the type asks again, and keep leaves the edited code.
    QCoro::waitFor(page->setType(QStringLiteral("左侧栏广告"), false));
    QCOMPARE(page->codeField()->text(), QStringLiteral("// mine"));
    // Back without saving hands back nothing.
    page->frame()->goBack();
  }
};

// The moc include below is needed because AdCodeTest declares Q_OBJECT inside this .cpp file.
TARVIK_TEST_MAIN(AdCodeTest)
#include "tst_ad_code.moc"
