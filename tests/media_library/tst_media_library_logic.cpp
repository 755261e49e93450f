// The snippet and image libraries without the backend: what each request sends, which dropped
// files are uploaded and under which name, picture addresses, keyword parsing, the import loop's
// outcomes and paging after local insertions and deletions.

#include "core/base/api_client.h"
#include "core/shell/paged_list.h"
#include "media/image_import.h"
#include "media/library_requests.h"
#include "media/media_files.h"
#include "support/picture_file.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tarvik;

namespace {

// A list the backend keeps: ids in descending order, pages of 20.
struct FakeRows {
  // Tests the snippet and image library code with no backend. Request key order is checked by
  // shared helpers, file checks run on files written into a temporary directory, and backend
  // answers come from coroutines that simply return a prepared Json. runImageImport is driven
  // through an ImageImportSteps whose upload and tag callbacks return canned answers and whose
  // added and failed callbacks record what the loop reports. PagedList is fed by fakePage over a
  // FakeRows list that the test edits alongside the list, so both can be compared after scrolling
  // to the end. m_dir lives as long as the test object, so files made in data slots remain for
  // their test slots.
  QList<qint64> ids;
  int requests = 0;
};

// Serves 1-based page n as the ids at indices (n-1)*20 up to n*20, stopping at the list's end.
// With 70 ids, page 4 holds indices 60 to 69, ten rows. total is the current length, so edits made
// between calls change later pages and the total.
QCoro::Task<Json> fakePage(std::shared_ptr<FakeRows> rows, qint64 page)
{
  ++rows->requests;
  Json list = Json::array();
  for (qsizetype i = (page - 1) * 20; i < rows->ids.size() && i < page * 20; ++i)
    list.push_back(Json{{"id", rows->ids.at(i)}});
  co_return Json{{"code", 0}, {"msg", ""}, {"code_list", list}, {"total", rows->ids.size()}};
}

// Lets a callback hand the code under test an awaitable task that yields a fixed answer.
QCoro::Task<Json> cannedAnswer(Json answer)
{
  co_return answer;
}

// A success answer with the image under key, which is image by default; for example, id 101 gives
// the path /upload/images/101.png.
Json okImage(qint64 id, const char *key = "image")
{
  Json answer{{"code", 0}, {"msg", ""}};
  answer[key] = Json{{"id", id}, {"path", "/upload/images/" + std::to_string(id) + ".png"}};
  return answer;
}

// A failure answer with code 1; importLoop expects msg to be passed unchanged to the failed
// callback.
Json failed(const char *msg)
{
  return Json{{"code", 1}, {"msg", msg}};
}

// QVERIFY returns from this helper only, so a failed open is recorded while the calling slot keeps
// running.
void writeBytes(const QString &path, const QByteArray &bytes)
{
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

} // namespace

class MediaLibraryLogicTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;

  // Returns an empty path when saving fails, for example when the format has no image writer, so
  // the data row then carries an empty path.
  QString pictureAs(const QString &name, const char *format)
  {
    const QString path = m_dir.filePath(name);
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    return image.save(path, format) ? path : QString();
  }

private slots:
  void wireKeyOrder_data()
  {
    // Each row pairs a method name with the keys its request must hold, in order; wireKeyOrder
    // supplies the matching sender.
    keyOrderColumns();
    keyOrderRow("code.group.search", {});
    keyOrderRow("code.group.save", {"id", "name"});
    keyOrderRow("code.group.delete", {"id"});
    keyOrderRow("code.search", {"gid", "page", "keyword"});
    keyOrderRow("code.update", {"id", "content", "sort"});
    keyOrderRow("code.delete", {"id"});
    keyOrderRow("code.add", {"gid", "content_list"});
    keyOrderRow("image.album.search", {});
    keyOrderRow("image.album.save", {"name", "album_id"});
    keyOrderRow("image.album.delete", {"album_id"});
    keyOrderRow("image.search", {"page", "album_id", "keywords"});
    keyOrderRow("image.keyword.set", {"image_id", "keywords"});
    keyOrderRow("image.delete", {"image_id"});
    // The encoder sends text parts first: the token comes before the file.
    keyOrderRow("image.upload", {"album_id", "access_token", "file"});
  }
  void wireKeyOrder()
  {
    const QString picture = writePicture(m_dir.path(), 4, 3);
    // Keyed by method name so checkKeyOrder can match each data row to the call that builds it.
    // The upload sender captures the picture written just above.
    const QHash<QString, WireSender> senders{
        {"code.group.search", [] { return searchSnippetGroups(); }},
        {"code.group.save", [] { return saveSnippetGroup(QStringLiteral("推广"), 3); }},
        {"code.group.delete", [] { return deleteSnippetGroup(3); }},
        {"code.search", [] { return searchSnippets(3, QStringLiteral("a b"), 2); }},
        {"code.update", [] { return updateSnippet(5, QStringLiteral("<b>x</b>"), 9999); }},
        {"code.delete", [] { return deleteSnippet(5); }},
        {"code.add", [] { return addSnippets(3, {QStringLiteral("<i>y</i>")}); }},
        {"image.album.search", [] { return searchImageAlbums(); }},
        {"image.album.save", [] { return saveImageAlbum(QStringLiteral("风景"), 0); }},
        {"image.album.delete", [] { return deleteImageAlbum(4); }},
        {"image.search", [] { return searchImages({4}, QStringLiteral("cat dog"), 1); }},
        {"image.keyword.set",
         [] {
           return setImageKeywords(9, {QStringLiteral("a"), QStringLiteral("b")});
         }},
        {"image.delete", [] { return deleteImage(9); }},
        {"image.upload", [picture] { return uploadImage(4, picture); }},
    };
    checkKeyOrder(senders);
  }

