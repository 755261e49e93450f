// The rules of the article library without widgets: category keys and trees, the parent choices
// of a category, keyword parsing, save-as-new copies, the translation run and the export form.

#include "articles/article_fields.h"
#include "articles/article_translation.h"
#include "articles/category_keys.h"
#include "articles/export_form.h"
#include "core/base/app_state.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

Json parsed(const QString &text)
{
  // nlohmann's parse throws on malformed text, and every string the tests pass is well formed.
  return Json::parse(text.toStdString());
}

// "name" for a root, "  name" per level below: the tree as a fully expanded view shows it.
QString outline(const CategoryTree &tree)
{
  // Rows are joined with '|' so that a whole outline compares as one string; an empty tree gives
  // the empty string.
  QStringList lines;
  for (const auto &[node, depth] : tree.depthFirst())
    lines << QString(depth * 2, u' ') + tree.nodes.at(node).label;
  return lines.join(u'|');
}

// The coroutine finishes at once with the given map, standing in for a network answer.
QCoro::Task<Json> answer(Json map)
{
  co_return map;
}

} // namespace

class ArticleLogicTest : public QObject {
  Q_OBJECT

private slots:
  void parentKey_data()
  {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("parent");
    QTest::newRow("empty") << ""
                           << "";
    // A key with fewer than six characters, or one full level, has no parent.
    QTest::newRow("shorter than a level") << "abc"
                                          << "";
    QTest::newRow("root") << "k3m9q2"
                          << "";
    // Each level adds six characters, so the parent is the key without its last six.
    QTest::newRow("second level") << "k3m9q2a7f4x1"
                                  << "k3m9q2";
    QTest::newRow("third level") << "k3m9q2a7f4x1zzzzzz"
                                 << "k3m9q2a7f4x1";
    // A partial level still loses six characters from its end: seven characters leave one.
    QTest::newRow("not a whole level: the rest stays") << "k3m9q2a"
                                                       << "k";
  }
  void parentKey()
  {
    QFETCH(QString, key);
    QFETCH(QString, parent);
    QCOMPARE(categoryParentKey(key), parent);
  }

  void tree_data()
  {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("outline");
    QTest::newRow("nothing") << "[]"
                             << "";
    // Input that is not a list yields an empty tree rather than an error.
    QTest::newRow("not a list") << R"({"uni_key":"aaaaaa"})"
                                << "";
    QTest::newRow("one entry is a tree") << R"([{"uni_key":"aaaaaa","name":"A"}])"
                                         << "A";
    QTest::newRow("three levels")
        << R"([{"uni_key":"aaaaaa","name":"A"},{"uni_key":"aaaaaabbbbbb","name":"B"},{"uni_key":"aaaaaabbbbbbcccccc","name":"C"},{"uni_key":"dddddd","name":"D"}])"
        << "A|  B|    C|D";
    // Roots appear in list order (B before A), and A's children keep list order even though A2
    // comes before A in the list.
    QTest::newRow("children keep the list order, also before their parent")
        << R"([{"uni_key":"aaaaaa222222","name":"A2"},{"uni_key":"bbbbbb","name":"B"},{"uni_key":"aaaaaa","name":"A"},{"uni_key":"aaaaaa111111","name":"A1"}])"
        << "B|A|  A2|  A1";
    // Entries with an empty or missing key are skipped entirely.
    QTest::newRow("empty keys are no nodes")
        << R"([{"uni_key":"","name":"无"},{"name":"缺"},{"uni_key":"aaaaaa","name":"A"}])"
        << "A";
    // A child whose parent key is absent becomes a root, while its own children still hang under
    // it.
    QTest::newRow("filtered answer: a child without its parent is a root")
        << R"([{"uni_key":"aaaaaabbbbbb","name":"B"},{"uni_key":"aaaaaabbbbbbcccccc","name":"C"},{"uni_key":"dddddd","name":"D"}])"
        << "B|  C|D";
    // The immediate parent key is missing, so C becomes a root and is not attached to its
    // grandparent A.
    QTest::newRow("orphan two levels down")
        << R"([{"uni_key":"aaaaaa","name":"A"},{"uni_key":"aaaaaaxxxxxxcccccc","name":"C"}])"
        << "A|C";
    // The first entry with a repeated key takes the children, and the second becomes a separate
    // root with none.
    QTest::newRow("a repeated key: the first takes the children")
        << R"([{"uni_key":"aaaaaa","name":"A"},{"uni_key":"aaaaaa","name":"A again"},{"uni_key":"aaaaaabbbbbb","name":"B"}])"
        << "A|  B|A again";
  }
  void tree()
  {
    QFETCH(QString, entries);
    QFETCH(QString, outline);
    const CategoryTree built = buildCategoryTree(parsed(entries));
    QCOMPARE(::outline(built), outline);
    // Every node refers back to the entry it was made from.
    const Json list = parsed(entries);
    // node.entry is the node's index in the original list, so each label must match that entry's
    // name.
    for (const CategoryTree::Node &node : built.nodes)
      QCOMPARE(jsonText(list.at(size_t(node.entry))["name"]), node.label);
  }

