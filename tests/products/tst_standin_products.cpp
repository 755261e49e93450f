#include "products_fixture.h"
#include "standin_backend/product_csv.h"
#include "support/peak_memory.h"
#include "support/test_main.h"

#include <QTest>

using standin::Json;

namespace {
// The default of -99 keeps an answer with no code from ever equalling the 0, 1, 400 or 410 that
// the slots expect.
int codeOf(const Json &answer)
{
  return answer.value("code", -99);
}
} // namespace

// Qt Test object whose private slots the test main runs one after another, all sharing the one
// fixture member.
class StandinProductsTest : public QObject {
  Q_OBJECT
private:
  // init starts this fixture and cleanup stops it around every slot, so no slot leans on what an
  // earlier one imported.
  ProductsFixture f;

  // Finds a category's row id by its exact name through the fixture's SQL helper; the slots pass
  // this id as product_cate to search, delete and task requests.
  qint64 cateIdOf(const QString &name)
  {
    return f.sqlInt(QStringLiteral("SELECT id FROM product_cates WHERE name = '%1'").arg(name));
  }
  // Tag counterpart of cateIdOf; the id goes into the second argument of search.
  qint64 tagIdOf(const QString &name)
  {
    return f.sqlInt(QStringLiteral("SELECT id FROM product_tags WHERE name = '%1'").arg(name));
  }

private slots:
  void init() { f.startSignedIn(); }
  void cleanup() { f.stop(); }

