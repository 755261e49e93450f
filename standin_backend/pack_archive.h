#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace standin {

// A site pack as the backend writes it: a tar archive (ustar) compressed with gzip, the format
// ".hpk.gz" files have.
struct PackEntry {
  QString name; // path inside the archive, at most 100 bytes of UTF-8
  QByteArray data;
};

QByteArray tarArchive(const QList<PackEntry> &entries, qint64 mtimeSecs);
// One gzip member holding `data`.
QByteArray gzipCompress(const QByteArray &data);
// The CRC-32 that gzip stores (polynomial 0xEDB88320).
quint32 crc32(const QByteArray &data);

} // namespace standin
