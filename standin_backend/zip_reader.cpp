/*
 * Reads a zip archive kept in memory. The constructor scans the end record and central directory
 * into a name-to-entry table, and refuses the whole archive when sizes or counts pass ZipLimits.
 * open builds a ZipEntryDevice over one entry's bytes, which copies stored data or inflates
 * deflated data piece by piece. read drains such a device and keeps the result only when the
 * device confirms the entry ended exactly at its declared size. A device points into the reader's
 * archive.
 */
#include "standin_backend/zip_reader.h"

#include <algorithm>
#include <cstring>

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

// Reads `width` bytes at `at` as a little-endian number, e.g. bytes 0x34 0x12 give 0x1234; it does
// no bounds check of its own.
quint32 le(const QByteArray &bytes, qint64 at, int width)
{
  quint32 value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | quint8(bytes[at + i]);
  return value;
}

// Whether [at, at+length) lies inside `bytes`; it compares length with size - at rather than
// adding, so large values cannot overflow.
bool within(const QByteArray &bytes, qint64 at, qint64 length)
{
  return at >= 0 && length >= 0 && at <= bytes.size() && length <= bytes.size() - at;
}

} // namespace

ZipReader::ZipReader(QByteArray archive, const ZipLimits &limits) : m_archive(std::move(archive))
{
  // A failed read leaves no entries, so contains and open find nothing. status tells why, and
  // stays NotZip for a broken structure.
  if (!readDirectory(limits))
    m_entries.clear();
}

bool ZipReader::readDirectory(const ZipLimits &limits)
{
  // The end record lies in the last 22 bytes plus at most 65,535 of comment.
  qint64 end = -1;
  // Scans backwards from the last place the 22-byte end record can start, over at most 65,535 more
  // bytes of comment.
  for (qint64 at = m_archive.size() - 22; at >= 0 && at >= m_archive.size() - 22 - 65535; --at)
    if (le(m_archive, at, 4) == kEndOfDirectory) {
      end = at;
      break;
    }
  if (end < 0)
    return false;
  // The entry count, directory size and directory offset sit at offsets 10, 12 and 16 of the end
  // record.
  const qint64 count = le(m_archive, end + 10, 2);
  const qint64 directorySize = le(m_archive, end + 12, 4);
  qint64 at = le(m_archive, end + 16, 4);
  // Archives past 4 GB (zip64) are no workbook this reads.
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || at == 0xFFFFFFFF || !within(m_archive, at, directorySize))
    return false;
  // Limits are checked from the directory alone, before any entry is inflated.
  if (count > limits.maxEntries) {
    m_status = Status::TooManyEntries;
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
    // The variable part after the 46 fixed bytes: the name, extra field and comment lengths.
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
    // These are declared sizes; the device later holds each entry to its declared size.
    total += entry.size;
    // The ratio applies only past ratioFrom. With the defaults, a 2 MiB entry from 2 KiB
    // compressed gives 2,097,152 > 2,048 × 500 = 1,024,000 and is refused.
    const bool inflatesTooFar = entry.size > limits.ratioFrom && entry.size > entry.compressedSize * limits.maxRatio;
    if (total > limits.maxTotalBytes || inflatesTooFar) {
      // When both limits are passed, TooLarge wins.
      m_status = total > limits.maxTotalBytes ? Status::TooLarge : Status::TooCompressed;
      return false;
    }
    // A repeated name replaces the earlier entry.
    m_entries.insert(name, entry);
  }
  m_status = Status::Ok;
  return true;
}

std::optional<QByteArray> ZipReader::read(const QString &name) const
{
  const std::unique_ptr<ZipEntryDevice> device = open(name);
  if (!device)
    return std::nullopt;
  // Sized by the declared size, which readDirectory has already bounded.
  QByteArray out(device->bytesAvailable(), Qt::Uninitialized);
  qint64 at = 0;
  while (at < out.size()) {
    const qint64 got = device->read(out.data() + at, out.size() - at);
    if (got <= 0)
      break;
    at += got;
  }
  // The end of the stream is confirmed only by a read past the declared size.
  char extra = 0;
  // A stored entry ends at its declared size; for a deflated one, this one-byte read runs the end
  // check in inflateData.
  if (at == out.size() && device->read(&extra, 1) == 0 && device->whole())
    return out;
  return std::nullopt;
}

std::unique_ptr<ZipEntryDevice> ZipReader::open(const QString &name) const
{
  const auto found = m_entries.constFind(name);
  if (found == m_entries.cend())
    return nullptr;
  const Entry &entry = *found;
  const qint64 header = entry.localHeader;
  const bool known = entry.method == kStored || entry.method == kDeflated;
  qint64 start = -1;
  if (known && within(m_archive, header, 30) && le(m_archive, header, 4) == kLocalHeader)
    start = header + 30 + le(m_archive, header + 26, 2) + le(m_archive, header + 28, 2);
  // A stored entry must declare equal compressed and inflated sizes, since it is copied byte for
  // byte.
  const bool readable = start >= 0 && within(m_archive, start, entry.compressedSize) &&
                        (entry.method != kStored || entry.compressedSize == entry.size);
  // An unreadable entry gives a device that is damaged from the start, so callers have one road.
  auto device =
      std::make_unique<ZipEntryDevice>(readable ? m_archive.constData() + start : nullptr,
                                       readable ? entry.compressedSize : 0, entry.size, entry.method == kDeflated);
  device->open(QIODevice::ReadOnly);
  return device;
}

