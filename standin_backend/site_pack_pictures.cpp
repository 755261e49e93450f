/*
 * Draws small PNG pictures in memory using only QtCore. A Canvas holds a grid of RGB pixels as
 * doubles, fills it with a vertical gradient and blends rounded rectangles, circles and
 * four-pointed sparkles over it. Each shape is given as a function that is positive inside and
 * roughly the distance to its edge, which gives soft borders. png() rounds the pixels to 0xRRGGBB
 * and passes them to encodePng, which writes the PNG signature and the IHDR, IDAT and IEND chunks,
 * each with its CRC-32. drawPackCover, drawAiPicture and drawRandomPicture are fixed compositions
 * on that canvas.
 */
#include "standin_backend/site_pack_pictures.h"

#include <QList>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>

namespace standin {

namespace {

quint32 crc32(const QByteArray &data)
{
  // Builds the 256-entry table for the reflected CRC-32 polynomial once, on first use, then
  // handles one byte per lookup. The starting and final XOR with all ones are those of the PNG
  // chunk checksum.
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  quint32 c = 0xFFFFFFFFu;
  for (char byte : data)
    c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
  char bytes[4];
  qToBigEndian(value, bytes);
  out.append(bytes, 4);
}

// A chunk is length, type, payload and CRC. The CRC covers type and payload but not the length,
// which is why the two are joined in typed before hashing.
void appendChunk(QByteArray &png, const char *type, const QByteArray &payload)
{
  appendBigEndian(png, quint32(payload.size()));
  QByteArray typed(type, 4);
  typed.append(payload);
  png.append(typed);
  appendBigEndian(png, crc32(typed));
}

struct Rgb {
  double r, g, b;
};

Rgb fromHex(quint32 c)
{
  // Splits 0xRRGGBB into channels on the 0 to 255 scale the canvas works in.
  return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
}

Rgb hsv(double h, double s, double v)
{
  // h becomes a 60-degree sector i (0 to 5) and a position f inside it. s and v run from 0 to 1,
  // and the result is scaled to 0 to 255. Example: hue 120, s 1, v 1 gives sector 2, f 0, so r = p
  // = 0, g = v = 1 and b = t = 0: pure green.
  h = std::fmod(h, 360.0) / 60.0;
  const int i = int(h);
  const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // These starting values are sector 0 (red towards yellow), which the default case keeps.
  double r = v, g = t, b = p;
  switch (i) {
  case 1:
    r = q;
    g = v;
    b = p;
    break;
  case 2:
    r = p;
    g = v;
    b = t;
    break;
  case 3:
    r = p;
    g = q;
    b = v;
    break;
  case 4:
    r = t;
    g = p;
    b = v;
    break;
  case 5:
    r = v;
    g = p;
    b = q;
    break;
  default:
    break;
  }
  return {r * 255, g * 255, b * 255};
}

// A tiny canvas: shapes blended with a coverage value, smooth edges from the distance to the edge.
class Canvas {
public:
  // Pixels are stored row by row at index y * width + x, and value-initialisation starts them all
  // black.
  Canvas(int w, int h) : m_w(w), m_h(h), m_px(size_t(w) * h) {}

  void verticalGradient(Rgb top, Rgb bottom)
  {
    for (int y = 0; y < m_h; ++y) {
      // max(1, h - 1) keeps a one-row canvas from dividing by zero. The first row gets top exactly
      // and the last row gets bottom.
      const double t = double(y) / std::max(1, m_h - 1);
      const Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
      for (int x = 0; x < m_w; ++x)
        m_px[size_t(y) * m_w + x] = c;
    }
  }

  void roundRect(double x, double y, double w, double h, double radius, Rgb c, double alpha)
  {
    // The box grows by one pixel at the left and top and two at the right and bottom, so the soft
    // half-pixel rim is covered after truncation to int.
    shape(int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2, c, alpha, [=](double px, double py) {
      // Clamping the point into the rectangle shrunk by radius gives its offset from the nearest
      // corner centre. The edge lies radius away from that inner rectangle, and a point deep
      // inside gets radius.
      const double dx = px - std::clamp(px, x + radius, x + w - radius);
      const double dy = py - std::clamp(py, y + radius, y + h - radius);
      // > 0 inside; off the corners the edge is straight, and the root is not needed
      if (dx == 0)
        return radius - std::abs(dy);
      if (dy == 0)
        return radius - std::abs(dx);
      return radius - std::hypot(dx, dy);
    });
  }

