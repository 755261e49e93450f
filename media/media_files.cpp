/*
 * Checks files before a picture upload and builds picture addresses on the backend, without any
 * widgets. imageFileRefusal runs its checks in a fixed order and returns the first message that
 * applies. chooseImageFiles runs it over a list of dropped paths. mediaUrl joins a server path
 * onto the backend's base address and rejects any result that would reach another host.
 * parseImageKeywords splits the text from the keyword dialog.
 */
#include "media/media_files.h"

#include "core/base/app_state.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace tarvik {

namespace {

// The image reader's format for each extension a picture may have.
QByteArray formatOfExtension(const QString &suffix)
{
  // Lower-cased so "PNG" and "Jpg" match as well.
  const QString ext = suffix.toLower();
  if (ext == QLatin1String("png"))
    return "png";
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
    return "jpeg";
  if (ext == QLatin1String("gif"))
    return "gif";
  if (ext == QLatin1String("bmp"))
    return "bmp";
  if (ext == QLatin1String("webp"))
    return "webp";
  // An empty format tells the caller that the extension is no picture at all.
  return {};
}

QString quoted(const QString &name)
{
  return QStringLiteral("「") + name + QStringLiteral("」");
}

} // namespace

QString uploadFileName(const QString &path)
{
  return QFileInfo(path).fileName();
}

std::optional<QString> imageFileRefusal(const QString &path)
{
  const QFileInfo info(path);
  // A path ending in a slash has an empty file name, so the whole path is quoted instead.
  const QString name = info.fileName().isEmpty() ? path : info.fileName();
  if (info.isDir())
    return quoted(name) + QStringLiteral("是文件夹，已跳过");
  if (!info.isFile() || !info.isReadable())
    return quoted(name) + QStringLiteral("无法读取，已跳过");
  // The cheap checks on the name and the size come first, so the content is only read for a
  // plausible file up to 10 MB.
  const QByteArray claimed = formatOfExtension(info.suffix());
  if (claimed.isEmpty())
    return quoted(name) + QStringLiteral("不是图片，已跳过");
  if (info.size() > kMaxImageUploadBytes)
    return quoted(name) + QStringLiteral("超过10MB，已跳过");
  // The content decides, not the name: a renamed text file is no picture.
  const QByteArray sniffed = QImageReader::imageFormat(path);
  if (sniffed.isEmpty())
    return quoted(name) + QStringLiteral("不是图片，已跳过");
  // Both sides are reader formats, so "x.jpg" holding a JPEG passes, while "x.png" holding a JPEG
  // is refused.
  if (sniffed != claimed)
    return quoted(name) + QStringLiteral("的扩展名与图片内容不符，已跳过");
  return std::nullopt;
}

ImageFileChoice chooseImageFiles(const QStringList &paths)
{
  ImageFileChoice choice;
  for (const QString &path : paths) {
    if (const std::optional<QString> refusal = imageFileRefusal(path))
      choice.refusals << *refusal;
    else
      choice.accepted << path;
  }
  return choice;
}

QString mediaUrl(const QString &path, const QString &base)
{
  // Only a plain absolute path: "//host/x" and "\\host\x" would name another server.
  if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
    return {};
  // A control character would be encoded silently; an answer holding one is not a picture's path.
  for (const QChar c : path)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return {};
  // The path and query are taken from here, already encoded, and the scheme and authority must be
  // empty.
  const QUrl relative(path, QUrl::TolerantMode);
  if (!relative.isValid() || !relative.scheme().isEmpty() || !relative.authority().isEmpty())
    return {};
  const QUrl server(base, QUrl::StrictMode);
  if (!server.isValid() || server.host().isEmpty())
    return {};
  QUrl url = server;
  QString basePath = server.path();
  while (basePath.endsWith(QLatin1Char('/')))
    basePath.chop(1);
  url.setPath(basePath + relative.path(QUrl::FullyEncoded), QUrl::TolerantMode);
  url.setQuery(relative.query(QUrl::FullyEncoded), QUrl::TolerantMode);
  // No fragment survives from the base address.
  url.setFragment(QString());
  // Normalising folds "." and ".." segments, and the result is checked again against the server's
  // scheme, host, port and user info.
  url = url.adjusted(QUrl::NormalizePathSegments);
  if (!url.isValid() || url.scheme() != server.scheme() || url.host() != server.host() || url.port() != server.port() ||
      url.userInfo() != server.userInfo())
    return {};
  return url.toString(QUrl::FullyEncoded);
}

QString mediaUrl(const QString &path)
{
  return mediaUrl(path, backendBaseUrl);
}

QStringList parseImageKeywords(const QString &text)
{
  if (text.isEmpty())
    return {};
  QString normalised = text.trimmed();
  // Example: "a，b, ,c" becomes ["a", "b", " ", "c"]. A text of blanks alone trims to "" and gives
  // one empty piece.
  normalised.replace(QStringLiteral("，"), QStringLiteral(","));
  return normalised.split(QLatin1Char(','));
}

} // namespace tarvik
