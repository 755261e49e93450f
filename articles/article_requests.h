#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"

#include <QCoro/QCoroTask>
#include <QString>

// Request wrappers of the article library. Each builds its map in the backend's key order, sends
// it and hands back the decoded answer.
namespace tarvik {

// "article.cate.save": `id` 0 creates a category; `parentId` 0 is the top level.
QCoro::Task<Json> saveArticleCategory(qint64 id, QString name, qint64 parentId);
// "article.cate.delete"
QCoro::Task<Json> deleteArticleCategory(qint64 cateId);

// "article.get"
QCoro::Task<Json> getArticle(qint64 articleId);
// "article.save": every key of the article map in the map's order, then `method`.
QCoro::Task<Json> saveArticle(Json article);

// A search text as the list and its bulk requests send it: split at every single space, pieces
// untrimmed and empty pieces kept; an empty text gives no word.
Json articleSearchWords(const QString &text);

// "article.search": a page of the library under the list's filters, or the articles with `ids`.
struct ArticleSearch {
  qint64 page = 1;
  qint64 limit = 20;
  qint64 keywordId = 0;
  qint64 cateId = 0;
  QList<qint64> statuses{0, 1, 2};
  QString searchText;
  QList<qint64> ids;
};
QCoro::Task<Json> searchArticles(ArticleSearch search);
// "article.task.search": the articles with running tasks.
QCoro::Task<Json> searchArticleTasks();

// What a bulk request of the article list acts on: the selection with the list's filters.
struct ArticleScope {
  SelectionSnapshot selection;
  qint64 status = 0; // the tab + 1
  qint64 cateId = 0;
  qint64 keywordId = 0;
  QString searchText; // split on single spaces; an empty text sends one empty word
};
// "article.export.txt" / "article.export.excel" with the options of the export dialog.
QCoro::Task<Json> exportArticles(Json options, ArticleScope scope);
// "article.code.insert.all" with the options of the insert-code dialog; an empty search text sends
// no word at all.
QCoro::Task<Json> insertSnippetsIntoArticles(Json options, ArticleScope scope);
// "article.task.add": `name` "配图" or "改写", `arg` the JSON text of the dialog's options.
QCoro::Task<Json> addArticleTask(QString name, QString arg, ArticleScope scope);
// "article.cate.set" with the set-category dialog's choice.
QCoro::Task<Json> setArticlesCategory(bool reset, Json cateKeys, ArticleScope scope);
// "article.publish.add" with the JSON text of a publish setting.
QCoro::Task<Json> addArticlePublishTask(QString publish, ArticleScope scope);
// "article.delete" of the list's selection. The editor deletes its one article through it too,
// with every other key at its default: `check_all` false, so no filter widens what is deleted.
QCoro::Task<Json> deleteArticles(ArticleScope scope);
// "article.task.stop"
QCoro::Task<Json> stopArticleTasks(SelectionSnapshot selection);

// The import dialog.
// "file.upload": the workbook at `path` as a file part, kept by the backend as a cached file.
QCoro::Task<Json> uploadFile(QString path);
// "file.excel.head": the column names and one sample value each of an uploaded workbook.
QCoro::Task<Json> getExcelHeader(QString file);
// "article.import.excel": one mark per column (-1: not imported).
QCoro::Task<Json> importArticlesFromExcel(QString file, QList<qint64> marks);
// "article.excel.demo": the backend writes the template workbook and names its path.
QCoro::Task<Json> getArticleExcelTemplate();
// "article.import.txt": the dropped paths, read by the backend.
QCoro::Task<Json> importArticlesFromText(QStringList paths, Json cateKeys);

// The editor's tools.
// "article.title.take"
QCoro::Task<Json> extractTitleWithAi(qint64 apiId, QString content);
// "article.desc.take"
QCoro::Task<Json> extractDescriptionWithAi(qint64 apiId, QString content);
// "article.keyword.take": from the local keyword libraries.
QCoro::Task<Json> extractKeywords(QString content);
// "article.write": `keywords` travels only when the list is not empty; `script` is a JSON text.
QCoro::Task<Json> writeArticleWithAi(qint64 apiId, QString title, Json keywords, QString script);
// "ai.trans"; an empty text is not sent and answers {"code": 0, "res": ""} at once.
QCoro::Task<Json> translateText(QString transName, QString query, QString from, QString to);
// "article.img.insert" with the options of the insert-image dialog.
QCoro::Task<Json> insertImagesIntoArticle(QString content, Json options, Json keywords);
// "article.code.insert" with the options of the insert-code dialog.
QCoro::Task<Json> insertSnippetsIntoArticle(QString content, Json options);

} // namespace tarvik
