// Bringing a database up to the migrations of this build: numbered 1..N without a gap, each
// recorded by name when it runs, so that one added below an applied one is refused rather than
// silently skipped.

#include "standin_backend/backend_impl.h"

#include <QSqlError>
#include <algorithm>
#include <iterator>

namespace standin {

namespace {

// The numbers migrations had before they were numbered without gaps. A database of those builds
// holds one of them in user_version and no names; it applied every migration numbered up to it.
// Frozen: new migrations never appear here.
constexpr int earlierNumbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 40, 41, 50, 60, 61, 80, 81, 82, 90, 100};

constexpr auto migrationTable = "CREATE TABLE IF NOT EXISTS standin_migration ("
                                " number INTEGER PRIMARY KEY, name TEXT NOT NULL)";

int userVersion(QSqlDatabase db)
{
  QSqlQuery query(db);
  return query.exec(QStringLiteral("PRAGMA user_version")) && query.next() ? query.value(0).toInt() : 0;
}

// The names recorded for the numbers applied; nullopt when the table cannot be read.
std::optional<std::map<int, QString>> recordedNames(QSqlDatabase db)
{
  QSqlQuery query(db);
  if (!query.exec(QStringLiteral("SELECT number, name FROM standin_migration")))
    return std::nullopt;
  std::map<int, QString> names;
  while (query.next())
    names.emplace(query.value(0).toInt(), query.value(1).toString());
  return names;
}

void record(Call &call, int number, const QString &name)
{
  call.query(QStringLiteral("INSERT OR REPLACE INTO standin_migration (number, name) VALUES (?, ?)"), {number, name});
  call.query(QStringLiteral("PRAGMA user_version = %1").arg(number));
}

bool refuse(const QString &why)
{
  qWarning("standin: %s", qPrintable(why));
  return false;
}

} // namespace

bool runMigrations(Backend &backend, QSqlDatabase db, const std::map<int, Registry::Migration> &migrations)
{
  int expected = 1;
  for (const auto &[number, migration] : migrations) {
    if (number != expected)
      return refuse(QStringLiteral("数据库迁移的编号不连续：缺少第 %1 号（下一个是第 %2 号 %3）")
                        .arg(expected)
                        .arg(number)
                        .arg(migration.name));
    ++expected;
  }

  QSqlQuery create(db);
  if (!create.exec(QString::fromLatin1(migrationTable)))
    return refuse(QStringLiteral("无法建立数据库迁移记录表：%1").arg(create.lastError().text()));
  auto names = recordedNames(db);
  if (!names)
    return refuse(QStringLiteral("无法读取数据库迁移记录"));
  int version = userVersion(db);
  const Json noRequest = Json::object();

  // A database of the earlier numbering: its version says which migrations it has, once
  // translated; their names are recorded so the checks below hold for it too.
  if (names->empty() && version > 0) {
    const int applied = int(std::distance(
        std::begin(earlierNumbers), std::upper_bound(std::begin(earlierNumbers), std::end(earlierNumbers), version)));
    if (applied > int(migrations.size()))
      return refuse(QStringLiteral("数据库来自较新的版本（迁移第 %1 号），本程序只认识到第 %2 号")
                        .arg(applied)
                        .arg(migrations.size()));
    Call call{backend, noRequest, db};
    try {
      call.transaction([&] {
        for (int number = 1; number <= applied; ++number)
          record(call, number, migrations.at(number).name);
      });
    } catch (...) {
      return refuse(QStringLiteral("无法换算旧版数据库的迁移编号"));
    }
    version = applied;
    names = recordedNames(db);
    if (!names)
      return refuse(QStringLiteral("无法读取数据库迁移记录"));
  }

  // Every migration the database says it has must be this build's migration of that number.
  for (int number = 1; number <= version; ++number) {
    const auto registered = migrations.find(number);
    if (registered == migrations.end())
      return refuse(QStringLiteral("数据库来自较新的版本（迁移第 %1 号），本程序只认识到第 %2 号")
                        .arg(version)
                        .arg(migrations.size()));
    const auto recorded = names->find(number);
    if (recorded == names->end() || recorded->second != registered->second.name)
      return refuse(QStringLiteral("数据库迁移第 %1 号（%2）从未执行，而数据库已在第 %3 号：新的迁移须排在最后")
                        .arg(number)
                        .arg(registered->second.name)
                        .arg(version));
  }

  for (auto it = migrations.upper_bound(version); it != migrations.end(); ++it) {
    const auto &[number, migration] = *it;
    Call call{backend, noRequest, db};
    try {
      call.transaction([&] {
        migration.step(call);
        record(call, number, migration.name);
      });
    } catch (const Rejection &rejection) {
      return refuse(QStringLiteral("数据库迁移第 %1 号（%2）失败：%3").arg(number).arg(migration.name, rejection.msg));
    } catch (...) {
      return refuse(QStringLiteral("数据库迁移第 %1 号（%2）失败").arg(number).arg(migration.name));
    }
  }
  return true;
}

} // namespace standin
