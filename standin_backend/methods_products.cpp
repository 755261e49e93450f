/*
 * Keeps a product catalogue in SQLite: products linked to tags and to hierarchical categories
 * whose keys are runs of six-digit segments. A derived product_cate_tree table, kept by triggers,
 * links each product to every ancestor of its categories, so a category filter also covers its
 * subcategories. Searches take one page of ids from a single link table, then load that page's
 * categories, tags and rows in three batched queries. Import and publish tasks are rows with a
 * start time and duration; every task read first runs settleProductCrons, which marks finished
 * tasks done and inserts an import's generated products at that moment. CSV import and sample data
 * build products through categoryPathId, tagId and insertProduct.
 */
#include "standin_backend/clock.h"
#include "standin_backend/product_csv.h"
#include "standin_backend/site_pack_pictures.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <optional>

namespace standin {

namespace {

// Products are listed newest first by id; a category or tag filter goes through the link tables,
// whose (cate_id, product_id) and (tag_id, product_id) keys give a filtered page and its count
// from the index alone.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS products (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
    "image TEXT NOT NULL DEFAULT '', currency TEXT NOT NULL DEFAULT '', min_price REAL NOT NULL DEFAULT 0, "
    "max_price REAL NOT NULL DEFAULT 0, stock_quantity INTEGER NOT NULL DEFAULT 0, sku TEXT NOT NULL DEFAULT '', "
    "web_id INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS product_cates (id INTEGER PRIMARY KEY AUTOINCREMENT, uni_key TEXT NOT NULL UNIQUE, "
    "parent_key TEXT NOT NULL DEFAULT '', name TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS product_cates_parent ON product_cates (parent_key, id)",
    "CREATE TABLE IF NOT EXISTS product_tags (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS product_cate_links (cate_id INTEGER NOT NULL, product_id INTEGER NOT NULL, "
    "PRIMARY KEY (cate_id, product_id)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS product_cate_links_product ON product_cate_links (product_id)",
    "CREATE TABLE IF NOT EXISTS product_tag_links (tag_id INTEGER NOT NULL, product_id INTEGER NOT NULL, "
    "PRIMARY KEY (tag_id, product_id)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS product_tag_links_product ON product_tag_links (product_id)",
    // Import and publish tasks. A task runs from `started_ms` for `duration_ms`; its progress is
    // judged when tasks are read, and `done` is set by the reader that finds it over.
    "CREATE TABLE IF NOT EXISTS product_crons (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, "
    "web_id INTEGER NOT NULL, title TEXT NOT NULL, diff_price TEXT NOT NULL DEFAULT '0', rate_price TEXT NOT NULL "
    "DEFAULT '1', "
    "repeat INTEGER NOT NULL DEFAULT 0, total INTEGER NOT NULL DEFAULT 0, started_ms INTEGER NOT NULL, "
    "duration_ms INTEGER NOT NULL, done INTEGER NOT NULL DEFAULT 0, msg TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS product_crons_type ON product_crons (type, done)",
};

constexpr qint64 kMaxProductPage = 100;
// An import task lasts kImportStepMs times kImportSteps, which is 3000 ms. progressText divides
// that time into kImportSteps messages.
constexpr qint64 kImportStepMs = 1000;
constexpr int kImportSteps = 3;
// This sets how many generated pictures exist. samplePicture wraps its number by it, and
// drawProductShot's colour arrays are sized by it.
constexpr int kSamplePictures = 6;

// Pictures kept as paths of the stand-in's own files are answered as full addresses, as pictures
// from anywhere else are.
QString pictureAddress(const Call &call, const QString &stored)
{
  if (stored.startsWith(u'/'))
    return QStringLiteral("http://127.0.0.1:%1").arg(call.backend.port()) + stored;
  return stored;
}

QString samplePicture(qint64 n)
{
  // n wraps into 1 to 6: n=7 gives p2.png, and n=5 gives p6.png.
  return QStringLiteral("/static/products/p%1.png").arg(n % kSamplePictures + 1);
}

// ---- categories and tags -----------------------------------------------------------------------

constexpr int kProductKeyStep = 6;
// kMaxCategoryLevels limits how far ancestorsOf looks up and how long a parent_key cateSearch
// accepts, which is 60 characters.
constexpr int kMaxCategoryLevels = 10;

// The categories a product belongs to, with every category above them: a category's products are
// those below it too, found by one index as a page of a single category is. The link triggers keep
// it: a new link adds the category and its ancestors, a removed one sets the product's entries anew
// from the links it keeps.
QString ancestorsOf(const QString &category)
{
  // The result is an IN list of the first 6, 12 and so on up to 60 characters of the alias's key,
  // so alias `a` matches the category and each of its ancestors. For key "000002000001" the list
  // holds "000002" and "000002000001"; longer prefixes repeat the whole key. `category` is spliced
  // in as a table alias.
  QStringList keys;
  for (int level = 1; level <= kMaxCategoryLevels; ++level)
    keys << QStringLiteral("substr(%1.uni_key, 1, %2)").arg(category).arg(level * kProductKeyStep);
  return QStringLiteral("a.uni_key IN (") + keys.join(QStringLiteral(", ")) + u')';
}

// Creates the tree table, its index and two triggers, then backfills from links made earlier. The
// insert trigger adds the linked category and its ancestors; INSERT OR IGNORE keeps an ancestor
// shared by two links of one product to a single row. The delete trigger drops all of the
// product's tree rows and rebuilds them from the links it keeps, since an ancestor may still be
// reached through another link.
void addCategoryTree(Call &call)
{
  call.query(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS product_cate_tree (cate_id INTEGER NOT NULL, product_id INTEGER NOT NULL,"
      " PRIMARY KEY (cate_id, product_id)) WITHOUT ROWID"));
  call.query(QStringLiteral("CREATE INDEX IF NOT EXISTS product_cate_tree_product ON product_cate_tree (product_id)"));
  const QString fromLinks =
      QStringLiteral(" FROM product_cate_links l JOIN product_cates c ON c.id = l.cate_id JOIN product_cates a ON ") +
      ancestorsOf(QStringLiteral("c"));
  call.query(
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_cate_tree_insert AFTER INSERT ON product_cate_links BEGIN"
                     " INSERT OR IGNORE INTO product_cate_tree (cate_id, product_id) SELECT a.id, NEW.product_id"
                     " FROM product_cates c JOIN product_cates a ON ") +
      ancestorsOf(QStringLiteral("c")) + QStringLiteral(" WHERE c.id = NEW.cate_id; END"));
  call.query(
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_cate_tree_delete AFTER DELETE ON product_cate_links BEGIN"
                     " DELETE FROM product_cate_tree WHERE product_id = OLD.product_id;"
                     " INSERT OR IGNORE INTO product_cate_tree (cate_id, product_id) SELECT a.id, l.product_id") +
      fromLinks + QStringLiteral(" WHERE l.product_id = OLD.product_id; END"));
  call.query(QStringLiteral("INSERT OR IGNORE INTO product_cate_tree (cate_id, product_id) SELECT a.id, l.product_id") +
             fromLinks);
}

