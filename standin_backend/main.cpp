// norvane: the stand-in backend as a process of its own.

#include "standin_backend/standin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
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
  if (!portOk || port > 65535) {
    std::fprintf(stderr, "端口无效 / invalid port: %s\n", qPrintable(parser.value(portOption)));
    return 2;
  }

  standin::Options options;
  options.port = quint16(port);
  options.databasePath = parser.value(dbOption);
  standin::applyEnvironment(options);
  if (parser.isSet(openUserApiOption))
    options.openUserApi = true;
  // The shared key lies beside the executable, in the application's asset folder.
  const QString besideMe = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backend.json"));
  if (QFile::exists(besideMe))
    options.sharedKeyFile = besideMe;

  standin::Backend backend(options);
  QObject::connect(&backend, &standin::Backend::exitRequested, &app, &QCoreApplication::quit);
  const quint16 bound = backend.start();
  if (bound == 0) {
    std::fprintf(stderr, "后台服务无法在 127.0.0.1:%u 上启动 / cannot listen on 127.0.0.1:%u\n", port, port);
    return 1;
  }
  std::fprintf(stdout, "norvane listening on 127.0.0.1:%u\n", unsigned(bound));
  std::fflush(stdout);
  return app.exec();
}
