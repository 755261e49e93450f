/*
 * Checks the product module's logic apart from its pages: building and validating one site's price
 * entry, the per-site rule collection behind the publish dialog, CSV file-name acceptance, turning
 * a product selection into request keys, the selection model's tick bookkeeping, price and
 * category-chip text, and the key order of each product request. Data-driven checks come in pairs:
 * a `_data` slot declares columns and rows, and the slot of the same name reads them back with
 * QFETCH and compares. keyOrder maps every row name of keyOrder_data to a lambda that sends that
 * request, and hands the map to checkKeyOrder. The test runs under the GUI-less test main.
 */
#include "core/controls/icons.h"
#include "products/product_logic.h"
#include "products/product_requests.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QTemporaryFile>
#include <QTest>
#include <functional>

using namespace tarvik;

class ProductLogicTest : public QObject {
  Q_OBJECT
private slots:
  // The chevrons of the category cards are the icon font's own: expand_more points down (a closed
  // card opens), expand_less up.
  void chevronGlyphs()
  {
    QCOMPARE(Icons::expandMore, 0xE5CFu);
    QCOMPARE(Icons::expandLess, 0xE5CEu);
  }

  // Each row gives the amount field, the factor field and the expected entry, built as
  // site-amount-factor for site 7. An empty amount becomes 0 and an empty factor becomes 1, and
  // both are trimmed and normalised: " +2.50 " and "0.80" give "7-2.5-0.8".
  void priceEntry_data()
  {
    QTest::addColumn<QString>("diff");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("entry"); // empty: refused
    QTest::newRow("nothing typed") << ""
                                   << ""
                                   << "7-0-1";
    QTest::newRow("amount") << "5"
                            << ""
                            << "7-5-1";
    // A negative amount is allowed, and its minus sign sits right after the separator, so -1 gives
    // the double dash in "7--1-1". Only a dash inside a number is refused.
    QTest::newRow("negative amount") << "-1"
                                     << ""
                                     << "7--1-1";
    QTest::newRow("factor alone") << ""
                                  << "1.2"
                                  << "7-0-1.2";
    QTest::newRow("both, written loosely") << " +2.50 "
                                           << "0.80"
                                           << "7-2.5-0.8";
    // "-0" is written as plain 0, so no sign is left over in the entry.
    QTest::newRow("minus zero") << "-0"
                                << "1"
                                << "7-0-1";
    // A field emptied after typing counts the same as one never typed: the amount falls back to 0
    // while the factor 3 is kept.
    QTest::newRow("amount emptied after typing") << ""
                                                 << "3"
                                                 << "7-0-3";
    QTest::newRow("amount not a number") << "abc"
                                         << ""
                                         << "";
    // A dash inside a value would read as one more separator in the entry, so text like "1-2" is
    // refused in either field instead of being parsed.
    QTest::newRow("amount with a dash inside") << "1-2"
                                               << ""
                                               << "";
    QTest::newRow("factor with a dash inside") << ""
                                               << "1-2"
                                               << "";
    // The factor must be above zero, so 0 and -1.5 are refused here while a negative amount
    // passes.
    QTest::newRow("factor zero") << ""
                                 << "0"
                                 << "";
    QTest::newRow("factor negative") << ""
                                     << "-1.5"
                                     << "";
    QTest::newRow("factor not a number") << ""
                                         << "x"
                                         << "";
    // Amounts that are not finite, or that overflow to infinity as 1e300 does, are refused and
    // never sent.
    QTest::newRow("amount infinite") << "inf"
                                     << ""
                                     << "";
    QTest::newRow("amount exponent too large") << "1e300"
                                               << ""
                                               << "";
    // What the six sent decimals cannot carry is refused, never rounded.
    QTest::newRow("factor tiny above 0") << ""
                                         << "0.0000001"
                                         << "";
    QTest::newRow("factor tiny as exponent") << ""
                                             << "1e-7"
                                             << "";
    QTest::newRow("factor with eight decimals") << ""
                                                << "1.23456789"
                                                << "";
    QTest::newRow("amount with seven decimals") << "0.1234567"
                                                << ""
                                                << "";
    // Six decimals is the most that is kept, so 0.000001 passes unchanged while 1e-7 and 0.0000001
    // above are refused.
    QTest::newRow("factor with six decimals") << ""
                                              << "0.000001"
                                              << "7-0-0.000001";
    // Trailing zeros are dropped before the decimals are counted, so 1.20000000 counts as one
    // decimal and is sent as 1.2.
    QTest::newRow("factor with trailing zeros") << ""
                                                << "1.20000000"
                                                << "7-0-1.2";
    // A large amount with exactly six decimals is written out in full, with no exponent and no
    // rounding.
    QTest::newRow("amount large with decimals") << "123456.654321"
                                                << ""
                                                << "7-123456.654321-1";
  }
  void priceEntry()
  {
    QFETCH(QString, diff);
    QFETCH(QString, rate);
    QFETCH(QString, entry);
    // Only the resulting entry and error are checked. The rule's 7 becomes the entry's leading
    // site id.
    const PriceEntry built = buildPriceEntry(PriceRule{7, true, diff, rate});
    QCOMPARE(built.entry, entry);
    // An error text must be present exactly when the entry is empty, so a result never carries
    // both or neither.
    QCOMPARE(built.error.isEmpty(), !entry.isEmpty());
  }