// The category `name` below `parentKey`, made when there is none. Its key is the parent's key
// followed by six digits of its own.
qint64 categoryId(const Call &call, const QString &parentKey, const QString &name, QString *key = nullptr)
{
  QSqlQuery found = call.query(
      QStringLiteral("SELECT id, uni_key FROM product_cates WHERE parent_key = ? AND name = ?"), {parentKey, name});
  if (found.next()) {
    if (key)
      *key = found.value(1).toString();
    return found.value(0).toLongLong();
  }
  // The new key starts from the sibling count plus one and steps up until no row holds it. For
  // example, under "000001" with three children it tries "000001000004" first. arg pads the number
  // to six digits with zeros.
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM product_cates WHERE parent_key = ?"), {parentKey});
  qint64 n = count.next() ? count.value(0).toLongLong() + 1 : 1;
  QString uniKey;
  for (;; ++n) {
    uniKey = parentKey + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    if (!call.query(QStringLiteral("SELECT 1 FROM product_cates WHERE uni_key = ?"), {uniKey}).next())
      break;
  }
  QSqlQuery q = call.query(QStringLiteral("INSERT INTO product_cates (uni_key, parent_key, name) VALUES (?, ?, ?)"),
                           {uniKey, parentKey, name});
  // `key` is set on both the found path and the created path, so categoryPathId can feed it in as
  // the next parent key.
  if (key)
    *key = uniKey;
  return q.lastInsertId().toLongLong();
}

// The category at the end of `path` (names from the top level down), made as needed.
qint64 categoryPathId(const Call &call, const QStringList &path)
{
  // Each level's key becomes the next level's parent key, starting from the empty top-level key.
  // An empty path returns 0.
  QString key;
  qint64 id = 0;
  for (const QString &name : path)
    id = categoryId(call, key, name, &key);
  return id;
}

qint64 tagId(const Call &call, const QString &name)
{
  // INSERT OR IGNORE relies on the UNIQUE name, so an existing tag keeps its id and the SELECT
  // returns it either way.
  call.query(QStringLiteral("INSERT OR IGNORE INTO product_tags (name) VALUES (?)"), {name});
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM product_tags WHERE name = ?"), {name});
  return q.next() ? q.value(0).toLongLong() : 0;
}

struct NewProduct {
  QString title, image, currency, sku;
  double minPrice = 0, maxPrice = 0;
  qint64 stock = 0;
  qint64 webId = 0;
  QList<qint64> cateIds, tagIds;
};

