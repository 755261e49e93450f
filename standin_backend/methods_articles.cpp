// The article library: the category tree, articles, their deletion and their export. Categories
// are keyed by `uni_key`, 6 characters per level, made here; articles keep their categories by
// id, so that moving a category never leaves an article with a stale key.

#include "standin_backend/article_batches.h"
#include "standin_backend/article_export.h"
#include "standin_backend/article_selection.h"
#include "standin_backend/clock.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace standin {

namespace {

// Each level of the category tree adds kKeyStep characters to uni_key. A category's level is its
// key length divided by 6, and its ancestors' keys are its prefixes of length 6, 12 and so on. A
// key of 18 characters sits at level 3, under the categories keyed by its first 6 and first 12
// characters.
constexpr int kKeyStep = 6;
// Checked on create and on move, with levels counted as key length / kKeyStep.
constexpr int kMaxCategoryDepth = 10;
constexpr int kMaxCategoryName = 32;
constexpr int kMaxArticleTitle = 200;
// The text limits in this file are compared against QString::size(), so they count UTF-16 units,
// not bytes.
constexpr qsizetype kMaxContent = 4 * 1024 * 1024;
constexpr qsizetype kMaxDescription = 2000;
constexpr int kMaxKeywords = 100;
constexpr int kMaxKeywordLength = 100;
constexpr int kMaxCategoriesPerArticle = 100;
constexpr int kMaxExtraKeys = 16;
constexpr size_t kMaxExtraBytes = 16 * 1024;
// selectedArticleIds asks for one more than this, so it can tell a selection of exactly 100000
// from a larger one.
constexpr int kMaxExported = 100000;

// The table as it was first created, with its first seed; both statements stay as they are.
const char *const categorySchema[] = {
    "CREATE TABLE IF NOT EXISTS article_cates ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, parent_id INTEGER NOT NULL DEFAULT 0,"
    " uni_key TEXT NOT NULL UNIQUE, sort INTEGER NOT NULL DEFAULT 0)",
    "INSERT INTO article_cates (id, name, parent_id, uni_key, sort)"
    " SELECT * FROM (VALUES"
    " (1, '新闻资讯', 0, 'k3m9q2', 1), (2, '行业动态', 1, 'k3m9q2a7f4x1', 1), (3, '公司新闻', 1, 'k3m9q2c8n5w6', 2),"
    " (4, '产品中心', 0, 'p5t2h8', 2), (5, '热门产品', 4, 'p5t2h8r1v7d3', 1),"
    " (6, '技术文章', 0, 'z7b4e1', 3))"
    " WHERE NOT EXISTS (SELECT 1 FROM article_cates)",
};

// keywords and cate_ids hold JSON arrays as text, and extra holds a JSON object; the SQL reads
// them with json_each and articleRecord parses them back. cate_ids stores category ids, not keys.
const char *const articleSchema =
    "CREATE TABLE IF NOT EXISTS articles ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '',"
    " description TEXT NOT NULL DEFAULT '', keywords TEXT NOT NULL DEFAULT '[]', cate_ids TEXT NOT NULL DEFAULT '[]',"
    " status INTEGER NOT NULL DEFAULT 1, msg TEXT NOT NULL DEFAULT '', album_id INTEGER NOT NULL DEFAULT 0,"
    " keyword_id INTEGER NOT NULL DEFAULT 0, language TEXT NOT NULL DEFAULT '', author TEXT NOT NULL DEFAULT '',"
    " parent_id INTEGER NOT NULL DEFAULT 0, thumbnail TEXT NOT NULL DEFAULT '', extra TEXT NOT NULL DEFAULT '{}',"
    " created_at INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL DEFAULT 0)";

// Anything that is not a JSON string, numbers included, gives an empty QString.
QString fromStd(const Json &value)
{
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Keywords of a search: blank and repeated items are ignored.
QStringList articleSearchWords(const Call &call)
{
  QStringList words;
  QSet<QString> seen;
  // Repeats are found after trimming and compared case-sensitively, so "Tea" and "tea" are both
  // kept.
  for (const QString &w : call.list("keywords")) {
    const QString word = w.trimmed();
    if (!word.isEmpty() && !seen.contains(word)) {
      seen.insert(word);
      words.append(word);
    }
  }
  Filter::checkWords(words);
  return words;
}

// ---- categories ------------------------------------------------------------------------------

struct Category {
  qint64 id = 0;
  QString name;
  qint64 parentId = 0;
  QString key;
  qint64 sort = 0;
};

QList<Category> allCategories(const Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name, parent_id, uni_key, sort FROM article_cates"));
  QList<Category> all;
  while (q.next())
    all.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(),
                q.value(4).toLongLong()});
  // Depth first: each category after its parent, siblings by their sort.
  QHash<QString, std::pair<qint64, qint64>> orderByKey;
  // Maps each key to its own (sort, id), so an ancestor can be looked up by a key prefix.
  for (const Category &c : all)
    orderByKey.insert(c.key, {c.sort, c.id});
  // The position is the (sort, id) of every ancestor, root first, then of the category itself.
  // Comparing these vectors lexicographically puts a parent before its children, since its vector
  // is a prefix of theirs, and orders siblings by sort, then id. Example: a root (sort 2, id 4)
  // gives [(2,4)], its child (sort 1, id 5) gives [(2,4),(1,5)], and a root (sort 3, id 6) gives
  // [(3,6)], so the order is 4, 5, 6.
  const auto position = [&orderByKey](const Category &c) {
    std::vector<std::pair<qint64, qint64>> steps;
    for (qsizetype len = kKeyStep; len < c.key.size(); len += kKeyStep)
      steps.push_back(orderByKey.value(c.key.left(len), {0, 0}));
    steps.push_back({c.sort, c.id});
    return steps;
  };
  std::vector<std::pair<std::vector<std::pair<qint64, qint64>>, Category>> ordered;
  ordered.reserve(size_t(all.size()));
  for (const Category &c : all)
    ordered.emplace_back(position(c), c);
  // std::sort is not stable, but every position ends with the category's own id, so no two
  // positions are equal and the order is fixed.
  std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  all.clear();
  for (auto &entry : ordered)
    all.append(std::move(entry.second));
  return all;
}

