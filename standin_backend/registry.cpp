/*
 * Builds JSON answers and keeps the registry the server looks things up in: method handlers with
 * their cost and access, schema SQL, numbered migrations, static and uploaded files, page makers
 * by path prefix, the guard with its open methods, and the status provider. Each method here takes
 * the single read-write lock m_lock, for writing when it changes something and for reading when it
 * looks something up. Static files built on demand are made outside the lock. Uploads live in a
 * store capped by total size that evicts the oldest first.
 */
#include "standin_backend/standin.h"

#include <QReadLocker>
#include <QWriteLocker>
#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace standin {

void reject(int code, const QString &msg)
{
  throw Rejection{code, msg};
}

Json ok(Json fields)
{
  // Keys in `fields` are assigned after the defaults, so a `code` or `msg` given there overrides
  // them.
  Json answer{{"code", 0}, {"msg", "操作成功"}};
  // A `fields` value that is not an object adds nothing.
  if (fields.is_object())
    for (auto &[key, value] : fields.items())
      answer[key] = std::move(value); // a list of thousands of records is not copied
  return answer;
}

Json fail(int code, const QString &msg)
{
  return Json{{"code", code}, {"msg", msg.toStdString()}};
}

QByteArray answerText(const Json &answer)
{
  // Compact output. With the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump
  // throw.
  return QByteArray::fromStdString(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Registry::add(const QString &method, Handler handler, Cost cost, Access access)
{
  QWriteLocker lock(&m_lock);
  // Two areas claiming one name would silently lose one of them.
  if (m_methods.contains(method))
    throw std::logic_error("standin: method registered twice: " + method.toStdString());
  m_methods.insert(method, std::make_shared<const Method>(Method{std::move(handler), cost, access}));
}

void Registry::replace(const QString &method, Handler handler)
{
  QWriteLocker lock(&m_lock);
  const auto it = m_methods.constFind(method);
  // An existing entry keeps its cost and access. A name not yet registered gets Quick and Writes.
  const Cost cost = it == m_methods.cend() ? Cost::Quick : it.value()->cost;
  const Access access = it == m_methods.cend() ? Access::Writes : it.value()->access;
  m_methods.insert(method, std::make_shared<const Method>(Method{std::move(handler), cost, access}));
}

const Handler *Registry::find(const QString &method) const
{
  QReadLocker lock(&m_lock);
  const auto it = m_methods.constFind(method);
  return it == m_methods.cend() ? nullptr : &it.value()->handler;
}

std::shared_ptr<const Registry::Method> Registry::method(const QString &method) const
{
  QReadLocker lock(&m_lock);
  // The shared_ptr keeps the Method alive even if a later replace swaps it out of the map.
  return m_methods.value(method);
}

QStringList Registry::methodNames() const
{
  QReadLocker lock(&m_lock);
  QStringList names = m_methods.keys();
  names.sort();
  return names;
}

void Registry::addSchema(const QString &sql)
{
  QWriteLocker lock(&m_lock);
  m_schema.append(sql);
}

QStringList Registry::schema() const
{
  QReadLocker lock(&m_lock);
  return m_schema;
}

void Registry::addMigration(int number, const QString &name, MigrationStep step)
{
  QWriteLocker lock(&m_lock);
  const bool nameTaken = std::any_of(m_migrations.cbegin(), m_migrations.cend(),
                                     [&](const auto &entry) { return entry.second.name == name; });
  // Numbers start at 1, names must not be empty, and both number and name must be unique. The
  // std::map keeps migrations ordered by number.
  if (number < 1 || name.isEmpty() || m_migrations.count(number) || nameTaken)
    throw std::logic_error("standin: migration number or name taken or invalid: " + std::to_string(number) + " " +
                           name.toStdString());
  m_migrations.emplace(number, Migration{name, std::move(step)});
}

void Registry::addMigration(int number, const QString &name, const QString &sql)
{
  // The SQL is captured by value and run through the Call the migration is given.
  addMigration(number, name, [sql](Call &call) { call.query(sql); });
}

std::map<int, Registry::Migration> Registry::migrations() const
{
  QReadLocker lock(&m_lock);
  return m_migrations;
}

struct Registry::StaticFile {
  QByteArray contentType;
  std::function<QByteArray()> make; // empty once made, or when given made
  std::once_flag made;
  QByteArray data;

  // Made at most once however many threads ask at the same moment; the others wait for it.
  QPair<QByteArray, QByteArray> get()
  {
    // std::call_once builds the data once. Clearing `make` afterwards releases whatever the maker
    // captured.
    std::call_once(made, [this] {
      if (make)
        data = make();
      make = nullptr;
    });
    return {data, contentType};
  }
};

void Registry::addStatic(const QString &path, QByteArray data, QByteArray contentType)
{
  // The file is built before the lock is taken, so the lock covers only the insert.
  auto file = std::make_shared<StaticFile>();
  file->contentType = std::move(contentType);
  file->data = std::move(data);
  QWriteLocker lock(&m_lock);
  m_statics.insert(path, std::move(file));
}

void Registry::addStatic(const QString &path, std::function<QByteArray()> make, QByteArray contentType)
{
  auto file = std::make_shared<StaticFile>();
  file->contentType = std::move(contentType);
  file->make = std::move(make);
  QWriteLocker lock(&m_lock);
  m_statics.insert(path, std::move(file));
}

std::optional<QPair<QByteArray, QByteArray>> Registry::staticFile(const QString &path) const
{
  std::shared_ptr<StaticFile> file;
  {
    QReadLocker lock(&m_lock);
    file = m_statics.value(path);
    // A static file wins over an upload at the same path.
    if (!file) {
      if (const auto it = m_uploads.constFind(path); it != m_uploads.cend())
        return it.value();
    }
  }
  // Made outside the lock: the other files are served meanwhile.
  if (file)
    return file->get();
  return std::nullopt;
}

void Registry::addUpload(const QString &path, QByteArray data, QByteArray contentType)
{
  const qint64 size = data.size();
  // A file larger than the whole cap is not stored, and nothing says so.
  if (size > maxUploadBytes)
    return;
  QWriteLocker lock(&m_lock);
  // Replacing a path first subtracts its old size and order entry, so the file is not counted
  // twice.
  if (const auto old = m_uploads.constFind(path); old != m_uploads.cend()) {
    m_uploadBytes -= old->first.size();
    m_uploads.erase(old);
    m_uploadOrder.removeOne(path);
  }
  // The oldest uploads are evicted until the new one fits. With a cap of 10 bytes holding files of
  // 4 and 5 bytes, adding 3 bytes evicts the 4-byte file and leaves 8.
  while (!m_uploadOrder.isEmpty() && m_uploadBytes + size > maxUploadBytes)
    m_uploadBytes -= m_uploads.take(m_uploadOrder.takeFirst()).first.size();
  m_uploads.insert(path, {std::move(data), std::move(contentType)});
  m_uploadOrder.append(path);
  m_uploadBytes += size;
}

qint64 Registry::uploadBytes() const
{
  QReadLocker lock(&m_lock);
  return m_uploadBytes;
}

QHash<QString, QPair<QByteArray, QByteArray>> Registry::statics() const
{
  // The map is copied under the lock. Files are then made outside it, as in staticFile.
  QHash<QString, std::shared_ptr<StaticFile>> files;
  {
    QReadLocker lock(&m_lock);
    files = m_statics;
  }
  QHash<QString, QPair<QByteArray, QByteArray>> all;
  for (auto it = files.cbegin(); it != files.cend(); ++it)
    all.insert(it.key(), it.value()->get());
  return all;
}

void Registry::addPages(const QString &prefix, PageMaker maker)
{
  QWriteLocker lock(&m_lock);
  m_pageMakers.append({prefix, std::move(maker)});
}

Registry::PageMaker Registry::pageMakerFor(const QString &path) const
{
  QReadLocker lock(&m_lock);
  // The longest prefix wins, whatever the order the areas registered in ("/upload/images/" over "/upload/").
  const QPair<QString, PageMaker> *best = nullptr;
  for (const auto &entry : m_pageMakers)
    if (path.startsWith(entry.first) && (!best || entry.first.size() > best->first.size()))
      best = &entry;
  // An empty PageMaker means no registered prefix matches the path.
  return best ? best->second : PageMaker();
}

void Registry::setGuard(Guard guard, QStringList openMethods)
{
  QWriteLocker lock(&m_lock);
  // The guard and the open-method list are replaced together under one lock.
  m_guard = std::move(guard);
  m_open = std::move(openMethods);
}

Registry::Guard Registry::guard() const
{
  QReadLocker lock(&m_lock);
  return m_guard;
}

bool Registry::isOpen(const QString &method) const
{
  QReadLocker lock(&m_lock);
  // Matches exact method names only.
  return m_open.contains(method);
}

void Registry::setStatusProvider(StatusProvider provider)
{
  QWriteLocker lock(&m_lock);
  m_status = std::move(provider);
}

Registry::StatusProvider Registry::statusProvider() const
{
  QReadLocker lock(&m_lock);
  return m_status;
}

} // namespace standin
