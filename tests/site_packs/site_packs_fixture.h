#pragma once

#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <zlib.h>

// The stand-in backend in-process on a loopback port (access check on, as the real backend does),
// the client pointed at it with a settings store in a temporary folder.
struct SitePacksFixture {
  static inline const QString sharedKey = QStringLiteral("Vb6nQ2xW8eRt4yUi0oPa3sDf7gHj1kLz");

  QTemporaryDir dir;
  std::unique_ptr<standin::Backend> backend;
  std::unique_ptr<tarvik::SettingsStore> store;
  quint16 port = 0;

  void start()
  {
    QVERIFY(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("backend.json"));
    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("shared_key"), sharedKey}}).toJson());
    file.close();
    backend = std::make_unique<standin::Backend>(standin::Options{0, QStringLiteral(":memory:"), keyFile});
    port = backend->start();
    QVERIFY(port != 0);

    tarvik::resetGlobalState();
    tarvik::setBuiltInKeyForTesting(sharedKey);
    tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    store = std::make_unique<tarvik::SettingsStore>(dir.filePath(QStringLiteral("settings.json")),
                                                    tarvik::makeMemorySecretStore());
    QVERIFY(QCoro::waitFor(store->load()));
    tarvik::GlobalState::settingsStore = store.get();
    tarvik::GlobalState::backendConfig = handle({{"method", "api.init"}, {"agent_id", 1000}})["config"];
  }

  void stop()
  {
    tarvik::GlobalState::settingsStore = nullptr;
    backend.reset();
    store.reset();
    tarvik::setBuiltInKeyForTesting({});
  }

  standin::Json handle(const standin::Json &request) { return backend->handle(request); }

  // Records the request maps of `method` as the backend receives them.
  void record(const QString &method, QList<standin::Json> *log)
  {
    const standin::Handler original = *backend->registry().find(method);
    backend->registry().add(method, [original, log](standin::Call &call) {
      log->append(call.req);
      return original(call);
    });
  }

  // Answers `method` with `answer` from now on.
  void answerWith(const QString &method, const standin::Json &answer)
  {
    backend->registry().add(method, [answer](standin::Call &) { return answer; });
  }

  // A file in the temporary folder; `gzip` writes gzip-compressed bytes, else plain text.
  QString writeFile(const QString &name, bool gzip, const QByteArray &content = "<html>site</html>")
  {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return {};
    file.write(gzip ? gzipped(content) : content);
    return path;
  }

  static QByteArray gzipped(const QByteArray &content)
  {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(content.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(int(stream.total_out));
    deflateEnd(&stream);
    return out;
  }
};