  // A long chain: every level hangs under the one before, in order.
  void deepTree()
  {
    Json entries = Json::array();
    QString key;
    // Each level's key extends the previous one by six zero-padded digits, so level n sits n
    // levels deep; the last key has 18,000 characters.
    for (int level = 0; level < 3000; ++level) {
      key += QStringLiteral("%1").arg(level % 100000, 6, 10, QLatin1Char('0'));
      entries.push_back(Json{{"uni_key", toStd(key)}, {"name", toStd(QString::number(level))}});
    }
    const CategoryTree built = buildCategoryTree(entries);
    QCOMPARE(built.roots.size(), 1);
    const auto order = built.depthFirst();
    QCOMPARE(order.size(), 3000);
    QCOMPARE(order.last().second, 2999);
  }

  // The parent drop-down never offers the edited category or anything below it.
  void parentChoices_data()
  {
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QList<int>>("offered");
    // The entry with an empty key (id 6) is never offered as a parent.
    QTest::newRow("a new category: every category") << "" << QList<int>{1, 2, 3, 4, 5};
    // Editing A removes A and its whole subtree (B, C), leaving only D and E.
    QTest::newRow("a root: not itself nor its subtree") << "aaaaaa" << QList<int>{4, 5};
    QTest::newRow("a middle category") << "aaaaaabbbbbb" << QList<int>{1, 4, 5};
    QTest::newRow("a leaf") << "aaaaaabbbbbbcccccc" << QList<int>{1, 2, 4, 5};
  }
  void parentChoices()
  {
    QFETCH(QString, edited);
    QFETCH(QList<int>, offered);
    const Json entries = parsed(
        QStringLiteral(R"([{"id":1,"uni_key":"aaaaaa","name":"A"},{"id":2,"uni_key":"aaaaaabbbbbb","name":"B"},)"
                       R"({"id":3,"uni_key":"aaaaaabbbbbbcccccc","name":"C"},{"id":4,"uni_key":"dddddd","name":"D"},)"
                       R"({"id":5,"uni_key":"ddddddaaaaaa","name":"E"},{"id":6,"uni_key":"","name":"none"}])"));
    QList<int> ids;
    for (const Json &choice : parentCategoryChoices(entries, edited))
      ids << int(jsonInt(choice["id"]));
    QCOMPARE(ids, offered);
  }

  void choice()
  {
    Json form = Json::object();
    const Json a = parsed(QStringLiteral(R"({"uni_key":"aaaaaa","name":"A"})"));
    const Json b = parsed(QStringLiteral(R"({"uni_key":"aaaaaabbbbbb","name":"B","path":["A"]})"));
    QVERIFY(addCategoryToChoice(form, a));
    QVERIFY(addCategoryToChoice(form, b));
    // Adding a category that is already chosen, or one with an empty key, returns false and
    // changes nothing.
    QVERIFY(!addCategoryToChoice(form, a));
    QVERIFY(!addCategoryToChoice(form, parsed(QStringLiteral(R"({"uni_key":"","name":"none"})"))));
    // cate_keys and cate_list stay parallel: each added category appends its key to one and its
    // whole entry to the other.
    QCOMPARE(form["cate_keys"], parsed(QStringLiteral(R"(["aaaaaa","aaaaaabbbbbb"])")));
    QCOMPARE(form["cate_list"].size(), size_t(2));
    // The chip label joins the path with " > " and ends with the category's own name.
    QCOMPARE(categoryChipLabel(b), QStringLiteral("A > B"));
    // Removing by key drops the entry from both lists.
    removeCategoryFromChoice(form, QStringLiteral("aaaaaa"));
    QCOMPARE(form["cate_keys"], parsed(QStringLiteral(R"(["aaaaaabbbbbb"])")));
    QCOMPARE(form["cate_list"], Json::array({b}));
  }

