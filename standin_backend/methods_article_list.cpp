// The article list: its pages and the followed rows, the timed tasks (配图, 改写) that run on
// articles, the bulk operations on a selection, and the imports from TXT files and workbooks.
// A running task shows in the article's `msg`; it ends when it is read after its end time, so
// nothing runs in the background and a test moves the task clock instead of waiting.

#include "standin_backend/article_batches.h"
#include "standin_backend/article_selection.h"
#include "standin_backend/article_text.h"
#include "standin_backend/clock.h"
#include "standin_backend/excel_sheet.h"
#include "standin_backend/publish_tasks.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace standin {

namespace {

constexpr qint64 kMaxListLimit = 1000;
constexpr qint64 kMaxTaskRows = 1000;
constexpr qint64 kMaxCodeInserts = 5000;
constexpr qint64 kMaxTxtBytes = 2 * 1024 * 1024;
constexpr int kMaxTxtFiles = 1000;
constexpr qint64 kMaxTxtImportBytes = 256 * 1024 * 1024; // all files of one import together
constexpr int kMaxListedEntries = 20000;                 // files listed in the dropped folders
constexpr int kMaxImportPaths = 1000;
constexpr qint64 kMaxWorkbookBytes = 20 * 1024 * 1024;
constexpr int kMaxWorkbookColumns = 32;
constexpr int kMaxWorkbookRows = 20000;
constexpr qint64 kMaxField = 4 * 1024 * 1024;

const char *const taskSchema =
    "CREATE TABLE IF NOT EXISTS article_tasks ("
    " article_id INTEGER PRIMARY KEY, name TEXT NOT NULL, arg TEXT NOT NULL DEFAULT '{}', ends_at INTEGER NOT NULL)";

// The list's filters and orders: a page of 20 out of 100,000 articles reads 20 rows of an index.
const char *const listIndexes[] = {
    "CREATE INDEX IF NOT EXISTS articles_status_id ON articles (status, id)",
    "CREATE INDEX IF NOT EXISTS articles_keyword_id ON articles (keyword_id, id)",
    "CREATE INDEX IF NOT EXISTS article_tasks_ends ON article_tasks (ends_at)",
};

const char *const runningCondition = "(a.status = 0 OR a.msg <> '')";

QString workingText(const QString &name)
{
  return name == u"配图" ? QStringLiteral("正在配图") : QStringLiteral("正在改写");
}

// Ends every task whose time has come: the article's message goes, the work is done.
void settleArticleTasks(const Call &call)
{
  settleArticleWriting(call); // articles queued for AI writing are written when they are due
  const qint64 now = nowMs();
  // The read ends before the write: a connection that still holds a read cannot take the write
  // lock once another writer committed.
  QList<qint64> ended;
  {
    QSqlQuery q = call.query(QStringLiteral("SELECT article_id FROM article_tasks WHERE ends_at <= ?"), {now});
    while (q.next())
      ended << q.value(0).toLongLong();
  }
  // A task that the whole library ended together rewrites every article: a batch at a time.
  changeArticlesInBatches(call, ended, QStringLiteral("article_id"), [&](const Filter &batch) {
    Filter endedTasks = batch;
    endedTasks.add(QStringLiteral("ends_at <= ?"), {now});
    call.query(QStringLiteral("UPDATE articles SET msg = '', updated_at = ? WHERE id IN"
                              " (SELECT article_id FROM article_tasks") +
                   endedTasks.where() + u')',
               QVariantList{nowSecs()} + endedTasks.values());
    return call.query(QStringLiteral("DELETE FROM article_tasks") + endedTasks.where(), endedTasks.values())
        .numRowsAffected();
  });
}

// The row as the list shows it: no content, which can be large. A list answer holds up to a
// thousand of them: each map gets room for its keys first, since one that grows copies what it
// holds (its keys cannot be moved).
Json listRecord(const QSqlQuery &q)
{
  auto keywords = parseJsonBounded(q.value(4).toString().toStdString(), 4);
  Json record = Json::object();
  record.get_ref<Json::object_t &>().reserve(8);
  record.emplace("id", q.value(0).toLongLong());
  record.emplace("title", q.value(1).toString().toStdString());
  record.emplace("description", q.value(2).toString().toStdString());
  record.emplace("thumbnail", q.value(3).toString().toStdString());
  record.emplace("keywords", keywords && keywords->is_array() ? std::move(*keywords) : Json::array());
  record.emplace("status", q.value(5).toLongLong());
  record.emplace("msg", q.value(6).toString().toStdString());
  record.emplace("keyword_id", q.value(7).toLongLong());
  return record;
}

const char *const listColumns = "a.id, a.title, a.description, a.thumbnail, a.keywords, a.status, a.msg, a.keyword_id";

QStringList searchWords(const Call &call)
{
  QStringList words;
  for (const QString &w : call.list("keywords")) {
    const QString word = w.trimmed();
    if (!word.isEmpty() && !words.contains(word))
      words << word;
  }
  if (words.size() > 20)
    reject(BadRequestCode, QStringLiteral("搜索关键词最多20个"));
  Filter::checkWords(words);
  return words;
}

// The rows of `ids`, in that order.
Json listRows(const Call &call, const QList<qint64> &ids)
{
  return rowsInOrder(call, QStringLiteral("SELECT %1 FROM articles a").arg(QLatin1String(listColumns)),
                     QStringLiteral("a.id"), ids, listRecord);
}

Json listAnswer(const Call &call, const ArticleFilter &filter, const Paging &paging)
{
  const CopyPage page = findArticles(call, filter, paging.offset, paging.limit);
  return ok({{"article_list", listRows(call, page.ids)}, {"total", page.total}});
}

Json articleSearch(Call &call)
{
  settleArticleTasks(call);
  const Paging paging = call.paging(20, kMaxListLimit);
  ArticleFilter filter;
  const QList<qint64> statuses = call.intList("status");
  for (qint64 status : statuses)
    if (status < 0 || status > 3)
      reject(BadRequestCode, QStringLiteral("参数错误: status"));
  // 3 names the articles with running work, whatever their own status.
  if (statuses.contains(3))
    filter.running = true;
  else
    filter.statuses = statuses.isEmpty() ? QList<qint64>{0, 1, 2} : statuses;
  filter.keywordId = std::max<qint64>(0, call.optInt("keyword_id").value_or(0));
  filter.cateId = std::max<qint64>(0, call.optInt("cate_id").value_or(0));
  filter.words = searchWords(call);
  filter.ids = call.intList("ids");
  if (filter.ids.size() > kMaxListLimit)
    reject(BadRequestCode, QStringLiteral("一次最多查询%1篇文章").arg(kMaxListLimit));
  return listAnswer(call, filter, paging);
}

// The articles with running work, newest first, straight from their own index in one read: no
// list of ids is made and looked up again, and the total is counted only when the list is full.
Json articleTaskSearch(Call &call)
{
  settleArticleTasks(call);
  Json list = Json::array();
  {
    QSqlQuery q = call.query(QStringLiteral("SELECT %1 FROM articles a WHERE %2 ORDER BY a.id DESC LIMIT %3")
                                 .arg(QLatin1String(listColumns), QLatin1String(runningCondition))
                                 .arg(kMaxTaskRows));
    while (q.next())
      list.push_back(listRecord(q));
  }
  qint64 total = qint64(list.size());
  if (total >= kMaxTaskRows) {
    QSqlQuery count =
        call.query(QStringLiteral("SELECT COUNT(*) FROM articles a WHERE %1").arg(QLatin1String(runningCondition)));
    total = count.next() ? count.value(0).toLongLong() : total;
  }
  return ok({{"article_list", std::move(list)}, {"total", total}});
}

// The selection of a bulk request, refused when it names nothing.
QList<qint64> selectionOrRefuse(const Call &call)
{
  const QList<qint64> ids = selectedArticles(call);
  if (ids.isEmpty())
    reject(NotFoundCode, QStringLiteral("没有符合条件的文章"));
  return ids;
}

Json articleTaskAdd(Call &call)
{
  const QString name = call.needText("name");
  if (name != u"配图" && name != u"改写")
    reject(BadRequestCode, QStringLiteral("未知的任务类型"));
  const Json arg = call.needJson("arg");
  if (!arg.is_object())
    reject(BadRequestCode, QStringLiteral("参数格式错误: arg"));
  if (name == u"改写" && integerOf(arg.value("api_id", Json())).value_or(0) <= 0)
    reject(BadRequestCode, QStringLiteral("请选择GPT模型"));
  const QList<qint64> ids = selectionOrRefuse(call);
  const qint64 endsAt = nowMs() + kArticleTaskMs;
  changeArticlesInBatches(call, ids, QStringLiteral("id"), [&](const Filter &batch) {
    call.query(QStringLiteral("INSERT OR REPLACE INTO article_tasks (article_id, name, arg, ends_at)"
                              " SELECT id, ?, ?, ? FROM articles") +
                   batch.where(),
               QVariantList{name, QString::fromStdString(arg.dump()), endsAt} + batch.values());
    return call
        .query(QStringLiteral("UPDATE articles SET msg = ?") + batch.where(),
               QVariantList{workingText(name)} + batch.values())
        .numRowsAffected();
  });
  return ok({{"total", ids.size()}});
}

Json articleTaskStop(Call &call)
{
  settleArticleTasks(call);
  Filter filter;
  filter.add(QString::fromLatin1(runningCondition));
  if (call.boolean("check_all")) {
    filter.idNotIn(QStringLiteral("a.id"), call.intList("uncheck_ids"));
  } else {
    const QList<qint64> ids = call.intList("check_ids");
    if (ids.isEmpty())
      reject(BadRequestCode, QStringLiteral("请选择任务"));
    filter.idIn(QStringLiteral("a.id"), ids);
  }
  QList<qint64> running;
  {
    QSqlQuery q = call.query(QStringLiteral("SELECT a.id FROM articles a") + filter.where(), filter.values());
    while (q.next())
      running << q.value(0).toLongLong();
  }
  const qint64 stopped = changeArticlesInBatches(call, running, QStringLiteral("a.id"), [&](const Filter &batch) {
    // What ended meanwhile is no longer stopped.
    Filter stillRunning = batch;
    stillRunning.add(QString::fromLatin1(runningCondition));
    const QString chosen =
        QStringLiteral(" IN (SELECT a.id FROM articles a") + stillRunning.where() + QStringLiteral(")");
    call.query(QStringLiteral("DELETE FROM article_tasks WHERE article_id") + chosen, stillRunning.values());
    // An article whose writing is stopped stays as the draft written so far.
    return call
        .query(QStringLiteral("UPDATE articles SET msg = '', status = CASE status WHEN 0 THEN 1 ELSE status END"
                              " WHERE id") +
                   chosen,
               stillRunning.values())
        .numRowsAffected();
  });
  return ok({{"total", stopped}});
}

Json articleCodeInsertAll(Call &call)
{
  const QList<qint64> ids = selectionOrRefuse(call);
  if (ids.size() > kMaxCodeInserts)
    reject(BadRequestCode, QStringLiteral("一次最多为%1篇文章插入代码").arg(kMaxCodeInserts));
  if (call.intList("gid_list").isEmpty())
    reject(BadRequestCode, QStringLiteral("请选择代码分组"));
  const Handler *insert = call.backend.registry().find(QStringLiteral("article.code.insert"));
  if (!insert)
    reject(InternalErrorCode, QStringLiteral("插入代码失败"));
  const Json groups = call.req.contains("gid_list") ? call.req.at("gid_list") : Json::array();
  const qint64 every = call.optInt("every").value_or(100);
  const qint64 most = call.optInt("max").value_or(1);
  qint64 changed = 0;
  // Each batch reads its articles, changes them and writes them back under one lock: an article
  // saved meanwhile is changed as saved.
  QList<std::pair<qint64, QString>> batchTexts;
  readArticlesInBatches(
      call, ids, QStringLiteral("SELECT id, content FROM articles"), true,
      [&](const QSqlQuery &q) {
        const QString content = q.value(1).toString();
        // Each article as the editor's single insertion would change it.
        Json one = {{"method", "article.code.insert"},
                    {"content", content.toStdString()},
                    {"gid_list", groups},
                    {"every", every},
                    {"max", most}};
        Call single(call.backend, one, call.db);
        const Json answer = (*insert)(single);
        if (const qint64 code = integerOf(answer.value("code", Json())).value_or(InternalErrorCode); code != 0)
          reject(int(code), QString::fromStdString(answer.value("msg", std::string())));
        batchTexts.append({q.value(0).toLongLong(), QString::fromStdString(answer.value("res", std::string()))});
        return qint64(content.size() + batchTexts.last().second.size()) * 2;
      },
      [&] {
        const qint64 now = nowSecs();
        const auto texts = std::exchange(batchTexts, {});
        for (const auto &[id, content] : texts)
          call.query(QStringLiteral("UPDATE articles SET content = ?, updated_at = ? WHERE id = ?"),
                     {content, now, id});
        changed += texts.size();
      });
  return ok({{"total", changed}});
}

QList<qint64> categoryIdsOf(const Call &call, const QStringList &keys)
{
  if (keys.size() > 100)
    reject(BadRequestCode, QStringLiteral("分类最多100个"));
  QList<qint64> ids;
  if (keys.isEmpty())
    return ids;
  Filter filter;
  filter.textIn(QStringLiteral("uni_key"), keys);
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM article_cates") + filter.where(), filter.values());
  while (q.next())
    ids << q.value(0).toLongLong();
  if (ids.size() != QSet<QString>(keys.cbegin(), keys.cend()).size())
    reject(BadRequestCode, QStringLiteral("分类不存在或已删除，请重新选择分类"));
  return ids;
}

QString idListText(const QList<qint64> &ids)
{
  return QString::fromStdString(idArray(ids).dump());
}

Json articleCateSet(Call &call)
{
  const bool reset = call.boolean("reset");
  const QList<qint64> cateIds = categoryIdsOf(call, call.list("cate_keys"));
  if (!reset && cateIds.isEmpty())
    reject(BadRequestCode, QStringLiteral("请选择分类"));
  const QList<qint64> ids = selectionOrRefuse(call);
  const QString chosen = idListText(cateIds);
  const QString set =
      reset ? QStringLiteral("UPDATE articles SET cate_ids = ?")
            : QStringLiteral("UPDATE articles SET cate_ids = (SELECT json_group_array(value) FROM"
                             " (SELECT value FROM json_each(articles.cate_ids) UNION SELECT value FROM json_each(?)))");
  const qint64 changed = changeArticlesInBatches(call, ids, QStringLiteral("id"), [&](const Filter &batch) {
    return call.query(set + batch.where(), QVariantList{chosen} + batch.values()).numRowsAffected();
  });
  return ok({{"total", changed}});
}

Json articlePublishAdd(Call &call)
{
  const Json setting = call.needJson("publish");
  if (!setting.is_object())
    reject(BadRequestCode, QStringLiteral("参数格式错误: publish"));
  const QList<qint64> ids = selectionOrRefuse(call);
  qint64 queued = 0;
  call.transaction([&] { queued = queueArticlePublishTasks(call, ids, setting); });
  return ok({{"total", queued}});
}

// ---- imports ---------------------------------------------------------------------------------

// Uploaded workbooks wait here for their import, readable by the user only. An upload goes once
// its import succeeded; one whose import never came goes when the folder passes its bounds, the
// oldest first.
constexpr qint64 kMaxUploadFolderBytes = 200 * 1024 * 1024;
constexpr int kMaxUploadFiles = 50;

QString uploadFolder(const Call &call)
{
  const QString folder = call.backend.dataFolder() + QStringLiteral("/uploads");
  if (!makePrivateFolder(folder))
    reject(InternalErrorCode, QStringLiteral("无法创建上传目录"));
  return folder;
}

// Makes room for `incoming` more bytes in the upload folder.
void pruneUploads(const QString &folder, qint64 incoming)
{
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
  qint64 bytes = incoming;
  for (const QFileInfo &file : files)
    bytes += file.size();
  qsizetype left = files.size();
  for (const QFileInfo &file : files) {
    if (bytes <= kMaxUploadFolderBytes && left < kMaxUploadFiles)
      break;
    if (QFile::remove(file.absoluteFilePath())) {
      bytes -= file.size();
      --left;
    }
  }
}

// An uploaded file's name as the backend handed it out: nothing else reaches the file system.
QString uploadedPath(const Call &call, const QString &name)
{
  static const QRegularExpression valid(QStringLiteral("^[0-9a-f]{32}\\.(xlsx|csv)$"));
  if (!valid.match(name).hasMatch())
    reject(BadRequestCode, QStringLiteral("文件不存在，请重新上传"));
  const QString path = uploadFolder(call) + u'/' + name;
  if (!QFileInfo(path).isFile())
    reject(NotFoundCode, QStringLiteral("文件不存在，请重新上传"));
  return path;
}

Json fileUpload(Call &call)
{
  if (!call.req.contains("file") || !call.req.at("file").is_object())
    reject(BadRequestCode, QStringLiteral("请选择要上传的文件"));
  if (call.fileSize("file") > kMaxWorkbookBytes)
    reject(TooLargeCode, QStringLiteral("文件不能超过20MB"));
  const QByteArray bytes = call.fileBytes("file");
  const QString original = QString::fromStdString(call.req.at("file").value("file_name", std::string()));
  const QString lower = original.toLower();
  const QString suffix = lower.endsWith(u".csv") ? QStringLiteral("csv") : QStringLiteral("xlsx");
  QString name;
  for (int i = 0; i < 4; ++i)
    name += QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
  name += u'.' + suffix;
  const QString folder = uploadFolder(call);
  pruneUploads(folder, bytes.size());
  QFile file(folder + u'/' + name);
  if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(bytes) != bytes.size())
    reject(InternalErrorCode, QStringLiteral("文件保存失败"));
  return ok({{"file", name.toStdString()}});
}

