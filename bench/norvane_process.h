#pragma once

// The built stand-in as a process of its own (norvane), for the benches that measure it from the
// outside: its database made and filled by the bench, the stand-in started on it and asked over
// loopback HTTP. A bench that includes
// this defines TARVIK_BENCH_ASSET_DIR, the build's asset folder; TARVIK_ASSET_DIR takes its place.

#include "tests/support/multipart_post.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

using Fields = QList<QPair<QString, QString>>;

[[noreturn]] inline void fail(const char *what)
{
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

inline QString norvaneProgram()
{
  return qEnvironmentVariable("TARVIK_ASSET_DIR", QStringLiteral(TARVIK_BENCH_ASSET_DIR)) + QStringLiteral("/norvane");
}

// Starts `standin` on the database at `path` (without sample data), on a free port: the port.
inline quint16 startNorvane(QProcess &standin, const QString &path)
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARVIK_STANDIN_SAMPLE_DATA"), QStringLiteral("0"));
  standin.setProcessEnvironment(env);
  standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  standin.start(norvaneProgram(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), path});
  if (!standin.waitForReadyRead(30000))
    fail("the stand-in did not start");
  const quint16 port = quint16(standin.readLine().trimmed().split(':').last().toUInt());
  if (port == 0)
    fail("the stand-in did not listen");
  return port;
}

// A new database at `path` with the stand-in's tables and its sample data: it starts and leaves.
inline void makeDatabase(const QString &path)
{
  QProcess standin;
  standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  standin.start(norvaneProgram(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), path});
  if (!standin.waitForReadyRead(30000))
    fail("the stand-in did not start");
  standin.terminate();
  standin.waitForFinished(10000);
}

inline void exec(QSqlQuery &q, const QString &sql)
{
  if (!q.exec(sql)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    std::exit(1);
  }
}

// Runs `use` on a connection of the bench's own to the database at `path`, while no stand-in runs
// on it.
template <typename Use>
void withDatabase(const QString &path, Use use)
{
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(path);
    if (!db.open())
      fail("cannot open the database");
    use(db);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

// `count` articles of about `bytes` of text each in place of the sample articles, the log folded
// into the database after, as an operator's library would be.
inline void fillArticles(const QString &path, int count, qint64 bytes)
{
  withDatabase(path, [&](QSqlDatabase &db) {
    QSqlQuery q(db);
    exec(q, QStringLiteral("BEGIN"));
    exec(q, QStringLiteral("DELETE FROM articles"));
    const QString paragraph =
        QStringLiteral("<p>%1</p>\n").arg(QStringLiteral("绿茶细嫩，水温以八十度左右为宜。").repeated(6));
    const QString content = paragraph.repeated(std::max<qint64>(1, bytes / paragraph.toUtf8().size()));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO articles (title, content, description, keywords, cate_ids, status)"
                                  " VALUES (?, ?, ?, '[\"绿茶\",\"冲泡\"]', '[6]', 1)"));
    for (int i = 1; i <= count; ++i) {
      insert.addBindValue(QStringLiteral("文章%1").arg(i));
      insert.addBindValue(content);
      insert.addBindValue(QStringLiteral("摘要%1").arg(i));
      if (!insert.exec())
        fail("filling failed");
    }
    exec(q, QStringLiteral("COMMIT"));
    exec(q, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  });
}

// Posts `fields` and waits for the answer's body.
inline QByteArray answerOf(QNetworkAccessManager &manager, quint16 port, const Fields &fields)
{
  QNetworkReply *reply = testing::postMultipart(manager, port, fields);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  reply->deleteLater();
  return reply->readAll();
}

} // namespace bench