// Each link insert fires the tree trigger, once migration 24 has created it. INSERT OR IGNORE on
// the link keys makes repeated ids in cateIds or tagIds harmless.
void insertProduct(const Call &call, const NewProduct &p)
{
  QSqlQuery q =
      call.query(QStringLiteral("INSERT INTO products (title, image, currency, min_price, max_price, stock_quantity, "
                                "sku, web_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {p.title, p.image, p.currency, p.minPrice, p.maxPrice, p.stock, p.sku, p.webId, nowSecs()});
  const qint64 id = q.lastInsertId().toLongLong();
  for (const qint64 cate : p.cateIds)
    call.query(QStringLiteral("INSERT OR IGNORE INTO product_cate_links (cate_id, product_id) VALUES (?, ?)"),
               {cate, id});
  for (const qint64 tag : p.tagIds)
    call.query(QStringLiteral("INSERT OR IGNORE INTO product_tag_links (tag_id, product_id) VALUES (?, ?)"), {tag, id});
}

// ---- selection ---------------------------------------------------------------------------------

// The products a request names: those of its category and tag filter, narrowed to the ticked ids
// when there are any, else all of them but the unticked ones.
Filter selectedProducts(const Call &call)
{
  // The conditions name alias p, so callers must query "products p". The category condition reads
  // product_cate_tree, so subcategories count. For example, cate 5 with product_un_check [3,4] and
  // no ticks selects every product under category 5 except 3 and 4. Ticked ids still stay within
  // the category and tag.
  Filter filter;
  if (const qint64 cate = call.optInt("product_cate").value_or(0); cate > 0)
    filter.add(QStringLiteral("p.id IN (SELECT product_id FROM product_cate_tree WHERE cate_id = ?)"), {cate});
  if (const qint64 tag = call.optInt("product_tag").value_or(0); tag > 0)
    filter.add(QStringLiteral("p.id IN (SELECT product_id FROM product_tag_links WHERE tag_id = ?)"), {tag});
  const QList<qint64> checked = call.intList("product_check");
  if (!checked.isEmpty())
    filter.idIn(QStringLiteral("p.id"), checked);
  else
    filter.idNotIn(QStringLiteral("p.id"), call.intList("product_un_check"));
  return filter;
}

qint64 countOf(const Call &call, const Filter &filter)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT COUNT(*) FROM products p") + filter.where(), filter.values());
  return q.next() ? q.value(0).toLongLong() : 0;
}

// ---- product.search / product.delete -----------------------------------------------------------

Json productSearch(Call &call)
{
  const Paging page = call.paging(10, kMaxProductPage);
  const qint64 cate = call.optInt("cate_id").value_or(0);
  const qint64 tag = call.optInt("tag_id").value_or(0);

  // The filtered page's ids come from one link index (a product of a category and a tag is found
  // by the category's index, then checked against the tag's key). A category lists the products
  // of the categories below it too.
  QString from = QStringLiteral("products p");
  Filter filter;
  if (cate > 0) {
    from = QStringLiteral("product_cate_tree c");
    filter.add(QStringLiteral("c.cate_id = ?"), {cate});
    if (tag > 0)
      filter.add(QStringLiteral(
                     "EXISTS (SELECT 1 FROM product_tag_links t WHERE t.tag_id = ? AND t.product_id = c.product_id)"),
                 {tag});
  } else if (tag > 0) {
    from = QStringLiteral("product_tag_links t");
    filter.add(QStringLiteral("t.tag_id = ?"), {tag});
  }
  // For example, cate 5 with tag 2 reads product_cate_tree c with c.cate_id = 5 and an EXISTS on
  // tag 2, and pages by c.product_id. With neither filter it pages products by p.id.
  const QString idColumn = cate > 0  ? QStringLiteral("c.product_id")
                           : tag > 0 ? QStringLiteral("t.product_id")
                                     : QStringLiteral("p.id");

  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM ") + from + filter.where(), filter.values());
  const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
  QSqlQuery ids = call.query(QStringLiteral("SELECT ") + idColumn + QStringLiteral(" FROM ") + from + filter.where() +
                                 QStringLiteral(" ORDER BY ") + idColumn + QStringLiteral(" DESC LIMIT ? OFFSET ?"),
                             filter.values() + QVariantList{page.limit, page.offset});
  QList<qint64> pageIds;
  while (ids.next())
    pageIds.append(ids.value(0).toLongLong());

  Json list = Json::array();
  if (!pageIds.isEmpty()) {
    // Link rows are grouped by product id. Products with none get empty arrays through the value()
    // default. cate_list shows directly linked categories only, not the ancestors held in the
    // tree.
    QHash<qint64, Json> cates, tags;
    Filter links;
    links.idIn(QStringLiteral("l.product_id"), pageIds);
    QSqlQuery c = call.query(QStringLiteral("SELECT l.product_id, k.id, k.name FROM product_cate_links l "
                                            "JOIN product_cates k ON k.id = l.cate_id") +
                                 links.where() + QStringLiteral(" ORDER BY k.id"),
                             links.values());
    while (c.next())
      cates[c.value(0).toLongLong()].push_back(
          {{"id", c.value(1).toLongLong()}, {"name", c.value(2).toString().toStdString()}});
    QSqlQuery t = call.query(QStringLiteral("SELECT l.product_id, k.id, k.name FROM product_tag_links l "
                                            "JOIN product_tags k ON k.id = l.tag_id") +
                                 links.where() + QStringLiteral(" ORDER BY k.id"),
                             links.values());
    while (t.next())
      tags[t.value(0).toLongLong()].push_back(
          {{"id", t.value(1).toLongLong()}, {"name", t.value(2).toString().toStdString()}});

    // The rows are ordered by id descending like the id page, so the list keeps the page's order.
    Filter onPage;
    onPage.idIn(QStringLiteral("id"), pageIds);
    QSqlQuery q =
        call.query(QStringLiteral("SELECT id, title, image, currency, min_price, max_price, stock_quantity, sku "
                                  "FROM products") +
                       onPage.where() + QStringLiteral(" ORDER BY id DESC"),
                   onPage.values());
    while (q.next()) {
      const qint64 id = q.value(0).toLongLong();
      list.push_back({{"id", id},
                      {"title", q.value(1).toString().toStdString()},
                      {"image", pictureAddress(call, q.value(2).toString()).toStdString()},
                      {"currency", q.value(3).toString().toStdString()},
                      {"min_price", q.value(4).toDouble()},
                      {"max_price", q.value(5).toDouble()},
                      {"stock_quantity", q.value(6).toLongLong()},
                      {"sku", q.value(7).toString().toStdString()},
                      {"cate_list", cates.value(id, Json::array())},
                      {"tag_list", tags.value(id, Json::array())}});
    }
  }
  return ok({{"total", total}, {"product_list", list}});
}

Json productDelete(Call &call)
{
  const Filter filter = selectedProducts(call);
  qint64 deleted = 0;
  call.transaction([&] {
    // The ids first: the filter reads the link tables that the deletion empties.
    QSqlQuery chosen = call.query(QStringLiteral("SELECT p.id FROM products p") + filter.where(), filter.values());
    QList<qint64> ids;
    while (chosen.next())
      ids.append(chosen.value(0).toLongLong());
    // An empty selection leaves the database untouched and answers count 0.
    if (ids.isEmpty())
      return;
    Filter byProduct, byId;
    byProduct.idIn(QStringLiteral("product_id"), ids);
    byId.idIn(QStringLiteral("id"), ids);
    // Deleting the category links fires the tree's delete trigger, so the products' tree rows are
    // gone before the products themselves.
    call.query(QStringLiteral("DELETE FROM product_cate_links") + byProduct.where(), byProduct.values());
    call.query(QStringLiteral("DELETE FROM product_tag_links") + byProduct.where(), byProduct.values());
    QSqlQuery q = call.query(QStringLiteral("DELETE FROM products") + byId.where(), byId.values());
    deleted = q.numRowsAffected();
  });
  return ok({{"count", deleted}});
}

// ---- product.cate.search / product.tag.search --------------------------------------------------

// The top level alone, or every category below `parent_key` at any depth, each after its parent,
// with the names of the categories above it from the top level down as its `path`.
Json cateSearch(Call &call)
{
  // Only the length is checked: it must be a multiple of six and at most 60. An empty parent_key
  // lists the top level alone, without paths. For example, key "000001000002000003" gets the path
  // with the names of "000001" and "000001000002".
  const QString parentKey = call.text("parent_key").trimmed();
  if (parentKey.size() % kProductKeyStep != 0 || parentKey.size() > kProductKeyStep * kMaxCategoryLevels)
    reject(BadRequestCode, QStringLiteral("参数格式错误: parent_key"));
  Json list = Json::array();
  if (parentKey.isEmpty()) {
    QSqlQuery q =
        call.query(QStringLiteral("SELECT id, uni_key, name FROM product_cates WHERE parent_key = '' ORDER BY id"));
    while (q.next())
      list.push_back({{"id", q.value(0).toLongLong()},
                      {"uni_key", q.value(1).toString().toStdString()},
                      {"name", q.value(2).toString().toStdString()}});
    return ok({{"cate_list", list}});
  }
  // Names by key: the parent's ancestors and the parent, then each category as it comes (keys
  // order a category after its parent).
  QHash<QString, QString> names;
  for (int n = kProductKeyStep; n <= parentKey.size(); n += kProductKeyStep) {
    QSqlQuery q = call.query(QStringLiteral("SELECT name FROM product_cates WHERE uni_key = ?"), {parentKey.left(n)});
    // If any ancestor key or the parent key is unknown, an empty list is returned.
    if (!q.next())
      return ok({{"cate_list", list}});
    names.insert(parentKey.left(n), q.value(0).toString());
  }
  // Keys are digits: every key below the parent's lies between it and the parent's key followed
  // by a character above the digits.
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, uni_key, name FROM product_cates WHERE uni_key > ? AND uni_key < ?"
                                " ORDER BY uni_key"),
                 {parentKey, parentKey + u'~'});
  while (q.next()) {
    const QString key = q.value(1).toString();
    const QString name = q.value(2).toString();
    names.insert(key, name);
    Json path = Json::array();
    for (qsizetype n = kProductKeyStep; n < key.size(); n += kProductKeyStep)
      path.push_back(names.value(key.left(n)).toStdString());
    list.push_back({{"id", q.value(0).toLongLong()},
                    {"uni_key", key.toStdString()},
                    {"name", name.toStdString()},
                    {"path", path}});
  }
  return ok({{"cate_list", list}});
}

