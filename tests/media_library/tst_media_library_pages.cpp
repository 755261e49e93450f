// The snippet groups, snippet list, albums and image list pages, driven as a user would against
// the stand-in backend.

#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/remote_picture.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/shell/main_window.h"
#include "core/shell/page_frame.h"
#include "core/shell/route_table.h"
#include "media/add_snippet_dialog.h"
#include "media/code_snippet_list_page.h"
#include "media/image_album_list_page.h"
#include "media/image_import_dialog.h"
#include "media/image_keywords_dialog.h"
#include "media/image_list_page.h"
#include "media/library_folder_dialog.h"
#include "media/register.h"
#include "media/snippet_group_list_page.h"
#include "support/page_support.h"
#include "support/picture_file.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace tarvik;
using testing::saveShot;
using testing::waitForDialog;

namespace {

// Looks up a TextLabel child by object name inside the card and returns its text with zero-width
// spaces removed; a null card or a missing label gives an empty QString, so a comparison fails
// instead of crashing.
QString cardText(QWidget *card, const char *name)
{
  auto *label = card ? card->findChild<TextLabel *>(QString::fromLatin1(name)) : nullptr;
  // Small texts may break anywhere: they carry zero-width spaces between characters.
  return label ? label->text().remove(QChar(0x200B)) : QString();
}

// Clicks the named button child when both the card and the button exist, and otherwise does
// nothing, so a missing button only shows up in the checks that follow.
void press(QWidget *card, const char *name)
{
  if (auto *button = card ? card->findChild<QAbstractButton *>(QString::fromLatin1(name)) : nullptr)
    button->click();
}

// A list part as the backend folded it: one item arrives as a single value.
QStringList partList(const standin::Json &value)
{
  QStringList items;
  // A lone value is wrapped in a one-element array so both shapes go through one loop: "湖" gives
  // ["湖"], while ["湖","光"] passes through unchanged; items that are not strings are dropped.
  for (const standin::Json &item : value.is_array() ? value : standin::Json::array({value}))
    if (item.is_string())
      items << QString::fromStdString(item.get<std::string>());
  return items;
}

qint64 idAt(PagedList *list, int row)
{
  // Reads the "id" field of the record at `row` as an integer; on the pages tested here, row 0
  // holds the newest record.
  return jsonInt(jsonAt(list->at(row), "id"));
}

} // namespace

// init starts the fixture and cleanup stops it around every test slot, and each slot drives the
// pages through `f` and checks the backend directly through f.call.
class MediaLibraryPagesTest : public QObject {
  Q_OBJECT
  PageFixture f;

  standin::Json snippetsOf(qint64 gid)
  {
    // Asks the backend directly for page 1 of group `gid` with an empty keyword, bypassing the
    // page, so a test can compare what was saved with what the page shows.
    return f.call(
        {{"method", "code.search"}, {"gid", std::to_string(gid)}, {"page", "1"}, {"keyword", ""}})["code_list"];
  }

