#pragma once

// Files a test writes and reads back whole.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace testing {

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as the whole file; a file that cannot be opened fails the test.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

} // namespace testing