  // The box follows "either field holds something"; unticking by hand leaves the site out; the
  // first rule that cannot be sent stops the whole submit.
  void priceRules()
  {
    PriceRules rules;
    // Registering sites 3, 7 and 9 fixes the order that chosen() lists them in, whatever order
    // they are later ticked in.
    rules.rule(3);
    rules.rule(7);
    rules.rule(9);
    const auto title = [](qint64 id) { return QStringLiteral("站%1").arg(id); };
    // With no site ticked, chosen() names no website. The title lambda is only used to prefix
    // error texts with the site's name.
    QVERIFY(rules.chosen(title).webIds.isEmpty());

    rules.setDiff(7, QStringLiteral("5"));
    rules.setRate(7, QStringLiteral("2"));
    // Emptying the factor keeps the box ticked because the amount still holds text. Emptying the
    // amount as well, at the next step, unticks it.
    rules.setRate(7, QString());
    QVERIFY(rules.find(7)->check); // the amount still holds a value
    rules.setDiff(7, QString());
    QVERIFY(!rules.find(7)->check);
    // A box ticked by hand with both fields empty gives the defaults, so sites 7 and 9 are sent as
    // "7-0-1" and "9-0-1".
    rules.setChecked(7, true);
    rules.setChecked(9, true);
    // Typing a factor ticks site 3 by itself, so it joins the choice without setChecked.
    rules.setRate(3, QStringLiteral("1.5"));
    PriceRules::Chosen chosen = rules.chosen(title);
    QCOMPARE(chosen.webIds, (QList<qint64>{3, 7, 9})); // in the order the cards were first built
    QCOMPARE(chosen.entries, (QStringList{"3-0-1.5", "7-0-1", "9-0-1"}));

    rules.setChecked(3, false);
    // Site 9 now holds an amount that cannot be sent. The error is prefixed with that site's title
    // and the whole choice comes back empty, so site 7 is not sent on its own.
    rules.setDiff(9, QStringLiteral("1-2"));
    chosen = rules.chosen(title);
    QVERIFY(chosen.error.startsWith(QStringLiteral("站9：")));
    QVERIFY(chosen.webIds.isEmpty());
  }

  void csvSuffix_data()
  {
    // A path is accepted only when the file name's last suffix is csv in any letter case. A ".csv"
    // on a folder or before another ending does not count.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lower case") << "/home/u/goods.csv" << true;
    QTest::newRow("upper case") << "/home/u/GOODS.CSV" << true;
    QTest::newRow("mixed case") << "/home/u/goods.Csv" << true;
    QTest::newRow("further ending") << "/home/u/goods.csv.bak" << false;
    QTest::newRow("other type") << "/home/u/goods.xlsx" << false;
    QTest::newRow("suffix only on the folder") << "/home/u/a.csv/goods.txt" << false;
    QTest::newRow("no dot") << "/home/u/goodscsv" << false;
  }
  void csvSuffix()
  {
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(isCsvFileName(path), accepted);
  }

