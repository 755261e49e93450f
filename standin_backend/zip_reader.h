#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Entries of a zip archive held in memory (a workbook), read within bounds: the central directory
// gives every entry's size before anything is inflated, so an archive that would inflate past the
// bounds is refused whole; an entry whose data inflates past the size it declares is unreadable.
namespace standin {

struct ZipLimits {
  qint64 maxTotalBytes = 100 * 1024 * 1024; // all entries inflated together
  qint64 maxRatio = 500;                     // inflated to compressed, for entries past `ratioFrom`
  qint64 ratioFrom = 1024 * 1024;
  int maxEntries = 10000;
};

class ZipReader {
public:
  enum class Status { Ok, NotZip, TooLarge };

  ZipReader(QByteArray archive, const ZipLimits &limits = {});
  Status status() const { return m_status; }
  bool contains(const QString &name) const { return m_entries.contains(name); }
  // The inflated bytes of entry `name`; nullopt when there is none or its data is damaged.
  std::optional<QByteArray> read(const QString &name) const;

private:
  struct Entry {
    quint16 method = 0;
    qint64 compressedSize = 0;
    qint64 size = 0;
    qint64 localHeader = 0;
  };
  bool readDirectory(const ZipLimits &limits);

  QByteArray m_archive;
  QHash<QString, Entry> m_entries;
  Status m_status = Status::NotZip;
};

} // namespace standin
