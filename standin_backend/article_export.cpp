#include "standin_backend/article_export.h"

#include "standin_backend/article_text.h"
#include "standin_backend/clock.h"
#include "standin_backend/excel_sheet.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

namespace standin {

namespace {

// A cell holds at most this many characters.
constexpr int kMaxCellChars = 32767;

QString fieldLabel(const QString &field)
{
  if (field == u"title")
    return QStringLiteral("标题");
  if (field == u"keywords")
    return QStringLiteral("关键词");
  if (field == u"description")
    return QStringLiteral("摘要");
  return QStringLiteral("内容");
}

QString fieldValue(const ExportedArticle &article, const QString &field, bool clearHtml)
{
  QString value;
  if (field == u"title")
    value = article.title;
  else if (field == u"keywords")
    value = article.keywords.join(u',');
  else if (field == u"description")
    value = article.description;
  else
    value = article.content;
  return clearHtml ? plainTextOfHtml(value) : value;
}

QString stamp()
{
  return nowDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

void ensureRoot(const QString &exportRoot)
{
  if (!makePrivateFolder(exportRoot))
    reject(InternalErrorCode, QStringLiteral("无法创建导出文件夹"));
}

} // namespace

QString writeTxtExport(const QString &exportRoot, const QList<ExportedArticle> &articles, const ExportOptions &options)
{
  ensureRoot(exportRoot);
  // Two exports in the same second get folders of their own.
  QDir root(exportRoot);
  QString folderName = QStringLiteral("文章导出_") + stamp();
  for (int n = 2; !root.mkdir(folderName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
       ++n) {
    if (n > 100)
      reject(InternalErrorCode, QStringLiteral("无法创建导出文件夹"));
    folderName = QStringLiteral("文章导出_%1_%2").arg(stamp()).arg(n);
  }
  const QString folder = root.filePath(folderName);
  QSet<QString> used;
  for (const ExportedArticle &article : articles) {
    const QString base = safeFileName(article.title, QStringLiteral("文章%1").arg(article.id));
    QString name = base + QStringLiteral(".txt");
    for (int n = 2; used.contains(name.toLower()); ++n)
      name = QStringLiteral("%1(%2).txt").arg(base).arg(n);
    used.insert(name.toLower());

    QStringList parts;
    for (const QString &field : options.fields) {
      const QString value = fieldValue(article, field, options.clearHtml);
      if (!options.prefix)
        parts << value;
      else if (field == u"content")
        parts << fieldLabel(field) + QStringLiteral("：\n") + value;
      else
        parts << fieldLabel(field) + QStringLiteral("：") + value;
    }
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      reject(InternalErrorCode, QStringLiteral("无法写入导出文件"));
    file.write(parts.join(QStringLiteral("\n\n")).toUtf8());
    if (!file.commit())
      reject(InternalErrorCode, QStringLiteral("无法写入导出文件"));
  }
  return QDir::toNativeSeparators(folder);
}

QString writeExcelExport(const QString &exportRoot, const QList<ExportedArticle> &articles,
                         const ExportOptions &options)
{
  ensureRoot(exportRoot);
  QDir root(exportRoot);
  QString path = root.filePath(QStringLiteral("文章导出_%1.xlsx").arg(stamp()));
  // The name is taken first, so that two exports in the same second never share a workbook.
  for (int n = 2;; ++n) {
    QFile claim(path);
    if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      break;
    if (n > 100)
      reject(InternalErrorCode, QStringLiteral("无法写入导出文件"));
    path = root.filePath(QStringLiteral("文章导出_%1_%2.xlsx").arg(stamp()).arg(n));
  }

  // A workbook always carries the four columns: the sheet is also what the import reads back.
  const QStringList columns = {QStringLiteral("title"), QStringLiteral("keywords"), QStringLiteral("description"),
                               QStringLiteral("content")};
  QList<QStringList> rows;
  QStringList header;
  for (const QString &field : columns)
    header.append(fieldLabel(field));
  rows.append(header);
  for (const ExportedArticle &article : articles) {
    QStringList cells;
    for (const QString &field : columns) {
      QString value = fieldValue(article, field, options.clearHtml);
      if (value.size() > kMaxCellChars)
        value.truncate(value.at(kMaxCellChars - 1).isHighSurrogate() ? kMaxCellChars - 1 : kMaxCellChars);
      cells.append(value);
    }
    rows.append(cells);
  }
  if (!writeExcelSheet(path, QStringLiteral("文章"), rows, {24, 24, 24, 60})) {
    QFile::remove(path);
    reject(InternalErrorCode, QStringLiteral("无法写入导出文件"));
  }
  return QDir::toNativeSeparators(path);
}

} // namespace standin