// A comma-separated line; quoted cells may hold commas and doubled quotes.
QStringList csvCells(const QString &line)
{
  QStringList cells;
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    if (quoted) {
      if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
        cell += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      cells << cell;
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells << cell;
  return cells.mid(0, kMaxWorkbookColumns);
}

QList<QStringList> sheetRows(const QString &path, int maxRows)
{
  if (QFileInfo(path).size() > kMaxWorkbookBytes)
    reject(TooLargeCode, QStringLiteral("文件不能超过20MB"));
  if (path.endsWith(u".csv")) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      reject(BadRequestCode, QStringLiteral("Excel文件读取失败，请检查文件格式"));
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
      text.remove(0, 1);
    QList<QStringList> rows;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
      if (rows.size() >= maxRows)
        break;
      rows << (line.isEmpty() ? QStringList() : csvCells(line));
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
      rows.removeLast();
    return rows;
  }
  ExcelReadNotes notes;
  const ExcelReadLimits limits{.countRowsLeftOut = false};
  const auto rows = readExcelSheet(path, kMaxWorkbookColumns, maxRows, &notes, limits);
  if (notes.refusal != ExcelRefusal::None)
    reject(TooLargeCode, excelRefusalMessage(notes.refusal, limits));
  if (!rows)
    reject(BadRequestCode, QStringLiteral("Excel文件读取失败，请检查文件格式"));
  return *rows;
}

