#include "core/base/secret_store.h"

#include "core/base/json.h"
#include "core/base/platform.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace tarvik {

Q_LOGGING_CATEGORY(lcSecrets, "tarvik.secrets")

namespace {

class MemorySecretStore final : public SecretStore {
public:
  QCoro::Task<std::optional<QString>> read(QString name) override
  {
    const auto it = m_values.constFind(name);
    co_return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  QCoro::Task<bool> write(QString name, QString value) override
  {
    m_values.insert(name, value);
    co_return true;
  }
  QCoro::Task<bool> remove(QString name) override
  {
    m_values.remove(name);
    co_return true;
  }

private:
  QHash<QString, QString> m_values;
};

class FileSecretStore final : public SecretStore {
public:
  explicit FileSecretStore(QString path) : m_path(std::move(path)) {}

  QCoro::Task<std::optional<QString>> read(QString name) override
  {
    const Json all = load();
    const Json &value = jsonAt(all, toStd(name).c_str());
    co_return value.is_string() ? std::optional<QString>(toQString(value.get<std::string>())) : std::nullopt;
  }
  QCoro::Task<bool> write(QString name, QString value) override
  {
    Json all = load();
    all[toStd(name)] = toStd(value);
    co_return save(all);
  }
  QCoro::Task<bool> remove(QString name) override
  {
    Json all = load();
    if (!all.contains(toStd(name)))
      co_return true;
    all.erase(toStd(name));
    co_return save(all);
  }

private:
  Json load() const
  {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
      return Json::object();
    const QByteArray raw = file.readAll();
    Json all = parseJson(raw);
    return all.is_object() ? all : Json::object();
  }

  bool save(const Json &all) const
  {
    makeOwnerOnlyFolder(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
      return false;
    // Owner only, before a single byte is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = QByteArray::fromStdString(all.dump(2));
    // A failed flush must not let commit() rename a cut-off file over the good one.
    if (file.write(data) != data.size() || !file.flush()) {
      file.cancelWriting();
      file.commit();
      return false;
    }
    if (!file.commit())
      return false;
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
  }

  QString m_path;
};

// The desktop credential store. QtKeychain does not use its own insecure fallback when no secret
// service runs (it only reports an error), so this store falls back to the owner-only file.
class SystemSecretStore final : public SecretStore {
public:
  explicit SystemSecretStore(QString fallbackPath) : m_fallbackPath(std::move(fallbackPath)) {}

  QCoro::Task<std::optional<QString>> read(QString name) override
  {
    if (!m_fallback) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
        job->setKey(name);
        const QKeychain::Error error = co_await run(job.get());
        if (error == QKeychain::NoError)
          co_return job->textData();
        if (error == QKeychain::EntryNotFound)
          break; // without a session some back ends say "not found": the file may hold it
        if (attempt == 1)
          useFallback(job->errorString());
      }
    }
    co_return co_await fallbackStore()->read(name);
  }

  QCoro::Task<bool> write(QString name, QString value) override
  {
    if (!m_fallback) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(kService);
        job->setKey(name);
        job->setTextData(value);
        const QKeychain::Error error = co_await run(job.get());
        if (error == QKeychain::NoError) {
          // A copy left in the file by a run without credential service is now stale.
          co_await fallbackStore()->remove(name);
          co_return true;
        }
        if (attempt == 1)
          useFallback(job->errorString());
      }
    }
    co_return co_await m_fallback->write(name, value);
  }

  QCoro::Task<bool> remove(QString name) override
  {
    if (!m_fallback) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        auto job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
        job->setKey(name);
        const QKeychain::Error error = co_await run(job.get());
        if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) {
          // A copy written in a run without credential service goes too.
          co_return co_await fallbackStore()->remove(name);
        }
        if (attempt == 1)
          useFallback(job->errorString());
      }
    }
    co_return co_await fallbackStore()->remove(name);
  }

private:
  static inline const QString kService = QStringLiteral("Tarvik");

  static QCoro::Task<QKeychain::Error> run(QKeychain::Job *job)
  {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Started from the event loop: a job may finish inside start(), before anyone listens.
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job->error();
  }

  // The owner-only file, also consulted while the credential store works: a run without a
  // credential service may have left the secret there.
  std::shared_ptr<SecretStore> fallbackStore()
  {
    if (!m_fileStore)
      m_fileStore = makeFileSecretStore(m_fallbackPath);
    return m_fileStore;
  }

  void useFallback(const QString &reason)
  {
    if (m_fallback)
      return;
    qCWarning(lcSecrets).noquote() << "No credential service answered (" << reason
                                   << "); secrets are kept in an owner-only file:" << m_fallbackPath;
    m_fallback = fallbackStore();
  }

  QString m_fallbackPath;
  std::shared_ptr<SecretStore> m_fallback; // set once the credential store has failed
  std::shared_ptr<SecretStore> m_fileStore;
};

} // namespace

std::shared_ptr<SecretStore> makeMemorySecretStore()
{
  return std::make_shared<MemorySecretStore>();
}

std::shared_ptr<SecretStore> makeFileSecretStore(const QString &filePath)
{
  return std::make_shared<FileSecretStore>(filePath);
}

std::shared_ptr<SecretStore> makeSystemSecretStore(const QString &fallbackFilePath)
{
  return std::make_shared<SystemSecretStore>(fallbackFilePath);
}

} // namespace tarvik