  // Fills the open folder form and submits it.
  void submitFolder(const QString &name)
  {
    // Callers must open the folder form first, because this only waits for the dialog that is
    // already coming.
    auto *dialog = waitForDialog<LibraryFolderDialog>();
    QVERIFY(dialog);
    testing::type(dialog->nameField(), name);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // A refused submit leaves the dialog open (the empty-name case has to clear it by hand), so
    // this wait is what shows the save was accepted.
    QTRY_VERIFY(topDialogLayer() == nullptr);
    QVERIFY(testing::settled());
  }

private slots:
  void initTestCase()
  {
    // The window size set here is restored by folderGridsKeepRightMargin after it resizes, so
    // every slot and screenshot starts at 1024x750.
    MainWindow::instance()->resize(1024, 750);
    // Registering both page sets once makes routes such as "/code", "/image" and
    // "/article/image/list" resolvable in every slot.
    registerCorePages();
    registerMediaPages();
  }
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  // A full row of folder cards keeps the pages' right margin at both window sizes: the last card
  // never touches the window's edge.
  void folderGridsKeepRightMargin_data()
  {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("save");
    QTest::newRow("代码库") << "/code"
                            << "code.group.save";
    QTest::newRow("图库") << "/image"
                          << "image.album.save";
  }
  void folderGridsKeepRightMargin()
  {
    QFETCH(QString, route);
    QFETCH(QString, save);
    // Seven folders saved straight to the backend plus the sample folder make the eight cards the
    // wait below expects.
    for (int i = 0; i < 7; ++i)
      f.call({{"method", save.toStdString()}, {"name", "分组" + std::to_string(i)}});
    auto *page = testing::openPage<LibraryFolderPage>(route);
    QVERIFY(page);
    QTRY_VERIFY(page->grid()->cardCount() >= 8);
    QVERIFY(testing::settled());
    for (const QSize size : {QSize(1366, 800), QSize(1024, 700)}) {
      MainWindow::instance()->resize(size);
      testing::runPendingEvents();
      // `right` tracks the largest right edge of any card, mapped into window coordinates;
      // QPoint(card->width(), 0) is a card's right edge in its own coordinates.
      int right = 0;
      for (QWidget *card : page->grid()->cards())
        right = qMax(right, card->mapTo(MainWindow::instance(), QPoint(card->width(), 0)).x());
      // At 1366 wide the rightmost card edge may reach at most 1356; at 1024, at most 1014.
      QVERIFY2(right <= size.width() - 10, qPrintable(QStringLiteral("%1 at %2").arg(right).arg(size.width())));
    }
    MainWindow::instance()->resize(1024, 750);
    // route.mid(1) drops the leading slash, so "/code" saves "code-full-row.png".
    saveShot(route.mid(1) + QStringLiteral("-full-row.png"));
  }