Json fileExcelHead(Call &call)
{
  const QList<QStringList> rows = sheetRows(uploadedPath(call, call.needNonEmpty("file")), 2);
  if (rows.isEmpty() || rows.first().isEmpty())
    reject(BadRequestCode, QStringLiteral("Excel文件中没有数据"));
  Json head = Json::array();
  QStringList names = rows.first();
  while (!names.isEmpty() && names.last().trimmed().isEmpty())
    names.removeLast();
  for (const QString &name : names)
    head.push_back(name.trimmed().toStdString());
  Json example = Json::array();
  if (rows.size() > 1)
    for (const QString &value : rows.at(1).mid(0, names.size()))
      example.push_back(value.left(500).toStdString());
  return ok({{"excel", {{"head", head}, {"example", example}}}});
}

QString asParagraphs(const QString &text)
{
  QStringList paragraphs;
  for (const QString &line : text.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty())
      paragraphs << QStringLiteral("<p>%1</p>").arg(escapeHtml(trimmed));
  }
  return paragraphs.join(QString());
}

struct NewArticle {
  QString title;
  QString content;
  QString description;
  QString thumbnail;
  QStringList keywords;
  QList<qint64> cateIds;
  Json extra = Json::object();
};

void insertArticles(const Call &call, const QList<NewArticle> &articles)
{
  const qint64 now = nowSecs();
  for (const NewArticle &a : articles) {
    Json keywords = Json::array();
    for (const QString &k : a.keywords)
      keywords.push_back(k.toStdString());
    call.query(QStringLiteral(
                   "INSERT INTO articles (title, content, description, keywords, cate_ids, status, thumbnail, extra,"
                   " created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
               {a.title, a.content, a.description, QString::fromStdString(keywords.dump()), idListText(a.cateIds),
                a.thumbnail, QString::fromStdString(a.extra.dump()), now, now});
  }
}

Json articleImportExcel(Call &call)
{
  const QString path = uploadedPath(call, call.needNonEmpty("file"));
  const QList<qint64> marks = call.intList("mark");
  if (marks.isEmpty() || marks.size() > kMaxWorkbookColumns)
    reject(BadRequestCode, QStringLiteral("请标记文章字段"));
  QHash<qint64, int> columnOf;
  for (int i = 0; i < marks.size(); ++i) {
    const qint64 mark = marks.at(i);
    if (mark < -1 || mark > 8)
      reject(BadRequestCode, QStringLiteral("参数错误: mark"));
    if (mark >= 0 && columnOf.contains(mark))
      reject(BadRequestCode, QStringLiteral("字段标记重复"));
    if (mark >= 0)
      columnOf.insert(mark, i);
  }
  if (!columnOf.contains(0))
    reject(BadRequestCode, QStringLiteral("请标记文章标题"));
  if (!columnOf.contains(2))
    reject(BadRequestCode, QStringLiteral("请标记文章内容"));

  const QList<QStringList> rows = sheetRows(path, kMaxWorkbookRows + 1);
  QHash<QString, qint64> cateByName;
  {
    QSqlQuery q = call.query(QStringLiteral("SELECT id, name FROM article_cates"));
    while (q.next())
      cateByName.insert(q.value(1).toString(), q.value(0).toLongLong());
  }
  const auto cell = [&columnOf](const QStringList &row, qint64 mark) {
    const int column = columnOf.value(mark, -1);
    return column < 0 ? QString() : row.value(column).left(kMaxField).trimmed();
  };
  static const char *const extraKeys[] = {"source_url", "publish_web", "publish_time"};
  QList<NewArticle> articles;
  int skipped = 0;
  for (int r = 1; r < rows.size(); ++r) {
    const QStringList &row = rows.at(r);
    NewArticle a;
    a.title = cell(row, 0).left(200);
    const QString content = cell(row, 2);
    if (a.title.isEmpty() || content.isEmpty()) {
      skipped += row.isEmpty() ? 0 : 1;
      continue;
    }
    a.content = content.contains(u'<') ? content : asParagraphs(content);
    a.description = cell(row, 1).left(2000);
    a.thumbnail = cell(row, 3).left(2048);
    for (const QString &name : cell(row, 4).split(QRegularExpression(QStringLiteral("[,，]")), Qt::SkipEmptyParts))
      if (const qint64 id = cateByName.value(name.trimmed()); id > 0 && !a.cateIds.contains(id))
        a.cateIds << id;
    for (const QString &k : cell(row, 5).split(QRegularExpression(QStringLiteral("[,，]")), Qt::SkipEmptyParts))
      if (!k.trimmed().isEmpty() && a.keywords.size() < 100)
        a.keywords << k.trimmed().left(100);
    for (int f = 6; f <= 8; ++f)
      if (const QString value = cell(row, f).left(2048); !value.isEmpty())
        a.extra[extraKeys[f - 6]] = value.toStdString();
    articles << a;
  }
  if (articles.isEmpty())
    reject(BadRequestCode, QStringLiteral("没有可以导入的文章（每行需有标题和内容）"));
  call.transaction([&] { insertArticles(call, articles); });
  // Imported: the upload has served its purpose (after a refusal it stays, for another try with other marks).
  QFile::remove(path);
  Json answer = ok({{"total", articles.size()}});
  answer["msg"] = skipped > 0 ? QStringLiteral("已导入%1篇文章，跳过%2行缺少标题或内容的数据")
                                    .arg(articles.size())
                                    .arg(skipped)
                                    .toStdString()
                              : QStringLiteral("已导入%1篇文章").arg(articles.size()).toStdString();
  return answer;
}

Json articleExcelDemo(Call &call)
{
  const QList<QStringList> rows = {
      {QStringLiteral("标题"), QStringLiteral("摘要"), QStringLiteral("内容"), QStringLiteral("缩略图"),
       QStringLiteral("分类"), QStringLiteral("关键词"), QStringLiteral("来源网址"), QStringLiteral("发布到网站"),
       QStringLiteral("发布时间")},
      {QStringLiteral("绿茶的冲泡方法"), QStringLiteral("水温、投茶量和时间是泡好绿茶的三个要点。"),
       QStringLiteral("<p>绿茶细嫩，水温以80℃左右为宜。</p><p>每150毫升水放3克茶叶。</p>"), QString(),
       QStringLiteral("行业动态"), QStringLiteral("绿茶，冲泡"), QStringLiteral("https://example.com/tea"), QString(),
       QString()},
  };
  const QString folder = call.backend.dataFolder() + QStringLiteral("/excel");
  if (!QDir().mkpath(folder))
    reject(InternalErrorCode, QStringLiteral("无法创建保存目录"));
  const QString path = QDir::toNativeSeparators(
      folder +
      QStringLiteral("/文章导入范本-%1.xlsx").arg(nowDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))));
  if (!writeExcelSheet(path, QStringLiteral("文章"), rows, {30, 30, 60, 20, 12, 20, 28, 16, 20}))
    reject(InternalErrorCode, QStringLiteral("EXCEL范本保存失败"));
  return ok({{"excel_path", path.toStdString()}});
}

