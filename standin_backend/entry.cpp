// The stand-in backend as a library: the application loads it and calls `start`, which runs the
// backend inside the application's process on a thread of its own.

#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#define TARVIK_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define TARVIK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

std::atomic<bool> g_started{false};

// The folder this library was loaded from: the asset folder that also holds backend.json.
QString libraryFolder()
{
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&libraryFolder), &module))
    return {};
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&libraryFolder), &info) == 0 || !info.dli_fname)
    return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

} // namespace

TARVIK_EXPORT void start()
{
  // The host application's event loop drives nothing here, but Qt needs its application object.
  if (!QCoreApplication::instance())
    return;
  if (g_started.exchange(true))
    return;
  // The allocator's settings are the process's, made by its executable's `main` (the
  // application's), not by a library it loads.

  standin::Options options;
  standin::applyEnvironment(options);
  const QString keyFile = QDir(libraryFolder()).filePath(QStringLiteral("backend.json"));
  if (QFileInfo::exists(keyFile))
    options.sharedKeyFile = keyFile;

  auto *thread = new QThread();
  thread->setObjectName(QStringLiteral("tarvik-backend"));
  // A plain object living on the backend thread carries the start-up call there, so that the
  // backend, its sockets and its database connection all belong to that thread.
  auto *anchor = new QObject();
  anchor->moveToThread(thread);
  QObject::connect(thread, &QThread::started, anchor, [anchor, options] {
    auto *backend = new standin::Backend(options, anchor);
    // "api.exit" ends the service, never the host application.
    QObject::connect(backend, &standin::Backend::exitRequested, backend, &standin::Backend::stop);
    if (backend->start() == 0)
      qWarning("standin: the backend could not start listening");
  });
  QObject::connect(
      QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
      [thread, anchor] {
        // Tear the backend down on its own thread, then let the thread end.
        QMetaObject::invokeMethod(
            anchor,
            [anchor] {
              const QObjectList children = anchor->children();
              qDeleteAll(children);
            },
            Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait(3000);
        delete anchor;
        delete thread;
      },
      Qt::DirectConnection);
  thread->start();
}