  // What a drop lets through: the content decides, and it must agree with the name.
  void uploadFilter_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    // The directory must exist before any fixture is written; a failing QVERIFY here stops the
    // table from being built.
    QVERIFY(m_dir.isValid());
    const QString png = pictureAs(QStringLiteral("photo.png"), "PNG");
    // Saved under an upper-case JPG extension; its row is accepted, so the name check ignores
    // case.
    const QString jpg = pictureAs(QStringLiteral("photo.JPG"), "JPG");
    const QString jpeg = pictureAs(QStringLiteral("shot.jpeg"), "JPG");
    const QString gif = m_dir.filePath(QStringLiteral("anim.gif"));
    // The smallest GIF there is: the reader recognises it by its header.
    writeBytes(gif, QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    const QString text = m_dir.filePath(QStringLiteral("notes.png"));
    writeBytes(text, "just some words, no picture at all\n");
    // A genuine PNG under a .jpg name: the content is a picture but does not match the name.
    const QString renamed = m_dir.filePath(QStringLiteral("really-png.jpg"));
    QFile::copy(png, renamed);
    const QString txt = m_dir.filePath(QStringLiteral("readme.txt"));
    writeBytes(txt, "hello");
    // A directory whose name ends in .png, so the name alone is not enough to pass.
    const QString folder = m_dir.filePath(QStringLiteral("album.png"));
    QDir().mkpath(folder);
    const QString big = m_dir.filePath(QStringLiteral("huge.png"));
    QFile::copy(png, big);
    {
      QFile file(big);
      QVERIFY(file.open(QIODevice::Append));
      // Appending kMaxImageUploadBytes zero bytes leaves big exactly the PNG's own size over the
      // limit.
      file.write(QByteArray(kMaxImageUploadBytes, '\0'));
    }
    const QString exactlyLimit = m_dir.filePath(QStringLiteral("limit.png"));
    QFile::copy(png, exactlyLimit);
    {
      QFile file(exactlyLimit);
      QVERIFY(file.open(QIODevice::Append));
      // Pads to exactly kMaxImageUploadBytes; for example, a 300-byte PNG gets the limit minus 300
      // zeros. Its row is accepted, so a size equal to the limit passes.
      file.write(QByteArray(kMaxImageUploadBytes - QFileInfo(png).size(), '\0'));
    }
    QTest::newRow("png") << png << QString();
    QTest::newRow("upper-case JPG") << jpg << QString();
    QTest::newRow("jpeg") << jpeg << QString();
    QTest::newRow("gif") << gif << QString();
    QTest::newRow("exactly the limit") << exactlyLimit << QString();
    QTest::newRow("words named png") << text << QStringLiteral("「notes.png」不是图片，已跳过");
    QTest::newRow("png named jpg") << renamed << QStringLiteral("「really-png.jpg」的扩展名与图片内容不符，已跳过");
    QTest::newRow("text file") << txt << QStringLiteral("「readme.txt」不是图片，已跳过");
    QTest::newRow("folder") << folder << QStringLiteral("「album.png」是文件夹，已跳过");
    QTest::newRow("over the limit") << big << QStringLiteral("「huge.png」超过10MB，已跳过");
    // Never created, so the path cannot be opened.
    QTest::newRow("gone") << m_dir.filePath(QStringLiteral("gone.png"))
                          << QStringLiteral("「gone.png」无法读取，已跳过");
  }
  void uploadFilter()
  {
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    // nullopt means accepted; value_or maps it to the empty string the table uses for acceptance.
    QCOMPARE(imageFileRefusal(path).value_or(QString()), refusal);
  }