Json tagSearch(Call &call)
{
  // Tags are capped at the first 2000 by id.
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name FROM product_tags ORDER BY id LIMIT 2000"));
  return ok({{"tag_list", rowsToJson(q)}});
}

// ---- tasks -------------------------------------------------------------------------------------

// The products an import brings from a website: a few of its own, in a category named after it.
void importFromWebsite(const Call &call, qint64 webId, const QString &siteTitle)
{
  // The site gets 6 plus webId mod 5 products: webId 7 gives 8. Odd i has one price, and even i
  // spans 20 more; i=2 gives 20.9 to 40.9 with sku "W7-002". Every product is linked to the same
  // category and tag.
  const qint64 cate = categoryPathId(call, {QStringLiteral("网站导入"), siteTitle});
  const qint64 tag = tagId(call, QStringLiteral("网站导入"));
  const int count = 6 + int(webId % 5);
  for (int i = 1; i <= count; ++i) {
    NewProduct p;
    p.title = siteTitle + QStringLiteral(" 商品%1").arg(i);
    p.image = samplePicture(webId + i);
    p.currency = QStringLiteral("¥");
    p.minPrice = 10 * i + 0.9;
    p.maxPrice = i % 2 ? p.minPrice : p.minPrice + 20;
    p.stock = 100 - i;
    p.sku = QStringLiteral("W%1-%2").arg(webId).arg(i, 3, 10, QLatin1Char('0'));
    p.webId = webId;
    p.cateIds = {cate};
    p.tagIds = {tag};
    insertProduct(call, p);
  }
}

