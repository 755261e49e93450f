#include "support/wire_order.h"

#include "core/base/app_state.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "support/fake_backend.h"

#include <QTemporaryDir>
#include <QTest>

using tarvik::Json;

QStringList wireKeys(const QList<ReadPart> &parts)
{
  QStringList keys;
  for (const ReadPart &part : parts) {
    const QString key = part.name.section(QLatin1Char('['), 0, 0);
    if (keys.isEmpty() || keys.last() != key)
      keys.append(key);
  }
  return keys;
}

QStringList sentKeys(const Json &request)
{
  QStringList keys;
  for (auto it = request.begin(); it != request.end(); ++it)
    if (it.key() != "access_token")
      keys << QString::fromStdString(it.key());
  return keys;
}

QString sentValues(const Json &request)
{
  Json values = Json::array();
  for (auto it = request.begin(); it != request.end(); ++it)
    if (it.key() != "access_token")
      values.push_back(it.value());
  return QString::fromStdString(values.dump());
}

struct WireRecorder::State {
  FakeBackend backend{[](const QString &, int) { return FakeAnswer{R"({"code":0,"msg":""})"}; }};
  QTemporaryDir folder;
  std::unique_ptr<tarvik::SettingsStore> store;
  // What the client pointed at before, put back afterwards for a test that goes on with it.
  QString earlierUrl = tarvik::backendBaseUrl;
  Json earlierConfig = tarvik::GlobalState::backendConfig;
  tarvik::SettingsStore *earlierStore = tarvik::GlobalState::settingsStore;
};

WireRecorder::WireRecorder() : d(std::make_unique<State>())
{
  tarvik::backendBaseUrl = d->backend.url();
  // A known configuration: no request is preceded or followed by an "api.init".
  tarvik::GlobalState::backendConfig = Json{{"site_url", ""}};
  d->store = std::make_unique<tarvik::SettingsStore>(d->folder.filePath(QStringLiteral("settings.json")),
                                                     tarvik::makeMemorySecretStore());
  QCoro::waitFor(d->store->load());
  d->store->writeText(QStringLiteral("access_token"), QStringLiteral("wire-token"));
  tarvik::GlobalState::settingsStore = d->store.get();
}

WireRecorder::~WireRecorder()
{
  if (tarvik::GlobalState::settingsStore == d->store.get()) {
    tarvik::GlobalState::settingsStore = d->earlierStore;
    tarvik::GlobalState::backendConfig = d->earlierConfig;
    tarvik::backendBaseUrl = d->earlierUrl;
  }
}

QStringList WireRecorder::keysOf(const std::function<QCoro::Task<Json>()> &send)
{
  const qsizetype before = d->backend.requests().size();
  QCoro::waitFor(send());
  const qsizetype after = d->backend.requests().size();
  if (after != before + 1)
    return {};
  return wireKeys(d->backend.requests().last());
}

void keyOrderColumns()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("wire");
}

void keyOrderRow(const char *name, const QStringList &keys)
{
  const QStringList token = keys.contains(QStringLiteral("access_token")) ? QStringList{} : QStringList{"access_token"};
  QTest::newRow(name) << QString::fromUtf8(name) << QStringList{"method"} + keys + token;
}

void keyOrderRowMethodPlaced(const char *name, const QStringList &keys)
{
  QTest::newRow(name) << QString::fromUtf8(name) << keys + QStringList{"access_token"};
}

void checkKeyOrder(const QHash<QString, WireSender> &senders)
{
  QFETCH(QString, name);
  QFETCH(QStringList, wire);
  QVERIFY2(senders.contains(name), "every row names a wrapper of the table");
  WireRecorder recorder;
  QCOMPARE(recorder.keysOf(senders.value(name)), wire);
}
