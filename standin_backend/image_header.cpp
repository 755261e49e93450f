/*
 * Reads a picture's width, height, format and content type from its first bytes, telling PNG, GIF,
 * BMP, JPEG and WebP apart by their leading signatures, and refuses any side below 1 or past
 * 65535. `servedPicture` reads a whole file under a byte limit and returns its bytes and content
 * type only when the header parses and stays within the kept bound of 16384 a side and 64 Mi
 * pixels.
 */
#include "standin_backend/image_header.h"

#include <QFile>

namespace standin {

namespace {

// Sides past this are no sensible size at all (the bound on what is kept is lower, see
// `withinPixelBound`).
constexpr int kMaxSide = 65535;
constexpr int kMaxKeptSide = 16384;
constexpr qint64 kMaxKeptPixels = 64 * 1024 * 1024;

// The caller must make sure `at + bytes` lies within `data`; bytes 0x01 0x02 give 258.
quint32 bigEndian(const QByteArray &data, qsizetype at, int bytes)
{
  quint32 value = 0;
  for (int i = 0; i < bytes; ++i)
    value = (value << 8) | quint8(data[at + i]);
  return value;
}

// Least significant first: bytes 0x01 0x02 give 513.
quint32 littleEndian(const QByteArray &data, qsizetype at, int bytes)
{
  quint32 value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | quint8(data[at + i]);
  return value;
}

// Sides come in as qint64, so a 32-bit PNG side such as 0xFFFFFFFF is refused here instead of
// wrapping to a negative int.
std::optional<ImageHeader> sized(qint64 width, qint64 height, const char *format, const char *type)
{
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return std::nullopt;
  return ImageHeader{int(width), int(height), QString::fromLatin1(format), QByteArray(type)};
}

std::optional<ImageHeader> readJpeg(const QByteArray &data)
{
  // Markers follow one another, each with its own length; the first start-of-frame holds the size.
  // Every step moves forward, so the walk ends at the end of the data.
  qsizetype at = 2;
  // Keeps the frame's size fields, at `at + 5` to `at + 8`, inside the data.
  while (at + 9 < data.size()) {
    if (quint8(data[at]) != 0xFF)
      return std::nullopt;
    const quint8 marker = quint8(data[at + 1]);
    if (marker == 0xFF) { // fill byte
      ++at;
      continue;
    }
    // C4, C8 and CC lie in the same range but carry no frame size; a frame holds the height at +5
    // and the width at +7.
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame)
      return sized(bigEndian(data, at + 7, 2), bigEndian(data, at + 5, 2), "jpg", "image/jpeg");
    const quint32 length = bigEndian(data, at + 2, 2);
    if (length < 2)
      return std::nullopt;
    // The length counts its own two bytes but not the marker's.
    at += 2 + qsizetype(length);
  }
  return std::nullopt;
}

std::optional<ImageHeader> readWebp(const QByteArray &data)
{
  if (data.size() < 30)
    return std::nullopt;
  const QByteArray chunk = data.mid(12, 4);
  if (chunk == "VP8X")
    return sized(littleEndian(data, 24, 3) + 1, littleEndian(data, 27, 3) + 1, "webp", "image/webp");
  if (chunk == "VP8L" && quint8(data[20]) == 0x2F) {
    const quint32 bits = littleEndian(data, 21, 4);
    // Fourteen bits of width less one, then fourteen of height less one.
    return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, "webp", "image/webp");
  }
  if (chunk == "VP8 ")
    return sized(littleEndian(data, 26, 2) & 0x3FFF, littleEndian(data, 28, 2) & 0x3FFF, "webp", "image/webp");
  return std::nullopt;
}

} // namespace

bool ImageHeader::withinPixelBound() const
{
  // The product is taken in qint64: 16384 × 16384 is 268435456, which passes each side yet fails
  // the 67108864-pixel bound.
  return width <= kMaxKeptSide && height <= kMaxKeptSide && qint64(width) * height <= kMaxKeptPixels;
}

QString pictureTooLargeMessage()
{
  return QStringLiteral("图片尺寸过大：每边不能超过%1像素，总像素不能超过%2万")
      .arg(kMaxKeptSide)
      .arg(kMaxKeptPixels / 10000);
}

std::optional<ImageHeader> readImageHeader(const QByteArray &data)
{
  if (data.size() >= 24 && data.startsWith("\x89PNG\r\n\x1a\n") && data.mid(12, 4) == "IHDR")
    return sized(bigEndian(data, 16, 4), bigEndian(data, 20, 4), "png", "image/png");
  if (data.size() >= 10 && (data.startsWith("GIF87a") || data.startsWith("GIF89a")))
    return sized(littleEndian(data, 6, 2), littleEndian(data, 8, 2), "gif", "image/gif");
  if (data.size() >= 26 && data.startsWith("BM")) {
    // A negative height marks a picture stored top row first.
    const qint32 height = qint32(littleEndian(data, 22, 4));
    // Width is read as signed, so a negative width reaches `sized` and is refused; the height is
    // negated in qint64, so even the most negative value cannot overflow.
    return sized(qint32(littleEndian(data, 18, 4)), height < 0 ? -qint64(height) : height, "bmp", "image/bmp");
  }
  if (data.size() >= 4 && quint8(data[0]) == 0xFF && quint8(data[1]) == 0xD8)
    return readJpeg(data);
  if (data.size() >= 16 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
    return readWebp(data);
  return std::nullopt;
}

std::optional<QPair<QByteArray, QByteArray>> servedPicture(const QString &file, qint64 maxBytes)
{
  QFile in(file);
  // A file past `maxBytes` is refused from its size alone, before any of it is read.
  if (!in.open(QIODevice::ReadOnly) || in.size() > maxBytes)
    return std::nullopt;
  const QByteArray data = in.readAll();
  const std::optional<ImageHeader> header = readImageHeader(data);
  if (!header || !header->withinPixelBound())
    return std::nullopt;
  return QPair<QByteArray, QByteArray>(data, header->contentType);
}

} // namespace standin