// The website's title; nothing when there is no such website.
std::optional<QString> siteTitle(const Call &call, qint64 webId)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT title FROM websites WHERE id = ?"), {webId});
  if (!q.next())
    return std::nullopt;
  const QString title = q.value(0).toString();
  // A website with an empty title is named by its id, so task titles are never blank.
  return title.isEmpty() ? QStringLiteral("网站%1").arg(webId) : title;
}

// Ends every task whose time is over. The first reader to find one over ends it (the update that
// marks it done is the guard), and an import's products arrive with that same write.
void settleProductCrons(const Call &call)
{
  const qint64 now = nowMs();
  // The due tasks are listed first, and each is then settled in its own call.transaction.
  QSqlQuery q = call.query(QStringLiteral("SELECT id, type, web_id, total FROM product_crons WHERE done = 0 "
                                          "AND started_ms + duration_ms <= ?"),
                           {now});
  struct Over {
    qint64 id, webId, total;
    QString type;
  };
  QList<Over> over;
  while (q.next())
    over.append({q.value(0).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(), q.value(1).toString()});
  for (const Over &task : over) {
    call.transaction([&] {
      const QString msg = task.type == u"import" ? QStringLiteral("导入完成")
                                                 : QStringLiteral("发布完成，共发布 %1 个商品").arg(task.total);
      QSqlQuery done = call.query(
          QStringLiteral("UPDATE product_crons SET done = 1, msg = ? WHERE id = ? AND done = 0"), {msg, task.id});
      // Only the call whose UPDATE changed the row imports. Another reader that saw the same task
      // finds done already 1, affects zero rows and adds nothing, so products are not imported
      // twice.
      if (done.numRowsAffected() == 1 && task.type == u"import")
        importFromWebsite(call, task.webId, siteTitle(call, task.webId).value_or(QStringLiteral("已删除的网站")));
    });
  }
}

// A running task's message, by how much of its time has passed.
QString progressText(const QString &type, qint64 total, qint64 startedMs, qint64 durationMs, const QString &doneMsg,
                     bool done)
{
  if (done)
    return doneMsg;
  // The elapsed share is clamped to 0 through 1, and a zero duration counts as complete. For an
  // import, half the time gives step 1; the full time gives min(2, 3) = 2. For a publish, 40% of
  // total 25 reads "10/25".
  const double part = durationMs > 0 ? std::clamp(double(nowMs() - startedMs) / double(durationMs), 0.0, 1.0) : 1.0;
  if (type == u"import") {
    const int step = std::min(kImportSteps - 1, int(part * kImportSteps));
    const char *const steps[] = {"正在连接网站…", "正在读取商品列表…", "正在保存商品…"};
    return QString::fromUtf8(steps[step]);
  }
  return QStringLiteral("正在发布商品 %1/%2").arg(qint64(part * double(total))).arg(total);
}

// "id-diff-rate": the website, the amount added to a price and the factor it is multiplied by.
// Empty parts stand for no change (0 and 1).
struct PriceRule {
  qint64 webId = 0;
  QString diff = QStringLiteral("0");
  QString rate = QStringLiteral("1");
};

