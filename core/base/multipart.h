#pragma once

#include "core/base/json.h"

#include <QIODevice>
#include <QList>
#include <memory>

class QFile;

namespace tarvik {

// The body of one request as multipart/form-data. The text parts and every part's headers are kept
// in memory; a file part's bytes are read from disk only as the body is sent, so a site pack of
// several hundred MB costs no memory, and a resend reads the file again. Random access, so the
// network layer can rewind it.
class MultipartDevice final : public QIODevice {
  Q_OBJECT
public:
  ~MultipartDevice() override;

  bool isSequential() const override { return false; }
  qint64 size() const override { return m_size; }
  bool seek(qint64 pos) override;

  // The file name of the file part that could not be read while sending (it was removed, or its
  // length changed since the body was made); empty when every read went well.
  QString failedFileName() const { return m_failedFileName; }

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  friend struct MultipartBody encodeMultipart(const Json &request);
  MultipartDevice() = default;

  struct Segment {
    qint64 offset = 0;
    qint64 size = 0;
    QByteArray bytes; // in memory,
    QString filePath; // or the bytes of this file
    QString fileName;
  };
  qint64 readFile(const Segment &segment, qint64 from, char *data, qint64 maxSize);

  QList<Segment> m_segments;
  qint64 m_size = 0;
  std::unique_ptr<QFile> m_file; // the file part being read
  qsizetype m_fileSegment = -1;
  QString m_failedFileName;
};

struct MultipartBody {
  QByteArray boundary;
  QByteArray contentType;                  // "multipart/form-data; boundary=..."
  std::unique_ptr<MultipartDevice> device; // open for reading; null when !ok
  bool ok = true;                          // false when a file part cannot be opened: nothing is to be sent
  QString error;                           // then "无法读取文件：<file name>"
};

// Encodes a request map: the map walked depth first in its order, every text part first, then the
// file parts, each in walk order. Every file part is opened once here, so a file that cannot be
// read fails the request before anything is sent.
MultipartBody encodeMultipart(const Json &request);

// The text form of a scalar part: text as is, integers in decimal, reals in shortest round-trip
// form keeping ".0", booleans "true"/"false", null "".
QString partText(const Json &scalar);

} // namespace tarvik
