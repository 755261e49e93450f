// The stand-in's article library: categories, articles, deletion, exports and the editor tools.

#include "articles_fixture.h"
#include "standin_backend/article_selection.h"
#include "standin_backend/excel_sheet.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace {

using standin::Json;

// The named member of a zip archive (a workbook is one), inflated; empty when it is missing.
QByteArray zipMember(const QByteArray &zip, const QByteArray &name)
{
  // Reads a little-endian 16-bit value. Past the end of the buffer it gives 0, so a truncated
  // archive ends the loop instead of reading outside the bytes.
  const auto u16 = [&zip](qsizetype at) {
    return at + 2 <= zip.size() ? qFromLittleEndian<quint16>(zip.constData() + at) : 0;
  };
  const auto u32 = [&zip](qsizetype at) {
    return at + 4 <= zip.size() ? qFromLittleEndian<quint32>(zip.constData() + at) : 0;
  };
  // The ZIP end-of-central-directory record sits near the end of the file, so it is searched from
  // the back. Without it the archive is unreadable and the result is empty.
  const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (end < 0)
    return {};
  // Offset 16 of that record holds where the central directory starts. Offset 10 holds its entry
  // count, which bounds the loop below.
  qsizetype entry = u32(end + 16);
  // The loop also stops at the first entry lacking the central-header signature, so garbage or a
  // zero read from past the end ends the scan.
  for (int i = 0; i < u16(end + 10) && u32(entry) == 0x02014b50; ++i) {
    // Method 0 is stored data. Any other method is handed to inflate.
    const quint16 method = u16(entry + 10);
    // The compressed size and the uncompressed size, in that order.
    const quint32 packed = u32(entry + 20), size = u32(entry + 24);
    const quint16 nameLength = u16(entry + 28), extraLength = u16(entry + 30), commentLength = u16(entry + 32);
    // Offset of this member's local header from the start of the archive.
    const quint32 local = u32(entry + 42);
    // Names are compared byte for byte, so the path must match exactly, case and slashes included.
    if (zip.mid(entry + 46, nameLength) == name) {
      // The data follows the 30-byte local header and its own name and extra fields. Their lengths
      // are read from the local header, since they may differ from the central entry's.
      const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
      const QByteArray raw = zip.mid(data, packed);
      if (method == 0)
        return raw;
      // The output is sized from the recorded uncompressed size, so a single inflate call can fill
      // it.
      QByteArray out(qsizetype(size), Qt::Uninitialized);
      z_stream stream{};
      // Negative window bits select raw deflate with no zlib header, which is how ZIP stores
      // compressed members.
      inflateInit2(&stream, -MAX_WBITS);
      stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
      stream.avail_in = uInt(raw.size());
      stream.next_out = reinterpret_cast<Bytef *>(out.data());
      stream.avail_out = uInt(out.size());
      // A one-shot inflate: anything other than Z_STREAM_END, such as a truncated stream, yields
      // an empty result.
      const int result = inflate(&stream, Z_FINISH);
      inflateEnd(&stream);
      return result == Z_STREAM_END ? out : QByteArray();
    }
    // The next central entry follows the 46 fixed bytes and this entry's three variable-length
    // fields.
    entry += 46 + nameLength + extraLength + commentLength;
  }
  return {};
}