  void chooseKeepsOrder()
  {
    const QString a = pictureAs(QStringLiteral("a.png"), "PNG");
    const QString b = pictureAs(QStringLiteral("b.png"), "PNG");
    // The directory in the middle is refused, and the two pictures keep the order they were given,
    // b before a, not a sorted order.
    const ImageFileChoice choice = chooseImageFiles({b, m_dir.path(), a});
    QCOMPARE(choice.accepted, (QStringList{b, a}));
    QCOMPARE(choice.refusals.size(), 1);
  }

  void uploadName_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "/home/u/Pictures/photo.png"
                           << "photo.png";
    QTest::newRow("chinese and spaces") << "/tmp/我的 图片/风景 1.jpg"
                                        << "风景 1.jpg";
    QTest::newRow("relative") << "pics/a.gif"
                              << "a.gif";
    // A backslash is part of a Linux file name, not a separator: the name is the file's own.
    QTest::newRow("backslash in the name") << "/tmp/x/a\\b.png"
                                           << "a\\b.png";
    // Only the last path segment is taken; the .. earlier in the path is not resolved, and the
    // name ..png is kept as it is.
    QTest::newRow("dots") << "/tmp/x/../y/..png"
                          << "..png";
  }
  void uploadName()
  {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(uploadFileName(path), name);
  }

  void pictureAddress_data()
  {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    const QString base = QStringLiteral("http://127.0.0.1:16898");
    QTest::newRow("plain") << base << "/upload/images/ab.png"
                           << "http://127.0.0.1:16898/upload/images/ab.png";
    QTest::newRow("base with slash") << base + "/"
                                     << "/a.png"
                                     << "http://127.0.0.1:16898/a.png";
    QTest::newRow("query kept") << base << "/a.png?v=2"
                                << "http://127.0.0.1:16898/a.png?v=2";
    // Spaces and non-ASCII characters in the path come out percent-encoded in the address.
    QTest::newRow("space encoded") << base << "/my pic.png"
                                   << "http://127.0.0.1:16898/my%20pic.png";
    QTest::newRow("chinese") << base << "/图.png"
                             << "http://127.0.0.1:16898/%E5%9B%BE.png";
    // Dot segments are resolved and clipped at the root, so /a/../../etc/passwd keeps only
    // etc/passwd under the base.
    QTest::newRow("dot segments stay on the server") << base << "/a/../../etc/passwd"
                                                     << "http://127.0.0.1:16898/etc/passwd";
    QTest::newRow("at sign is a path") << base << "/@evil.com/x.png"
                                       << "http://127.0.0.1:16898/@evil.com/x.png";
    // The fragment is dropped, while the query in the row above is kept.
    QTest::newRow("fragment dropped") << base << "/a.png#x"
                                      << "http://127.0.0.1:16898/a.png";
    // Every row from here on expects an empty string: an empty or relative path, one that starts
    // with two slashes or a scheme, one that holds backslashes, or an empty base.
    QTest::newRow("empty") << base << ""
                           << "";
    QTest::newRow("relative") << base << "upload/a.png"
                              << "";
    QTest::newRow("other server") << base << "//evil.com/a.png"
                                  << "";
    QTest::newRow("absolute url") << base << "http://evil.com/a.png"
                                  << "";
    QTest::newRow("javascript") << base << "javascript:alert(1)"
                                << "";
    QTest::newRow("backslashes") << base << "/\\evil.com\\a.png"
                                 << "";
    QTest::newRow("no base") << ""
                             << "/a.png"
                             << "";
  }
  void pictureAddress()
  {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, url);
    QCOMPARE(mediaUrl(path, base), url);
  }

  void keywordText_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one") << "cat" << QStringList{"cat"};
    // Splits at both ASCII and full-width commas, and only the whole text's outer ends are
    // trimmed, so " c" keeps its inner leading space.
    QTest::newRow("full-width comma and spaces") << QStringLiteral(" a，b, c ") << QStringList{"a", "b", " c"};
    // Empty pieces are kept: two commas give three empty keywords.
    QTest::newRow("two commas") << ",," << QStringList{"", "", ""};
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
  }
  void keywordText()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    QCOMPARE(parseImageKeywords(text), keywords);
  }

  void searchWordsSplitAtSingleSpaces()
  {
    QCOMPARE(searchWords(QString()), QStringList{});
    QCOMPARE(searchWords(QStringLiteral("cat")), QStringList{"cat"});
    // Splits at every single space, so a double space leaves an empty word between a and b; an
    // empty text gives no words at all.
    QCOMPARE(searchWords(QStringLiteral("a  b")), (QStringList{"a", "", "b"}));
  }

  // The upload loop: per file an upload answer and, with keywords, a tagging answer.
  void importLoop_data()
  {
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("withKeywords");
    QTest::addColumn<QList<int>>("failingUploads"); // 1-based
    // Numbers of the files whose tagging fails; a file's image id is 100 plus its number, which is
    // how the tag step finds it.
    QTest::addColumn<QList<int>>("failingTags");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("progress"); // the last progress text
    QTest::addColumn<int>("tagRequests");
    // Without keywords no tag request is made, and each successful upload counts straight away.
    QTest::newRow("three skipped keywords")
        << 3 << false << QList<int>{} << QList<int>{} << 3 << QStringList{} << "导入图片 3/3" << 0;
    // The failed second upload is reported and skipped; progress still ends on 3/3 because the
    // third file is added.
    QTest::newRow("second upload fails") << 3 << false << QList<int>{2} << QList<int>{} << 2 << QStringList{"上传失败2"}
                                         << "导入图片 3/3" << 0;
    // Progress follows the position of the last added file, so a failing third file leaves it at
    // 2/3, and only the two uploaded images are tagged.
    QTest::newRow("last upload fails") << 3 << true << QList<int>{3} << QList<int>{} << 2 << QStringList{"上传失败3"}
                                       << "导入图片 2/3" << 2;
    // An untagged image is still on the backend: it shows and counts.
    QTest::newRow("tagging fails") << 2 << true << QList<int>{} << QList<int>{1} << 2 << QStringList{"标记失败1"}
                                   << "导入图片 2/2" << 2;
    // Nothing is added, so the added callback never runs and the progress text stays empty.
    QTest::newRow("everything fails") << 2 << true << QList<int>{1, 2} << QList<int>{} << 0
                                      << QStringList{"上传失败1", "上传失败2"} << "" << 0;
  }
  void importLoop()
  {
    QFETCH(int, files);
    QFETCH(bool, withKeywords);
    QFETCH(QList<int>, failingUploads);
    QFETCH(QList<int>, failingTags);
    QFETCH(int, imported);
    QFETCH(QStringList, messages);
    QFETCH(QString, progress);
    QFETCH(int, tagRequests);

    QStringList paths;
    for (int i = 1; i <= files; ++i)
      paths << QStringLiteral("/tmp/%1.png").arg(i);
    QObject owner;
    QStringList reported;
    QList<qint64> added;
    QString lastProgress;
    int tags = 0;
    ImageImportSteps steps;
    // Maps the path back to its 1-based position; a successful upload gets id 100 plus that
    // number, so the second file becomes image 102.
    steps.upload = [paths, failingUploads](QString path) {
      const int n = int(paths.indexOf(path)) + 1;
      return cannedAnswer(failingUploads.contains(n) ? failed(qPrintable(QStringLiteral("上传失败%1").arg(n)))
                                                     : okImage(100 + n));
    };
    // Recovers the file number from the id and, on success, puts the joined keywords on the
    // returned image so lastImage can be checked for them.
    steps.tag = [&tags, failingTags](qint64 id, QStringList keywords) {
      ++tags;
      const int n = int(id - 100);
      Json answer = failingTags.contains(n) ? failed(qPrintable(QStringLiteral("标记失败%1").arg(n))) : okImage(id);
      if (answer.contains("image"))
        answer["image"]["keywords"] = keywords.join(QLatin1Char(',')).toStdString();
      return cannedAnswer(answer);
    };
    // Records ids in the order the loop reports them and keeps only the latest progress text.
    steps.added = [&](const Json &image, int index, int count) {
      added << jsonInt(jsonAt(image, "id"));
      lastProgress = importProgressText(index, count);
    };
    steps.failed = [&reported](const QString &message) { reported << message; };
    const QStringList keywords = withKeywords ? QStringList{QStringLiteral("猫")} : QStringList{};
    // waitFor runs the import to completion; owner stays alive throughout, so this loop is never
    // cut short.
    const ImageImportResult result = QCoro::waitFor(runImageImport(paths, keywords, steps, &owner));

    QCOMPARE(result.imported, imported);
    QCOMPARE(int(added.size()), imported);
    QCOMPARE(reported, messages);
    QCOMPARE(lastProgress, progress);
    QCOMPARE(tags, tagRequests);
    // lastImage is empty exactly when nothing was imported, and otherwise it is the last image
    // reported as added.
    QCOMPARE(result.lastImage.empty(), imported == 0);
    if (imported > 0) {
      QCOMPARE(jsonInt(jsonAt(result.lastImage, "id")), added.last());
      // Only the tag answer carries keywords, so this check shows that lastImage is the tagging
      // answer, not the upload answer.
      if (withKeywords && failingTags.isEmpty())
        QCOMPARE(jsonText(jsonAt(result.lastImage, "keywords")), QStringLiteral("猫"));
    }
    QCOMPARE(importDoneText(result.imported), QStringLiteral("已导入%1张图片").arg(imported));
  }

  // The page that shows the images closes during the import: nothing more is uploaded.
  void importStopsWithItsPage()
  {
    auto owner = std::make_unique<QObject>();
    int uploads = 0;
    ImageImportSteps steps;
    // Destroys the owner during the second upload. The loop then makes no third upload and does
    // not count the second image, even though its upload answer was a success.
    steps.upload = [&uploads, &owner](QString) {
      if (++uploads == 2)
        owner.reset();
      return cannedAnswer(okImage(uploads));
    };
    steps.tag = [](qint64 id, QStringList) { return cannedAnswer(okImage(id)); };
    steps.added = [](const Json &, int, int) {};
    steps.failed = [](const QString &) {};
    const ImageImportResult result =
        QCoro::waitFor(runImageImport({"/a.png", "/b.png", "/c.png"}, {}, steps, QPointer<QObject>(owner.get())));
    QCOMPARE(uploads, 2);
    QCOMPARE(result.imported, 1);
  }

  // Rows inserted on top and rows deleted locally (and on the backend) while pages are still to
  // come: scrolling to the end shows every row once, none skipped.
  void pagingAfterLocalChanges_data()
  {
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("inserted");
    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("three deleted") << 3 << 0;
    QTest::newRow("a whole page deleted") << 20 << 0;
    QTest::newRow("two inserted") << 0 << 2;
    QTest::newRow("inserted and deleted") << 5 << 2;
  }
  void pagingAfterLocalChanges()
  {
    QFETCH(int, deleted);
    QFETCH(int, inserted);
    auto rows = std::make_shared<FakeRows>();
    // Seventy rows with ids 70 down to 1, so pages of 20 give three full pages and one page of
    // ten.
    for (qint64 id = 70; id >= 1; --id)
      rows->ids << id;
    QObject owner;
    PagedList list(&owner, PagedList::Options{.listKey = "code_list", .pageSize = 20, .spinnerOnReload = false},
                   [rows](qint64 page, qint64) { return fakePage(rows, page); });
    QVERIFY(QCoro::waitFor(list.reload()));
    QVERIFY(QCoro::waitFor(list.loadMore()));
    // Two pages are loaded before the edits, so the later pages are fetched after rows have
    // shifted between backend pages.
    QCOMPARE(list.size(), 40);
    // Deleted from the first loaded rows, on both sides.
    for (int i = 0; i < deleted; ++i) {
      // Always removes the row at index 1 from both the list and the backend; with 20 deletions,
      // the 40 loaded rows shrink to 20.
      const qint64 id = jsonInt(jsonAt(list.at(1), "id"));
      QVERIFY(list.remove(Json(id)));
      rows->ids.removeOne(id);
    }
    for (int i = 0; i < inserted; ++i) {
      const qint64 id = 1000 + i;
      // Prepended on both sides, as new rows arrive on top of a descending list, which moves every
      // later backend row down by one index.
      rows->ids.prepend(id);
      list.prepend(Json{{"id", id}});
    }
    int guard = 0;
    // guard allows at most 19 further loads, so a list that never reports its end fails the test
    // instead of looping forever.
    while (list.hasMore() && ++guard < 20)
      QVERIFY(QCoro::waitFor(list.loadMore()));
    QList<qint64> shown;
    for (int i = 0; i < list.size(); ++i)
      shown << jsonInt(jsonAt(list.at(i), "id"));
    // Full equality with the backend's ids shows that no row was skipped or shown twice.
    QCOMPARE(shown, rows->ids);
    QCOMPARE(list.total(), qint64(rows->ids.size()));
  }
};

TARVIK_TEST_MAIN(MediaLibraryLogicTest)
#include "tst_media_library_logic.moc"