// A dropped item the import reads: a regular .txt file of bounded size, not a link.
bool isReadableTxt(const QFileInfo &info)
{
  return info.isFile() && !info.isSymLink() && info.suffix().compare(u"txt", Qt::CaseInsensitive) == 0;
}

NewArticle txtArticle(const QFileInfo &info, const QList<qint64> &cateIds)
{
  if (info.size() > kMaxTxtBytes)
    reject(TooLargeCode, QStringLiteral("文件过大（单个文件不能超过2MB）：%1").arg(info.fileName().left(64)));
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly))
    reject(BadRequestCode, QStringLiteral("无法读取文件：%1").arg(info.fileName().left(64)));
  QStringDecoder decode(QStringDecoder::Utf8);
  QString text = decode(file.read(kMaxTxtBytes));
  if (decode.hasError())
    reject(BadRequestCode, QStringLiteral("文件不是UTF-8编码的文本：%1").arg(info.fileName().left(64)));
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  NewArticle a;
  a.title = info.completeBaseName().left(200);
  a.content = asParagraphs(text);
  a.cateIds = cateIds;
  return a;
}

// A dropped path as the import takes it: absolute, existing, and reached without a link. A link
// to a file and a path through a linked folder are refused alike, so that nothing planted in a
// shared folder leads the import elsewhere.
QFileInfo droppedPath(const QString &path)
{
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.exists())
    reject(NotFoundCode, QStringLiteral("文件不存在：%1").arg(info.fileName().left(64)));
  if (info.isSymLink() || info.canonicalFilePath() != QDir::cleanPath(info.absoluteFilePath()))
    reject(BadRequestCode, QStringLiteral("不支持导入快捷方式或链接：%1").arg(info.fileName().left(64)));
  return info;
}

