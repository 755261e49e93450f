// norvane: the stand-in backend as a process of its own.

#include "standin_backend/standin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#if !defined(_WIN32)
#include <QSocketNotifier>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT end the event loop like "api.exit" does, so that the backend closes its
// database cleanly (its write-ahead log folded in) instead of the process just vanishing. The
// handler only writes a byte; the loop reads it.
int g_quitPipe[2] = {-1, -1};

// Calls only write(), which may be called from a signal handler; the result is ignored because
// nothing useful can be done about it there.
void onQuitSignal(int)
{
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
}

void quitOnSignals(QCoreApplication &app)
{
  // SOCK_CLOEXEC keeps both ends out of any child process. If the pair cannot be made, no handler
  // is installed and SIGTERM and SIGINT keep their default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_quitPipe) != 0)
    return;
  auto *notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
  // The byte is never read, so the socket stays readable and the notifier would fire on every loop
  // pass; disabling it at the first signal makes quit() run only once.
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
    notifier->setEnabled(false);
    QCoreApplication::quit();
  });
  struct sigaction action = {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
  standin::returnFreedMemoryPromptly();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("norvane"));

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Port on 127.0.0.1 (default 16898; 0 picks a free one)."),
                                      QStringLiteral("N"), QStringLiteral("16898"));
  const QCommandLineOption dbOption(QStringLiteral("db"),
                                    QStringLiteral("SQLite database file (default: the per-user data folder)."),
                                    QStringLiteral("PATH"));
  const QCommandLineOption openUserApiOption(
      QStringLiteral("open-user-api"),
      QStringLiteral("Send forgotten passwords to the maker's site instead of the local reset."));
  parser.addOption(portOption);
  parser.addOption(dbOption);
  parser.addOption(openUserApiOption);
  parser.process(app);

  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  // A non-numeric value or one above 65535 exits with status 2 before anything starts; 0 passes
  // and goes to the backend as it is.
  if (!portOk || port > 65535) {
    std::fprintf(stderr, "端口无效 / invalid port: %s\n", qPrintable(parser.value(portOption)));
    return 2;
  }

  standin::Options options;
  options.port = quint16(port);
  options.databasePath = parser.value(dbOption);
  standin::applyEnvironment(options);
  // Set after applyEnvironment, so the flag, when given, wins over whatever the environment left
  // in openUserApi.
  if (parser.isSet(openUserApiOption))
    options.openUserApi = true;
  // The shared key lies beside the executable, in the application's asset folder.
  const QString besideMe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backend.json"));
  if (QFile::exists(besideMe))
    options.sharedKeyFile = besideMe;

  standin::Backend backend(options);
  // An exit request ends the event loop just as the signals do, so both ways return from
  // app.exec() below.
  QObject::connect(&backend, &standin::Backend::exitRequested, &app, &QCoreApplication::quit);
#if !defined(_WIN32)
  quitOnSignals(app);
#endif
  // start() returns the port actually bound, and 0 on failure; with --port 0 the error message
  // therefore names port 0.
  const quint16 bound = backend.start();
  if (bound == 0) {
    std::fprintf(stderr, "后台服务无法在 127.0.0.1:%u 上启动 / cannot listen on 127.0.0.1:%u\n", port, port);
    return 1;
  }
  // Flushed at once because stdout into a pipe is block-buffered, and a process reading for this
  // line would otherwise wait.
  std::fprintf(stdout, "norvane listening on 127.0.0.1:%u\n", unsigned(bound));
  std::fflush(stdout);
  return app.exec();
}
