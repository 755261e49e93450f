#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik {

// What the libraries make of files and addresses, free of widgets.

// The largest picture an import takes (the backend refuses larger ones too).
inline constexpr qint64 kMaxImageUploadBytes = 10 * 1024 * 1024;

// The name an upload is sent under: the file's own name, never a path.
QString uploadFileName(const QString &path);

// Why the file at `path` is not imported (a folder, not a picture, a name that claims another
// kind of picture than its content, too large, unreadable); nothing when it is a picture to
// upload. The extension and the content, as the image reader recognises it, must agree.
std::optional<QString> imageFileRefusal(const QString &path);

// The dropped files split into those to upload and the messages of those left out.
struct ImageFileChoice {
  QStringList accepted;
  QStringList refusals;
};
ImageFileChoice chooseImageFiles(const QStringList &paths);

// The address of a picture the backend serves at `path` ("/upload/..."), on the backend's own
// scheme, host and port; empty when `path` is empty or not a plain path on that server.
QString mediaUrl(const QString &path, const QString &base);
QString mediaUrl(const QString &path); // on backendBaseUrl

// The keywords typed into the keyword dialog: none for an empty text; otherwise the text trimmed
// at both ends, full-width commas taken as commas, split at every comma (pieces as they are,
// empty ones included).
QStringList parseImageKeywords(const QString &text);

} // namespace tarvik
