#pragma once

#include "support/standin_client.h"

#include <QFile>
#include <QMutex>
#include <QStringList>

// The shared stand-in client fixture, plus provider accounts set up directly with the backend and
// a record of every log line the run writes.
struct AiWritingFixture : StandinClient {
  static inline const QString sharedKey = QStringLiteral("Hs4kP9wQ2mZx7cVb1nL8tR5yE3uJ6aDf");

  AiWritingFixture() : StandinClient(sharedKey) {}

  // The whole text of the settings file (empty while nothing was written).
  QString settingsFileText()
  {
    QFile file(dir.filePath(QStringLiteral("settings.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Every message logged while the recorder lives.
  struct LogRecorder {
    LogRecorder() { previous = qInstallMessageHandler(&LogRecorder::record); }
    ~LogRecorder() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
      QMutexLocker lock(&mutex());
      return store();
    }

  private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
      QMutexLocker lock(&mutex());
      store() << message;
    }
    static QMutex &mutex()
    {
      static QMutex m;
      return m;
    }
    static QStringList &store()
    {
      static QStringList lines;
      return lines;
    }
    QtMessageHandler previous = nullptr;
  };
};
