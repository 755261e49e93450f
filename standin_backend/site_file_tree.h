#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace standin {

// The files of a website on its server, as the stand-in makes them up: a small tree shaped like
// the website's program, so that the detail page has folders to walk through.
struct SiteFileEntry {
  QString dir; // the folder below the website's root ("" for the root, "wp-content/themes")
  QString name;
  bool isDir = false;
  qint64 size = 0;
};
QList<SiteFileEntry> siteFileTemplate(const QString &appBase);

// An absolute server path as pieces: empty pieces ("//", a trailing "/") are dropped. Nothing for
// a relative path, or one holding a "." or ".." piece, a backslash or a NUL: such a path could
// name a place other than it seems to.
std::optional<QStringList> pathPieces(const QString &path);

// Where a website lives on its server when nothing else was recorded.
QString defaultSiteRoot(const QString &mainDomain);

// "405 B", "3.20 KB", "1.50 MB".
QString formatFileSize(qint64 bytes);

} // namespace standin