// Returns nullopt when no row has this id; the save and delete methods refuse on that.
std::optional<Category> categoryById(const Call &call, qint64 id)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, name, parent_id, uni_key, sort FROM article_cates WHERE id = ?"), {id});
  if (!q.next())
    return std::nullopt;
  return Category{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(),
                  q.value(4).toLongLong()};
}

// The entry as the client receives it; `path` holds the names of the ancestors, root first.
Json categoryEntry(const Category &c, const QHash<QString, QString> &nameByKey)
{
  // An ancestor key missing from nameByKey still adds an empty name, so the path has one entry per
  // level above the category. A key of 18 characters yields the names at lengths 6 and 12.
  Json path = Json::array();
  for (qsizetype len = kKeyStep; len < c.key.size(); len += kKeyStep)
    path.push_back(nameByKey.value(c.key.left(len)).toStdString());
  return {{"id", c.id},
          {"name", c.name.toStdString()},
          {"parent_id", c.parentId},
          {"uni_key", c.key.toStdString()},
          {"sort", c.sort},
          {"path", path}};
}

// Built once from the full list and passed to categoryEntry, so building the paths needs no query
// per entry.
QHash<QString, QString> namesByKey(const QList<Category> &all)
{
  QHash<QString, QString> names;
  for (const Category &c : all)
    names.insert(c.key, c.name);
  return names;
}

Json articleCateSearch(Call &call)
{
  const QList<Category> all = allCategories(call);
  const QHash<QString, QString> names = namesByKey(all);
  // With no words, std::all_of is true for every category, and the whole tree is listed.
  const QStringList words = articleSearchWords(call);
  QSet<QString> shown; // matching entries and their ancestors, so the tree stays whole
  for (const Category &c : all) {
    // Every word must occur in the name, compared case-insensitively.
    const bool matches = std::all_of(words.cbegin(), words.cend(),
                                     [&](const QString &w) { return c.name.contains(w, Qt::CaseInsensitive); });
    if (!matches)
      continue;
    // chop walks the key up one level at a time, marking the category and each ancestor. A match
    // at "aaaaaabbbbbb" marks that key and "aaaaaa".
    for (QString key = c.key; !key.isEmpty(); key.chop(kKeyStep))
      shown.insert(key);
  }
  Json list = Json::array();
  // Iterating over all again, rather than over shown, keeps the depth-first order from
  // allCategories.
  for (const Category &c : all)
    if (shown.contains(c.key))
      list.push_back(categoryEntry(c, names));
  return ok({{"cate_list", list}});
}

// A key of the next level under `parentKey` that no category holds yet.
QString freshKey(const Call &call, const QString &parentKey)
{
  // 36 symbols, so each level offers 36^6 possible keys.
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  auto *rng = QRandomGenerator::global();
  // Each candidate is checked against the table. After 100 taken ones in a row, the call is
  // refused instead of looping on.
  for (int attempt = 0; attempt < 100; ++attempt) {
    QString key = parentKey;
    for (int i = 0; i < kKeyStep; ++i)
      key += QLatin1Char(alphabet[rng->bounded(int(sizeof(alphabet) - 1))]);
    QSqlQuery taken = call.query(QStringLiteral("SELECT 1 FROM article_cates WHERE uni_key = ?"), {key});
    if (!taken.next())
      return key;
  }
  reject(InternalErrorCode, QStringLiteral("无法生成分类编号，请重试"));
}

qint64 nextSiblingSort(const Call &call, qint64 parentId)
{
  // One past the highest sort among the parent's children, or 1 when it has none. Siblings at
  // sorts 1 and 4 give 5.
  QSqlQuery q = call.query(QStringLiteral("SELECT COALESCE(MAX(sort), 0) + 1 FROM article_cates WHERE parent_id = ?"),
                           {parentId});
  return q.next() ? q.value(0).toLongLong() : 1;
}

// How many levels the subtree of `key` reaches below it.
int subtreeDepth(const Call &call, const QString &key)
{
  // Matches the key and every key it prefixes, that is, the category and its descendants; the
  // longest one gives the depth. A key of 12 characters whose deepest descendant has 30 gives (30
  // − 12) / 6 = 3. With no match, the result is 0.
  QSqlQuery q = call.query(
      QStringLiteral("SELECT COALESCE(MAX(length(uni_key)), 0) FROM article_cates WHERE substr(uni_key, 1, ?) = ?"),
      {key.size(), key});
  const qint64 longest = q.next() ? q.value(0).toLongLong() : key.size();
  return int(std::max<qint64>(0, longest - key.size()) / kKeyStep);
}