Json articleImportTxt(Call &call)
{
  const QStringList paths = call.list("txt_list");
  if (paths.isEmpty())
    reject(BadRequestCode, QStringLiteral("请拖入txt文件或文件夹"));
  if (paths.size() > kMaxImportPaths)
    reject(BadRequestCode, QStringLiteral("每次最多导入%1个文件或文件夹").arg(kMaxImportPaths));
  const QList<qint64> cateIds = categoryIdsOf(call, call.list("cate_keys"));
  // The files are found and checked first; then each is read and inserted on its own, so that
  // one file's text is held at a time.
  QFileInfoList files;
  qint64 bytes = 0;
  int listed = 0;
  int skipped = 0;
  const auto take = [&](const QFileInfo &info) {
    if (files.size() >= kMaxTxtFiles)
      reject(BadRequestCode, QStringLiteral("每次最多导入%1篇文章").arg(kMaxTxtFiles));
    if (info.size() > kMaxTxtBytes)
      reject(TooLargeCode, QStringLiteral("文件过大（单个文件不能超过2MB）：%1").arg(info.fileName().left(64)));
    bytes += info.size();
    if (bytes > kMaxTxtImportBytes)
      reject(TooLargeCode, QStringLiteral("文件合计超过%1MB，请分批导入").arg(kMaxTxtImportBytes / (1024 * 1024)));
    files << info;
  };
  for (const QString &path : paths) {
    const QFileInfo info = droppedPath(path);
    if (info.isDir()) {
      // One level: the folder's own files, in name order; its sub-folders and other files are left out.
      QFileInfoList found;
      QDirIterator entries(info.absoluteFilePath(), QDir::Files | QDir::NoSymLinks);
      while (entries.hasNext()) {
        entries.next();
        if (++listed > kMaxListedEntries)
          reject(BadRequestCode, QStringLiteral("文件夹中的文件过多（最多%1个），请分批导入").arg(kMaxListedEntries));
        if (isReadableTxt(entries.fileInfo()))
          found << entries.fileInfo();
        else
          ++skipped;
      }
      std::sort(found.begin(), found.end(),
                [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
      for (const QFileInfo &entry : found)
        take(entry);
      continue;
    }
    if (!isReadableTxt(info))
      reject(BadRequestCode, QStringLiteral("只能导入txt文件：%1").arg(info.fileName().left(64)));
    take(info);
  }
  if (files.isEmpty())
    reject(BadRequestCode, QStringLiteral("没有找到可以导入的txt文件"));
  call.transaction([&] {
    for (const QFileInfo &file : files)
      insertArticles(call, {txtArticle(file, cateIds)});
  });
  Json answer = ok({{"total", files.size()}});
  answer["msg"] = skipped > 0
                      ? QStringLiteral("已导入%1篇文章，跳过%2个非txt文件").arg(files.size()).arg(skipped).toStdString()
                      : QStringLiteral("已导入%1篇文章").arg(files.size()).toStdString();
  return answer;
}

} // namespace

void registerArticleListMethods(Registry &r)
{
  r.addSchema(QString::fromUtf8(taskSchema));
  r.addSchema(listIndexes);
  // The 任务 tab's rows straight from the index of running articles, never from the articles
  // themselves: a list column stored after an article's text is reached only through all of it.
  r.addMigration(27, QStringLiteral("articles_running_list"),
                 QStringLiteral("CREATE INDEX IF NOT EXISTS articles_running_list ON articles"
                                " (id, title, description, thumbnail, keywords, status, msg, keyword_id)"
                                " WHERE status = 0 OR msg <> ''"));
  // The index of the running articles' ids alone, which the one above holds too: one index fewer
  // to keep at every change of an article.
  r.addMigration(28, QStringLiteral("articles_drop_running_index"),
                 QStringLiteral("DROP INDEX IF EXISTS articles_running"));

  r.add(QStringLiteral("article.search"), articleSearch, Access::Reads);
  r.add(QStringLiteral("article.task.search"), articleTaskSearch, Access::Reads);
  // A ticked select-all reaches every article of the library: these walk it whole.
  r.add(QStringLiteral("article.task.add"), articleTaskAdd, Access::Batches, Cost::Slow);
  r.add(QStringLiteral("article.task.stop"), articleTaskStop, Access::Batches, Cost::Slow);
  r.add(QStringLiteral("article.code.insert.all"), articleCodeInsertAll, Access::Batches, Cost::Slow);
  r.add(QStringLiteral("article.cate.set"), articleCateSet, Access::Batches, Cost::Slow);
  r.add(QStringLiteral("article.publish.add"), articlePublishAdd, Cost::Slow);
  r.add(QStringLiteral("file.upload"), fileUpload);
  r.add(QStringLiteral("file.excel.head"), fileExcelHead);
  r.add(QStringLiteral("article.import.excel"), articleImportExcel, Cost::Slow);
  r.add(QStringLiteral("article.excel.demo"), articleExcelDemo);
  r.add(QStringLiteral("article.import.txt"), articleImportTxt, Cost::Slow);
}

} // namespace standin
