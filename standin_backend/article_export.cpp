#include "standin_backend/article_export.h"

#include "standin_backend/article_text.h"
#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <utility>

#include <xlsxwriter.h>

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

// The workbook's columns, whatever fields were asked for: the sheet is also what the import reads back.
const QStringList &workbookColumns()
{
  static const QStringList columns = {QStringLiteral("title"), QStringLiteral("keywords"),
                                      QStringLiteral("description"), QStringLiteral("content")};
  return columns;
}

[[noreturn]] void refuseWriting()
{
  reject(InternalErrorCode, QStringLiteral("无法写入导出文件"));
}

} // namespace

struct ArticleExportWriter::Impl {
  Format format;
  QString root;
  ExportOptions options;
  qint64 count = 0;
  bool finished = false;
  // TXT: the folder, and the file names taken in it (as lower case).
  QString folder;
  QSet<QString> takenNames;
  // Excel: the workbook, written in constant memory.
  QString path;
  lxw_workbook *book = nullptr;
  lxw_worksheet *sheet = nullptr;

  void openFolder()
  {
    ensureRoot(root);
    // Two exports in the same second get folders of their own.
    QDir dir(root);
    QString name = QStringLiteral("文章导出_") + stamp();
    for (int n = 2; !dir.mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); ++n) {
      if (n > 100)
        reject(InternalErrorCode, QStringLiteral("无法创建导出文件夹"));
      name = QStringLiteral("文章导出_%1_%2").arg(stamp()).arg(n);
    }
    folder = dir.filePath(name);
  }

  void addFile(const ExportedArticle &article)
  {
    if (folder.isEmpty())
      openFolder();
    const QString base = safeFileName(article.title, QStringLiteral("文章%1").arg(article.id));
    QString name = base + QStringLiteral(".txt");
    for (int n = 2; takenNames.contains(name.toLower()); ++n)
      name = QStringLiteral("%1(%2).txt").arg(base).arg(n);
    takenNames.insert(name.toLower());

    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      refuseWriting();
    // A field at a time: the article's text is not copied into one piece first.
    for (qsizetype i = 0; i < options.fields.size(); ++i) {
      const QString &field = options.fields.at(i);
      if (i > 0)
        file.write("\n\n");
      if (options.prefix)
        file.write(
            (fieldLabel(field) + (field == u"content" ? QStringLiteral("：\n") : QStringLiteral("："))).toUtf8());
      file.write(fieldValue(article, field, options.clearHtml).toUtf8());
    }
    if (!file.commit())
      refuseWriting();
  }

  void openWorkbook()
  {
    ensureRoot(root);
    QDir dir(root);
    path = dir.filePath(QStringLiteral("文章导出_%1.xlsx").arg(stamp()));
    // The name is taken first, so that two exports in the same second never share a workbook; the
    // writer keeps the mode of the file it replaces, so it is readable only by the user throughout.
    for (int n = 2;; ++n) {
      QFile claim(path);
      if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        break;
      if (n > 100)
        refuseWriting();
      path = dir.filePath(QStringLiteral("文章导出_%1_%2.xlsx").arg(stamp()).arg(n));
    }
    lxw_workbook_options bookOptions{};
    bookOptions.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    book = workbook_new_opt(file.constData(), &bookOptions);
    if (!book)
      refuseWriting();
    sheet = workbook_add_worksheet(book, QStringLiteral("文章").toUtf8().constData());
    lxw_format *bold = workbook_add_format(book);
    if (!sheet || !bold)
      refuseWriting();
    format_set_bold(bold);
    const double widths[] = {24, 24, 24, 60};
    for (int c = 0; c < 4; ++c)
      worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    for (int c = 0; c < workbookColumns().size(); ++c)
      writeCell(0, c, fieldLabel(workbookColumns().at(c)), bold);
  }

  void writeCell(qint64 row, int column, QString value, lxw_format *format = nullptr)
  {
    if (value.size() > kMaxCellChars)
      value.truncate(value.at(kMaxCellChars - 1).isHighSurrogate() ? kMaxCellChars - 1 : kMaxCellChars);
    if (worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), value.toUtf8().constData(), format) !=
        LXW_NO_ERROR)
      refuseWriting();
  }

  void addRow(const ExportedArticle &article)
  {
    if (!book)
      openWorkbook();
    // The header is row 0; rows are written in order, each one as it comes.
    for (int c = 0; c < workbookColumns().size(); ++c)
      writeCell(count + 1, c, fieldValue(article, workbookColumns().at(c), options.clearHtml));
  }

  // What an unfinished export had written goes.
  void discard()
  {
    if (book) {
      lxw_workbook_free(book);
      book = nullptr;
    }
    if (!path.isEmpty())
      QFile::remove(path);
    if (!folder.isEmpty())
      QDir(folder).removeRecursively();
  }
};

ArticleExportWriter::ArticleExportWriter(Format format, QString exportRoot, ExportOptions options)
    : d(std::make_unique<Impl>(Impl{.format = format, .root = std::move(exportRoot), .options = std::move(options)}))
{
}

ArticleExportWriter::~ArticleExportWriter()
{
  if (!d->finished)
    d->discard();
}

void ArticleExportWriter::add(const ExportedArticle &article)
{
  if (d->format == Format::Txt)
    d->addFile(article);
  else
    d->addRow(article);
  ++d->count;
}

qint64 ArticleExportWriter::count() const
{
  return d->count;
}

QString ArticleExportWriter::finish()
{
  if (d->format == Format::Txt) {
    d->finished = true;
    return QDir::toNativeSeparators(d->folder);
  }
  lxw_workbook *book = std::exchange(d->book, nullptr);
  if (!book || workbook_close(book) != LXW_NO_ERROR)
    refuseWriting();
  d->finished = true;
  return QDir::toNativeSeparators(d->path);
}

} // namespace standin
