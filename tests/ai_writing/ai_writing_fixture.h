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

  // The first account of provider `name` and `type` as the backend lists it.
  standin::Json account(const char *name, const char *type)
  {
    const standin::Json answer = handle({{"method", "api.account.search"}, {"type", type}});
    for (const standin::Json &entry : answer["account_list"])
      if (entry["name"] == name)
        return entry;
    return nullptr;
  }

  // Saves `api` (and `alias`) into the account `id` directly.
  standin::Json saveDirect(qint64 id, const char *name, const char *type, const standin::Json &api, const char *alias = "")
  {
    return handle({{"method", "api.account.save"}, {"id", std::to_string(id)}, {"name", name}, {"type", type},
                   {"alias", alias}, {"sort", ""}, {"api", api.dump()}});
  }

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