  void csvRecords_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("records"); // fields joined by "|", records by "/"
    // Start line of each record, comma-joined; it counts physical lines, so a quoted line break
    // pushes later records down.
    QTest::addColumn<QString>("lines");
    QTest::newRow("plain") << "a,b\nc,d\n"
                           << "a|b/c|d"
                           << "1,2";
    // The carriage return before each newline is dropped, and a last record with no line end still
    // counts.
    QTest::newRow("CRLF and no last line end") << "a,b\r\nc,d"
                                               << "a|b/c|d"
                                               << "1,2";
    // Inside quotes a comma stays in the field and a doubled quote becomes one quote.
    QTest::newRow("quoted comma and quote") << "\"a,1\",\"say \"\"hi\"\"\"\n"
                                            << "a,1|say \"hi\""
                                            << "1";
    QTest::newRow("line break inside quotes") << "\"x\ny\",z\nnext,1\n"
                                              << "x\ny|z/next|1"
                                              << "1,3";
    QTest::newRow("blank lines skipped") << "a\n\n\nb\n"
                                         << "a/b"
                                         << "1,4";
    // Two commas give three empty fields, which join as "||".
    QTest::newRow("empty fields") << ",,\n"
                                  << "||"
                                  << "1";
    // An empty quoted field is an empty string, not a quote character.
    QTest::newRow("empty quoted field") << "\"\",x\n"
                                        << "|x"
                                        << "1";
  }
  void csvRecords()
  {
    QFETCH(QString, text);
    QFETCH(QString, records);
    QFETCH(QString, lines);
    const standin::CsvRecords csv = standin::splitCsv(text, 100);
    // No row here is malformed, so error must stay empty; records and lines are parallel lists,
    // read by the same index below.
    QVERIFY(csv.error.isEmpty());
    QStringList joined, starts;
    for (int i = 0; i < csv.records.size(); ++i) {
      joined << csv.records.at(i).join(u'|');
      starts << QString::number(csv.lines.at(i));
    }
    QCOMPARE(joined.join(u'/'), records);
    QCOMPARE(starts.join(u','), lines);
  }

  void csvFiles_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message"); // the start of the error or the first problem
    // An empty expected message passes for every answer, since any string starts with the empty
    // string.
    QTest::newRow("with BOM") << sampleCsv() << 12 << QString();
    QTest::newRow("without BOM, English header") << QByteArray("title,price\nA,1\n") << 1 << QString();
    QTest::newRow("bad price") << sampleCsv(true) << 0 << QStringLiteral("第4行：价格不是有效的数字");
    QTest::newRow("unclosed quote") << QByteArray("title,price\n\"A,1\n") << 0 << QStringLiteral("第2行：引号未闭合");
    // A missing title or price column is a file-level error, not a row problem.
    QTest::newRow("no price column") << QByteArray("title,sku\nA,1\n") << 0 << QStringLiteral("缺少标题或价格列");
    QTest::newRow("not UTF-8") << QByteArray("title,price\n\xB1\xEA\xCC\xE2,1\n") << 0
                               << QStringLiteral("文件不是UTF-8编码");
    QTest::newRow("header only") << QByteArray("title,price\n") << 0 << QStringLiteral("文件中没有商品");
    QTest::newRow("picture from a file") << QByteArray("title,price,image\nA,1,file:///etc/passwd\n") << 0
                                         << QStringLiteral("第2行：图片地址必须以http://或https://开头");
    // Only the start of the message is pinned: the row number and the column. The rest of the
    // wording is left open.
    QTest::newRow("negative stock") << QByteArray("title,price,stock\nA,1,-3\n") << 0 << QStringLiteral("第2行：库存");
    QTest::newRow("top price below price")
        << QByteArray("title,price,max_price\nA,5,3\n") << 0 << QStringLiteral("第2行：最高价");
  }
  void csvFiles()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    QFETCH(QString, message);
    const standin::ProductCsv csv = standin::readProductCsv(bytes);
    QCOMPARE(csv.rows.size(), rows);
    // File-level failures fill error. Row failures leave it empty and fill problems, so the first
    // problem is compared; value(0) gives an empty string when there are none.
    const QString said = csv.error.isEmpty() ? csv.problems.value(0) : csv.error;
    QVERIFY2(said.startsWith(message), qPrintable(said));
    // Only the sample file gives 12 rows, so its field checks run only for that row.
    if (rows == 12) {
      // The title keeps its comma, and the category and tags split into two names each.
      QCOMPARE(csv.rows.first().title, QStringLiteral("商品 1, 特价"));
      QCOMPARE(csv.rows.first().category, (QStringList{"服装", "衬衫"}));
      QCOMPARE(csv.rows.first().tags, (QStringList{"新品", "包邮"}));
      QCOMPARE(csv.rows.at(1).maxPrice, 12.0); // no top price: the price itself
    }
  }

  // Files that expand past what they hold: refused or read with the process's peak under 300 MB
  // and only the products taken held; a file past the size bound is refused before it is decoded.
  void csvBounds_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // a piece of the refusal; empty: imported
    // The header starts with the UTF-8 byte-order mark and ends in CRLF; every row below is
    // appended to it.
    const QByteArray header = "\xEF\xBB\xBFtitle,price,tags\r\n";
    // Sixteen million commas in one record must be refused as too many columns without holding
    // millions of empty fields.
    QTest::newRow("16 MB of commas in one record")
        << header + "A,1," + QByteArray(16 * 1000 * 1000, ',') << QStringLiteral("列数过多");
    // One quoted 15 MB title must be refused as too long.
    QTest::newRow("one 15 MB quoted field") << header + "\"" + QByteArray(15 * 1000 * 1000, 'x') + "\",1,a\r\n"
                                            << QStringLiteral("标题过长");
    QByteArray tags;
    // i % 30000 cycles the names, so 40,000 entries repeat after tag29999; only the first 20
    // distinct names, tag0 to tag19, are kept.
    for (int i = 0; i < 40000; ++i)
      tags += "tag" + QByteArray::number(i % 30000) + '|';
    QTest::newRow("40,000 tags") << header + "A,1," + tags + "\r\n" << QString();
    QByteArray many = header;
    // Rows are added until the file reaches 12 MB. Each row has a quoted title with doubled quotes
    // and the first 300,000 bytes of the tag text, which still start with tag0.
    while (many.size() < 12 * 1000 * 1000)
      many += "\"A, \"\"x\"\"\",1," + tags.left(300000) + "\r\n";
    QTest::newRow("12 MB of tags") << many << QString();
  }
  void csvBounds()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Each input must stay within the size bound, so these cases test how the file expands, not
    // the up-front size refusal.
    QVERIFY(bytes.size() <= standin::kMaxProductCsvBytes);
    // The peak is process-wide, so it is reset first; otherwise memory from earlier slots would
    // count against this import.
    QVERIFY(testing::resetPeakRss());
    const Json answer = f.importCsv(bytes);
    const qint64 peakKb = testing::peakRssKb();
    // 300 MB written in kB, the unit peakRssKb reports.
    QVERIFY2(peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));
    const QString said = QString::fromStdString(answer.value("msg", ""));
    if (message.isEmpty()) {
      QCOMPARE(codeOf(answer), 0);
      // Every accepted row carries the same tag sequence, so the first listed product is enough to
      // check the cap of 20 and the last name, tag19.
      const Json product = f.search()["product_list"][0];
      QCOMPARE(product["tag_list"].size(), size_t(20));
      QCOMPARE(product["tag_list"][19].value("name", ""), std::string("tag19"));
    } else {
      QCOMPARE(codeOf(answer), 1);
      QVERIFY2(said.contains(message), qPrintable(said));
    }
  }

  // Past the size bound the file is refused before its bytes are decoded: the import grows the
  // process no more than a method that never looks at the file.
  void csvTooLargeRefusedUndecoded()
  {
    // The method is overwritten by grownKb before each call; only the file payload stays the same.
    Json request{{"method", "product.cate.search"}};
    {
      // The raw 60 MB buffer lives only in this block, so only its base64 copy in the request
      // remains while memory is measured.
      const QByteArray bytes(60 * 1000 * 1000, 'a');
      request["file"] = {{"data_base64", bytes.toBase64().toStdString()}, {"filename", "goods.csv"}};
    }
    // Resets the peak, reads it, makes the call and returns how far the peak rose, so both calls
    // are measured from the same baseline.
    const auto grownKb = [&](const char *method, Json *answer) {
      request["method"] = method;
      testing::resetPeakRss();
      const qint64 before = testing::peakRssKb();
      *answer = f.call(request);
      return testing::peakRssKb() - before;
    };
    Json answer;
    // cate.search ignores the file, so this is the cost of carrying the large request through a
    // call without reading it.
    const qint64 unread = grownKb("product.cate.search", &answer);
    const qint64 imported = grownKb("product.import.csv", &answer);
    QCOMPARE(codeOf(answer), 1);
    QCOMPARE(QString::fromStdString(answer.value("msg", "")), QStringLiteral("文件过大，请拆分后导入"));
    // An import that decoded 60 MB would grow well past the baseline; a 20 MB margin separates
    // refusing from decoding.
    QVERIFY2(imported - unread < 20 * 1024,
             qPrintable(QStringLiteral("grew %1 kB, %2 kB without reading").arg(imported).arg(unread)));
  }

  // Categories and tags: trimmed, distinct, cut to 50 characters, at most 5 and 20.
  void csvPieces_data()
  {
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QByteArray>("tags");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("tagNames");
    // The spaces around ">" and after "|" are trimmed, and the repeated 新品 is dropped, leaving two
    // tags.
    QTest::newRow("plain") << QByteArray("服装 > 衬衫") << QByteArray("新品| 包邮 ,新品") << QStringList{"服装", "衬衫"}
                           << QStringList{"新品", "包邮"};
    // Categories also split on "/" and tags on ";", full-width ；，and ",". Seven levels are cut to
    // five and 22 tags to 20.
    QTest::newRow("deep and many") << QByteArray("a/b/c/d/e/f/g")
                                   << QByteArray("1;2；3，4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22")
                                   << QStringList{"a", "b", "c", "d", "e"}
                                   << QStringList{"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                                  "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};
    // The empty piece between ">>" is dropped and repeats are removed before counting toward the
    // limits.
    QTest::newRow("repeats before the limit")
        << QByteArray("a>a>>b") << QByteArray("x|x|x|y") << QStringList{"a", "b"} << QStringList{"x", "y"};
    // Sixty and 51 c's both become the same 50 c's once cut, so only one category remains; a tag
    // field of only blanks gives no tags.
    QTest::newRow("long piece") << QByteArray(QByteArray(60, 'c') + ">" + QByteArray(51, 'c')) << QByteArray(" | ")
                                << QStringList{QString(50, u'c')} << QStringList{};
    // 49 t's, two spaces and u are cut to 49 t's and one space, which is then trimmed away, so
    // trimming follows the cut.
    QTest::newRow("cut at a blank") << QByteArray("x") << QByteArray(QByteArray(49, 't') + "  u|v") << QStringList{"x"}
                                    << QStringList{QString(49, u't'), QStringLiteral("v")};
  }
  void csvPieces()
  {
    QFETCH(QByteArray, category);
    QFETCH(QByteArray, tags);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, tagNames);
    // Both fields are quoted, so the commas among the tags stay inside one field.
    const standin::ProductCsv csv =
        standin::readProductCsv("title,price,category,tags\nA,1,\"" + category + "\",\"" + tags + "\"\n");
    QVERIFY2(csv.error.isEmpty() && csv.problems.isEmpty(), qPrintable(csv.error + csv.problems.join(u' ')));
    QCOMPARE(csv.rows.value(0).category, categories);
    QCOMPARE(csv.rows.value(0).tags, tagNames);
  }

  // A file with one bad row imports nothing and says which row; the fixed file imports all.
  void importCsvWholeOrNothing()
  {
    Json answer = f.importCsv(sampleCsv(true));
    QCOMPARE(codeOf(answer), 1);
    QVERIFY(QString::fromStdString(answer.value("msg", "")).contains(QStringLiteral("第4行")));
    QCOMPARE(f.sqlInt("SELECT COUNT(*) FROM products"), 0);

    answer = f.importCsv(sampleCsv());
    QCOMPARE(codeOf(answer), 0);
    // The success message carries the count of products imported.
    QCOMPARE(QString::fromStdString(answer.value("msg", "")), QStringLiteral("成功导入 12 个商品"));
    const Json all = f.search();
    QCOMPARE(all.value("total", 0), 12);
    // A page holds 10 of the 12, newest first, so product 12 leads.
    QCOMPARE(all["product_list"].size(), size_t(10));
    const Json newest = all["product_list"][0];
    QCOMPARE(newest.value("title", ""), std::string("商品 12, 特价"));
    QCOMPARE(newest["cate_list"][0].value("name", ""), std::string("外套"));
    QCOMPARE(newest["tag_list"].size(), size_t(1));
    // The third argument asks for page 2, which holds the last 2 of 12; its second entry is
    // product 1, whose image survived the import.
    QCOMPARE(f.search(0, 0, 2)["product_list"].size(), size_t(2));
    const Json first = f.search(0, 0, 2)["product_list"][1];
    QCOMPARE(first.value("image", ""), std::string("https://img.example.com/1.png"));
  }

  void searchByCategoryAndTag()
  {
    QCOMPARE(codeOf(f.importCsv(sampleCsv())), 0);
    const qint64 shirts = cateIdOf(QStringLiteral("衬衫"));
    const qint64 fresh = tagIdOf(QStringLiteral("新品"));
    // Seven of the 12 sample products are shirts.
    QCOMPARE(f.search(shirts).value("total", 0), 7);
    QCOMPARE(f.search(0, fresh).value("total", 0), 8);      // i % 3 != 0 of 1..12
    QCOMPARE(f.search(shirts, fresh).value("total", 0), 5); // 1, 2, 4, 5, 7
    // productIds yields one id per listed product, matching the total when everything fits on one
    // page.
    QCOMPARE(f.productIds(f.search(shirts, fresh)).size(), 5);

    // The tree: one top level, two below it with the path of names above them.
    const Json top = f.call({{"method", "product.cate.search"}, {"parent_key", ""}});
    // The sample has one top-level category; entries at the top carry no path key.
    QCOMPARE(top["cate_list"].size(), size_t(1));
    QVERIFY(!top["cate_list"][0].contains("path"));
    const std::string key = top["cate_list"][0].value("uni_key", "");
    // Keys are 6 characters at the top and 12 one level down.
    QCOMPARE(key.size(), size_t(6));
    const Json below = f.call({{"method", "product.cate.search"}, {"parent_key", key}});
    QCOMPARE(below["cate_list"].size(), size_t(2));
    QCOMPARE(below["cate_list"][0]["path"], Json::array({"服装"}));
    QCOMPARE(below["cate_list"][0].value("uni_key", "").size(), size_t(12));
    // A five-character parent key, matching neither length, is refused with 400.
    QCOMPARE(codeOf(f.call({{"method", "product.cate.search"}, {"parent_key", "12345"}})), 400);

    const Json tags = f.call({{"method", "product.tag.search"}});
    // The sample uses two distinct tags.
    QCOMPARE(tags["tag_list"].size(), size_t(2));
  }

  // Categories three deep: a top-level category lists every category below it with the names above
  // each, and a category lists the products of the categories below it too, for the page, its
  // total and a selection of all of it.
  void categoriesAtAnyDepth()
  {
    // Chinese column names are read like their English counterparts; max price, tags and image are
    // left empty in each row.
    QByteArray csv = "标题,价格,最高价,库存,SKU,分类,标签,图片\r\n";
    const char *const paths[] = {"数码>电脑>笔记本", "数码>电脑>外设", "数码>电脑", "数码>音频", "服装>衬衫"};
    // i % 5 cycles the five paths, so each path gets exactly 2 of the 10 products.
    for (int i = 0; i < 10; ++i)
      csv += QStringLiteral("商品%1,10,,1,SK-%1,%2,,\r\n").arg(i).arg(QString::fromUtf8(paths[i % 5])).toUtf8();
    QCOMPARE(codeOf(f.importCsv(csv)), 0);

    const Json top = f.call({{"method", "product.cate.search"}, {"parent_key", ""}});
    // Two top levels, 数码 and 服装; the code expects 数码 first.
    QCOMPARE(top["cate_list"].size(), size_t(2));
    const std::string digital = top["cate_list"][0].value("uni_key", "");
    const Json below = f.call({{"method", "product.cate.search"}, {"parent_key", digital}})["cate_list"];
    QStringList labels;
    for (const Json &cate : below) {
      QStringList names;
      for (const Json &name : cate["path"])
        names << QString::fromStdString(name.get<std::string>());
      labels << (names + QStringList{QString::fromStdString(cate.value("name", ""))}).join(QStringLiteral(" > "));
    }
    // The list below 数码 holds its descendants at every depth, each shown as its path plus its own
    // name.
    QCOMPARE(labels, QStringList({QStringLiteral("数码 > 电脑"), QStringLiteral("数码 > 电脑 > 笔记本"),
                                  QStringLiteral("数码 > 电脑 > 外设"), QStringLiteral("数码 > 音频")}));
    // One level further down, the path holds both names above.
    const Json computers = f.call({{"method", "product.cate.search"}, {"parent_key", below[0].value("uni_key", "")}});
    QCOMPARE(computers["cate_list"].size(), size_t(2));
    QCOMPARE(computers["cate_list"][0]["path"], Json::array({"数码", "电脑"}));

    const qint64 computer = cateIdOf(QStringLiteral("电脑"));
    // 电脑 counts its own 2 products plus 2 under 笔记本 and 2 under 外设, giving 6. Adding 2 under 音频
    // gives 8 for 数码.
    QCOMPARE(f.search(computer).value("total", 0), 6);
    QCOMPARE(f.productIds(f.search(computer)).size(), 6);
    QCOMPARE(f.search(cateIdOf(QStringLiteral("数码"))).value("total", 0), 8);
    QCOMPARE(f.search(cateIdOf(QStringLiteral("笔记本"))).value("total", 0), 2);
    // All 6 fit on the first page of 10, so page 2 is empty.
    QCOMPARE(f.search(computer, 0, 2)["product_list"].size(), size_t(0));

    // 全选 on "数码 > 电脑" but one: the others of it and below it go, nothing else.
    const QList<qint64> ids = f.productIds(f.search(computer));
    const Json deleted = f.call({{"method", "product.delete"},
                                 {"product_cate", computer},
                                 {"product_tag", 0},
                                 {"product_un_check", Json::array({ids.first()})}});
    // Select-all on 电脑 with one id left unticked deletes 6 - 1 = 5.
    QCOMPARE(deleted.value("count", 0), 5);
    QCOMPARE(f.search(computer).value("total", 0), 1);
    // 数码 keeps the spared product and the 2 under 音频; the 2 shirts outside the filter stay,
    // leaving 5 of 10.
    QCOMPARE(f.search(cateIdOf(QStringLiteral("数码"))).value("total", 0), 3);
    QCOMPARE(f.search().value("total", 0), 5);
  }

  // The selection's wire form: ticked ids within the filter, or all of the filter but the
  // unticked ones.
  void deleteSelection()
  {
    QCOMPARE(codeOf(f.importCsv(sampleCsv())), 0);
    const qint64 shirts = cateIdOf(QStringLiteral("衬衫"));
    const QList<qint64> ids = f.productIds(f.search(shirts));
    QCOMPARE(ids.size(), 7);

    // product_check deletes only the ticked ids within the filter, leaving 7 - 2 = 5 shirts.
    Json answer = f.call({{"method", "product.delete"},
                          {"product_cate", shirts},
                          {"product_tag", 0},
                          {"product_check", Json::array({ids[0], ids[1]})}});
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(f.search(shirts).value("total", 0), 5);
    // A deleted product's category links go too.
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM product_cate_links WHERE product_id = %1").arg(ids[0])), 0);

    // product_un_check deletes the whole filter except the listed ids: 4 of the remaining 5 go.
    answer = f.call({{"method", "product.delete"},
                     {"product_cate", shirts},
                     {"product_tag", 0},
                     {"product_un_check", Json::array({ids[2]})}});
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(f.productIds(f.search(shirts)), QList<qint64>{ids[2]});
    QCOMPARE(f.search().value("total", 0), 6); // the coats are untouched
    // A non-numeric id in the selection is refused with 400.
    QCOMPARE(codeOf(f.call({{"method", "product.delete"}, {"product_check", Json::array({"x"})}})), 400);
  }

  // An import runs as a timed task: the log shows it while it runs, its products arrive when it
  // ends (once, whoever reads first), and a stopped import brings nothing.
  void importTask()
  {
    // addSite returns the new website's id, which is used both as the web_list entry and as the
    // log key.
    const qint64 site = f.addSite(QStringLiteral("shop.example.com"), QStringLiteral("样例商城"));
    const qint64 other = f.addSite(QStringLiteral("b.example.com"), QStringLiteral("第二商城"));
    const Json add{{"method", "product.cron.add"},
                   {"type", "import"},
                   {"web_list", Json::array({site})},
                   {"product_cate", 0},
                   {"product_tag", 0}};
    QCOMPARE(codeOf(f.call(add)), 0);
    // A second import for a website that is still importing is refused with code 1.
    QCOMPARE(codeOf(f.call(add)), 1); // already importing
    Json log = f.call({{"method", "product.cron.log.search"}, {"type", "import"}});
    // log_list is keyed by the website id as a string.
    const std::string key = std::to_string(site);
    QVERIFY(log["log_list"].contains(key));
    QVERIFY(!log["log_list"][key].value("msg", "").empty());

    // Passing 60000 on the fixture's clock lets the running import finish.
    f.passTime(60000);
    log = f.call({{"method", "product.cron.log.search"}, {"type", "import"}});
    // A finished import leaves the log.
    QVERIFY(log["log_list"].empty());
    const qint64 imported = f.search().value("total", qint64(0));
    QVERIFY(imported > 0);
    // Reading again gives the same total, so the products arrived only once.
    QCOMPARE(f.search().value("total", qint64(0)), imported);

    Json second = add;
    second["web_list"] = Json::array({other});
    QCOMPARE(codeOf(f.call(second)), 0);
    log = f.call({{"method", "product.cron.log.search"}, {"type", "import"}});
    // The task's cron id is read from its log entry, which the close request needs.
    const qint64 cron = log["log_list"][std::to_string(other)].value("id", qint64(0));
    QCOMPARE(codeOf(f.call({{"method", "product.cron.close"}, {"cron_id", cron}})), 0);
    // Closing an already closed task gives 410.
    QCOMPARE(codeOf(f.call({{"method", "product.cron.close"}, {"cron_id", cron}})), 410);
    f.passTime(60000);
    // The stopped import adds nothing when time passes.
    QCOMPARE(f.search().value("total", qint64(0)), imported);

    Json missing = add;
    missing["web_list"] = Json::array({9999});
    // An unknown website id is refused with 410.
    QCOMPARE(codeOf(f.call(missing)), 410);
  }

  void publishPriceEntries_data()
  {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("diff");
    QTest::addColumn<QString>("rate");
    // Each entry is site id, amount and rate joined by "-"; %1 is replaced by the website's id.
    QTest::newRow("plain") << "%1-0-1" << 0 << "0"
                           << "1";
    // The doubled "-" lets a negative amount through: the entry splits into the site id, -1 and
    // 1.2.
    QTest::newRow("negative amount") << "%1--1-1.2" << 0 << "-1"
                                     << "1.2";
    // Empty amount and rate default to 0 and 1.
    QTest::newRow("empty parts") << "%1--" << 0 << "0"
                                 << "1";
    QTest::newRow("rate zero") << "%1-0-0" << 400 << ""
                               << "";
    QTest::newRow("extra field") << "%1-1-2-3" << 400 << ""
                                 << "";
    QTest::newRow("words") << "%1-a-1" << 400 << ""
                           << "";
    // An entry naming a website outside web_list is refused.
    QTest::newRow("another website") << "99999-0-1" << 400 << ""
                                     << "";
  }
  void publishPriceEntries()
  {
    QFETCH(QString, entry);
    QFETCH(int, code);
    QFETCH(QString, diff);
    QFETCH(QString, rate);
    QCOMPARE(codeOf(f.importCsv(sampleCsv())), 0);
    const qint64 site = f.addSite(QStringLiteral("shop.example.com"), QStringLiteral("样例商城"));
    const Json answer = f.call(
        {{"method", "product.cron.add"},
         {"type", "publish"},
         {"web_list", Json::array({site})},
         {"price_list", Json::array({entry.contains(u'%') ? entry.arg(site).toStdString() : entry.toStdString()})},
         {"product_cate", 0},
         {"product_tag", 0}});
    QCOMPARE(codeOf(answer), code);
    const Json tasks = f.call({{"method", "product.cron.search"}, {"type", "publish"}});
    // A refused entry creates no task.
    QCOMPARE(tasks["web_list"].size(), size_t(code == 0 ? 1 : 0));
    if (code == 0) {
      QCOMPARE(QString::fromStdString(tasks["web_list"][0].value("diff_price", "")), diff);
      QCOMPARE(QString::fromStdString(tasks["web_list"][0].value("rate_price", "")), rate);
    }
  }

  // One task per website; it counts the products of the selection, shows its progress, ends with
  // its count and stays listed until it is closed.
  void publishTask()
  {
    QCOMPARE(codeOf(f.importCsv(sampleCsv())), 0);
    const qint64 a = f.addSite(QStringLiteral("a.example.com"), QStringLiteral("甲站"));
    const qint64 b = f.addSite(QStringLiteral("b.example.com"), QStringLiteral("乙站"));
    const qint64 shirts = cateIdOf(QStringLiteral("衬衫"));
    const QList<qint64> ids = f.productIds(f.search(shirts));
    Json answer = f.call({{"method", "product.cron.add"},
                          {"type", "publish"},
                          {"web_list", Json::array({a, b})},
                          {"price_list", Json::array({QStringLiteral("%1-5-1").arg(a).toStdString(),
                                                      QStringLiteral("%1-0-1.5").arg(b).toStdString()})},
                          {"product_cate", shirts},
                          {"product_tag", 0},
                          {"product_un_check", Json::array({ids[0]})}});
    // The shirt filter with one product unticked selects 7 - 1 = 6, and each website gets its own
    // task.
    QCOMPARE(codeOf(answer), 0);
    Json tasks = f.call({{"method", "product.cron.search"}, {"type", "publish"}});
    QCOMPARE(tasks["web_list"].size(), size_t(2));
    QCOMPARE(tasks["web_list"][0].value("type", ""), std::string("publish"));
    // While running, msg shows progress out of 6.
    QVERIFY(QString::fromStdString(tasks["web_list"][0].value("msg", "")).endsWith(QStringLiteral("/6")));
    f.passTime(60000);
    tasks = f.call({{"method", "product.cron.search"}, {"type", "publish"}});
    QCOMPARE(QString::fromStdString(tasks["web_list"][1].value("msg", "")),
             QStringLiteral("发布完成，共发布 6 个商品"));
    // A finished task stays listed until it is closed; closing it leaves only the other task.
    QCOMPARE(codeOf(f.call({{"method", "product.cron.close"}, {"cron_id", tasks["web_list"][1].value("id", 0)}})), 0);
    QCOMPARE(f.call({{"method", "product.cron.search"}, {"type", "publish"}})["web_list"].size(), size_t(1));

    // A selection that names nothing of the filter, and no website.
    answer = f.call({{"method", "product.cron.add"},
                     {"type", "publish"},
                     {"web_list", Json::array({a})},
                     {"product_cate", shirts},
                     {"product_check", Json::array({999999})}});
    // A ticked id outside the filter leaves nothing to publish, so the request is refused with 1.
    QCOMPARE(codeOf(answer), 1);
    answer = f.call({{"method", "product.cron.add"}, {"type", "publish"}, {"product_cate", 0}});
    QCOMPARE(codeOf(answer), 1);
    // An unknown task type is refused with 400.
    QCOMPARE(codeOf(f.call({{"method", "product.cron.add"}, {"type", "other"}, {"web_list", Json::array({a})}})), 400);
  }

  // The product dialogs' site search: a status filter, the singular search text, no paging keys.
  void siteSearchByStatus()
  {
    for (int i = 0; i < 25; ++i)
      f.addSite(QStringLiteral("s%1.example.com").arg(i), QStringLiteral("站点%1").arg(i));
    // A website added with status 0 is outside the filter of statuses 1 and 2.
    const qint64 hidden = f.addSite(QStringLiteral("new.example.com"), QStringLiteral("未安装"), 0);
    Json answer = f.call(
        {{"method", "web.search"}, {"status", Json::array({1, 2})}, {"gid", ""}, {"host_id", ""}, {"keyword", ""}});
    QCOMPARE(codeOf(answer), 0);
    // With no page or limit keys, all 25 come back.
    QCOMPARE(answer["web_list"].size(), size_t(25));
    for (const Json &site : answer["web_list"])
      QVERIFY(site.value("id", 0) != hidden);
    answer = f.call({{"method", "web.search"}, {"status", Json::array({1, 2})}, {"keyword", "站点1"}});
    // The keyword matches by substring: 站点1 and 站点10 to 站点19 make 11.
    QCOMPARE(answer.value("total", 0), 11); // 站点1 and 站点10..19
  }

  // Without paging keys the list is whole, however many websites there are: the dialogs choose
  // from every one of them, newest first.
  void siteSearchReachesEveryWebsite()
  {
    for (int i = 0; i < 1500; ++i)
      f.addSite(QStringLiteral("s%1.example.com").arg(i), QStringLiteral("站点%1").arg(i), i % 2 + 1);
    f.addSite(QStringLiteral("new.example.com"), QStringLiteral("未安装"), 0);
    const Json answer = f.call(
        {{"method", "web.search"}, {"status", Json::array({1, 2})}, {"gid", ""}, {"host_id", ""}, {"keyword", ""}});
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(answer.value("total", 0), 1500);
    QCOMPARE(answer["web_list"].size(), size_t(1500));
    // Newest first: the last website added leads and the first added ends the list.
    QCOMPARE(answer["web_list"][0].value("title", ""), std::string("站点1499"));
    // domain is sent as an array.
    QCOMPARE(answer["web_list"][0]["domain"], Json::array({"s1499.example.com"}));
    QCOMPARE(answer["web_list"][1499].value("title", ""), std::string("站点0"));
    // A paged search still pages.
    const Json page = f.call({{"method", "web.search"}, {"page", 2}, {"limit", 20}, {"status", Json::array({1, 2})}});
    QCOMPARE(page["web_list"].size(), size_t(20));
    // Page 2 with 20 per page starts at the 21st newest: 1499 - 20 = 1479.
    QCOMPARE(page["web_list"][0].value("title", ""), std::string("站点1479"));
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinProductsTest)
#include "tst_standin_products.moc"
