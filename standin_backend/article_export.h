#pragma once

// The files "article.export.txt" and "article.export.excel" write: one text file per article in a
// folder of its own, or one workbook with a row per article. Names come from the time of the
// export and the articles' titles, never from the request.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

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

// Writes an export an article at a time, so that it holds one article's text however many are
// exported: each text file is written as its article comes, the workbook row by row (its rows go
// to a temporary file until it is closed). Nothing is made before the first article; an export
// dropped before `finish` takes what it had written with it. `add` and `finish` throw a Rejection
// when the files cannot be written.
class ArticleExportWriter {
public:
  enum class Format { Txt, Excel };
  ArticleExportWriter(Format format, QString exportRoot, ExportOptions options);
  ~ArticleExportWriter();
  ArticleExportWriter(const ArticleExportWriter &) = delete;
  ArticleExportWriter &operator=(const ArticleExportWriter &) = delete;

  void add(const ExportedArticle &article);
  qint64 count() const;
  // The path written (the folder, or the workbook).
  QString finish();

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace standin
