#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace tarvik {

// The platform's protected per-user storage for the access token and remembered passwords.
class SecretStore {
public:
  virtual ~SecretStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
  virtual QCoro::Task<bool> write(QString name, QString value) = 0;
  virtual QCoro::Task<bool> remove(QString name) = 0;
};

// Memory only: tests, and the last resort when nothing else works.
std::shared_ptr<SecretStore> makeMemorySecretStore();
// A file readable only by the user (0600) in the application-data folder.
std::shared_ptr<SecretStore> makeFileSecretStore(const QString &filePath);
// The desktop credential store through QtKeychain; falls back to the file store (with one warning
// in the log) when no credential service answers.
std::shared_ptr<SecretStore> makeSystemSecretStore(const QString &fallbackFilePath);

} // namespace tarvik
