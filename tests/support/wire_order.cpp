/*
 * Sends one wrapper's request to a recording loopback backend and reads its parts back, either as
 * the order of its top-level keys or rebuilt as one JSON map. WireRecorder points the client's
 * global URL, configuration and settings store at that backend for its lifetime, and puts the
 * earlier ones back. The row helpers build the expected key lists, and checkKeyOrder compares each
 * row against one recorded request, first by keys and then by the values the row gives.
 */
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
    // Only neighbouring parts collapse: "api[key]", "api[url]", "ids", "ids" give {"api", "ids"},
    // but a key that comes back after another key is listed again.
    const QString key = part.name.section(QLatin1Char('['), 0, 0);
    if (keys.isEmpty() || keys.last() != key)
      keys.append(key);
  }
  return keys;
}

namespace {

// "a[b][0][c]" -> {"a", "b", "0", "c"}; a name without a well-formed bracket tail stays whole.
QStringList namePath(const QString &name)
{
  const qsizetype open = name.indexOf(QLatin1Char('['));
  // A name without '[' or one that starts with '[' has no head to hang a path on.
  if (open <= 0)
    return {name};
  QStringList path{name.left(open)};
  for (qsizetype at = open; at < name.size();) {
    const qsizetype close = name.indexOf(QLatin1Char(']'), at);
    // The tail must be bracket groups only. In "a[b]c", `at` lands on 'c', which is not '[', so
    // the name stays whole.
    if (name.at(at) != QLatin1Char('[') || close < 0)
      return {name};
    path << name.mid(at + 1, close - at - 1);
    at = close + 1;
  }
  return path;
}

// Puts `value` at `path` below `node`; a second value at one place makes the list of them.
void place(Json &node, const QStringList &path, qsizetype depth, const Json &value)
{
  const std::string key = path.at(depth).toStdString();
  if (depth + 1 == path.size()) {
    // The first value is placed plain, the second turns the two into a list, and later ones are
    // appended.
    if (!node.contains(key))
      node[key] = value;
    else if (node[key].is_array())
      node[key].push_back(value);
    else
      node[key] = Json::array({node[key], value});
    return;
  }
  Json &child = node[key];
  // A key that already holds text is replaced by a map once a longer path goes through it: "a"="x"
  // then "a[b]"="y" gives {"a":{"b":"y"}}.
  if (!child.is_object())
    child = Json::object();
  place(child, path, depth + 1, value);
}

} // namespace

Json wireForm(const QList<ReadPart> &parts)
{
  Json form = Json::object();
  for (const ReadPart &part : parts)
    place(form, namePath(part.name), 0,
          (part.fileName.isEmpty() ? QString::fromUtf8(part.data) : part.fileName).toStdString());
  return form;
}

QStringList sentKeys(const Json &request)
{
  QStringList keys;
  for (auto it = request.begin(); it != request.end(); ++it)
    if (it.key() != "access_token")
      keys << QString::fromStdString(it.key());
  return keys;
}

struct WireRecorder::State {
  // Every method gets the same success answer, so no wrapper retries or fails.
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
  // The store is loaded before the token is written, so each request carries a token.
  d->store->writeText(QStringLiteral("access_token"), QStringLiteral("wire-token"));
  tarvik::GlobalState::settingsStore = d->store.get();
}

WireRecorder::~WireRecorder()
{
  // Only restores if the global store is still this recorder's. A store installed since then stays
  // in place.
  if (tarvik::GlobalState::settingsStore == d->store.get()) {
    tarvik::GlobalState::settingsStore = d->earlierStore;
    tarvik::GlobalState::backendConfig = d->earlierConfig;
    tarvik::backendBaseUrl = d->earlierUrl;
  }
}

std::optional<QList<ReadPart>> WireRecorder::partsOf(const std::function<QCoro::Task<Json>()> &send)
{
  const qsizetype before = d->backend.requests().size();
  QCoro::waitFor(send());
  const qsizetype after = d->backend.requests().size();
  // Exactly one new recorded request counts. None, or several (e.g. a retry), gives nothing.
  if (after != before + 1)
    return std::nullopt;
  return d->backend.requests().last();
}

QStringList WireRecorder::keysOf(const std::function<QCoro::Task<Json>()> &send)
{
  const std::optional<QList<ReadPart>> parts = partsOf(send);
  return parts ? wireKeys(*parts) : QStringList{};
}

void keyOrderColumns()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("wire");
  QTest::addColumn<QString>("values");
}

void keyOrderRow(const char *name, const QStringList &keys, const char *values)
{
  // The client's token is expected last unless the row places it itself.
  const QStringList token = keys.contains(QStringLiteral("access_token")) ? QStringList{} : QStringList{"access_token"};
  QTest::newRow(name) << QString::fromUtf8(name) << QStringList{"method"} + keys + token << QString::fromUtf8(values);
}

void keyOrderRowMethodPlaced(const char *name, const QStringList &keys, const char *values)
{
  QTest::newRow(name) << QString::fromUtf8(name) << keys + QStringList{"access_token"} << QString::fromUtf8(values);
}

void checkKeyOrder(const QHash<QString, WireSender> &senders)
{
  QFETCH(QString, name);
  QFETCH(QStringList, wire);
  QFETCH(QString, values);
  QVERIFY2(senders.contains(name), "every row names a wrapper of the table");
  WireRecorder recorder;
  const std::optional<QList<ReadPart>> parts = recorder.partsOf(senders.value(name));
  QVERIFY2(parts, "the wrapper sends exactly one request");
  QCOMPARE(wireKeys(*parts), wire);
  if (values.isEmpty())
    return;
  const Json expected = Json::parse(values.toStdString(), nullptr, false);
  QVERIFY2(expected.is_object(), "a row's values are one JSON object");
  const Json form = wireForm(*parts);
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    // Values are compared as their JSON dumps, so a string "3" and a number 3 differ. A key that
    // is absent from the form prints as "(not sent)".
    const QString sent =
        form.contains(it.key()) ? QString::fromStdString(form.at(it.key()).dump()) : QStringLiteral("(not sent)");
    const QString wanted = QString::fromStdString(it.value().dump());
    QVERIFY2(sent == wanted,
             qPrintable(QStringLiteral("%1: %2, expected %3").arg(QString::fromStdString(it.key()), sent, wanted)));
  }
}