  // What a selection sends: the ticked ids; everything of the filter as two empty lists, but only
  // while select-all is on; nothing at all when nothing is ticked.
  void selectionKeys_data()
  {
    QTest::addColumn<bool>("checkAll");
    QTest::addColumn<QList<qint64>>("checkIds");
    QTest::addColumn<QList<qint64>>("uncheckIds");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("uncheck");
    QTest::newRow("nothing ticked") << false << QList<qint64>{} << QList<qint64>{} << false << "[]"
                                    << "[]";
    QTest::newRow("two ticked") << false << QList<qint64>{4, 9} << QList<qint64>{} << true << "[4,9]"
                                << "[]";
    QTest::newRow("all of the filter") << true << QList<qint64>{} << QList<qint64>{} << true << "[]"
                                       << "[]";
    QTest::newRow("all but two") << true << QList<qint64>{} << QList<qint64>{5, 6} << true << "[]"
                                 << "[5,6]";
  }
  void selectionKeys()
  {
    QFETCH(bool, checkAll);
    QFETCH(QList<qint64>, checkIds);
    QFETCH(QList<qint64>, uncheckIds);
    QFETCH(bool, sent);
    QFETCH(QString, check);
    QFETCH(QString, uncheck);
    // Category 3 and tag 8 are written as product_cate and product_tag ahead of both id lists.
    const ProductTarget target{3, 8, SelectionSnapshot(checkAll, checkIds, uncheckIds)};
    // The target names nothing only when select-all is off and no id is ticked. Select-all with no
    // exceptions still names the whole filter.
    QCOMPARE(!target.namesNothing(), sent);
    Json request = Json::object();
    target.writeTo(request);
    // The exact dump is compared, so the key order is checked as well. Both id lists are written
    // even when empty, as "[]".
    QCOMPARE(QString::fromStdString(request.dump()),
             QStringLiteral(R"({"product_cate":3,"product_tag":8,"product_check":%1,"product_un_check":%2})")
                 .arg(check, uncheck));
  }

  // The selection model as the list page drives it: ticks after select-all become exceptions.
  void selectionModelTicks()
  {
    SelectionModel selection;
    // Ticks made before select-all are listed in checkIds.
    selection.tick(4);
    selection.tick(9);
    QCOMPARE(selection.checkIds(), (QList<qint64>{4, 9}));
    // Select-all drops the ids ticked one by one, so checkIds comes back empty.
    selection.selectAll(true);
    QVERIFY(selection.checkIds().isEmpty());
    // After select-all, unticked ids become exceptions, and any exception clears allTicked.
    selection.untick(2);
    selection.untick(3);
    QVERIFY(!selection.allTicked());
    // Ticking 3 again takes it out of the exceptions rather than adding it to checkIds, which
    // leaves {2}.
    selection.tick(3);
    QCOMPARE(selection.uncheckIds(), (QList<qint64>{2}));
    QVERIFY(selection.checkIds().isEmpty());
  }

  void nothingChosenIsNeverSent()
  {
    // A target that names nothing is refused before any request (no backend is listening here).
    const Json deleted = QCoro::waitFor(deleteProducts(ProductTarget{}));
    // The refusal comes back as an answer JSON whose msg holds the notice, so the caller reads it
    // the same way as an answer from the server.
    QCOMPARE(jsonText(jsonAt(deleted, "msg")), QStringLiteral("请选择商品"));
    // Publishing is refused on an empty target too, even with a website and a price entry given.
    const Json published = QCoro::waitFor(addProductPublish({1}, {"1-0-1"}, ProductTarget{}));
    QCOMPARE(jsonText(jsonAt(published, "msg")), QStringLiteral("请选择商品"));
  }

  void display_data()
  {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("price");
    // When min and max are equal a single price is shown. Otherwise it is min~max after the
    // currency and a space. Numbers keep their own decimals (9.9, not 9.90), and prices sent as
    // text are shown the same way.
    QTest::newRow("one price") << R"({"currency":"¥","min_price":59,"max_price":59})"
                               << "¥ 59";
    QTest::newRow("a range") << R"({"currency":"$","min_price":9.9,"max_price":19.5})"
                             << "$ 9.9~19.5";
    QTest::newRow("cents") << R"({"currency":"€","min_price":0.05,"max_price":0.05})"
                           << "€ 0.05";
    QTest::newRow("texts") << R"({"currency":"¥","min_price":"12","max_price":"15"})"
                           << "¥ 12~15";
  }
  void display()
  {
    QFETCH(QString, json);
    QFETCH(QString, price);
    QCOMPARE(priceRangeText(parseJson(json.toUtf8())), price);
  }