ZipEntryDevice::ZipEntryDevice(const char *data, qint64 compressedSize, qint64 size, bool deflated)
    : m_data(data), m_compressedSize(compressedSize), m_size(size), m_deflated(deflated)
{
  // A null pointer marks an entry that open() found unreadable: every read gives 0 and whole() is
  // false.
  if (!m_data) {
    m_damaged = true;
    return;
  }
  if (!m_deflated)
    return;
  m_stream = new z_stream{};
  // Negative window bits ask zlib for raw deflate data with no zlib header or checksum, as zip
  // stores it.
  if (inflateInit2(m_stream, -MAX_WBITS) != Z_OK) {
    delete m_stream;
    m_stream = nullptr;
    m_damaged = true;
    return;
  }
  m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_data));
  // The whole compressed range is handed over at once; inflate moves through it as output is asked
  // for.
  m_stream->avail_in = uInt(m_compressedSize);
}

ZipEntryDevice::~ZipEntryDevice()
{
  if (m_stream) {
    inflateEnd(m_stream);
    delete m_stream;
  }
}

qint64 ZipEntryDevice::bytesAvailable() const
{
  // Declared bytes not yet produced, or 0 once damaged, plus whatever QIODevice has buffered.
  return (m_damaged ? 0 : m_size - m_produced) + QIODevice::bytesAvailable();
}

qint64 ZipEntryDevice::guardTextRun(const char *data, qint64 length)
{
  // With no bound set, or nothing read, the data passes through unchanged.
  if (m_maxTextRun < 0 || length <= 0)
    return length;
  const char *end = data + length;
  const char *firstOpen = static_cast<const char *>(std::memchr(data, '<', size_t(length)));
  // e.g. with bound 10, 4 bytes carried over and a piece "abc<de<fgh", 4 + 3 is not past 10, and
  // the run becomes the 3 bytes after the last '<'.
  bool tooLong = m_textRun + ((firstOpen ? firstOpen : end) - data) > m_maxTextRun;
  if (firstOpen) {
    // Texts between two '<' of one piece are shorter than the piece, which is far below the bound.
    const char *lastOpen = firstOpen;
    for (const char *at = firstOpen + 1; (at = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)))); ++at)
      lastOpen = at;
    m_textRun = end - lastOpen - 1;
  } else {
    m_textRun += length;
  }
  if (tooLong || m_textRun > m_maxTextRun) {
    m_textRunTooLong = true;
    m_damaged = true;
    setErrorString(QStringLiteral("text too long"));
    // Returning 0 ends reading as damaged data does; the bytes already written into `data` are not
    // counted.
    return 0;
  }
  return length;
}

qint64 ZipEntryDevice::readData(char *data, qint64 maxSize)
{
  // Inflation comes first, then the guard checks the bytes just produced.
  return guardTextRun(data, inflateData(data, maxSize));
}

qint64 ZipEntryDevice::inflateData(char *data, qint64 maxSize)
{
  if (m_damaged || maxSize <= 0)
    return 0;
  // Never asks for more than the declared size remaining, so a stream longer than it claims is not
  // followed.
  const qint64 want = std::min(maxSize, m_size - m_produced);
  if (!m_deflated) {
    // Stored data is copied straight; open() checked that the range holds exactly `m_size` bytes.
    std::memcpy(data, m_data + m_produced, size_t(want));
    m_produced += want;
    m_ended = m_produced == m_size;
    return want;
  }
  if (m_ended)
    return 0;
  if (want == 0) {
    // Every declared byte is out: the stream must end right here, without one more byte
    // (data that goes on past it is damaged, or a bomb that lied, and is never followed).
    char extra = 0;
    m_stream->next_out = reinterpret_cast<Bytef *>(&extra);
    m_stream->avail_out = 1;
    const int result = inflate(m_stream, Z_FINISH);
    m_ended = true;
    // The stream counts as whole only if inflate reports its end without writing the extra byte.
    m_damaged = result != Z_STREAM_END || m_stream->avail_out == 0;
    return 0;
  }
  m_stream->next_out = reinterpret_cast<Bytef *>(data);
  m_stream->avail_out = uInt(want);
  const int result = inflate(m_stream, Z_NO_FLUSH);
  const qint64 got = want - qint64(m_stream->avail_out);
  m_produced += got;
  if (result == Z_STREAM_END) {
    // Ended before the declared size: the entry is shorter than it says.
    m_ended = true;
    m_damaged = m_produced != m_size;
  } else if (result != Z_OK || (got == 0 && m_stream->avail_in == 0)) {
    m_ended = true;
    m_damaged = true;
  }
  if (m_damaged) {
    setErrorString(QStringLiteral("damaged entry"));
    // Bytes produced before the damage are still handed over; whole() stays false.
    return got > 0 ? got : 0;
  }
  return got;
}

} // namespace standin
