#pragma once

// The files "article.export.txt" and "article.export.excel" write: one text file per article in a
// folder of its own, or one workbook with a row per article. Names come from the time of the
// export and the articles' titles, never from the request.

#include <QList>
#include <QString>
#include <QStringList>

namespace standin {

struct ExportedArticle {
  qint64 id = 0;
  QString title;
  QStringList keywords;
  QString description;
  QString content;
};

struct ExportOptions {
  QStringList fields; // of "title", "keywords", "description", "content", in the order to write
  bool clearHtml = false;
  bool prefix = true; // each field led by its label ("标题：")
};

// Both return the path written (the folder, or the workbook); they throw a Rejection when the
// files cannot be written.
QString writeTxtExport(const QString &exportRoot, const QList<ExportedArticle> &articles, const ExportOptions &options);
QString writeExcelExport(const QString &exportRoot, const QList<ExportedArticle> &articles,
                         const ExportOptions &options);

} // namespace standin
