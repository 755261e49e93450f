#include "core/base/settings_store.h"

#include "core/base/app_state.h"
#include "core/base/platform.h"
#include "core/base/secret_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace tarvik {

Q_LOGGING_CATEGORY(lcSettings, "tarvik.settings")

namespace {

// Every key in the file carries this prefix; the rest of the program never sees it.
const QString kPrefix = QStringLiteral("tarvik.");
// Names of the secrets that exist beside the settings (never their values), so that load() knows
// what to fetch from the secret store.
const QString kSecretNamesKey = QStringLiteral("__secret_names");

// A secret write that nobody waits for; the store is kept alive until it is done.
QCoro::Task<void> writeSecretDetached(std::shared_ptr<SecretStore> secrets, QString name, QString value)
{
  // Awaited into a local: g++ 12 miscompiles a co_await inside a condition.
  const bool written = co_await secrets->write(name, value);
  if (!written)
    qCWarning(lcSettings) << "Could not store a secret:" << name;
}

QCoro::Task<void> removeSecretDetached(std::shared_ptr<SecretStore> secrets, QString name)
{
  co_await secrets->remove(name);
}

} // namespace

SettingsStore::SettingsStore(QString filePath, std::shared_ptr<SecretStore> secrets)
    : m_filePath(std::move(filePath)), m_secrets(std::move(secrets))
{
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::isSecretKey(const QString &key)
{
  return key == QLatin1String("access_token");
}

QString SettingsStore::defaultFilePath()
{
  return QDir(appDataDir()).filePath(QStringLiteral("settings.json"));
}

QCoro::Task<bool> SettingsStore::load()
{
  m_values.clear();
  m_secretCache.clear();

  m_loadError.clear();

  Json file = Json::object();
  QFile in(m_filePath);
  if (in.exists()) {
    if (!in.open(QIODevice::ReadOnly)) {
      m_loadError = in.errorString();
      qCWarning(lcSettings) << "Settings file cannot be read:" << m_filePath << m_loadError;
      co_return false;
    }
    const QByteArray raw = in.readAll();
    if (in.error() != QFileDevice::NoError) {
      m_loadError = in.errorString();
      qCWarning(lcSettings) << "Settings file cannot be read:" << m_filePath << m_loadError;
      co_return false;
    }
    in.close();
    file = parseJson(raw);
    if (!file.is_object()) {
      // Kept aside rather than overwritten: whatever it holds may still be wanted by hand.
      const QString aside = m_filePath + QStringLiteral(".broken-") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
      QFile::rename(m_filePath, aside);
      qCWarning(lcSettings) << "Settings file was not valid; kept aside as" << aside;
      file = Json::object();
    }
  }

  QStringList secretNames;
  QStringList legacySecrets;
  for (auto it = file.begin(); it != file.end(); ++it) {
    const QString fullKey = toQString(it.key());
    if (fullKey == kSecretNamesKey) {
      for (const Json &name : it.value())
        if (name.is_string())
          secretNames.append(toQString(name.get<std::string>()));
      continue;
    }
    if (!fullKey.startsWith(kPrefix))
      continue;
    const QString key = fullKey.mid(kPrefix.size());
    const Json &value = it.value();
    if (isSecretKey(key)) {
      // Written in plain text by an earlier build: still read, then moved.
      if (value.is_string()) {
        m_secretCache.insert(key, toQString(value.get<std::string>()));
        legacySecrets.append(key);
      }
      continue;
    }
    if (value.is_string())
      m_values.insert(key, toQString(value.get<std::string>()));
    else if (value.is_boolean())
      m_values.insert(key, value.get<bool>());
    else if (const std::optional<qint64> number = jsonNumberToInt(value))
      m_values.insert(key, QVariant::fromValue<qint64>(*number)); // out of range: read as absent
  }

  if (m_secrets) {
    QStringList wanted = secretNames;
    if (!wanted.contains(QStringLiteral("access_token")))
      wanted.append(QStringLiteral("access_token"));
    for (const QString &name : std::as_const(wanted)) {
      if (legacySecrets.contains(name))
        continue;
      const std::optional<QString> value = co_await m_secrets->read(name);
      if (value)
        m_secretCache.insert(name, *value);
    }
    bool moved = true;
    for (const QString &name : std::as_const(legacySecrets))
      moved = co_await m_secrets->write(name, m_secretCache.value(name)) && moved;
    // Dropped from the file only once the secret store holds them.
    if (!legacySecrets.isEmpty() && moved)
      save();
  } else if (!legacySecrets.isEmpty()) {
    save();
  }
  co_return true;
}

std::optional<QString> SettingsStore::readText(const QString &key) const
{
  if (isSecretKey(key))
    return readSecret(key);
  const auto it = m_values.constFind(key);
  if (it == m_values.constEnd() || it->typeId() != QMetaType::QString)
    return std::nullopt;
  return it->toString();
}

std::optional<qint64> SettingsStore::readInt(const QString &key) const
{
  const auto it = m_values.constFind(key);
  if (it == m_values.constEnd() || it->typeId() != QMetaType::LongLong)
    return std::nullopt;
  return it->toLongLong();
}

std::optional<bool> SettingsStore::readBool(const QString &key) const
{
  const auto it = m_values.constFind(key);
  if (it == m_values.constEnd() || it->typeId() != QMetaType::Bool)
    return std::nullopt;
  return it->toBool();
}

Json SettingsStore::readJson(const QString &key, const Json &fallback) const
{
  const auto text = readText(key);
  if (!text)
    return fallback;
  Json value = parseJson(text->toUtf8());
  return value.is_discarded() ? fallback : value;
}

bool SettingsStore::writeText(const QString &key, const QString &value)
{
  if (isSecretKey(key)) {
    writeSecret(key, value);
    return true;
  }
  m_values.insert(key, value);
  return save();
}

bool SettingsStore::writeInt(const QString &key, qint64 value)
{
  if (isSecretKey(key))
    return writeText(key, QString::number(value));
  m_values.insert(key, QVariant::fromValue<qint64>(value));
  return save();
}

bool SettingsStore::writeBool(const QString &key, bool value)
{
  if (isSecretKey(key))
    return writeText(key, value ? QStringLiteral("true") : QStringLiteral("false"));
  m_values.insert(key, value);
  return save();
}

bool SettingsStore::writeJson(const QString &key, const Json &value)
{
  return writeText(key, toQString(value.dump()));
}

bool SettingsStore::remove(const QString &key)
{
  if (isSecretKey(key)) {
    removeSecret(key);
    return true;
  }
  m_values.remove(key);
  return save();
}

bool SettingsStore::clear()
{
  // The file first: when it cannot be written, the secrets (the token above all) stay, and so
  // does the state the pages show.
  if (!writeFile({}, {}))
    return false;
  m_values.clear();
  const QStringList names = m_secretCache.keys();
  m_secretCache.clear();
  if (m_secrets) {
    for (const QString &name : names)
      removeSecretDetached(m_secrets, name);
  }
  return true;
}

std::optional<QString> SettingsStore::readSecret(const QString &name) const
{
  const auto it = m_secretCache.constFind(name);
  return it == m_secretCache.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void SettingsStore::writeSecret(const QString &name, const QString &value)
{
  const bool known = m_secretCache.contains(name);
  m_secretCache.insert(name, value);
  if (m_secrets)
    writeSecretDetached(m_secrets, name, value);
  if (!known && !isSecretKey(name))
    save(); // the list of secret names changed
}

void SettingsStore::removeSecret(const QString &name)
{
  const bool known = m_secretCache.remove(name) > 0;
  if (m_secrets)
    removeSecretDetached(m_secrets, name);
  if (known && !isSecretKey(name))
    save();
}

bool SettingsStore::save()
{
  QStringList secretNames;
  for (auto it = m_secretCache.constBegin(); it != m_secretCache.constEnd(); ++it)
    if (!isSecretKey(it.key()))
      secretNames.append(it.key());
  return writeFile(m_values, secretNames);
}

bool SettingsStore::writeFile(const QVariantMap &values, const QStringList &secretNames)
{
  Json file = Json::object();
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
    const std::string key = toStd(kPrefix + it.key());
    switch (it->typeId()) {
    case QMetaType::Bool:
      file[key] = it->toBool();
      break;
    case QMetaType::LongLong:
      file[key] = it->toLongLong();
      break;
    default:
      file[key] = toStd(it->toString());
      break;
    }
  }
  Json names = Json::array();
  for (const QString &name : secretNames)
    names.push_back(toStd(name));
  if (!names.empty())
    file[toStd(kSecretNamesKey)] = std::move(names);

  if (!makeOwnerOnlyFolder(QFileInfo(m_filePath).absolutePath())) {
    qCWarning(lcSettings) << "Settings folder cannot be created:" << QFileInfo(m_filePath).absolutePath();
    return false;
  }
  QSaveFile out(m_filePath);
  if (!out.open(QIODevice::WriteOnly)) {
    qCWarning(lcSettings) << "Settings file cannot be written:" << out.errorString();
    return false;
  }
  // commit() alone misses a failed flush of the last buffered bytes (seen with a full disk) and
  // would rename a cut-off file over the good one; flush first and drop the copy on any failure.
  const QByteArray data = QByteArray::fromStdString(file.dump(2));
  if (out.write(data) != data.size() || !out.flush()) {
    qCWarning(lcSettings) << "Settings file cannot be written:" << out.errorString();
    out.cancelWriting();
    out.commit();
    return false;
  }
  if (!out.commit()) {
    qCWarning(lcSettings) << "Settings file cannot be written:" << out.errorString();
    return false;
  }
  return true;
}

QCoro::Task<bool> initSettingsStore()
{
  const QString fallback = QDir(appDataDir()).filePath(QStringLiteral("secrets.json"));
  // Lives for the whole run.
  auto *store = new SettingsStore(SettingsStore::defaultFilePath(), makeSystemSecretStore(fallback));
  const bool loaded = co_await store->load();
  GlobalState::settingsStore = store;
  co_return loaded;
}

} // namespace tarvik