// id 0 creates a category. A positive id renames one, and when parent_id differs from the stored
// one, moves it with its whole subtree. parent_id 0 means a root.
Json articleCateSave(Call &call)
{
  const qint64 id = call.needInt("id");
  const QString name = call.needNonEmpty("name").trimmed();
  const qint64 parentId = call.needInt("parent_id");
  // Negative ids are refused before any query.
  if (id < 0 || parentId < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: id"));
  // The length is checked after trimming, in UTF-16 units.
  if (name.size() > kMaxCategoryName)
    reject(BadRequestCode, QStringLiteral("分类名称不能超过%1个字").arg(kMaxCategoryName));

  qint64 savedId = id;
  call.transaction([&] {
    QString parentKey;
    if (parentId > 0) {
      const auto parent = categoryById(call, parentId);
      if (!parent)
        reject(NotFoundCode, QStringLiteral("上级分类不存在或已删除"));
      parentKey = parent->key;
    }
    // The id <> ? term lets a category keep its own name on a save. For a new category, id is 0,
    // which no row holds, since the seed's ids and AUTOINCREMENT ids start at 1.
    QSqlQuery twin =
        call.query(QStringLiteral("SELECT 1 FROM article_cates WHERE parent_id = ? AND name = ? AND id <> ?"),
                   {parentId, name, id});
    if (twin.next())
      reject(BadRequestCode, QStringLiteral("同一上级分类下已有名为「%1」的分类").arg(name));

    if (id == 0) {
      // parentKey.size() / kKeyStep is the parent's level, 0 for a root, so the new category lands
      // one level below it. Under a parent at level 10, it would be level 11 and is refused.
      if (parentKey.size() / kKeyStep + 1 > kMaxCategoryDepth)
        reject(BadRequestCode, QStringLiteral("分类最多%1级").arg(kMaxCategoryDepth));
      QSqlQuery insert =
          call.query(QStringLiteral("INSERT INTO article_cates (name, parent_id, uni_key, sort) VALUES (?, ?, ?, ?)"),
                     {name, parentId, freshKey(call, parentKey), nextSiblingSort(call, parentId)});
      // savedId is what the response looks up after the transaction.
      savedId = insert.lastInsertId().toLongLong();
      return;
    }

    const auto stored = categoryById(call, id);
    if (!stored)
      reject(NotFoundCode, QStringLiteral("分类不存在或已删除"));
    // Same parent: only the name changes. Keys, sort and the subtree stay as they are.
    if (stored->parentId == parentId) {
      call.query(QStringLiteral("UPDATE article_cates SET name = ? WHERE id = ?"), {name, id});
      return;
    }
    // A move: the category and everything below it take keys under the new parent.
    if (parentId == id || parentKey.startsWith(stored->key))
      reject(BadRequestCode, QStringLiteral("不能把分类移到它自己或它的子分类下"));
    // The moved subtree spans its own level plus subtreeDepth below it, placed under the new
    // parent's level. A new parent at level 2 and a subtree 3 levels deep give 2 + 1 + 3 = 6
    // levels.
    if (parentKey.size() / kKeyStep + 1 + subtreeDepth(call, stored->key) > kMaxCategoryDepth)
      reject(BadRequestCode, QStringLiteral("分类最多%1级").arg(kMaxCategoryDepth));
    // Drawn before the rewrite, so it is checked against the keys as they stand. It becomes the
    // new prefix of the whole subtree.
    const QString newKey = freshKey(call, parentKey);
    // Replaces the old prefix on the category and every descendant while keeping their tails. With
    // an old key "aaaaaabbbbbb" (12 characters), "aaaaaabbbbbbcccccc" becomes newKey followed by
    // its substring from position 13, "cccccc".
    call.query(
        QStringLiteral("UPDATE article_cates SET uni_key = ? || substr(uni_key, ?) WHERE substr(uni_key, 1, ?) = ?"),
        {newKey, stored->key.size() + 1, stored->key.size(), stored->key});
    // nextSiblingSort runs before this UPDATE, so the category, still under its old parent, isn't
    // counted. It goes last among its new siblings.
    call.query(QStringLiteral("UPDATE article_cates SET name = ?, parent_id = ?, sort = ? WHERE id = ?"),
               {name, parentId, nextSiblingSort(call, parentId), id});
  });
  // Read again after the transaction, so the response carries the stored key and sort. The path is
  // built from a fresh full list because a move changes the ancestors.
  const auto saved = categoryById(call, savedId);
  if (!saved)
    reject(InternalErrorCode, QStringLiteral("保存失败，请重试"));
  return ok({{"cate", categoryEntry(*saved, namesByKey(allCategories(call)))}});
}

// A category with children is refused. Articles don't block the delete; they are stripped of the
// id afterwards.
Json articleCateDelete(Call &call)
{
  const qint64 id = call.needInt("cate_id");
  call.transaction([&] {
    if (!categoryById(call, id))
      reject(NotFoundCode, QStringLiteral("分类不存在或已删除"));
    // LIMIT 1 suffices, since one child is enough to refuse.
    QSqlQuery children = call.query(QStringLiteral("SELECT 1 FROM article_cates WHERE parent_id = ? LIMIT 1"), {id});
    if (children.next())
      reject(BadRequestCode, QStringLiteral("请先删除或移走该分类下的子分类"));
    call.query(QStringLiteral("DELETE FROM article_cates WHERE id = ?"), {id});
  });
  // Then the articles let go of it, a batch at a time, since every one of them may carry it.
  // Category ids are never used again: one left behind by a call cut short names nothing.
  const QString carries = QStringLiteral("EXISTS (SELECT 1 FROM json_each(articles.cate_ids) WHERE value = ?)");
  // The carrier ids are collected in their own scope, so that query is finished before the batched
  // updates begin.
  QList<qint64> carriers;
  {
    QSqlQuery q = call.query(QStringLiteral("SELECT id FROM articles WHERE ") + carries, {id});
    while (q.next())
      carriers << q.value(0).toLongLong();
  }
  // Each batch repeats the carries test, so an article that no longer holds the id is neither
  // rewritten nor counted.
  changeArticlesInBatches(call, carriers, QStringLiteral("id"), [&](const Filter &batch) {
    Filter stillCarrying = batch;
    stillCarrying.add(carries, {id});
    // json_group_array rebuilds the array from every value other than the id. When the id was the
    // only one, the aggregate over no rows yields '[]'.
    return call
        .query(QStringLiteral("UPDATE articles SET cate_ids = (SELECT json_group_array(value) FROM"
                              " json_each(articles.cate_ids) WHERE value <> ?)") +
                   stillCarrying.where(),
               QVariantList{id} + stillCarrying.values())
        .numRowsAffected();
  });
  return ok();
}

// ---- articles --------------------------------------------------------------------------------

// The keys of the record that the backend keeps itself: a save never writes them.
const QSet<QString> &derivedKeys()
{
  // extraKeys skips these together with columnKeys, so none of them reaches the extra column.
  static const QSet<QString> keys = {QStringLiteral("cate_list"),  QStringLiteral("msg"),
                                     QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                     QStringLiteral("method"),     QStringLiteral("access_token")};
  return keys;
}

// The columns a save writes, in the order of the record.
const QStringList &columnKeys()
{
  // cate_keys is listed although the column is cate_ids, because the save turns keys into ids
  // through categoryIds. id is listed, so it is never stored as an extra key.
  static const QStringList keys = {
      QStringLiteral("id"),          QStringLiteral("title"),    QStringLiteral("content"),
      QStringLiteral("description"), QStringLiteral("keywords"), QStringLiteral("cate_keys"),
      QStringLiteral("status"),      QStringLiteral("album_id"), QStringLiteral("keyword_id"),
      QStringLiteral("language"),    QStringLiteral("author"),   QStringLiteral("parent_id"),
      QStringLiteral("thumbnail")};
  return keys;
}

Json parsedList(const QString &text)
{
  // Text that parseJsonBounded rejects, or that isn't an array, becomes an empty array, so a
  // damaged column reads as empty.
  const auto parsed = parseJsonBounded(text.toStdString(), 4);
  return parsed && parsed->is_array() ? *parsed : Json::array();
}

// The record of the article in the current row of `q` (the columns of articleColumns).
const char *const articleColumns = "id, title, content, description, keywords, cate_ids, status, msg, album_id, "
                                   "keyword_id, language, author, parent_id,"
                                   " thumbnail, extra, created_at, updated_at";

// cate_ids are resolved through the current category list. An id whose category is gone drops out
// of both cate_keys and cate_list, and a live one reports its key as it stands now.
Json articleRecord(const QSqlQuery &q, const QList<Category> &categories)
{
  QHash<qint64, const Category *> byId;
  for (const Category &c : categories)
    byId.insert(c.id, &c);
  const QHash<QString, QString> names = namesByKey(categories);
  Json cateKeys = Json::array();
  Json cateList = Json::array();
  // Column 5 is cate_ids, in articleColumns' order.
  for (const Json &id : parsedList(q.value(5).toString())) {
    // An entry that integerOf can't read as an integer is skipped, like a deleted category.
    const auto number = integerOf(id);
    if (const Category *c = number ? byId.value(*number) : nullptr) {
      cateKeys.push_back(c->key.toStdString());
      cateList.push_back(categoryEntry(*c, names));
    }
  }
  // The indexes follow articleColumns. Column 14 is left out here and read as extra below.
  Json record = {{"id", q.value(0).toLongLong()},
                 {"title", q.value(1).toString().toStdString()},
                 {"content", q.value(2).toString().toStdString()},
                 {"description", q.value(3).toString().toStdString()},
                 {"keywords", parsedList(q.value(4).toString())},
                 {"cate_keys", cateKeys},
                 {"cate_list", cateList},
                 {"status", q.value(6).toLongLong()},
                 {"msg", q.value(7).toString().toStdString()},
                 {"album_id", q.value(8).toLongLong()},
                 {"keyword_id", q.value(9).toLongLong()},
                 {"language", q.value(10).toString().toStdString()},
                 {"author", q.value(11).toString().toStdString()},
                 {"parent_id", q.value(12).toLongLong()},
                 {"thumbnail", q.value(13).toString().toStdString()},
                 {"created_at", q.value(15).toLongLong()},
                 {"updated_at", q.value(16).toLongLong()}};
  // Extra keys are merged only where the record has no key of that name, so a stored extra value
  // never replaces a column value or cate_list.
  const auto extra = parseJsonBounded(q.value(14).toString().toStdString(), 40);
  if (extra && extra->is_object())
    for (auto it = extra->begin(); it != extra->end(); ++it)
      if (!record.contains(it.key()))
        record[it.key()] = it.value();
  return record;
}

Json articleById(const Call &call, qint64 id)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT %1 FROM articles WHERE id = ?").arg(QLatin1String(articleColumns)), {id});
  // Null when no row matches. The category list is read afresh on each call.
  return q.next() ? articleRecord(q, allCategories(call)) : Json(nullptr);
}

