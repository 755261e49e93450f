#include "standin_backend/zip_reader.h"

#include <zlib.h>

namespace standin {

namespace {

// The first four bytes of each kind of record.
enum RecordSignature : quint32 {
  kEndOfDirectory = 0x06054b50,
  kDirectoryEntry = 0x02014b50,
  kLocalHeader = 0x04034b50,
};

// The two ways an entry's bytes are stored that the reader takes.
enum CompressionMethod : quint16 {
  kStored = 0,
  kDeflated = 8,
};

quint32 le(const QByteArray &bytes, qint64 at, int width)
{
  quint32 value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | quint8(bytes[at + i]);
  return value;
}

bool within(const QByteArray &bytes, qint64 at, qint64 length)
{
  return at >= 0 && length >= 0 && at <= bytes.size() && length <= bytes.size() - at;
}

} // namespace

ZipReader::ZipReader(QByteArray archive, const ZipLimits &limits) : m_archive(std::move(archive))
{
  if (!readDirectory(limits))
    m_entries.clear();
}

bool ZipReader::readDirectory(const ZipLimits &limits)
{
  // The end record lies in the last 22 bytes plus at most 65,535 of comment.
  qint64 end = -1;
  for (qint64 at = m_archive.size() - 22; at >= 0 && at >= m_archive.size() - 22 - 65535; --at)
    if (le(m_archive, at, 4) == kEndOfDirectory) {
      end = at;
      break;
    }
  if (end < 0)
    return false;
  const qint64 count = le(m_archive, end + 10, 2);
  const qint64 directorySize = le(m_archive, end + 12, 4);
  qint64 at = le(m_archive, end + 16, 4);
  // Archives past 4 GB (zip64) are no workbook this reads.
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || at == 0xFFFFFFFF || !within(m_archive, at, directorySize))
    return false;
  if (count > limits.maxEntries) {
    m_status = Status::TooLarge;
    return false;
  }
  qint64 total = 0;
  for (qint64 i = 0; i < count; ++i) {
    if (!within(m_archive, at, 46) || le(m_archive, at, 4) != kDirectoryEntry)
      return false;
    Entry entry;
    entry.method = quint16(le(m_archive, at + 10, 2));
    entry.compressedSize = le(m_archive, at + 20, 4);
    entry.size = le(m_archive, at + 24, 4);
    const qint64 nameLength = le(m_archive, at + 28, 2);
    const qint64 skip = nameLength + le(m_archive, at + 30, 2) + le(m_archive, at + 32, 2);
    entry.localHeader = le(m_archive, at + 42, 4);
    if (!within(m_archive, at + 46, skip))
      return false;
    const QString name = QString::fromUtf8(m_archive.mid(at + 46, nameLength));
    at += 46 + skip;
    if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF) {
      m_status = Status::TooLarge;
      return false;
    }
    total += entry.size;
    const bool inflatesTooFar = entry.size > limits.ratioFrom && entry.size > entry.compressedSize * limits.maxRatio;
    if (total > limits.maxTotalBytes || inflatesTooFar) {
      m_status = Status::TooLarge;
      return false;
    }
    m_entries.insert(name, entry);
  }
  m_status = Status::Ok;
  return true;
}

std::optional<QByteArray> ZipReader::read(const QString &name) const
{
  const auto found = m_entries.constFind(name);
  if (found == m_entries.cend())
    return std::nullopt;
  const Entry &entry = *found;
  const qint64 header = entry.localHeader;
  if (!within(m_archive, header, 30) || le(m_archive, header, 4) != kLocalHeader)
    return std::nullopt;
  const qint64 start = header + 30 + le(m_archive, header + 26, 2) + le(m_archive, header + 28, 2);
  if (!within(m_archive, start, entry.compressedSize))
    return std::nullopt;
  const char *data = m_archive.constData() + start;
  if (entry.method == kStored) {
    if (entry.compressedSize != entry.size)
      return std::nullopt;
    return QByteArray(data, entry.size);
  }
  if (entry.method != kDeflated)
    return std::nullopt;

  // Inflated into exactly the size the directory declared: data that goes on past it is damaged
  // (or a bomb that lied), never followed.
  QByteArray out(entry.size, Qt::Uninitialized);
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
  stream.avail_in = uInt(entry.compressedSize);
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(entry.size);
  int result = inflate(&stream, Z_FINISH);
  if (result != Z_STREAM_END && stream.avail_out == 0) {
    // The output is full: the stream must end right here, without one more byte.
    char extra = 0;
    stream.next_out = reinterpret_cast<Bytef *>(&extra);
    stream.avail_out = 1;
    result = inflate(&stream, Z_FINISH);
    if (stream.avail_out == 0)
      result = Z_DATA_ERROR;
  }
  const bool whole = result == Z_STREAM_END && stream.total_out == uLong(entry.size);
  inflateEnd(&stream);
  if (!whole)
    return std::nullopt;
  return out;
}

} // namespace standin
