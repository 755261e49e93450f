#include "standin_backend/pack_archive.h"

#include <array>
#include <cstring>

namespace standin {

namespace {

constexpr qsizetype kBlock = 512;

// A number in octal, right-aligned in `width` - 1 digits and ended by a NUL.
void putOctal(char *field, int width, qint64 value)
{
  const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
  std::memcpy(field, digits.constData(), size_t(width - 1));
  field[width - 1] = '\0';
}

QByteArray tarHeader(const PackEntry &entry, qint64 mtimeSecs)
{
  QByteArray header(kBlock, '\0');
  char *h = header.data();
  const QByteArray name = entry.name.toUtf8().left(99);
  std::memcpy(h, name.constData(), size_t(name.size()));
  putOctal(h + 100, 8, 0644);
  putOctal(h + 108, 8, 0);
  putOctal(h + 116, 8, 0);
  putOctal(h + 124, 12, entry.data.size());
  putOctal(h + 136, 12, mtimeSecs);
  h[156] = '0';
  std::memcpy(h + 257, "ustar", 6);
  std::memcpy(h + 263, "00", 2);
  // The checksum counts its own field as spaces.
  std::memset(h + 148, ' ', 8);
  qint64 sum = 0;
  for (char c : header)
    sum += quint8(c);
  putOctal(h + 148, 7, sum);
  h[155] = ' ';
  return header;
}

std::array<quint32, 256> crcTable()
{
  std::array<quint32, 256> table{};
  for (quint32 n = 0; n < 256; ++n) {
    quint32 c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void putLittleEndian(QByteArray &out, quint32 value)
{
  for (int i = 0; i < 4; ++i)
    out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray tarArchive(const QList<PackEntry> &entries, qint64 mtimeSecs)
{
  QByteArray out;
  for (const PackEntry &entry : entries) {
    out += tarHeader(entry, mtimeSecs);
    out += entry.data;
    const qsizetype rest = entry.data.size() % kBlock;
    if (rest != 0)
      out += QByteArray(kBlock - rest, '\0');
  }
  out += QByteArray(2 * kBlock, '\0');
  return out;
}

quint32 crc32(const QByteArray &data)
{
  static const std::array<quint32, 256> table = crcTable();
  quint32 c = 0xFFFFFFFFu;
  for (char byte : data)
    c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

QByteArray gzipCompress(const QByteArray &data)
{
  // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header, the deflate data and a
  // 4-byte Adler-32. gzip wants the deflate data between its own header and trailer.
  const QByteArray zlib = qCompress(data, 9);
  const QByteArray deflate = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
  QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
  out += deflate;
  putLittleEndian(out, crc32(data));
  putLittleEndian(out, quint32(data.size() & 0xFFFFFFFF));
  return out;
}

} // namespace standin