  void chipLabels()
  {
    // The chip label joins the path entries and then the name with " > ". Without a path it is the
    // name alone.
    QCOMPARE(categoryChipLabel(parseJson(QByteArray(R"({"name":"C","path":["A","B"]})"))), QStringLiteral("A > B > C"));
    QCOMPARE(categoryChipLabel(parseJson(QByteArray(R"({"name":"C"})"))), QStringLiteral("C"));
  }

  void keyOrder_data()
  {
    // Each row pairs a sender name with the keys its request must carry, in that order. The
    // optional third argument is the whole request text.
    keyOrderColumns();
    keyOrderRow("product.search", {"page", "limit", "cate_id", "tag_id"});
    keyOrderRow("product.delete", {"product_cate", "product_tag", "product_check"});
    keyOrderRow("product.cate.search", {"parent_key"});
    keyOrderRow("product.tag.search", {});
    keyOrderRow("product.cron.search", {"type"});
    keyOrderRow("product.cron.close", {"cron_id"});
    keyOrderRow("web.search", {"status", "gid", "host_id", "keyword"});
    keyOrderRow("product.cron.log.search", {"type"});
    // For the CSV import, access_token comes before the file.
    keyOrderRow("product.import.csv", {"access_token", "file"});
    // The import's empty price list and selection send no fields.
    keyOrderRow(
        "product.cron.add import", {"type", "web_list", "product_cate", "product_tag"},
        R"({"method":"product.cron.add","type":"import","web_list":"12","product_cate":"0","product_tag":"0"})");
    // With ticked ids the publish sends product_check. With select-all and exceptions it sends
    // product_un_check in that place instead, as selectionKeys shows.
    keyOrderRow("product.cron.add publish",
                {"type", "web_list", "price_list", "product_cate", "product_tag", "product_check"});
    keyOrderRow("product.cron.add publish all but",
                {"type", "web_list", "price_list", "product_cate", "product_tag", "product_un_check"});
  }
  void keyOrder()
  {
    // The CSV sender needs a real file path. open() creates the file, and flush() puts the bytes
    // on disk before importProductsFromCsv reads them.
    QTemporaryFile csv;
    QVERIFY(csv.open());
    csv.write("title,price\nA,1\n");
    csv.flush();
    const QString csvPath = csv.fileName();
    // The keys must match the row names of keyOrder_data exactly. The two publish rows share the
    // method product.cron.add but differ in their row names.
    const QHash<QString, WireSender> senders = {
        {"product.search", [] { return searchProducts(2, 1, 3); }},
        {"product.delete",
         [] {
           // Category 1, tag 2 and the single ticked id 5 fill the delete's three expected keys.
           return deleteProducts(ProductTarget{1, 2, SelectionSnapshot(false, {5}, {})});
         }},
        {"product.cate.search", [] { return searchProductCategories(QStringLiteral("000001")); }},
        {"product.tag.search", [] { return searchProductTags(); }},
        {"product.cron.search", [] { return searchProductCrons(); }},
        {"product.cron.close", [] { return closeProductCron(4); }},
        {"web.search",
         [] {
           return searchSitesByStatus({1, 2});
         }},
        {"product.cron.log.search", [] { return searchProductImportLogs(); }},
        {"product.import.csv", [csvPath] { return importProductsFromCsv(csvPath); }},
        {"product.cron.add import", [] { return addProductImport({12}); }},
        {"product.cron.add publish",
         [] {
           // Two websites with one price entry each, and ids 1 and 2 ticked, give the publish row
           // its product_check key.
           return addProductPublish({7, 8}, {"7-0-1", "8-5-1.2"},
                                    ProductTarget{0, 0, SelectionSnapshot(false, {1, 2}, {})});
         }},
        {"product.cron.add publish all but",
         [] {
           // Select-all of category 3 with id 9 left out makes the request carry product_un_check
           // instead of product_check.
           return addProductPublish({7}, {"7-0-1"}, ProductTarget{3, 0, SelectionSnapshot(true, {}, {9})});
         }},
    };
    checkKeyOrder(senders);
  }
};

TARVIK_TEST_GUILESS_MAIN(ProductLogicTest)
#include "tst_product_logic.moc"