  void snippetGroupsAndSnippets()
  {
    auto *groups = testing::openPage<SnippetGroupListPage>(QStringLiteral("/code"));
    QVERIFY(groups);
    QCOMPARE(groups->frame()->title(), QStringLiteral("代码库"));
    QCOMPARE(groups->folders()->size(), 1); // the sample group

    // A new group comes first; an empty name is refused before anything is sent.
    groups->openFolderForm(std::nullopt);
    auto *dialog = waitForDialog<LibraryFolderDialog>();
    QVERIFY(dialog);
    // std::nullopt opens the form in create mode, which the title and the cancel-only button set
    // confirm.
    QCOMPARE(dialog->title(), QStringLiteral("创建分组"));
    QVERIFY(findButton(dialog, QStringLiteral("取消")));
    // Submitting with the name field still empty must give the toast, and no save happens.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QVERIFY(testing::waitForToast(QStringLiteral("请输入分组名称")));
    // The refused dialog stays open, so it is cleared before the form is opened again.
    QVERIFY(testing::clearLayers());
    groups->openFolderForm(std::nullopt);
    submitFolder(QStringLiteral("页脚代码"));
    QCOMPARE(groups->folders()->size(), 2);
    // The new group is listed first, ahead of the sample group.
    QCOMPARE(jsonText(jsonAt(groups->folders()->at(0), "name")), QStringLiteral("页脚代码"));
    const qint64 gid = idAt(groups->folders(), 0);

    // Renaming changes the card at once; a failed rename leaves the listed name alone.
    press(groups->grid()->cardFor(Json(gid)), "editFolder");
    dialog = waitForDialog<LibraryFolderDialog>();
    // Only the edit dialog offers the delete button, which tells it apart from the create form.
    QVERIFY(dialog && findButton(dialog, QStringLiteral("删除")));
    QCOMPARE(dialog->title(), QStringLiteral("修改分组"));
    // The registered handler is kept so it can be put back after answerWith replaces it with a
    // fixed error answer.
    const standin::Handler save = *f.backend->registry().find(QStringLiteral("code.group.save"));
    f.answerWith(QStringLiteral("code.group.save"), {{"code", 1}, {"msg", "名称重复"}});
    testing::type(dialog->nameField(), QStringLiteral("失败的名字"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // The toast shows the error answer's msg text.
    QVERIFY(testing::waitForToast(QStringLiteral("名称重复")));
    // The card still shows the name from before the failed rename.
    QCOMPARE(cardText(groups->grid()->cardFor(Json(gid)), "folderName"), QStringLiteral("页脚代码"));
    QVERIFY(testing::clearLayers());
    // Restoring the saved handler lets the next rename succeed.
    f.backend->registry().replace(QStringLiteral("code.group.save"), save);
    const qint64 footer = gid;
    press(groups->grid()->cardFor(Json(footer)), "editFolder");
    submitFolder(QStringLiteral("底部代码"));
    QCOMPARE(cardText(groups->grid()->cardFor(Json(footer)), "folderName"), QStringLiteral("底部代码"));
    saveShot(QStringLiteral("code-groups.png"));

    // The group's snippets: add one of several lines, pin it, then delete it.
    groups->openFolder(groups->folders()->recordFor(Json(footer)));
    // openFolder navigates to the snippet list of that group, and current() returns the page now
    // shown.
    auto *snippets = testing::current<CodeSnippetListPage>();
    QVERIFY(snippets);
    QCOMPARE(snippets->frame()->title(), QStringLiteral("底部代码"));
    QVERIFY(snippets->grid()->showsEmptyPlaceholder());
    QCOMPARE(snippets->grid()->placeholderMessage(), QStringLiteral("暂无代码，点击右上角导入代码。"));
    QList<standin::Json> adds;
    f.record(QStringLiteral("code.add"), &adds);
    snippets->addSnippet();
    auto *add = waitForDialog<AddSnippetDialog>();
    QVERIFY(add);
    // Blank text is refused before sending; the text sent is trimmed and whole.
    testing::type(add->field(), QStringLiteral("  \n "));
    // Text made only of spaces and newlines counts as blank and is refused with a toast.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QVERIFY(testing::waitForToast(QStringLiteral("请输入html代码")));
    // Leading spaces and a trailing newline are typed; the check below expects them trimmed, with
    // the inner newlines kept and the text sent as one list item.
    testing::type(add->field(), QStringLiteral("  <div>\n<b>底部</b>\n</div>\n"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // `adds` receives each code.add request that `record` captures, so its size counts sends.
    QTRY_COMPARE(adds.size(), qsizetype(1));
    QCOMPARE(partList(adds[0]["content_list"]), QStringList{QStringLiteral("<div>\n<b>底部</b>\n</div>")});
    QVERIFY(testing::clearLayers());
    // The snippet list refreshes after the add, and the counter below follows it.
    QTRY_COMPARE(snippets->snippets()->size(), 1);
    QCOMPARE(snippets->counter()->text(), QStringLiteral("共发现 1 条代码"));
    const qint64 sid = idAt(snippets->snippets(), 0);
    QWidget *row = snippets->grid()->cardFor(Json(sid));
    QVERIFY(row);
    // Unsaved typing never goes with a mark.
    testing::type(row->findChild<TextInputField *>(QStringLiteral("snippetText")), QStringLiteral("<p>未保存</p>"));
    // Ticking insertFirst saves the mark at once: the record and the backend get sort 9999, but
    // the backend keeps the old content, and the typed text stays only in the row.
    row->findChild<LabeledCheckbox *>(QStringLiteral("insertFirst"))->tapBox();
    QTRY_COMPARE(jsonInt(jsonAt(snippets->snippets()->recordFor(Json(sid)), "sort")), qint64(9999));
    QCOMPARE(snippetsOf(footer)[0]["sort"].get<int>(), 9999);
    QCOMPARE(snippetsOf(footer)[0]["content"].get<std::string>(), std::string("<div>\n<b>底部</b>\n</div>"));
    QCOMPARE(snippets->shownText(sid), QStringLiteral("<p>未保存</p>"));
    // The save button sends the typed content, and the 9999 sort survives it.
    press(row, "saveSnippet");
    QVERIFY(testing::waitForToast(QStringLiteral("已保存")));
    QCOMPARE(snippetsOf(footer)[0]["content"].get<std::string>(), std::string("<p>未保存</p>"));
    QCOMPARE(snippetsOf(footer)[0]["sort"].get<int>(), 9999);
    saveShot(QStringLiteral("code-snippets.png"));

    press(row, "deleteSnippet");
    // Deletion waits for the confirmation dialog and presses its confirm button.
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    QTRY_VERIFY(snippets->snippets()->isEmpty());
    // The snippet is gone from the backend as well as from the page.
    QVERIFY(snippetsOf(footer).empty());

    // Deleting the group (typed confirmation) removes its card.
    snippets->frame()->goBack();
    // The groups pointer is taken afresh from the page shown after goBack.
    QVERIFY(groups = testing::current<SnippetGroupListPage>());
    press(groups->grid()->cardFor(Json(footer)), "editFolder");
    QVERIFY(waitForDialog<LibraryFolderDialog>());
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    // The group delete needs a typed confirmation, which this helper fills in and accepts.
    QVERIFY(testing::confirmTypedDeletion());
    // An indexOf below zero means the group's record is no longer in the list.
    QTRY_VERIFY(groups->folders()->indexOf(Json(footer)) < 0);
    QVERIFY(topDialogLayer() == nullptr);
  }

  // Opened from the groups page's search: every group, no 插入代码, the text prefilled.
  void snippetSearch()
  {
    auto *groups = testing::openPage<SnippetGroupListPage>(QStringLiteral("/code"));
    QVERIFY(groups);
    // The text typed on the groups page carries over to the results page, as the field check below
    // shows.
    testing::type(groups->searchField(), QStringLiteral("关注"));
    groups->openSearch();
    auto *found = testing::current<CodeSnippetListPage>();
    QVERIFY(found);
    QCOMPARE(found->frame()->title(), QStringLiteral("搜索结果"));
    QVERIFY(!found->isGroupMode());
    QCOMPARE(found->searchField()->text(), QStringLiteral("关注"));
    // One snippet in the starting data matches the keyword.
    QTRY_COMPARE(found->snippets()->size(), 1);
    // An emptied search brings every snippet back.
    testing::type(found->searchField(), QString());
    // search() is awaited through QCoro::waitFor, and QVERIFY needs its result to be true.
    QVERIFY(QCoro::waitFor(found->search()));
    // Two snippets exist in all before the test adds any, which matches the 32 that
    // counterFollowsScroll expects after it adds 30.
    QCOMPARE(found->snippets()->size(), 2);
  }

  void albumsAndImages()
  {
    // The files written here live in a temporary folder that is removed when the slot ends.
    QTemporaryDir files;
    auto *albums = testing::openPage<ImageAlbumListPage>(QStringLiteral("/image"));
    QVERIFY(albums);
    QCOMPARE(albums->frame()->title(), QStringLiteral("图库"));
    albums->openFolderForm(std::nullopt);
    submitFolder(QStringLiteral("猫咪"));
    const qint64 album = idAt(albums->folders(), 0);
    // The grid builds a row's card once it lays the row out, which a busy machine may do a turn
    // later, and builds it anew when a refresh brings the row changed: the card is looked up
    // afresh at every try.
    const auto card = [albums, album] { return albums->grid()->cardFor(Json(album)); };
    // A freshly created album's card carries a noPicture child until pictures arrive.
    QTRY_VERIFY(card() && card()->findChild<QWidget *>(QStringLiteral("noPicture")));
    QCOMPARE(cardText(card(), "folderName"), QStringLiteral("猫咪"));

    // Opening the album navigates to its image list, which starts empty.
    albums->openFolder(albums->folders()->recordFor(Json(album)));
    auto *images = testing::current<ImageListPage>();
    QVERIFY(images);
    QCOMPARE(images->frame()->title(), QStringLiteral("猫咪"));
    QVERIFY(images->grid()->showsEmptyPlaceholder());

    // Five dropped: three pictures, a text file and one too large.
    QStringList dropped;
    // Three real pictures are written with differing first size arguments.
    for (int i = 1; i <= 3; ++i)
      dropped << writePicture(files.path(), 30 + i, 20);
    // A text file with a .png name, so only its content shows it is not a picture.
    const QString text = files.filePath(QStringLiteral("notes.png"));
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::WriteOnly));
    textFile.write("not a picture");
    textFile.close();
    const QString big = files.filePath(QStringLiteral("big.png"));
    QVERIFY(QFile::copy(dropped[0], big));
    QFile bigFile(big);
    QVERIFY(bigFile.open(QIODevice::Append));
    // Appending 11 * 1024 * 1024 zero bytes to a copy of a real picture leaves the size as its
    // only difference.
    bigFile.write(QByteArray(11 * 1024 * 1024, '\0'));
    bigFile.close();
    // The drop order becomes picture, text, picture, picture, big: five files in all.
    dropped.insert(1, text);
    dropped << big;

    int uploads = 0;
    // `uploads` counts each image.upload request; the count of 3 below shows the text file and the
    // big file are never sent.
    f.countCalls(QStringLiteral("image.upload"), &uploads);
    images->importImages();
    auto *drop = waitForDialog<ImageImportDialog>();
    QVERIFY(drop);
    saveShot(QStringLiteral("image-drop.png"));
    // takeFiles acts as the drop, and the keywords dialog comes before any upload.
    drop->takeFiles(dropped);
    auto *keywords = waitForDialog<ImageKeywordsDialog>();
    QVERIFY(keywords);
    QVERIFY(findButton(keywords, QStringLiteral("跳过")));
    // Keywords are typed with a full-width comma; the card later shows them joined by an ASCII
    // comma.
    testing::type(keywords->field(), QStringLiteral("猫，宠物"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(images->importStatus(), QStringLiteral("已导入3张图片"));
    QVERIFY(testing::settled());
    QCOMPARE(uploads, 3);
    QCOMPARE(images->images()->size(), 3);
    // The counter joins the total with the import status.
    QCOMPARE(images->counter()->text(), QStringLiteral("共发现 3 张图片 已导入3张图片"));
    const Json last = images->lastImported();
    // The last imported image sits at row 0, newest first.
    QCOMPARE(idAt(images->images(), 0), jsonInt(jsonAt(last, "id")));
    QCOMPARE(cardText(images->grid()->cardFor(jsonAt(last, "id")), "imageKeywords"), QStringLiteral("猫,宠物"));
    QVERIFY(testing::clearLayers());
    // The card is looked up afresh at every try while the wait runs until its picture has loaded.
    QTRY_VERIFY(images->grid()->cardFor(jsonAt(last, "id"))->findChild<RemotePicture *>()->state() ==
                RemotePicture::State::Ready);
    saveShot(QStringLiteral("image-list.png"));

    // Tagging one image replaces its keywords.
    const Json oldest = images->images()->at(2);
    // With newest first, index 2 is the oldest of the three imports.
    press(images->grid()->cardFor(jsonAt(oldest, "id")), "tagImage");
    keywords = waitForDialog<ImageKeywordsDialog>();
    QVERIFY(keywords && findButton(keywords, QStringLiteral("取消")));
    // The tag dialog opens prefilled with the image's current keywords, and submitting replaces
    // them instead of adding to them.
    QCOMPARE(keywords->field()->text(), QStringLiteral("猫,宠物"));
    testing::type(keywords->field(), QStringLiteral("小猫"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(cardText(images->grid()->cardFor(jsonAt(oldest, "id")), "imageKeywords"), QStringLiteral("小猫"));

    // Deleting one: the card goes and the count follows.
    press(images->grid()->cardFor(jsonAt(oldest, "id")), "deleteImage");
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    QTRY_COMPARE(images->images()->size(), 2);
    // total() drops together with the listed rows.
    QCOMPARE(images->images()->total(), qint64(2));

    // Back: the album shows the last imported picture.
    images->frame()->goBack();
    QVERIFY(albums = testing::current<ImageAlbumListPage>());
    // After the oldest image is deleted, the album's thumbnail is still the path of the last
    // imported image.
    QTRY_COMPARE(jsonText(jsonAt(albums->folders()->recordFor(Json(album)), "thumbnail")),
                 jsonText(jsonAt(last, "path")));
    auto *thumbnail = albums->grid()->cardFor(Json(album))->findChild<RemotePicture *>();
    QVERIFY(thumbnail);
    QTRY_VERIFY(thumbnail->state() == RemotePicture::State::Ready);
    saveShot(QStringLiteral("image-albums.png"));
  }

  // Closing the keyword dialog of an import uploads nothing; a failed tagging still shows the image.
  void importCancelledAndTagFailure()
  {
    QTemporaryDir files;
    const QString a = writePicture(files.path(), 10, 10);
    const QString b = writePicture(files.path(), 11, 10);
    // The first album in the search answer is the sample album; its id and name become the page's
    // route arguments.
    const standin::Json albums = f.call({{"method", "image.album.search"}})["album_list"];
    const Json album{{"id", albums[0]["id"].get<qint64>()}, {"name", albums[0]["name"].get<std::string>()}};
    auto *images = testing::openPage<ImageListPage>(QStringLiteral("/article/image/list"),
                                                    Json{{"album", album}, {"keyword", ""}});
    QVERIFY(images);
    // The sample album starts with three images.
    QCOMPARE(images->images()->size(), 3);
    int uploads = 0;
    f.countCalls(QStringLiteral("image.upload"), &uploads);
    images->importFiles({a, b});
    auto *keywords = waitForDialog<ImageKeywordsDialog>();
    QVERIFY(keywords);
    // Closing the keyword dialog, instead of skipping or submitting, cancels the whole import, so
    // no upload is sent.
    qobject_cast<QAbstractButton *>(keywords->closeButton())->click();
    QVERIFY(testing::waitForToast(QStringLiteral("已取消图片上传")));
    QCOMPARE(uploads, 0);
    QVERIFY(testing::clearLayers());

    // Only keyword saving fails: the import below still uploads both pictures and lists them,
    // giving 3 + 2 = 5.
    f.answerWith(QStringLiteral("image.keyword.set"), {{"code", 1}, {"msg", "关键词保存失败"}});
    images->importFiles({a, b});
    QVERIFY(keywords = waitForDialog<ImageKeywordsDialog>());
    testing::type(keywords->field(), QStringLiteral("x"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(images->importStatus(), QStringLiteral("已导入2张图片"));
    QVERIFY(testing::waitForToast(QStringLiteral("关键词保存失败")));
    QCOMPARE(images->images()->size(), 5);
    QCOMPARE(images->images()->total(), qint64(5));
  }

  // Opened by the albums page's search: no album, no import, the words sent split.
  void imageSearch()
  {
    QList<standin::Json> searches;
    // Every image.search request is captured; opening the page sends exactly one.
    f.record(QStringLiteral("image.search"), &searches);
    auto *images = testing::openPage<ImageListPage>(QStringLiteral("/article/image/list"),
                                                    Json{{"album", Json::object()}, {"keyword", "湖 光"}});
    QVERIFY(images);
    QCOMPARE(images->frame()->title(), QString());
    QVERIFY(!images->hasAlbum());
    QCOMPARE(searches.size(), qsizetype(1));
    // An empty album object means no album filter: album_id is either left out or empty.
    QVERIFY(!searches[0].contains("album_id") || searches[0]["album_id"].empty());
    // The keyword "湖 光" is split on its space into two words.
    QCOMPARE(partList(searches[0]["keywords"]), (QStringList{QStringLiteral("湖"), QStringLiteral("光")}));
  }

  // The counter line leaves as soon as the grid is scrolled 10 px and comes back at the top.
  void counterFollowsScroll()
  {
    // The first group in the backend's group list is the one filled here.
    const standin::Json group = f.call({{"method", "code.group.search"}})["group_list"][0];
    standin::Json contents = standin::Json::array();
    for (int i = 0; i < 30; ++i)
      contents.push_back("<p>" + std::to_string(i) + "</p>");
    // One code.add call adds all 30 snippets.
    f.call({{"method", "code.add"}, {"gid", std::to_string(group["id"].get<qint64>())}, {"content_list", contents}});
    auto *page = testing::openPage<CodeSnippetListPage>(
        QStringLiteral("/article/code/list"),
        Json{{"group", {{"id", group["id"].get<qint64>()}, {"name", "推广代码"}}}, {"keyword", ""}});
    QVERIFY(page);
    QTRY_VERIFY(page->counter()->isVisible());
    // 32 is the 30 added plus the two snippets already there.
    QCOMPARE(page->counter()->text(), QStringLiteral("共发现 32 条代码"));
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // Waiting for a scroll range above 20 makes both 9 and 10 reachable values.
    QTRY_VERIFY(bar->maximum() > 20);
    // The counter hides at 10 px of scroll, not 9, and shows again at 0.
    bar->setValue(9);
    QVERIFY(page->counter()->isVisible());
    bar->setValue(10);
    QVERIFY(!page->counter()->isVisible());
    bar->setValue(0);
    QVERIFY(page->counter()->isVisible());
    // Scrolling to the end loads the rest, each once.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(page->snippets()->size(), 32);
  }
};

TARVIK_TEST_MAIN(MediaLibraryPagesTest)
#include "tst_media_library_pages.moc"