PriceRule parsePriceEntry(const QString &entry)
{
  static const QRegularExpression shape(QStringLiteral("^([0-9]{1,18})-(-?[0-9]*\\.?[0-9]*)-([0-9]*\\.?[0-9]*)$"));
  const auto m = shape.match(entry);
  PriceRule rule;
  bool fine = m.hasMatch();
  if (fine) {
    rule.webId = m.captured(1).toLongLong();
    bool number = true;
    if (!m.captured(2).isEmpty()) {
      const double diff = m.captured(2).toDouble(&number);
      fine = number && std::isfinite(diff);
      rule.diff = m.captured(2);
    }
    if (fine && !m.captured(3).isEmpty()) {
      const double rate = m.captured(3).toDouble(&number);
      fine = number && std::isfinite(rate) && rate > 0;
      rule.rate = m.captured(3);
    }
  }
  if (!fine)
    reject(BadRequestCode, QStringLiteral("价格规则格式错误：%1").arg(entry.left(40)));
  return rule;
}

// An empty web_list answers fail(1) rather than rejecting. Every listed site must exist before
// anything is settled or written. Settling first ensures a finished import no longer counts as
// running.
Json cronAdd(Call &call)
{
  const QString type = call.needText("type");
  if (type != u"import" && type != u"publish")
    reject(BadRequestCode, QStringLiteral("参数格式错误: type"));
  const QList<qint64> webIds = call.intList("web_list");
  if (webIds.isEmpty())
    return fail(1, QStringLiteral("请选择网站"));
  if (webIds.size() > 1000)
    reject(BadRequestCode, QStringLiteral("网站数量过多"));
  QHash<qint64, QString> titles;
  for (const qint64 id : webIds) {
    const std::optional<QString> title = siteTitle(call, id);
    if (!title)
      return fail(NotFoundCode, QStringLiteral("网站不存在或已删除"));
    titles.insert(id, *title);
  }
  settleProductCrons(call);
  const qint64 now = nowMs();

  if (type == u"import") {
    // The busy check and the inserts for every site share one call.transaction, so any site still
    // importing refuses the whole request.
    call.transaction([&] {
      for (const qint64 id : webIds) {
        if (call.query(QStringLiteral("SELECT 1 FROM product_crons WHERE type = 'import' AND done = 0 AND web_id = ?"),
                       {id})
                .next())
          reject(1, QStringLiteral("网站 %1 正在导入商品，请等待完成").arg(titles.value(id)));
        call.query(QStringLiteral("INSERT INTO product_crons (type, web_id, title, started_ms, duration_ms) VALUES "
                                  "('import', ?, ?, ?, ?)"),
                   {id, QStringLiteral("从 %1 导入商品").arg(titles.value(id)), now, kImportStepMs * kImportSteps});
      }
    });
    return ok();
  }

  QHash<qint64, PriceRule> rules;
  // Each price rule must name a site in web_list. A later entry for the same site replaces an
  // earlier one, and sites without a rule take "0" and "1".
  for (const QString &entry : call.list("price_list")) {
    const PriceRule rule = parsePriceEntry(entry.trimmed());
    if (!titles.contains(rule.webId))
      reject(BadRequestCode, QStringLiteral("价格规则的网站不在发布列表中"));
    rules.insert(rule.webId, rule);
  }
  const qint64 total = countOf(call, selectedProducts(call));
  if (total == 0)
    return fail(1, QStringLiteral("没有可发布的商品"));
  // The duration grows 100 ms per product from 3000 ms and is capped at 20000 ms: 50 products take
  // 8000 ms, and 170 or more take 20000.
  const qint64 duration = std::min<qint64>(3000 + 100 * total, 20000);
  call.transaction([&] {
    for (const qint64 id : webIds) {
      const PriceRule rule = rules.value(id);
      call.query(
          QStringLiteral(
              "INSERT INTO product_crons (type, web_id, title, diff_price, rate_price, total, started_ms, duration_ms) "
              "VALUES ('publish', ?, ?, ?, ?, ?, ?, ?)"),
          {id, QStringLiteral("发布商品到 %1").arg(titles.value(id)), rule.diff, rule.rate, total, now, duration});
    }
  });
  return ok();
}

// The tasks of the asked type (`fallbackType` when none is named), read by `sql` with the type as
// its one value, once those that are over have been settled.
QSqlQuery cronsOfType(Call &call, const QString &fallbackType, const QString &sql)
{
  // Settling runs before the read, so done flags and imported products are current when the caller
  // sees the list.
  const QString type = call.text("type", fallbackType).trimmed();
  settleProductCrons(call);
  return call.query(sql, {type});
}