Json articleGet(Call &call)
{
  const qint64 id = call.needInt("article_id");
  settleArticleWriting(call);
  // A non-positive id counts as not found, without a query.
  Json article = id > 0 ? articleById(call, id) : Json(nullptr);
  if (article.is_null())
    reject(NotFoundCode, QStringLiteral("文章不存在或已删除"));
  return ok({{"article", article}});
}

qint64 optionalNonNegative(const Call &call, const char *key, qint64 fallback)
{
  // An absent key takes the fallback; a present negative one is refused.
  const qint64 value = call.optInt(key).value_or(fallback);
  if (value < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: %1").arg(QString::fromUtf8(key)));
  return value;
}

QString boundedText(const Call &call, const char *key, qsizetype limit, const QString &tooLong)
{
  const QString text = call.text(key);
  // Only strings and arrays are accepted under the key; a number or an object is refused.
  if (call.has(key) && !call.req.at(key).is_string() && !call.req.at(key).is_array())
    reject(BadRequestCode, QStringLiteral("参数格式错误: %1").arg(QString::fromUtf8(key)));
  if (text.size() > limit)
    reject(BadRequestCode, tooLong);
  return text;
}

// Keywords as a list: trimmed, without blanks and repeats.
Json keywordList(const Call &call)
{
  Json list = Json::array();
  QSet<QString> seen;
  for (const QString &item : call.list("keywords")) {
    const QString keyword = item.trimmed();
    // Blank and repeated keywords are dropped before the length test.
    if (keyword.isEmpty() || seen.contains(keyword))
      continue;
    if (keyword.size() > kMaxKeywordLength)
      reject(BadRequestCode, QStringLiteral("关键词不能超过%1个字").arg(kMaxKeywordLength));
    seen.insert(keyword);
    list.push_back(keyword.toStdString());
  }
  // Counted after repeats are dropped, so 150 copies of one keyword pass as one.
  if (int(list.size()) > kMaxKeywords)
    reject(BadRequestCode, QStringLiteral("关键词最多%1个").arg(kMaxKeywords));
  return list;
}

// The ids of the categories named by `cate_keys`; a key no category holds is refused.
Json categoryIds(const Call &call)
{
  const QStringList keys = call.list("cate_keys");
  // Counted before duplicates are dropped, unlike keywordList: 101 keys naming the same category
  // are refused.
  if (keys.size() > kMaxCategoriesPerArticle)
    reject(BadRequestCode, QStringLiteral("分类最多%1个").arg(kMaxCategoriesPerArticle));
  QHash<QString, qint64> idByKey;
  for (const Category &c : allCategories(call))
    idByKey.insert(c.key, c.id);
  Json ids = Json::array();
  QSet<qint64> seen;
  for (const QString &key : keys) {
    const auto it = idByKey.constFind(key);
    // One unknown key refuses the whole save rather than being dropped.
    if (it == idByKey.constEnd())
      reject(BadRequestCode, QStringLiteral("分类不存在或已删除，请重新选择分类"));
    // The first occurrence wins, and the request's order is kept.
    if (!seen.contains(*it)) {
      seen.insert(*it);
      ids.push_back(*it);
    }
  }
  return ids;
}

// Keys of the article map the table has no column for travel along as they came (texts, and the
// maps and lists the form data nests), within bounds.
Json extraKeys(const Call &call)
{
  // A name starts with a lowercase letter or an underscore and has at most 32 characters.
  static const QRegularExpression name(QStringLiteral("^[a-z_][a-z0-9_]{0,31}$"));
  Json extra = Json::object();
  for (auto it = call.req.begin(); it != call.req.end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    if (columnKeys().contains(key) || derivedKeys().contains(key))
      continue;
    // Runs before insertion, so it refuses the 17th key that would be stored.
    if (!name.match(key).hasMatch() || int(extra.size()) >= kMaxExtraKeys)
      reject(BadRequestCode, QStringLiteral("文章字段过多或字段名无效: %1").arg(key.left(32)));
    if (holdsFileBytes(it.value()))
      reject(BadRequestCode, QStringLiteral("文章附加字段过大"));
    extra[it.key()] = it.value();
  }
  // The total, measured as compact JSON text, may not exceed 16 KiB, even when each key is within
  // bounds.
  if (extra.dump().size() > kMaxExtraBytes)
    reject(BadRequestCode, QStringLiteral("文章附加字段过大"));
  return extra;
}

Json articleSave(Call &call)
{
  const qint64 id = call.needInt("id");
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: id"));
  const QString title = call.needText("title").trimmed();
  // The title is trimmed, but the content is kept as sent; it only has to contain something
  // besides whitespace.
  const QString content = call.needText("content");
  if (title.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入文章标题"));
  if (title.size() > kMaxArticleTitle)
    reject(BadRequestCode, QStringLiteral("文章标题不能超过%1个字").arg(kMaxArticleTitle));
  if (content.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入文章内容"));
  if (content.size() > kMaxContent)
    reject(BadRequestCode, QStringLiteral("文章内容过长"));
  const QString description =
      boundedText(call, "description", kMaxDescription, QStringLiteral("摘要不能超过%1个字").arg(kMaxDescription));
  const QString language = boundedText(call, "language", 32, QStringLiteral("语言名称过长"));
  const QString author = boundedText(call, "author", 64, QStringLiteral("作者名称过长"));
  const QString thumbnail = boundedText(call, "thumbnail", 2048, QStringLiteral("缩略图地址过长"));
  // These two must be arrays or strings. The check runs before keywordList and categoryIds read
  // them with call.list.
  for (const char *key : {"keywords", "cate_keys"})
    if (call.has(key) && !call.req.at(key).is_array() && !call.req.at(key).is_string())
      reject(BadRequestCode, QStringLiteral("参数格式错误: %1").arg(QString::fromUtf8(key)));
  const Json keywords = keywordList(call);
  const Json extra = extraKeys(call);
  // status defaults to 1 and must lie between 0 and 3.
  const qint64 status = optionalNonNegative(call, "status", 1);
  if (status > 3)
    reject(BadRequestCode, QStringLiteral("参数错误: status"));
  const qint64 albumId = optionalNonNegative(call, "album_id", 0);
  const qint64 keywordId = optionalNonNegative(call, "keyword_id", 0);
  const qint64 parentId = optionalNonNegative(call, "parent_id", 0);
  // One timestamp serves updated_at and, on insert, created_at.
  const qint64 now = nowSecs();

  qint64 savedId = id;
  call.transaction([&] {
    // Resolved inside the transaction, so the keys are checked against the categories as they
    // stand when the row is written.
    const Json cateIds = categoryIds(call);
    // The order matches both statements' placeholders up to updated_at. The UPDATE then appends
    // id, and the INSERT appends now again for created_at. Neither writes msg, so an update keeps
    // it and an insert takes the column default.
    const QVariantList values = {title,
                                 content,
                                 description,
                                 QString::fromStdString(keywords.dump()),
                                 QString::fromStdString(cateIds.dump()),
                                 status,
                                 albumId,
                                 keywordId,
                                 language,
                                 author,
                                 parentId,
                                 thumbnail,
                                 QString::fromStdString(extra.dump()),
                                 now};
    if (id > 0) {
      QSqlQuery update = call.query(
          QStringLiteral(
              "UPDATE articles SET title = ?, content = ?, description = ?, keywords = ?, cate_ids = ?, status = ?,"
              " album_id = ?, keyword_id = ?, language = ?, author = ?, parent_id = ?, thumbnail = ?, extra = ?,"
              " updated_at = ? WHERE id = ?"),
          values + QVariantList{id});
      // Zero changed rows means no article has that id.
      if (update.numRowsAffected() <= 0)
        reject(NotFoundCode, QStringLiteral("文章不存在或已删除"));
      return;
    }
    QSqlQuery insert = call.query(
        QStringLiteral(
            "INSERT INTO articles (title, content, description, keywords, cate_ids, status, album_id, keyword_id,"
            " language, author, parent_id, thumbnail, extra, updated_at, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        values + QVariantList{now});
    savedId = insert.lastInsertId().toLongLong();
  });
  // Read back, so the response holds the stored record, cate_list and extra keys included.
  return ok({{"article", articleById(call, savedId)}});
}

// The list's copy: status, running work and keyword library as its values, the categories as its
// list, the title as its text.
const ListCopyShape &articleCopy()
{
  // The order of .values matters: findArticles reads row.values[0] as status, [1] as the running
  // test and [2] as keyword_id.
  static const ListCopyShape shape{
      .name = QStringLiteral("articles.list"),
      .table = QStringLiteral("articles"),
      .log = QStringLiteral("article_change_log"),
      .text = QStringLiteral("title"),
      .values = {QStringLiteral("status"), QStringLiteral("status = 0 OR msg <> ''"), QStringLiteral("keyword_id")},
      .idList = QStringLiteral("cate_ids"),
      .watched = QStringLiteral("title, status, msg, keyword_id, cate_ids"),
  };
  return shape;
}

// The ids of a category and of every category below it; none when there is no such category.
QSet<qint64> categorySubtree(const Call &call, qint64 cateId)
{
  // The prefix match includes the category itself. With no row for cateId, the join yields
  // nothing.
  QSqlQuery q = call.query(QStringLiteral("SELECT c.id FROM article_cates c JOIN article_cates top ON top.id = ?"
                                          " WHERE substr(c.uni_key, 1, length(top.uni_key)) = top.uni_key"),
                           {cateId});
  QSet<qint64> ids;
  while (q.next())
    ids.insert(q.value(0).toLongLong());
  return ids;
}

// The articles a selection names: the ticked ids, or, with `check_all`, every article the filters
// match but the unticked ones.
QList<qint64> selectedArticleIds(const Call &call)
{
  ArticleFilter filter;
  // Even the ticked ids go through findArticles, so ids of articles already deleted drop out.
  if (!call.boolean("check_all")) {
    filter.ids = call.intList("check_ids");
    if (filter.ids.isEmpty())
      reject(BadRequestCode, QStringLiteral("请选择文章"));
  } else {
    // A status of 0, or none, means any status.
    if (const qint64 status = call.optInt("status").value_or(0); status > 0)
      filter.statuses = {status};
    // Negative ids are clamped to 0, which the filter treats as no condition.
    filter.keywordId = std::max<qint64>(0, call.optInt("keyword_id").value_or(0));
    filter.cateId = std::max<qint64>(0, call.optInt("cate_id").value_or(0));
    filter.words = articleSearchWords(call);
    filter.excluded = call.intList("uncheck_ids");
  }
  // Asking for one more than the limit shows whether it is exceeded: 100001 results refuse the
  // call.
  QList<qint64> ids = findArticles(call, filter, 0, kMaxExported + 1).ids;
  if (ids.size() > kMaxExported)
    reject(BadRequestCode, QStringLiteral("一次最多处理%1篇文章").arg(kMaxExported));
  return ids;
}

Json articleDelete(Call &call)
{
  const QList<qint64> ids = selectedArticleIds(call);
  // An empty result is refused rather than reported as zero deleted.
  if (ids.isEmpty())
    reject(NotFoundCode, QStringLiteral("文章不存在或已删除"));
  // total counts the rows actually deleted, which can be fewer than the ids if some went in the
  // meantime.
  const qint64 deleted = changeArticlesInBatches(call, ids, QStringLiteral("id"), [&](const Filter &batch) {
    return call.query(QStringLiteral("DELETE FROM articles") + batch.where(), batch.values()).numRowsAffected();
  });
  return ok({{"total", deleted}});
}

// excel picks the writer format. Fields, options and the selection are all validated before the
// writer is made.
Json articleExport(Call &call, bool excel)
{
  static const QStringList known = {QStringLiteral("title"), QStringLiteral("keywords"), QStringLiteral("description"),
                                    QStringLiteral("content")};
  ExportOptions options;
  if (!call.has("field")) {
    options.fields = known; // an empty list travels as no field at all
  } else {
    // Fields keep the request's order. Repeats are dropped, and an unknown field refuses the call.
    for (const QString &field : call.list("field")) {
      if (!known.contains(field))
        reject(BadRequestCode, QStringLiteral("未知的导出字段: %1").arg(field.left(16)));
      if (!options.fields.contains(field))
        options.fields << field;
    }
  }
  // clear_html defaults to false and prefix to true.
  options.clearHtml = call.boolean("clear_html", false);
  options.prefix = call.boolean("prefix", true);

  const QList<qint64> ids = selectedArticleIds(call);
  // No id would leave the query without a condition, and export the whole library.
  if (ids.isEmpty())
    reject(NotFoundCode, QStringLiteral("文章不存在或已删除"));
  ArticleExportWriter writer(excel ? ArticleExportWriter::Format::Excel : ArticleExportWriter::Format::Txt,
                             QDir(call.backend.dataFolder()).filePath(QStringLiteral("exports")), options);
  // Collects the exported articles with status 1. Their status is changed only after writer.finish
  // has returned.
  QList<qint64> drafts;
  readArticlesInBatches(call, ids,
                        QStringLiteral("SELECT id, title, keywords, description, content, status FROM articles"), false,
                        [&](const QSqlQuery &q) {
                          const QString title = q.value(1).toString();
                          // An article without a title has nothing to name its file or row by; it stays a draft.
                          if (title.trimmed().isEmpty())
                            return qint64(0);
                          QStringList keywords;
                          // Keyword entries that aren't strings become empty strings through
                          // fromStd.
                          for (const Json &k : parsedList(q.value(2).toString()))
                            keywords << fromStd(k);
                          const ExportedArticle article{q.value(0).toLongLong(), title, keywords, q.value(3).toString(),
                                                        q.value(4).toString()};
                          writer.add(article);
                          // Status 1 is what this export treats as a draft, matching the status =
                          // 1 test below.
                          if (q.value(5).toLongLong() == 1)
                            drafts << article.id;
                          // A written article returns twice the length of its content plus its
                          // description; a titleless one returns 0.
                          return qint64(article.content.size() + article.description.size()) * 2;
                        });
  // Titleless articles are skipped, so a selection made only of them writes nothing and is
  // refused.
  if (writer.count() == 0)
    reject(BadRequestCode, QStringLiteral("没有可以导出的文章（文章需有标题）"));
  const QString path = writer.finish();
  // Exported drafts count as published; one that became something else meanwhile stays as it is.
  changeArticlesInBatches(call, drafts, QStringLiteral("id"), [&](const Filter &batch) {
    Filter stillDrafts = batch;
    stillDrafts.add(QStringLiteral("status = 1"));
    return call.query(QStringLiteral("UPDATE articles SET status = 2") + stillDrafts.where(), stillDrafts.values())
        .numRowsAffected();
  });
  // total is the number of articles written, not the number selected.
  return ok({{"export_path", path.toStdString()}, {"total", writer.count()}});
}

// ---- sample articles -------------------------------------------------------------------------

void seedArticles(Call &call)
{
  // keywords and cates are already JSON array text, stored as they are.
  struct Sample {
    const char *title, *content, *description, *keywords, *cates;
    int status;
  };
  // The cate ids refer to rows inserted by categorySchema's seed.
  const Sample samples[] = {
      {"绿茶的冲泡方法",
       "<h2>选择合适的水温</h2><p>绿茶细嫩，水温以80℃左右为宜，过烫的水会烫熟茶叶，使茶汤发苦。</p>"
       "<h2>掌握投茶量</h2><p>一般每150毫升水放3克茶叶，喜欢浓一些可以适当增加。</p>"
       "<h2>冲泡时间</h2><p>第一泡约1分钟即可出汤，之后每泡可延长20秒。</p>",
       "绿茶冲泡要注意水温、投茶量和冲泡时间，掌握这三点就能泡出一杯好茶。", R"(["绿茶","冲泡","茶叶"])", "[2]", 1},
      {"如何挑选办公家具",
       "<p>办公家具直接影响工作效率和员工健康。挑选时首先要考虑空间大小，其次是材质和人体工学设计。</p>"
       "<p>座椅应能调节高度和靠背角度，桌面高度以70至75厘米为宜。</p>",
       "从空间、材质和人体工学三方面介绍办公家具的挑选要点。", R"(["办公家具","人体工学"])", "[5]", 2},
      {"网站优化入门指南",
       "<h2>什么是网站优化</h2><p>网站优化是让搜索引擎更好地理解和收录网站内容的一系列方法。</p>"
       "<h2>从标题开始</h2><p>每个页面都应有独立、准确的标题和描述。</p>",
       "", R"(["网站优化","搜索引擎"])", "[6]", 1},
  };
  const qint64 now = nowSecs();
  // Each sample gets the same created_at and updated_at.
  for (const Sample &s : samples)
    call.query(
        QStringLiteral("INSERT INTO articles (title, content, description, keywords, cate_ids, status, created_at,"
                       " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {QString::fromUtf8(s.title), QString::fromUtf8(s.content), QString::fromUtf8(s.description),
         QString::fromUtf8(s.keywords), QString::fromUtf8(s.cates), s.status, now, now});
}

} // namespace

// These wrappers make the request parsing and the selection available outside the anonymous
// namespace.
Json requestedArticleKeywords(const Call &call)
{
  return keywordList(call);
}

Json requestedArticleCategoryIds(const Call &call)
{
  return categoryIds(call);
}

QList<qint64> selectedArticles(const Call &call)
{
  return selectedArticleIds(call);
}

// One Filter serves both the page query and the count, so both see the same conditions.
CopyPage findArticlesWithSql(const Call &call, const ArticleFilter &filter, qint64 offset, qint64 limit)
{
  Filter where;
  if (filter.running)
    where.add(QStringLiteral("(a.status = 0 OR a.msg <> '')"));
  if (!filter.statuses.isEmpty())
    where.idIn(QStringLiteral("a.status"), filter.statuses);
  if (filter.keywordId > 0)
    where.add(QStringLiteral("a.keyword_id = ?"), {filter.keywordId});
  // Prefix matching on uni_key lets an article in any category below cateId match, as well as one
  // in cateId itself.
  if (filter.cateId > 0)
    where.add(
        QStringLiteral(
            "EXISTS (SELECT 1 FROM json_each(a.cate_ids) j JOIN article_cates c ON c.id = j.value"
            " JOIN article_cates top ON top.id = ? WHERE substr(c.uni_key, 1, length(top.uni_key)) = top.uni_key)"),
        {filter.cateId});
  where.likeAll({QStringLiteral("a.title")}, filter.words);
  if (!filter.ids.isEmpty())
    where.idIn(QStringLiteral("a.id"), filter.ids);
  if (!filter.excluded.isEmpty())
    where.idNotIn(QStringLiteral("a.id"), filter.excluded);
  CopyPage page;
  // Newest first, by id. LIMIT and OFFSET values come after the filter's values, in placeholder
  // order.
  QSqlQuery q = call.query(QStringLiteral("SELECT a.id FROM articles a") + where.where() +
                               QStringLiteral(" ORDER BY a.id DESC LIMIT ? OFFSET ?"),
                           where.values() + QVariantList{limit, offset});
  while (q.next())
    page.ids.append(q.value(0).toLongLong());
  // The total ignores offset and limit.
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM articles a") + where.where(), where.values());
  page.total = count.next() ? count.value(0).toLongLong() : 0;
  return page;
}

// Most filters run over the list copy through readCopy. SQL serves a list of at most 1000 ids, the
// running-only query, and any case where readCopy returns false.
CopyPage findArticles(const Call &call, const ArticleFilter &filter, qint64 offset, qint64 limit)
{
  // A few named articles (the list's refresh of the rows it follows) are found by their key, and
  // the articles with running work, few but for the moments after a bulk task, by their index.
  if ((!filter.ids.isEmpty() && filter.ids.size() <= 1000) ||
      (filter.running && filter.words.isEmpty() && filter.cateId == 0))
    return findArticlesWithSql(call, filter, offset, limit);
  // The categories by id, as a table of marks: categories are few, articles many.
  std::vector<char> inCategory;
  // inCategory marks each subtree id, indexed by id, and its size is the largest id plus one.
  // Subtree {3, 7} gives 8 entries with 3 and 7 set. An unknown category returns an empty page.
  if (filter.cateId > 0) {
    const QSet<qint64> subtree = categorySubtree(call, filter.cateId);
    if (subtree.isEmpty())
      return {};
    inCategory.assign(size_t(*std::max_element(subtree.cbegin(), subtree.cend())) + 1, 0);
    for (qint64 id : subtree)
      if (id >= 0)
        inCategory[size_t(id)] = 1;
  }
  quint64 statusMask = 0; // statuses beyond 63 are never stored
  // Each wanted status sets its bit: statuses {1, 2} give mask 6.
  for (qint64 status : filter.statuses)
    if (status >= 0 && status < 64)
      statusMask |= quint64(1) << status;
  const bool anyStatus = filter.statuses.isEmpty();
  // Sets make the id tests per row a lookup.
  const QSet<qint64> ids(filter.ids.cbegin(), filter.ids.cend());
  const QSet<qint64> excluded(filter.excluded.cbegin(), filter.excluded.cend());
  CopyPage page;
  const bool read = readCopy(call, articleCopy(), [&](const ListCopy &copy) {
    page = copy.page(filter.words, true, offset, limit, [&](const CopyRow &row) {
      // The indexes follow articleCopy's .values: status, running test, keyword_id.
      const qint64 status = row.values[0];
      if (!anyStatus && (status < 0 || status >= 64 || !(statusMask >> status & 1)))
        return false;
      if ((filter.running && row.values[1] == 0) || (filter.keywordId > 0 && row.values[2] != filter.keywordId))
        return false;
      if ((!ids.isEmpty() && !ids.contains(row.id)) || (!excluded.isEmpty() && excluded.contains(row.id)))
        return false;
      // A row passes when any of its listed category ids is marked. Ids outside the table's range
      // are ignored.
      return inCategory.empty() || std::any_of(copy.listBegin(row), copy.listEnd(row), [&](qint64 id) {
               return id >= 0 && id < qint64(inCategory.size()) && inCategory[size_t(id)];
             });
    });
  });
  return read ? page : findArticlesWithSql(call, filter, offset, limit);
}

void registerArticleMethods(Registry &r)
{
  // The category seed inserts only into an empty table, so it runs at most once per database.
  r.addSchema(categorySchema);
  r.addSchema(QString::fromUtf8(articleSchema));
  r.addMigration(9, QStringLiteral("articles_samples"), seedArticles);
  r.addMigration(23, QStringLiteral("articles_list_copy"), [](Call &call) { addChangeLog(call, articleCopy()); });

  // Both exports share articleExport and differ only in the format flag they pass.
  r.add(QStringLiteral("article.cate.search"), articleCateSearch, Access::Reads);
  r.add(QStringLiteral("article.cate.save"), articleCateSave);
  r.add(QStringLiteral("article.cate.delete"), articleCateDelete, Access::Batches, Cost::Slow);
  r.add(QStringLiteral("article.get"), articleGet, Access::Reads);
  r.add(QStringLiteral("article.save"), articleSave);
  r.add(QStringLiteral("article.delete"), articleDelete, Access::Batches, Cost::Slow);
  r.add(
      QStringLiteral("article.export.txt"), [](Call &call) { return articleExport(call, false); }, Access::Batches,
      Cost::Slow);
  r.add(
      QStringLiteral("article.export.excel"), [](Call &call) { return articleExport(call, true); }, Access::Batches,
      Cost::Slow);
}

} // namespace standin
