/*
 * Encodes a request map as a multipart/form-data body that is streamed, not built whole.
 * encodeMultipart flattens the map with walk into text parts and file parts and writes every text
 * part before any file. The body is laid out as segments, byte runs in memory or whole files, each
 * with its offset. MultipartDevice serves a read by finding the segment at pos() and copying its
 * bytes or reading its file, keeping one file open at a time. Once a file cannot be read, every
 * later read fails.
 */
#include "core/base/multipart.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvik {

namespace {

struct Part {
  QString name;
  Json value; // a scalar, or a file value
};

// Nested keys become bracketed names: {"a":{"b":1}} gives "a[b]". Scalars and files in an array
// repeat the array's name, so "tags":["x","y"] gives two parts named "tags", while
// "items":[{"id":3}] gives "items[0][id]".
void walk(const QString &path, const Json &value, QList<Part> &texts, QList<Part> &files)
{
  if (isFileValue(value)) {
    files.append({path, value});
  } else if (value.is_array()) {
    int index = 0;
    for (const Json &element : value) {
      if (isFileValue(element) || !element.is_structured())
        walk(path, element, texts, files);
      else
        walk(path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']'), element, texts, files);
      // The index counts every element, including the unindexed ones, so in [1,{"k":2}] the object
      // is "[1]".
      ++index;
    }
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      walk(path + QLatin1Char('[') + toQString(it.key()) + QLatin1Char(']'), it.value(), texts, files);
  } else {
    texts.append({path, value});
  }
}

// A name inside a quoted header parameter: quotes and line breaks would end the header early, so
// they are escaped the way browsers do it; brackets and everything else go through as written.
QByteArray headerName(const QString &name)
{
  QByteArray bytes = name.toUtf8();
  bytes.replace('"', "%22");
  bytes.replace('\r', "%0D");
  bytes.replace('\n', "%0A");
  return bytes;
}

QByteArray makeBoundary()
{
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray boundary("----TarvikFormBoundary");
  auto *rng = QRandomGenerator::global();
  // 24 characters from the 62-letter alphabet; the size minus one leaves out the string's closing
  // NUL.
  for (int i = 0; i < 24; ++i)
    boundary.append(alphabet[rng->bounded(int(sizeof(alphabet) - 1))]);
  return boundary;
}

QString unreadable(const QString &fileName)
{
  return QStringLiteral("无法读取文件：%1").arg(fileName);
}

} // namespace

MultipartDevice::~MultipartDevice() = default;

bool MultipartDevice::seek(qint64 pos)
{
  // The end itself (pos == m_size) is a valid place; anything past it is refused.
  if (pos < 0 || pos > m_size)
    return false;
  return QIODevice::seek(pos);
}

qint64 MultipartDevice::readFile(const Segment &segment, qint64 from, char *data, qint64 maxSize)
{
  // The segment's index comes from its address, so `segment` must be an element of m_segments.
  const qsizetype index = &segment - m_segments.constData();
  // A file is opened only when reading moves to another file segment; later chunks of the same
  // segment reuse it.
  if (m_fileSegment != index) {
    m_file = std::make_unique<QFile>(segment.filePath);
    m_fileSegment = index;
    // The length went out in the request's headers: a file that changed since cannot fill it.
    if (!m_file->open(QIODevice::ReadOnly) || m_file->isSequential() || m_file->size() != segment.size)
      return -1;
  }
  if (m_file->pos() != from && !m_file->seek(from))
    return -1;
  const qint64 read = m_file->read(data, maxSize);
  // A read of 0 counts as failure: the segment's size promised bytes that the file no longer has.
  return read > 0 ? read : -1;
}

