#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <optional>

namespace standin {

// The size and kind of a picture, read from its header alone (the backend runs without a GUI, so
// nothing decodes the pixels). PNG, JPEG, GIF, BMP and WebP are known.
struct ImageHeader {
  int width = 0;
  int height = 0;
  QString format;         // "png", "jpg", "gif", "bmp", "webp"
  QByteArray contentType; // "image/png", ...

  // Within what any page here shows, and what decodes in bounded memory: at most 16384 pixels a
  // side and 64 million in all. A small file can declare a picture that decodes to gigabytes.
  bool withinPixelBound() const;
};

// The operator's words for a picture past the pixel bound.
QString pictureTooLargeMessage();

// A stored picture as served: its bytes and content type, when the file holds a picture of a known
// kind within the pixel bound and of at most `maxBytes`.
std::optional<QPair<QByteArray, QByteArray>> servedPicture(const QString &file, qint64 maxBytes);

// Nothing when the bytes are not a picture of a known kind or give no sensible size.
std::optional<ImageHeader> readImageHeader(const QByteArray &data);

} // namespace standin