Json cronSearch(Call &call)
{
  // Up to 500 of the newest tasks are listed, each with its message from progressText.
  QSqlQuery q = cronsOfType(
      call, QStringLiteral("publish"),
      QStringLiteral("SELECT id, title, type, diff_price, rate_price, repeat, total, started_ms, duration_ms, "
                     "done, msg FROM product_crons WHERE type = ? ORDER BY id DESC LIMIT 500"));
  Json list = Json::array();
  while (q.next()) {
    const QString taskType = q.value(2).toString();
    list.push_back({{"id", q.value(0).toLongLong()},
                    {"title", q.value(1).toString().toStdString()},
                    {"type", taskType.toStdString()},
                    {"diff_price", q.value(3).toString().toStdString()},
                    {"rate_price", q.value(4).toString().toStdString()},
                    {"repeat", q.value(5).toLongLong()},
                    {"msg", progressText(taskType, q.value(6).toLongLong(), q.value(7).toLongLong(),
                                         q.value(8).toLongLong(), q.value(10).toString(), q.value(9).toBool())
                                .toStdString()}});
  }
  return ok({{"web_list", list}});
}

Json cronClose(Call &call)
{
  const qint64 id = call.needInt("cron_id");
  // Deletion ignores done, so an import closed before it is settled never brings its products.
  QSqlQuery q = call.query(QStringLiteral("DELETE FROM product_crons WHERE id = ?"), {id});
  if (q.numRowsAffected() == 0)
    return fail(NotFoundCode, QStringLiteral("任务不存在或已关闭"));
  return ok();
}

// The running imports, keyed by their website's id written as text.
Json cronLogSearch(Call &call)
{
  // Only unfinished tasks of the asked type are listed, ordered by id. If several share a web_id,
  // the later one overwrites the earlier under that key.
  QSqlQuery q = cronsOfType(call, QStringLiteral("import"),
                            QStringLiteral("SELECT id, web_id, type, total, started_ms, duration_ms FROM product_crons "
                                           "WHERE type = ? AND done = 0 ORDER BY id"));
  Json log = Json::object();
  while (q.next())
    log[std::to_string(q.value(1).toLongLong())] = {
        {"id", q.value(0).toLongLong()},
        {"msg", progressText(q.value(2).toString(), q.value(3).toLongLong(), q.value(4).toLongLong(),
                             q.value(5).toLongLong(), {}, false)
                    .toStdString()}};
  return ok({{"log_list", log}});
}

// ---- product.import.csv ------------------------------------------------------------------------

Json importCsv(Call &call)
{
  if (!call.has("file"))
    reject(BadRequestCode, QStringLiteral("缺少参数: file"));
  // The size is checked before the file is read, and an oversized file answers fail(1) rather than
  // rejecting.
  if (call.fileSize("file") > kMaxProductCsvBytes)
    return fail(1, QStringLiteral("文件过大，请拆分后导入"));
  const ProductCsv csv = readProductCsv(call.fileBytes("file"));
  if (!csv.error.isEmpty())
    return fail(1, csv.error);
  // Any row problem refuses the whole file. The first five problems are shown, plus a count when
  // there are more.
  if (!csv.problems.isEmpty()) {
    QStringList shown = csv.problems.mid(0, 5);
    if (csv.problems.size() > 5)
      shown.append(QStringLiteral("等共 %1 行有误").arg(csv.problems.size()));
    return fail(1, shown.join(QStringLiteral("；")) + QStringLiteral("。未导入任何商品，请修改后重新导入。"));
  }
  call.transaction([&] {
    // The caches keep repeated categories and tags from being looked up again within one import.
    QHash<QString, qint64> cates, tags;
    for (const ProductCsvRow &row : csv.rows) {
      NewProduct p;
      p.title = row.title;
      p.image = row.image;
      p.currency = row.currency;
      p.minPrice = row.minPrice;
      p.maxPrice = row.maxPrice;
      p.stock = row.stock;
      p.sku = row.sku;
      if (!row.category.isEmpty()) {
        // The 0x1f separator keeps paths like ["a","b"] and ["a/b"] as different keys.
        const QString key = row.category.join(QChar(0x1f));
        if (!cates.contains(key))
          cates.insert(key, categoryPathId(call, row.category));
        p.cateIds = {cates.value(key)};
      }
      for (const QString &tag : row.tags) {
        if (!tags.contains(tag))
          tags.insert(tag, tagId(call, tag));
        p.tagIds.append(tags.value(tag));
      }
      insertProduct(call, p);
    }
  });
  Json answer = ok({{"count", csv.rows.size()}});
  answer["msg"] = QStringLiteral("成功导入 %1 个商品").arg(csv.rows.size()).toStdString();
  return answer;
}

// ---- sample data -------------------------------------------------------------------------------

// A small product shot: a soft field with a darker box standing on it.
QByteArray drawProductShot(int i)
{
  const quint32 fields[kSamplePictures] = {0xE3F2FD, 0xFCE4EC, 0xE8F5E9, 0xFFF3E0, 0xEDE7F6, 0xE0F7FA};
  const quint32 boxes[kSamplePictures] = {0x1E88E5, 0xD81B60, 0x43A047, 0xFB8C00, 0x5E35B1, 0x00ACC1};
  constexpr int side = 96;
  QList<quint32> pixels;
  pixels.reserve(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // For i=0 the box covers x 24 to 71 and y 20 to 77. For i=5 it narrows to x 34 to 61 and y
      // 35 to 77. The shadow band is y 78 to 81 and x 20 to 75. i must be below kSamplePictures.
      const bool box = x >= 24 + i * 2 && x < 72 - i * 2 && y >= 20 + i * 3 && y < 78;
      const bool shadow = y >= 78 && y < 82 && x >= 20 && x < 76;
      pixels.append(box ? boxes[i] : shadow ? 0xBDBDBD : fields[i]);
    }
  return encodePng(side, side, pixels);
}

