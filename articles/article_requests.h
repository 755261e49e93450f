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
// "article.delete" of one article: it is named by its id alone, so no list filter can widen what
// the backend deletes.
QCoro::Task<Json> deleteArticle(qint64 articleId);

// What a bulk request of the article list acts on: the selection with the list's filters.
struct ArticleScope {
  SelectionSnapshot selection;
  qint64 status = 0;   // the tab + 1
  qint64 cateId = 0;
  qint64 keywordId = 0;
  QString searchText;  // split on single spaces; an empty text sends one empty word
};
// "article.export.txt" / "article.export.excel" with the options of the export dialog.
QCoro::Task<Json> exportArticles(Json options, ArticleScope scope);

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