  void circle(double cx, double cy, double radius, Rgb c, double alpha)
  {
    shape(int(cx - radius) - 1, int(cy - radius) - 1, int(cx + radius) + 2, int(cy + radius) + 2, c, alpha,
          [=](double px, double py) { return radius - std::hypot(px - cx, py - cy); });
  }

  // A four-pointed sparkle (an astroid): sqrt|dx| + sqrt|dy| <= sqrt(r).
  void sparkle(double cx, double cy, double radius, Rgb c, double alpha)
  {
    shape(int(cx - radius) - 1, int(cy - radius) - 1, int(cx + radius) + 2, int(cy + radius) + 2, c, alpha,
          [=](double px, double py) {
            // v is below 1 inside the astroid. (1 - v) * radius / 2 approximates a distance:
            // radius / 2 at the centre and 0 at each tip.
            const double v = std::sqrt(std::abs(px - cx) / radius) + std::sqrt(std::abs(py - cy) / radius);
            return (1.0 - v) * radius * 0.5;
          });
  }

  QByteArray png() const
  {
    QList<quint32> pixels;
    pixels.reserve(qsizetype(m_px.size()));
    for (const Rgb &p : m_px)
      pixels.append((quint32(std::lround(p.r)) << 16) | (quint32(std::lround(p.g)) << 8) | quint32(std::lround(p.b)));
    return encodePng(m_w, m_h, pixels);
  }

private:
  template <typename Distance>
  void shape(int x0, int y0, int x1, int y1, Rgb c, double alpha, Distance inside)
  {
    for (int y = std::max(0, y0); y < std::min(m_h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(m_w, x1); ++x) {
        // A distance d gives a coverage of d + 0.5, clamped to 0 to 1: a centre on the edge gets
        // half, and one half a pixel inside gets all. Example: d 0.2 with alpha 0.8 gives 0.7 ×
        // 0.8 = 0.56.
        const double cover = std::clamp(inside(x + 0.5, y + 0.5) + 0.5, 0.0, 1.0) * alpha;
        if (cover <= 0)
          continue;
        Rgb &p = m_px[size_t(y) * m_w + x];
        // Moves each channel the covered fraction of the way from the current colour to c, so
        // shapes stack in drawing order.
        p = {p.r + (c.r - p.r) * cover, p.g + (c.g - p.g) * cover, p.b + (c.b - p.b) * cover};
      }
  }

  int m_w, m_h;
  std::vector<Rgb> m_px;
};

const Rgb white{255, 255, 255};

} // namespace

QByteArray encodePng(int width, int height, const QList<quint32> &pixels)
{
  // Each row is one filter byte followed by three bytes a pixel: a width of 400 gives 1201 bytes a
  // row.
  const qsizetype rowBytes = 1 + qsizetype(width) * 3;
  QByteArray raw(height * rowBytes, Qt::Uninitialized);
  char *out = raw.data();
  for (int y = 0; y < height; ++y) {
    *out++ = 0; // no filter
    for (int x = 0; x < width; ++x) {
      // value() gives 0 (black) for an index past the end of a short list rather than reading out
      // of range.
      const quint32 p = pixels.value(qsizetype(y) * width + x);
      *out++ = char((p >> 16) & 0xFF);
      *out++ = char((p >> 8) & 0xFF);
      *out++ = char(p & 0xFF);
    }
  }
  QByteArray header;
  appendBigEndian(header, quint32(width));
  appendBigEndian(header, quint32(height));
  header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  // The fastest level: the pictures go over loopback, and a stronger one took several times as
  // long as drawing them.
  appendChunk(png, "IDAT", qCompress(raw, 1).mid(4)); // qCompress prefixes the length to a zlib stream
  // IEND has no payload, but it still carries a length of 0, its type and a CRC.
  appendChunk(png, "IEND", {});
  return png;
}

QByteArray drawPackCover(int hue, int layout)
{
  // Every cover is 400 × 300. layout % 3 picks the page shape, and the shapes below are placed in
  // pixels for that size.
  const int w = 400, h = 300;
  Canvas c(w, h);
  const Rgb accent = hsv(hue, 0.62, 0.86);
  c.verticalGradient(hsv(hue, 0.10, 0.99), hsv(hue, 0.22, 0.95));
  // Navigation bar with a logo and menu entries.
  c.roundRect(0, 0, w, 38, 0, white, 1.0);
  c.circle(26, 19, 9, accent, 1.0);
  c.roundRect(42, 14, 60, 10, 5, hsv(hue, 0.3, 0.55), 0.8);
  for (int i = 0; i < 4; ++i)
    c.roundRect(w - 200 + i * 46, 15, 34, 8, 4, hsv(hue, 0.15, 0.6), 0.6);
  switch (layout % 3) {
  case 0: // a wide banner and three cards
    c.roundRect(20, 52, w - 40, 120, 8, accent, 1.0);
    c.roundRect(44, 84, 170, 16, 8, white, 0.95);
    c.roundRect(44, 110, 120, 10, 5, white, 0.7);
    c.roundRect(44, 136, 70, 20, 10, white, 0.9);
    c.circle(310, 112, 40, white, 0.25);
    for (int i = 0; i < 3; ++i) {
      // Three cards 112 wide at x = 20, 144 and 268 leave 20 px margins on the 400 width.
      const double x = 20 + i * 124;
      c.roundRect(x, 186, 112, 96, 6, white, 1.0);
      c.roundRect(x + 10, 196, 92, 44, 4, hsv(hue + 20 * i, 0.35, 0.92), 1.0);
      c.roundRect(x + 10, 250, 70, 8, 4, hsv(hue, 0.1, 0.7), 0.8);
      c.roundRect(x + 10, 264, 50, 8, 4, hsv(hue, 0.1, 0.8), 0.8);
    }
    break;
  case 1: // a blog: article list beside a side column
    for (int i = 0; i < 3; ++i) {
      const double y = 54 + i * 80;
      c.roundRect(20, y, 250, 68, 6, white, 1.0);
      c.roundRect(30, y + 10, 64, 48, 4, hsv(hue + 30 * i, 0.45, 0.9), 1.0);
      c.roundRect(104, y + 14, 140, 10, 5, hsv(hue, 0.3, 0.45), 0.8);
      c.roundRect(104, y + 32, 150, 7, 3, hsv(hue, 0.1, 0.75), 0.8);
      c.roundRect(104, y + 44, 110, 7, 3, hsv(hue, 0.1, 0.75), 0.8);
    }
    c.roundRect(282, 54, 98, 228, 6, white, 1.0);
    c.circle(331, 96, 26, accent, 1.0);
    for (int i = 0; i < 5; ++i)
      c.roundRect(296, 140 + i * 26, 70, 8, 4, hsv(hue, 0.15, 0.7), 0.8);
    break;
  default: // a shop: a grid of products
    c.roundRect(20, 50, w - 40, 50, 8, accent, 1.0);
    c.roundRect(36, 68, 150, 14, 7, white, 0.9);
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 4; ++col) {
        // Four columns 84 wide at steps of 92 run from x = 20 to 380. Each of the eight products
        // shifts its hue by 25 degrees, as row * 4 + col runs from 0 to 7.
        const double x = 20 + col * 92, y = 112 + row * 88;
        c.roundRect(x, y, 84, 80, 6, white, 1.0);
        c.circle(x + 42, y + 30, 20, hsv(hue + 25 * (row * 4 + col), 0.45, 0.92), 1.0);
        c.roundRect(x + 12, y + 58, 60, 7, 3, hsv(hue, 0.15, 0.65), 0.8);
      }
    break;
  }
  return c.png();
}

QByteArray drawAiPicture()
{
  Canvas c(240, 180);
  c.verticalGradient(fromHex(0x7C4DFF), fromHex(0x448AFF));
  // Two translucent white circles around the main sparkle, which overlap into a brighter inner
  // ring.
  c.circle(120, 90, 62, white, 0.12);
  c.circle(120, 90, 44, white, 0.12);
  c.sparkle(116, 94, 46, white, 1.0);
  c.sparkle(168, 50, 16, white, 0.9);
  c.sparkle(70, 138, 10, white, 0.8);
  return c.png();
}

QByteArray drawRandomPicture()
{
  Canvas c(240, 180);
  c.verticalGradient(fromHex(0xFFB74D), fromHex(0xFF7043));
  // A faint black square drawn 4 px right of and 6 px below the white face acts as its shadow, so
  // it must come first.
  c.roundRect(66, 36, 108, 108, 18, fromHex(0x000000), 0.12);
  c.roundRect(62, 30, 108, 108, 18, white, 1.0);
  const Rgb dot = fromHex(0xE64A19);
  // Five dots at the four corners and the centre of the 108 px face, the centre being (116, 84).
  for (auto [x, y] : {std::pair{88, 56}, {144, 56}, {116, 84}, {88, 112}, {144, 112}})
    c.circle(x, y, 10, dot, 1.0);
  return c.png();
}

} // namespace standin