qint64 MultipartDevice::readData(char *data, qint64 maxSize)
{
  if (!m_failedFileName.isEmpty())
    return -1;
  qint64 at = pos();
  qint64 done = 0;
  // The last segment starting at or before `at`; empty file parts share their start with the next.
  auto it = std::upper_bound(m_segments.cbegin(), m_segments.cend(), at,
                             [](qint64 value, const Segment &segment) { return value < segment.offset; });
  // upper_bound finds the first segment starting after `at`; one step back gives the segment
  // holding it. Segments that end at or before `at`, such as an empty file's, are skipped by the
  // loop.
  qsizetype i = std::max<qsizetype>(0, (it - m_segments.cbegin()) - 1);
  while (done < maxSize && i < m_segments.size()) {
    const Segment &segment = m_segments.at(i);
    const qint64 within = at - segment.offset;
    if (within >= segment.size) {
      ++i;
      continue;
    }
    const qint64 wanted = std::min(maxSize - done, segment.size - within);
    qint64 got = wanted;
    if (segment.filePath.isEmpty()) {
      std::memcpy(data + done, segment.bytes.constData() + within, size_t(wanted));
    } else {
      got = readFile(segment, within, data + done, wanted);
      if (got < 0) {
        m_failedFileName = segment.fileName;
        m_file.reset();
        m_fileSegment = -1;
        setErrorString(unreadable(segment.fileName));
        // Bytes already copied are still delivered; m_failedFileName makes the next call return
        // -1.
        return done > 0 ? done : -1;
      }
    }
    done += got;
    at += got;
  }
  return done;
}

MultipartBody encodeMultipart(const Json &request)
{
  MultipartBody out;
  out.boundary = makeBoundary();
  out.contentType = "multipart/form-data; boundary=" + out.boundary;

  QList<Part> texts;
  QList<Part> files;
  if (request.is_object()) {
    for (auto it = request.begin(); it != request.end(); ++it)
      walk(toQString(it.key()), it.value(), texts, files);
  }

  std::unique_ptr<MultipartDevice> device(new MultipartDevice);
  // Offsets are given in order of adding, so they never decrease, which the search in readData
  // relies on.
  const auto add = [&device](MultipartDevice::Segment segment) {
    segment.offset = device->m_size;
    device->m_size += segment.size;
    device->m_segments.append(std::move(segment));
  };
  const auto addBytes = [&add](QByteArray bytes) {
    const qint64 size = bytes.size();
    add({0, size, std::move(bytes), {}, {}});
  };

  const QByteArray dash = "--" + out.boundary;
  // Headers and text parts gather here until a file must begin, so all text parts share one byte
  // segment.
  QByteArray pending;
  for (const Part &part : texts) {
    pending += dash + "\r\nContent-Disposition: form-data; name=\"" + headerName(part.name) + "\"\r\n\r\n";
    pending += partText(part.value).toUtf8();
    pending += "\r\n";
  }
  for (const Part &part : files) {
    const QString name = fileValueName(part.value);
    QFile file(fileValuePath(part.value));
    // The file is opened only to check it can be read and to get its size; readFile later requires
    // that same size.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential()) {
      out.ok = false;
      out.error = unreadable(name);
      return out;
    }
    pending += dash + "\r\nContent-Disposition: form-data; name=\"" + headerName(part.name) + "\"; filename=\"" +
               headerName(name) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    addBytes(std::exchange(pending, QByteArray()));
    add({0, file.size(), {}, file.fileName(), name});
    // The line break ending a file part waits here and joins the next file's header or the closing
    // delimiter.
    pending = "\r\n";
  }
  pending += dash + "--\r\n";
  addBytes(std::move(pending));

  // Unbuffered: reads go straight to readData at pos(), which keeps seeking exact.
  device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  out.device = std::move(device);
  return out;
}

QString partText(const Json &scalar)
{
  if (scalar.is_null())
    return {};
  if (scalar.is_string())
    return toQString(scalar.get<std::string>());
  if (scalar.is_boolean())
    return scalar.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // NaN and infinities have no JSON form, so they are sent as named texts instead of what dump
  // would write.
  if (scalar.is_number_float()) {
    const double d = scalar.get<double>();
    if (std::isnan(d))
      return QStringLiteral("NaN");
    if (std::isinf(d))
      return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The writer prints the shortest text that reads back as the same double and keeps ".0".
    return toQString(scalar.dump());
  }
  return toQString(scalar.dump());
}

} // namespace tarvik
