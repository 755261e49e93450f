#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <memory>
#include <optional>

struct z_stream_s;

// Entries of a zip archive held in memory (a workbook), read within bounds: the central directory
// gives every entry's size before anything is inflated, so an archive that would inflate past the
// bounds is refused whole; an entry whose data inflates past the size it declares is unreadable.
namespace standin {

struct ZipLimits {
  qint64 maxTotalBytes = 100 * 1024 * 1024; // all entries inflated together
  qint64 maxRatio = 500;                    // inflated to compressed, for entries past `ratioFrom`
  qint64 ratioFrom = 1024 * 1024;
  int maxEntries = 10000;
};

class ZipReader {
public:
  // TooLarge: past `maxTotalBytes` (or past 4 GB); TooCompressed: an entry past `maxRatio`;
  // TooManyEntries: past `maxEntries`.
  enum class Status { Ok, NotZip, TooLarge, TooCompressed, TooManyEntries };

  ZipReader(QByteArray archive, const ZipLimits &limits = {});
  Status status() const { return m_status; }
  bool contains(const QString &name) const { return m_entries.contains(name); }
  // The inflated bytes of entry `name`; nullopt when there is none or its data is damaged.
  std::optional<QByteArray> read(const QString &name) const;
  // Entry `name` inflated a piece at a time as it is read, so that a large part is never held
  // whole; null when there is none. It stops early at damaged data: `whole()` tells afterwards
  // whether everything was read and matched what the directory declares. Valid while the reader is.
  std::unique_ptr<class ZipEntryDevice> open(const QString &name) const;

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

class ZipEntryDevice : public QIODevice {
public:
  ZipEntryDevice(const char *data, qint64 compressedSize, qint64 size, bool deflated);
  ~ZipEntryDevice() override;
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  // Every declared byte was read, and the data ended right there.
  bool whole() const { return m_ended && !m_damaged; }
  bool damaged() const { return m_damaged; }
  // For XML parts: reading stops (as at damaged data) once more than `bytes` follow one another
  // without a '<', so that no single text runs on unbounded into an XML reader, which holds a text
  // whole before handing it over.
  void setMaxTextRun(qint64 bytes) { m_maxTextRun = bytes; }
  bool textRunTooLong() const { return m_textRunTooLong; }

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  const char *m_data;
  qint64 m_compressedSize;
  qint64 m_size;
  qint64 m_produced = 0;
  bool m_deflated;
  bool m_ended = false;
  bool m_damaged = false;
  qint64 m_maxTextRun = -1;
  qint64 m_textRun = 0;
  bool m_textRunTooLong = false;
  qint64 inflateData(char *data, qint64 maxSize);
  qint64 guardTextRun(const char *data, qint64 length);
  ::z_stream_s *m_stream = nullptr;
};

} // namespace standin