  void keywords_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "[]"
                           << "";
    // Both ASCII and full-width commas separate keywords; pieces are trimmed, and empty ones are
    // dropped.
    QTest::newRow("commas only") << ",，, ,"
                                 << "[]"
                                 << "";
    QTest::newRow("full-width commas and spaces") << " 绿茶，冲泡 ,茶叶 "
                                                  << R"(["绿茶","冲泡","茶叶"])"
                                                  << "绿茶,冲泡,茶叶";
    // A keyword seen again after trimming is dropped, and the first occurrence keeps its place.
    QTest::newRow("duplicates: the first stays") << "b,a,b, a"
                                                 << R"(["b","a"])"
                                                 << "b,a";
    // keywordText joins the list with ASCII commas and no spaces.
    QTest::newRow("spaces inside a keyword stay") << "green tea,black tea"
                                                  << R"(["green tea","black tea"])"
                                                  << "green tea,black tea";
  }
  void keywords()
  {
    QFETCH(QString, text);
    QFETCH(QString, list);
    QFETCH(QString, shown);
    const Json keywords = parseKeywordText(text);
    QCOMPARE(keywords, parsed(list));
    QCOMPARE(keywordText(keywords), shown);
  }

  void opening_data()
  {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("article");
    QTest::newRow("nothing") << "null" << false << "";
    // Only a positive article_id names a stored article to load; 0 and negative ids start a new
    // one.
    QTest::newRow("article 0") << R"({"article_id":0})" << false << "";
    QTest::newRow("negative id") << R"({"article_id":-3})" << false << "";
    QTest::newRow("stored article") << R"({"article_id":7})" << true << "";
    // Of a handed map, only title, keywords, album_id and language are copied onto newArticle();
    // id and content are ignored.
    QTest::newRow("handed keys only")
        << R"({"title":"T","keywords":["k"],"album_id":2,"language":"en","id":9,"content":"x"})" << false
        << R"({"title":"T","keywords":["k"],"album_id":2,"language":"en"})";
  }
  void opening()
  {
    QFETCH(QString, arguments);
    QFETCH(bool, loads);
    QFETCH(QString, article);
    const Json map = parsed(arguments);
    QCOMPARE(namesStoredArticle(map), loads);
    Json expected = newArticle();
    if (!article.isEmpty())
      expected.update(parsed(article));
    QCOMPARE(articleFromArguments(map), expected);
  }

  // The copy sent by a save as new; the article itself stays as it is.
  void saveAsNew()
  {
    const Json article = parsed(QStringLiteral(R"({"id":12,"parent_id":3,"title":"T","keywords":["a"]})"));
    const Json copy = saveAsNewCopy(article);
    // The copy gets id 0, so it saves as a new article, and its parent_id becomes the original's
    // id; every other key is copied unchanged.
    QCOMPARE(copy, parsed(QStringLiteral(R"({"id":0,"parent_id":12,"title":"T","keywords":["a"]})")));
    QCOMPARE(jsonInt(article["id"]), 12);
    QCOMPARE(jsonInt(article["parent_id"]), 3);
  }

  // One request per text, in order; the first failure stops the run and keeps what came before.
  void translation_data()
  {
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<bool>("failed");
    const QString full =
        QStringLiteral(R"({"title":"t","content":"c","description":"d","author":"a","keywords":["k1","k2"]})");
    // Texts are sent in the order title, content, description, author, then each keyword.
    QTest::newRow("everything")
        << full << "" << QStringList{"t", "c", "d", "a", "k1", "k2"}
        << R"({"title":"T","content":"C","description":"D","author":"A","keywords":["K1","K2"]})" << false;
    // Missing keys and an empty keyword list send no request and leave no change.
    QTest::newRow("missing keys are left out") << R"({"title":"t","keywords":[]})"
                                               << "" << QStringList{"t"} << R"({"title":"T"})" << false;
    // The failing text's own change is not kept, and nothing after it is sent.
    QTest::newRow("content fails") << full << "c" << QStringList{"t", "c"} << R"({"title":"T"})" << true;
    QTest::newRow("author fails") << full << "a" << QStringList{"t", "c", "d", "a"}
                                  << R"({"title":"T","content":"C","description":"D"})" << true;
    // Keywords change only as a whole, so one failed keyword discards the translated ones before
    // it.
    QTest::newRow("second keyword fails: no keyword changes")
        << full << "k2" << QStringList{"t", "c", "d", "a", "k1", "k2"}
        << R"({"title":"T","content":"C","description":"D","author":"A"})" << true;
  }
  void translation()
  {
    QFETCH(QString, article);
    QFETCH(QString, failOn);
    QFETCH(QStringList, sent);
    QFETCH(QString, changes);
    QFETCH(bool, failed);
    QStringList asked;
    const TranslateOne translate = [&asked, failOn](QString text) {
      asked << text;
      if (text == failOn)
        return answer(Json{{"code", 500}, {"msg", "翻译失败"}});
      return answer(Json{{"code", 0}, {"res", toStd(text.toUpper())}});
    };
    // waitFor runs the coroutine to completion on this thread.
    const TranslationRun run = QCoro::waitFor(translateArticle(parsed(article), translate));
    QCOMPARE(asked, sent);
    QCOMPARE(run.changes, parsed(changes));
    QCOMPARE(run.failure.has_value(), failed);
    if (failed)
      QCOMPARE(*run.failure, QStringLiteral("翻译失败"));
    Json applied = parsed(article);
    // applyTranslation writes every change onto the article's keys, and the loop checks each of
    // them.
    applyTranslation(applied, run);
    for (auto it = run.changes.begin(); it != run.changes.end(); ++it)
      QCOMPARE(applied[it.key()], it.value());
  }

  // The export form as the dialog finds it: what was stored, repaired from the defaults.
  void exportForm_data()
  {
    QTest::addColumn<QString>("stored"); // "none": nothing stored
    QTest::addColumn<QString>("form");
    // These defaults fill whatever the stored form lacks or has wrong.
    const QString defaults = QStringLiteral(
        R"({"ext":"txt","field":["title","keywords","description","content"],"clear_html":false,"prefix":true})");
    QTest::newRow("nothing stored") << "none" << defaults;
    QTest::newRow("a stored form") << R"({"ext":"excel","field":["content","title"],"clear_html":true,"prefix":false})"
                                   << R"({"ext":"excel","field":["content","title"],"clear_html":true,"prefix":false})";
    QTest::newRow("no fields ticked stays so") << R"({"ext":"txt","field":[],"clear_html":false,"prefix":true})"
                                               << R"({"ext":"txt","field":[],"clear_html":false,"prefix":true})";
    // An unknown ext falls back to txt. Non-string, unknown and repeated fields are dropped, a
    // non-boolean clear_html becomes false, and the missing prefix becomes true.
    QTest::newRow("damaged values take the defaults")
        << R"({"ext":"pdf","field":["title",3,"secret","title"],"clear_html":"yes"})"
        << R"({"ext":"txt","field":["title"],"clear_html":false,"prefix":true})";
    // A stored value that is not a map is replaced by the defaults as a whole.
    QTest::newRow("not a map") << R"([1,2])" << defaults;
  }
  void exportForm()
  {
    QFETCH(QString, stored);
    QFETCH(QString, form);
    QTemporaryDir dir;
    // The store lives in a temporary file with an in-memory secret store and must load before use.
    // storedExportForm reads it through the global pointer, which is reset at the end.
    SettingsStore store(dir.filePath(QStringLiteral("settings.json")), makeMemorySecretStore());
    QVERIFY(QCoro::waitFor(store.load()));
    GlobalState::settingsStore = &store;
    if (stored != u"none")
      store.writeJson(exportFormKey, parsed(stored));
    QCOMPARE(storedExportForm(), parsed(form));
    // What is submitted is what the next opening finds.
    Json next = storedExportForm();
    // Toggling a field before storing shows that a changed form, not only the repaired one,
    // survives the round trip.
    toggleExportField(next, QStringLiteral("keywords"));
    storeExportForm(next);
    QCOMPARE(storedExportForm(), next);
    GlobalState::settingsStore = nullptr;
  }

  void toggleField()
  {
    Json form = defaultExportForm();
    // Toggling a field that is present removes it; toggling it again appends it at the end rather
    // than restoring its place.
    toggleExportField(form, QStringLiteral("keywords"));
    QCOMPARE(form["field"], parsed(QStringLiteral(R"(["title","description","content"])")));
    toggleExportField(form, QStringLiteral("keywords"));
    QCOMPARE(form["field"], parsed(QStringLiteral(R"(["title","description","content","keywords"])")));
  }
};

TARVIK_TEST_MAIN(ArticleLogicTest)
#include "tst_article_logic.moc"