QString text(const Json &value)
{
  // A missing, null or non-string value gives an empty string, so tests can check emptiness
  // without a type error.
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// Calls the backend's methods directly, with no UI, and inspects the JSON answers and the
// database.
class StandinArticlesTest : public QObject {
  Q_OBJECT
  ArticlesFixture f;

  // Ids are sent as decimal text, as the client sends them. An id of 0 creates a category, and an
  // existing id updates or moves it.
  Json saveCategory(qint64 id, const char *name, qint64 parent)
  {
    return f.call({{"method", "article.cate.save"},
                   {"id", std::to_string(id)},
                   {"name", name},
                   {"parent_id", std::to_string(parent)}});
  }

  // Returns only the article map, which is null when the answer is a refusal.
  Json article(qint64 id) { return f.call({{"method", "article.get"}, {"article_id", std::to_string(id)}})["article"]; }

private slots:
  // Starts only the backend, since no page is opened here.
  void init() { f.startBackend(); }
  void cleanup() { f.stop(); }

  // A tree three deep, a move that carries the subtree, and the deletes that are refused or not.
  void categoryTree()
  {
    const Json a = saveCategory(0, "茶叶", 0)["cate"];
    const Json b = saveCategory(0, "绿茶", a["id"])["cate"];
    const Json c = saveCategory(0, "龙井", b["id"])["cate"];
    const QString keyA = text(a["uni_key"]), keyB = text(b["uni_key"]), keyC = text(c["uni_key"]);
    // Each level adds six characters to the key: 6, 12, then 18. Each key starts with its parent's
    // key.
    QCOMPARE(keyA.size(), 6);
    QCOMPARE(keyB.left(6), keyA);
    QCOMPARE(keyC.left(12), keyB);
    QCOMPARE(keyC.size(), 18);
    // path lists the ancestors' names from the root down, without the category itself.
    QCOMPARE(c["path"], (Json{"茶叶", "绿茶"}));
    // The same name under the same parent is refused.
    QCOMPARE(saveCategory(0, "绿茶", a["id"])["code"], standin::BadRequestCode); // a twin under one parent

    // A search keeps the ancestors of what matches, so the tree stays whole.
    const Json found = f.call({{"method", "article.cate.search"}, {"keywords", Json{"龙井"}}})["cate_list"];
    // Only 龙井 matches, but both of its ancestors come with it, parents first, so the match is
    // last.
    QCOMPARE(found.size(), size_t(3));
    QCOMPARE(found[2]["uni_key"], c["uni_key"]);

    // An article in the middle category, to see the key change reach it.
    const Json saved = f.call({{"method", "article.save"},
                               {"id", "0"},
                               {"title", "龙井"},
                               {"content", "<p>好茶</p>"},
                               {"cate_keys", Json::array({keyB.toStdString()})}});
    QCOMPARE(saved["code"], 0);
    // The article holds keyB, the key that the move below rewrites.
    const qint64 articleId = saved["article"]["id"];

    // Moving the middle category under another root carries its child along.
    const Json root = f.category("技术文章");
    // Saving an existing id with another parent both renames and moves the category.
    const Json moved = saveCategory(b["id"], "绿茶类", root["id"]);
    QCOMPARE(moved["code"], 0);
    const QString movedKey = text(moved["cate"]["uni_key"]);
    QCOMPARE(movedKey.left(6), text(root["uni_key"]));
    // The child is rekeyed under the moved key, and its path is updated to the new ancestry.
    QCOMPARE(text(f.category("龙井")["uni_key"]).left(12), movedKey);
    QCOMPARE(f.category("龙井")["path"], (Json{"技术文章", "绿茶类"}));
    // The article's stored key follows the move.
    QCOMPARE(article(articleId)["cate_keys"], (Json::array({movedKey.toStdString()})));

    // Never under itself or its own subtree.
    QCOMPARE(saveCategory(b["id"], "绿茶类", f.category("龙井")["id"])["code"], standin::BadRequestCode);
    QCOMPARE(saveCategory(b["id"], "绿茶类", b["id"])["code"], standin::BadRequestCode);

    // A category with children stays; a leaf goes, and leaves its articles.
    QCOMPARE(f.call({{"method", "article.cate.delete"}, {"cate_id", std::to_string(b["id"].get<qint64>())}})["code"],
             standin::BadRequestCode);
    QCOMPARE(f.call({{"method", "article.cate.delete"}, {"cate_id", std::to_string(c["id"].get<qint64>())}})["code"],
             0);
    QCOMPARE(f.call({{"method", "article.cate.delete"}, {"cate_id", std::to_string(b["id"].get<qint64>())}})["code"],
             0);
    QVERIFY(f.category("绿茶类").is_null());
    // Deleting a category strips its key from its articles; the article itself stays.
    QCOMPARE(article(articleId)["cate_keys"], Json::array());
    // An unknown id is NotFound, not BadRequest.
    QCOMPARE(f.call({{"method", "article.cate.delete"}, {"cate_id", "9999"}})["code"], standin::NotFoundCode);
  }

  void refusedSaves_data()
  {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    // An empty msg column means any non-empty message passes.
    QTest::newRow("no title") << R"({"id":"0","content":"x"})" << int(standin::BadRequestCode) << "";
    QTest::newRow("blank title") << R"({"id":"0","title":"  ","content":"x"})" << int(standin::BadRequestCode)
                                 << "请输入文章标题";
    QTest::newRow("blank content") << R"({"id":"0","title":"t","content":" "})" << int(standin::BadRequestCode)
                                   << "请输入文章内容";
    QTest::newRow("id not a number") << R"({"id":"x","title":"t","content":"x"})" << int(standin::BadRequestCode) << "";
    QTest::newRow("unknown category") << R"({"id":"0","title":"t","content":"x","cate_keys":["nokey0"]})"
                                      << int(standin::BadRequestCode) << "分类不存在或已删除，请重新选择分类";
    // A request key that is not a plain field name is refused.
    QTest::newRow("a key that is no name")
        << R"({"id":"0","title":"t","content":"x","Bad-Key":"1"})" << int(standin::BadRequestCode) << "";
    QTest::newRow("missing article") << R"({"id":"9999","title":"t","content":"x"})" << int(standin::NotFoundCode)
                                     << "文章不存在或已删除";
    // cate_keys given as a map instead of a list is refused.
    QTest::newRow("category mistyped") << R"({"id":"0","title":"t","content":"x","cate_keys":{"a":1}})"
                                       << int(standin::BadRequestCode) << "";
  }
  void refusedSaves()
  {
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, msg);
    Json map = Json::parse(request.toStdString());
    // Every row posts to article.save.
    map["method"] = "article.save";
    const Json answer = f.call(map);
    QCOMPARE(answer["code"].get<int>(), code);
    // Every refusal carries a message, whatever its code.
    QVERIFY(!text(answer["msg"]).isEmpty());
    if (!msg.isEmpty())
      QCOMPARE(text(answer["msg"]), msg);
  }

  // Every key of the map comes back, nested lists and maps included; an update keeps the id.
  void saveKeepsEveryKey()
  {
    // Keys the save has no rule for, nested lists and maps among them, must come back unchanged.
    const Json extra =
        Json::parse(R"({"ai_config":{"mode":"01","words":[150,300]},"tags":["甲","乙"],"source":"手写"})");
    // Expected normalisation: the title is trimmed, and the keywords " 甲","乙","甲","" become
    // "甲","乙" (trimmed, deduplicated, with the empty one dropped). The key is resolved into
    // cate_list with its name, and parent_id comes back as a number.
    Json map = {{"id", "0"},
                {"title", " 标题 "},
                {"content", "<p>正文</p>"},
                {"description", "摘要"},
                {"keywords", Json{" 甲", "乙", "甲", ""}},
                {"cate_keys", Json{"k3m9q2"}},
                {"language", "zh"},
                {"author", "作者"},
                {"parent_id", "1"}};
    map.update(extra);
    map["method"] = "article.save";
    const Json saved = f.call(map)["article"];
    QCOMPARE(saved["title"], "标题");
    QCOMPARE(saved["keywords"], (Json{"甲", "乙"}));
    QCOMPARE(saved["cate_list"][0]["name"], "新闻资讯");
    QCOMPARE(saved["parent_id"], 1);
    for (auto it = extra.begin(); it != extra.end(); ++it)
      QCOMPARE(saved[it.key()], it.value());
    // Reading the article back gives exactly what the save answered.
    QCOMPARE(article(saved["id"]), saved);

    Json update = saved;
    update["title"] = "新标题";
    // An update sends the returned map back, with the id turned into text as the client sends it.
    update["id"] = std::to_string(saved["id"].get<qint64>());
    update["method"] = "article.save";
    const Json again = f.call(update)["article"];
    QCOMPARE(again["id"], saved["id"]);
    QCOMPARE(again["title"], "新标题");
    // Unknown keys survive an update as well.
    QCOMPARE(again["ai_config"], extra["ai_config"]);
  }

  void deleting()
  {
    const Json one = f.call({{"method", "article.delete"}, {"check_ids", "1"}});
    QCOMPARE(one["code"], 0);
    // total counts the deleted articles.
    QCOMPARE(one["total"], 1);
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", "1"}})["code"], standin::NotFoundCode);
    // Deleting an id that no longer exists is NotFound.
    QCOMPARE(f.call({{"method", "article.delete"}, {"check_ids", "1"}})["code"], standin::NotFoundCode);
    // A delete with no selection at all is refused.
    QCOMPARE(f.call({{"method", "article.delete"}})["code"], standin::BadRequestCode);
    // Everything but the unticked one.
    const Json rest = f.call({{"method", "article.delete"}, {"check_all", "true"}, {"uncheck_ids", "3"}});
    QCOMPARE(rest["total"], 1);
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", "3"}})["code"], 0);
  }

  // The list's in-memory search against the SQL it replaces, on titles that trip up a matcher
  // (short and CJK words, % and _, case, a backslash), categories three deep, and after changes.
  void listSearchMatchesSql()
  {
    // A chain of three, top, middle and deep, plus a separate root for moves and mixed category
    // lists.
    const qint64 top = saveCategory(0, "茶叶", 0)["cate"]["id"].get<qint64>();
    const qint64 middle = saveCategory(0, "绿茶", top)["cate"]["id"].get<qint64>();
    const qint64 deep = saveCategory(0, "龙井", middle)["cate"]["id"].get<qint64>();
    const qint64 other = saveCategory(0, "茶具", 0)["cate"]["id"].get<qint64>();
    const QStringList titles = {QStringLiteral("乌龙茶的故事"),
                                QStringLiteral("ABC abc"),
                                QStringLiteral("100%纯棉"),
                                QStringLiteral("a_b"),
                                QStringLiteral("a%b"),
                                QStringLiteral("axb"),
                                QStringLiteral("Ab"),
                                QStringLiteral("ÄÖ ä"),
                                QStringLiteral("茶"),
                                QStringLiteral(""),
                                QStringLiteral("C:\\路径\\文件"),
                                QStringLiteral("混合Case乌龙"),
                                QStringLiteral("龙乌"),
                                QStringLiteral("第12篇"),
                                QStringLiteral("第123篇")};
    // Category lists as stored JSON text: empty, one id, two ids, an id as a string, and an id
    // with no category.
    const QStringList cates = {QStringLiteral("[]"),
                               QStringLiteral("[%1]").arg(top),
                               QStringLiteral("[%1]").arg(deep),
                               QStringLiteral("[%1,%2]").arg(middle).arg(other),
                               QStringLiteral("[\"%1\"]").arg(deep),
                               QStringLiteral("[999]")};
    // Rows are written straight into the database, bypassing article.save, so the in-memory copy
    // must learn of them on its own.
    QSqlQuery insert(f.backend->database());
    insert.prepare(
        QStringLiteral("INSERT INTO articles (title, cate_ids, status, msg, keyword_id) VALUES (?, ?, ?, ?, ?)"));
    // The index cycles through 15 titles and 6 category lists, so each pair comes back 8 times in
    // 240 rows. The status is 0 when i%4 is 3 and i%3 otherwise: for example, row 3 gets 0 and row
    // 5 gets 2.
    for (int i = 0; i < 240; ++i) {
      insert.addBindValue(titles.at(i % titles.size()));
      insert.addBindValue(cates.at(i % cates.size()));
      insert.addBindValue(i % 4 == 3 ? 0 : i % 3);
      insert.addBindValue(i % 11 == 0 ? QStringLiteral("正在改写") : QStringLiteral(""));
      insert.addBindValue(i % 5);
      QVERIFY(insert.exec());
    }

    // An empty word set means no word filter. The two-word set checks how several words combine.
    const QList<QStringList> wordSets = {{},
                                         {QStringLiteral("乌龙")},
                                         {QStringLiteral("茶")},
                                         {QStringLiteral("%")},
                                         {QStringLiteral("_")},
                                         {QStringLiteral("a")},
                                         {QStringLiteral("A")},
                                         {QStringLiteral("abc")},
                                         {QStringLiteral("ä")},
                                         {QStringLiteral("Ä")},
                                         {QStringLiteral("\\")},
                                         {QStringLiteral("a_b")},
                                         {QStringLiteral("%纯")},
                                         {QStringLiteral("乌龙"), QStringLiteral("故事")},
                                         {QStringLiteral("第12")},
                                         {QStringLiteral("case乌")},
                                         {QStringLiteral("不存在")}};
    // Eight filters per word set: status subsets, running only, each category level, a keyword id,
    // excluded ids, and a category id that does not exist.
    QList<standin::ArticleFilter> filters;
    for (const QStringList &words : wordSets) {
      filters.append({.statuses = {0, 1, 2}, .words = words});
      filters.append({.statuses = {0, 1}, .words = words});
      filters.append({.running = true, .words = words});
      filters.append({.statuses = {2}, .cateId = top, .words = words});
      filters.append({.statuses = {0, 1, 2}, .keywordId = 3, .cateId = middle, .words = words});
      filters.append({.cateId = deep, .words = words, .excluded = {5, 17, 200}});
      filters.append({.statuses = {1}, .cateId = other, .words = words});
      filters.append({.cateId = 12345, .words = words});
    }
    // Compares the in-memory search with the SQL one on totals and on the ids of each page, in
    // order. The pages are the first, the second, all rows, and a tail that starts at 230 and so
    // holds only the last rows.
    const auto compareAll = [&](const char *when) {
      // A call with an empty request over the backend's database, which both searches read.
      const standin::Call call(*f.backend, Json::object(), f.backend->database());
      for (const standin::ArticleFilter &filter : filters)
        for (const auto &[offset, limit] : {std::pair<qint64, qint64>{0, 20}, {20, 20}, {0, 1000}, {230, 20}}) {
          const standin::CopyPage fast = standin::findArticles(call, filter, offset, limit);
          const standin::CopyPage slow = standin::findArticlesWithSql(call, filter, offset, limit);
          // The failure message names the stage, words, category and offset, with the row and
          // total counts of both searches.
          if (fast.total != slow.total || fast.ids != slow.ids)
            QFAIL(qPrintable(QStringLiteral("%1: words %2, category %3, offset %4: %5 of %6 rows instead of %7 of %8")
                                 .arg(QLatin1String(when), filter.words.join(u'|'))
                                 .arg(filter.cateId)
                                 .arg(offset)
                                 .arg(fast.ids.size())
                                 .arg(fast.total)
                                 .arg(slow.ids.size())
                                 .arg(slow.total)));
        }
    };
    compareAll("fresh");

    // Changes reach the copy through the log: titles, statuses, categories, deletions, new rows.
    f.sql(QStringLiteral("UPDATE articles SET title = '乌龙新篇' WHERE id % 7 = 0"));
    f.sql(QStringLiteral("UPDATE articles SET status = 2, msg = '' WHERE id % 9 = 0"));
    f.sql(QStringLiteral("UPDATE articles SET cate_ids = '[%1]' WHERE id % 13 = 0").arg(deep));
    f.sql(QStringLiteral("DELETE FROM articles WHERE id % 17 = 0"));
    f.sql(QStringLiteral("INSERT INTO articles (title, status) VALUES ('新来的乌龙', 1)"));
    compareAll("changed");
    // The 任务 tab's list, read from an index of its own, holds the running articles as the list
    // finds them.
    const Json tasks = f.call({{"method", "article.task.search"}});
    // The list asked for status 3 with a limit of 1000, so the whole running set can be compared
    // in one answer.
    const Json running = f.call({{"method", "article.search"}, {"status", Json{3}}, {"limit", "1000"}});
    // More than ten rows, so the comparison below cannot pass on two empty lists.
    QVERIFY(tasks["total"].get<qint64>() > 10);
    QCOMPARE(tasks["total"], running["total"]);
    // The task list must equal the list's answer row for row, not just in its total.
    QVERIFY(tasks["article_list"] == running["article_list"]);

    // A category moved under another carries its articles' place in the tree along.
    QCOMPARE(saveCategory(deep, "龙井", other)["code"], 0);
    compareAll("moved");

    // Inside a transaction that changed articles the copy stands aside; what was undone never
    // reaches it.
    const standin::Call call(*f.backend, Json::object(), f.backend->database());
    try {
      call.transaction([&] {
        call.query(QStringLiteral("DELETE FROM articles WHERE title LIKE '%乌龙%'"));
        const standin::ArticleFilter oolong{.words = {QStringLiteral("乌龙")}};
        // Inside the transaction the search must see the delete, so it reports no match.
        QCOMPARE(standin::findArticles(call, oolong, 0, 1000).total, 0);
        // The rejection throws standin::Rejection, which ends the transaction and is caught just
        // below.
        standin::reject(400, QStringLiteral("撤销"));
      });
    } catch (const standin::Rejection &) {
    }
    compareAll("undone");
    // The rolled-back rows are found again.
    QVERIFY(standin::findArticles(call, {.words = {QStringLiteral("乌龙")}}, 0, 1000).total > 0);
  }

  // TXT: a folder with a file per article; Excel: a real workbook with a row per article.
  void exporting_data()
  {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("clearHtml");
    QTest::addColumn<bool>("prefix");
    QTest::newRow("txt with labels and HTML") << "txt" << false << true;
    QTest::newRow("txt plain") << "txt" << true << false;
    QTest::newRow("excel with HTML") << "excel" << false << true;
    QTest::newRow("excel plain") << "excel" << true << false;
  }
  void exporting()
  {
    QFETCH(QString, format);
    QFETCH(bool, clearHtml);
    QFETCH(bool, prefix);
    // The method name is built from the format; fields and flags are sent as the client sends
    // them.
    const Json answer = f.call({{"method", "article.export." + format.toStdString()},
                                {"field", Json{"title", "content"}},
                                {"clear_html", clearHtml ? "true" : "false"},
                                {"prefix", prefix ? "true" : "false"},
                                {"status", "0"},
                                {"check_all", "false"},
                                {"check_ids", Json{1, 2}}});
    QCOMPARE(answer["code"], 0);
    // Two articles were selected, so two were exported.
    QCOMPARE(answer["total"], 2);
    const QString path = text(answer["export_path"]);
    QString written;
    if (format == u"txt") {
      // The txt export writes a folder holding one file per article, named after its title.
      const QStringList files = QDir(path).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
      QCOMPARE(files.size(), 2);
      QVERIFY(files.contains(QStringLiteral("绿茶的冲泡方法.txt")));
      QFile file(QDir(path).filePath(QStringLiteral("绿茶的冲泡方法.txt")));
      QVERIFY(file.open(QIODevice::ReadOnly));
      written = QString::fromUtf8(file.readAll());
    } else {
      QVERIFY(path.endsWith(QStringLiteral(".xlsx")));
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray zip = file.readAll();
      // An .xlsx file is a ZIP archive, so it starts with PK.
      QVERIFY(zip.startsWith("PK"));
      const QByteArray sheet = zipMember(zip, "xl/worksheets/sheet1.xml");
      QVERIFY(!sheet.isEmpty());
      // The cells' text, in the sheet itself or in its shared strings, as the writer chose.
      written = QString::fromUtf8(sheet + zipMember(zip, "xl/sharedStrings.xml"));
      // The import reads it back: the header, then a row per article.
      const auto rows = standin::readExcelSheet(path, 4, 10);
      QVERIFY(rows);
      // One header row and one row per exported article.
      QCOMPARE(rows->size(), 3);
      QCOMPARE(rows->at(0), (QStringList{QStringLiteral("标题"), QStringLiteral("关键词"), QStringLiteral("摘要"),
                                         QStringLiteral("内容")}));
      QCOMPARE(rows->at(1).value(0), QStringLiteral("绿茶的冲泡方法"));
      QVERIFY(written.contains(QStringLiteral("如何挑选办公家具")));
    }
    QVERIFY(written.contains(QStringLiteral("绿茶的冲泡方法")));
    if (format == u"txt") {
      // Only the requested fields are written, so the summary is absent.
      QVERIFY(!written.contains(QStringLiteral("绿茶冲泡要注意"))); // the summary was not asked for
      // The prefix flag alone decides whether the field labels appear.
      QCOMPARE(written.contains(QStringLiteral("标题")), prefix);
    } else {
      // A workbook has the four columns under their headings, whatever fields were asked for.
      QVERIFY(written.contains(QStringLiteral("绿茶冲泡要注意")));
      QVERIFY(written.contains(QStringLiteral("标题")));
    }
    // The workbook's markup escapes the tags.
    QCOMPARE(written.contains(format == u"txt" ? QStringLiteral("<h2>") : QStringLiteral("&lt;h2&gt;")), !clearHtml);
    QVERIFY(written.contains(QStringLiteral("选择合适的水温")));
    // The exported draft now counts as published.
    QCOMPARE(article(1)["status"], 2);
  }

  void exportRefusals_data()
  {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    // A field outside the exportable ones is refused.
    QTest::newRow("unknown field") << R"({"field":["password"],"check_ids":"1"})" << int(standin::BadRequestCode);
    // No check_ids and no check_all means nothing is selected.
    QTest::newRow("nothing selected") << R"({"field":["title"]})" << int(standin::BadRequestCode);
    QTest::newRow("a missing article: never the whole library")
        << R"({"check_ids":"99999"})" << int(standin::NotFoundCode);
  }
  void exportRefusals()
  {
    QFETCH(QString, request);
    QFETCH(int, code);
    Json map = Json::parse(request.toStdString());
    map["method"] = "article.export.txt";
    const Json answer = f.call(map);
    QCOMPARE(answer["code"].get<int>(), code);
    QVERIFY(!text(answer["msg"]).isEmpty());
  }

  // The tools answer the same for the same input and reach no provider.
  void tools_data()
  {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("key");
    // "$gpt" and "$content" in a request are replaced in tools() before it is sent.
    QTest::addColumn<QString>("expected"); // the answer's value at `key`; "*" when any non-empty one will do
    QTest::newRow("title") << R"({"method":"article.title.take","api_id":"$gpt","content":"$content"})"
                           << "title"
                           << "选择合适的水温";
    // The summary is the heading text and the paragraph text, joined by a space.
    QTest::newRow("summary") << R"({"method":"article.desc.take","api_id":"$gpt","content":"$content"})"
                             << "desc"
                             << "选择合适的水温 绿茶细嫩，水温以80℃左右为宜。";
    QTest::newRow("AI keywords") << R"({"method":"article.keywords.take","api_id":"$gpt","content":"$content"})"
                                 << "keywords"
                                 << "*";
    QTest::newRow("local keywords") << R"({"method":"article.keyword.take","content":"$content"})"
                                    << "keywords"
                                    << "*";
    QTest::newRow("writing") << R"({"method":"article.write","api_id":"$gpt","title":"绿茶","script":"{}"})"
                             << "content"
                             << "*";
    QTest::newRow("translation")
        << R"({"method":"ai.trans","trans_name":"百度翻译","query":"你好","from":"auto","to":"en"})"
        << "res"
        << "[en] 你好";
    QTest::newRow("snippets")
        << R"({"method":"article.code.insert","content":"$content","gid_list":"1","every":"10","max":"1"})"
        << "res"
        << "*";
    QTest::newRow("images")
        << R"({"method":"article.img.insert","content":"$content","album_ids":"1","every":"0","replace":"true","align":"center"})"
        << "res"
        << "*";
  }
  void tools()
  {
    QFETCH(QString, request);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // A ready text account is created per row, and its id fills the placeholder.
    request.replace(QStringLiteral("$gpt"), QString::number(f.readyTextAccount()));
    request.replace(QStringLiteral("$content"),
                    QStringLiteral("<h2>选择合适的水温</h2><p>绿茶细嫩，水温以80℃左右为宜。</p>"));
    // Translation needs its key set up first; toolRefusals skips this to reach the missing-key
    // refusal.
    f.readyTranslation();
    const Json map = Json::parse(request.toStdString());
    const Json first = f.call(map);
    QCOMPARE(first["code"], 0);
    // A second identical call must answer exactly the same, so results depend on the input alone.
    QCOMPARE(f.call(map), first);
    QVERIFY(first.contains(key.toStdString()));
    const Json &value = first.at(key.toStdString());
    if (expected == u"*")
      QVERIFY(value.is_array() ? !value.empty() : !text(value).isEmpty());
    else
      QCOMPARE(text(value), expected);
    // The snippet and image tools answer with the content plus what they inserted, so the result
    // must be longer than the input.
    if (key == u"res" && map["method"] != "ai.trans")
      QVERIFY(text(value).size() > text(map["content"]).size());
  }

  void toolRefusals_data()
  {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::newRow("no such account") << R"({"method":"article.title.take","api_id":"9999","content":"x"})"
                                     << int(standin::NotFoundCode) << "AI账号不存在，请重新选择";
    // $blank is replaced by an account created without its key.
    QTest::newRow("an account without its key") << R"({"method":"article.title.take","api_id":"$blank","content":"x"})"
                                                << int(standin::BadRequestCode) << "AI账号尚未设置，请先填写密钥";
    // Content that is only tags and spaces counts as empty.
    QTest::newRow("empty content") << R"({"method":"article.desc.take","api_id":"$gpt","content":"<p> </p>"})"
                                   << int(standin::BadRequestCode) << "文章内容不能为空";
    QTest::newRow("translation without its key")
        << R"({"method":"ai.trans","trans_name":"百度翻译","query":"你好","from":"auto","to":"en"})"
        << int(standin::BadRequestCode) << "请先在接口设置中填写百度翻译的密钥";
    QTest::newRow("unknown language")
        << R"({"method":"ai.trans","trans_name":"百度翻译","query":"你好","from":"auto","to":"xx"})"
        << int(standin::BadRequestCode) << "";
    QTest::newRow("writing without a title")
        << R"({"method":"article.write","api_id":"$gpt","title":" ","script":"{}"})" << int(standin::BadRequestCode)
        << "";
    QTest::newRow("a missing snippet group") << R"({"method":"article.code.insert","content":"x","gid_list":"999"})"
                                             << int(standin::NotFoundCode) << "代码分组不存在或已删除";
    QTest::newRow("a missing album") << R"({"method":"article.img.insert","content":"x","album_ids":"999"})"
                                     << int(standin::NotFoundCode) << "相册不存在或已删除";
  }
  void toolRefusals()
  {
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, msg);
    request.replace(QStringLiteral("$gpt"), QString::number(f.readyTextAccount()));
    // The account made here has no key, which triggers the "not yet set" refusal.
    request.replace(QStringLiteral("$blank"), QString::number(f.aiAccount("Kimi", "text")["id"].get<qint64>()));
    Json map = Json::parse(request.toStdString());
    // Only the unknown-language row gets a translation key, so it passes the key check and reaches
    // the language check. The other translation row is refused for the missing key.
    if (map["trans_name"] == "百度翻译" && map["to"] == "xx")
      f.readyTranslation();
    const Json answer = f.call(map);
    QCOMPARE(answer["code"].get<int>(), code);
    // Every refusal carries a message; the exact one is checked only when the row names it.
    QVERIFY(!text(answer["msg"]).isEmpty());
    if (!msg.isEmpty())
      QCOMPARE(text(answer["msg"]), msg);
  }
};

TARVIK_TEST_MAIN(StandinArticlesTest)
#include "tst_standin_articles.moc"