void addProductPictures(Registry &r)
{
  // The paths match samplePicture's output, and each lambda captures its own i.
  for (int i = 0; i < kSamplePictures; ++i)
    r.addStatic(
        QStringLiteral("/static/products/p%1.png").arg(i + 1), [i] { return drawProductShot(i); },
        QByteArrayLiteral("image/png"));
}

void addSampleProducts(Call &call)
{
  // Samples are added only when the sampleData option is on and the products table is empty, so
  // existing products are never mixed with samples.
  if (!call.backend.options().sampleData)
    return;
  if (call.query(QStringLiteral("SELECT 1 FROM products LIMIT 1")).next())
    return;
  const struct {
    const char *title, *path, *tags, *sku;
    double min, max;
    int stock;
  } samples[] = {
      {"纯棉圆领短袖T恤", "服装/男装", "新品|包邮", "TS-1001", 59, 79, 320},
      {"修身九分休闲裤", "服装/男装", "热销", "PT-2210", 129, 129, 85},
      {"法式碎花连衣裙", "服装/女装", "新品|限时折扣", "DR-3302", 199, 259, 46},
      {"羊毛混纺针织开衫", "服装/女装", "进口", "KN-0718", 368, 368, 12},
      {"儿童防风冲锋衣", "服装/童装", "包邮", "KD-5521", 159, 189, 64},
      {"降噪蓝牙耳机", "数码/音频", "热销|包邮", "AU-9001", 299, 349, 210},
      {"14英寸轻薄笔记本", "数码/电脑/笔记本", "新品", "NB-1400", 4599, 5299, 18},
      {"机械键盘 87键", "数码/电脑/外设", "热销", "KB-0087", 239, 239, 140},
      {"快充移动电源", "数码/手机配件", "包邮", "PB-2000", 89, 109, 500},
      {"不粘炒锅 32cm", "家居/厨具", "热销|限时折扣", "CK-3200", 149, 149, 77},
      {"陶瓷餐具六件套", "家居/厨具", "", "TW-0006", 99, 129, 0},
      {"北欧风落地灯", "家居/灯具", "新品|进口", "LM-4410", 329, 329, 9},
  };
  call.transaction([&] {
    // Two rounds of 12 give 24 products. The second round adds a title suffix, raises both prices
    // by 10 and appends "-2" to the sku. The picture is left empty when n%5 is 4, which is n=4 and
    // n=9.
    for (int round = 0; round < 2; ++round) {
      int n = 0;
      for (const auto &s : samples) {
        NewProduct p;
        p.title = QString::fromUtf8(s.title) + (round ? QStringLiteral("（第二代）") : QString());
        p.image = n % 5 == 4 ? QString() : samplePicture(n);
        p.currency = QStringLiteral("¥");
        p.minPrice = s.min + round * 10;
        p.maxPrice = s.max + round * 10;
        p.stock = s.stock;
        p.sku = QString::fromLatin1(s.sku) + (round ? QStringLiteral("-2") : QString());
        p.cateIds = {categoryPathId(call, QString::fromUtf8(s.path).split(u'/'))};
        // Empty parts are skipped, so an empty tags string links no tag.
        for (const QString &tag : QString::fromUtf8(s.tags).split(u'|', Qt::SkipEmptyParts))
          p.tagIds.append(tagId(call, tag));
        insertProduct(call, p);
        ++n;
      }
    }
  });
}

} // namespace

// Products, their categories and tags, and the import and publish tasks.
void registerProductMethods(Registry &r)
{
  r.addSchema(kSchema);
  addProductPictures(r);
  r.addMigration(19, QStringLiteral("products_samples"), addSampleProducts);
  // This migration is numbered after the samples, so its backfill builds tree rows for sample
  // links made before the triggers existed.
  r.addMigration(24, QStringLiteral("products_category_tree"), addCategoryTree);
  r.add(QStringLiteral("product.search"), productSearch, Access::Reads);
  r.add(QStringLiteral("product.delete"), productDelete, Cost::Slow);
  r.add(QStringLiteral("product.cate.search"), cateSearch, Access::Reads);
  r.add(QStringLiteral("product.tag.search"), tagSearch, Access::Reads);
  r.add(QStringLiteral("product.cron.add"), cronAdd, Cost::Slow);
  r.add(QStringLiteral("product.cron.search"), cronSearch, Access::Reads);
  r.add(QStringLiteral("product.cron.close"), cronClose);
  r.add(QStringLiteral("product.cron.log.search"), cronLogSearch, Access::Reads);
  r.add(QStringLiteral("product.import.csv"), importCsv, Cost::Slow);
}

} // namespace standin
