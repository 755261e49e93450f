#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace tarvik {

class SecretStore;

// The per-user key-value store: one JSON file, loaded once, read from memory, every change written
// through a temporary file and a rename. Keys that hold secrets ("access_token", and the
// password entries that pages keep beside their JSON settings) never reach the file: they go to
// the SecretStore and are cached in memory after load().
class SettingsStore {
public:
  // `filePath` is the JSON file; `secrets` the credential store (not owned when null is given:
  // then secrets stay in memory only, which is what most tests want).
  SettingsStore(QString filePath, std::shared_ptr<SecretStore> secrets);
  ~SettingsStore();

  // Reads the file and the secret entries. A missing file is an empty store; a broken file is
  // kept aside (renamed) and the store starts empty. A secret found in plain text in the file
  // (written by an earlier build) is read, moved into the secret store and dropped from the file.
  // False only when the file exists but cannot be read; loadError() then says why.
  QCoro::Task<bool> load();
  QString loadError() const { return m_loadError; }

  std::optional<QString> readText(const QString &key) const;
  std::optional<qint64> readInt(const QString &key) const;
  std::optional<bool> readBool(const QString &key) const;
  // A JSON text decoded; the fallback when absent or not valid JSON.
  Json readJson(const QString &key, const Json &fallback = Json::object()) const;

  bool writeText(const QString &key, const QString &value);
  bool writeInt(const QString &key, qint64 value);
  bool writeBool(const QString &key, bool value);
  bool writeJson(const QString &key, const Json &value); // stored as compact JSON text
  bool remove(const QString &key);
  // Removes every key and every secret. The file is written first; when that fails, nothing is
  // removed (the token and the remembered passwords stay) and the result is false.
  bool clear();

  // Secrets that are not a whole settings key (a remembered password beside a JSON setting).
  std::optional<QString> readSecret(const QString &name) const;
  void writeSecret(const QString &name, const QString &value);
  void removeSecret(const QString &name);

  static bool isSecretKey(const QString &key); // "access_token"

  QString filePath() const { return m_filePath; }

  // The default file in the per-user application-data folder.
  static QString defaultFilePath();

private:
  bool save();
  bool writeFile(const QVariantMap &values, const QStringList &secretNames);
  QString m_filePath;
  QString m_loadError;
  std::shared_ptr<SecretStore> m_secrets;
  QVariantMap m_values; // typed values: QString, qint64, bool
  QHash<QString, QString> m_secretCache;
};

} // namespace tarvik

namespace tarvik {
// Opens the default store (system secret store behind it) into GlobalState::settingsStore.
QCoro::Task<bool> initSettingsStore();
} // namespace tarvik
