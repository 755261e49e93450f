#include "standin_backend/clock.h"
#include "standin_backend/excel_sheet.h"
#include "standin_backend/standin.h"
#include "standin_backend/website_selection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// SQL and TDK runs on websites: the backend prepares them for a selection (the domains, a script
// skeleton, the current TDK lines), takes the script or the lines, and runs them as tasks on the
// websites. The stand-in reaches no website database: it checks what it is sent, records every
// run in `web_runs` and shows it as a task. The Excel road writes a template for the selection's
// domains and reads a dropped workbook back into a per-website script.

namespace standin {

namespace {

const char *const runSchema[] = {
    // Every statement block and TDK line a website was sent, in order.
    "CREATE TABLE IF NOT EXISTS web_runs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, web_id INTEGER NOT NULL, body TEXT NOT NULL,"
    " created_at INTEGER NOT NULL)",
    // The parts of a website's TDK that the website record does not hold (its title does).
    "CREATE TABLE IF NOT EXISTS web_tdk ("
    " web_id INTEGER PRIMARY KEY REFERENCES websites(id) ON DELETE CASCADE, subtitle TEXT NOT NULL DEFAULT '',"
    " keywords TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '')",
};

constexpr qsizetype kMaxScriptLength = 4 * 1024 * 1024;
constexpr int kMaxTdkLines = 100;
constexpr int kMaxExcelRows = 20000;
constexpr qint64 kMaxExcelBytes = 20 * 1024 * 1024;

const QString kTemplateStatement = QStringLiteral("update `table` set `key`=\"value\" where `id` = 1;");

void record(const Call &call, const QString &kind, qint64 webId, const QString &body)
{
  call.query(QStringLiteral("INSERT INTO web_runs (kind, web_id, body, created_at) VALUES (?, ?, ?, ?)"),
             {kind, webId, body, nowSecs()});
}

WebsiteTask runTask(const QString &kind, const QString &step)
{
  WebsiteTask task;
  task.kind = kind;
  task.steps = {step};
  task.durationMs = 3000;
  return task;
}

// ---- SQL ----------------------------------------------------------------------------------------

// A statement as a website database would take it: one of the usual verbs first.
bool looksLikeSql(const QString &statement)
{
  static const QRegularExpression verb(
      QStringLiteral("^(select|insert|update|delete|replace|alter|create|drop|truncate|set|rename)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return verb.match(statement).hasMatch();
}

QStringList statementsOf(const QStringList &lines)
{
  QStringList statements;
  for (const QString &line : lines) {
    const QString statement = line.trimmed();
    if (statement.isEmpty())
      continue;
    if (!looksLikeSql(statement))
      reject(BadRequestCode, QStringLiteral("SQL语法错误：%1").arg(statement.left(80)));
    statements.append(statement);
  }
  return statements;
}

Json webSqlMake(Call &call)
{
  const QString script = call.needText("script");
  const QList<WebsiteDomains> sites = websiteDomains(call, selectedWebsiteIds(call, true));
  Json domains = Json::array();
  QString skeleton;
  for (const WebsiteDomains &site : sites) {
    const QString domain = site.domains.value(0);
    domains.push_back(domain.toStdString());
    if (!skeleton.isEmpty())
      skeleton += u'\n';
    skeleton += domain + u'\n';
  }
  // A script already typed is handed back as it is; otherwise one block per website to fill in.
  return ok({{"script", (script.trimmed().isEmpty() ? skeleton : script).toStdString()}, {"domain_list", domains}});
}

Json webSqlRun(Call &call)
{
  const QString script = call.needText("script");
  const bool allSame = requestFlag(call, "all_same", false);
  if (script.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入执行脚本"));
  if (script.size() > kMaxScriptLength)
    reject(TooLargeCode, QStringLiteral("SQL脚本过长"));
  const QList<WebsiteDomains> sites = websiteDomains(call, selectedWebsiteIds(call, true));
  QStringList lines = script.split(u'\n');
  while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
    lines.removeFirst();

  QList<WebsiteDomains> targets = sites;
  if (!allSame) {
    // A block for one website: its domain on the first line, then its statements.
    const QString domain = lines.isEmpty() ? QString() : lines.takeFirst().trimmed().toLower();
    targets.clear();
    for (const WebsiteDomains &site : sites)
      if (site.domains.contains(domain))
        targets.append(site);
    if (targets.isEmpty())
      reject(NotFoundCode, QStringLiteral("网站%1不在所选网站中").arg(domain.left(80)));
  }
  const QStringList statements = statementsOf(lines);
  if (statements.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入SQL语句"));
  const QString body = statements.join(u'\n');
  call.transaction([&] {
    for (const WebsiteDomains &site : targets) {
      record(call, QStringLiteral("sql"), site.id, body);
      startWebsiteTask(call, site.id, runTask(QStringLiteral("sql"), QStringLiteral("正在执行SQL脚本")));
    }
  });
  return ok({{"msg", QStringLiteral("已提交%1个网站的SQL脚本").arg(targets.size()).toStdString()}});
}

Json webSqlExcelDemo(Call &call)
{
  QList<QStringList> rows{{QStringLiteral("网站域名"), QStringLiteral("SQL语句（一行一条，同一网站可占多行）")}};
  for (const QString &domain : call.list("domain_list")) {
    const QString clean = domain.trimmed();
    if (!clean.isEmpty())
      rows.append({clean, kTemplateStatement});
  }
  if (rows.size() == 1)
    rows.append({QStringLiteral("xxx.com"), kTemplateStatement});
  const QString folder = call.backend.dataFolder() + QStringLiteral("/excel");
  if (!makePrivateFolder(folder))
    reject(InternalErrorCode, QStringLiteral("无法创建保存目录"));
  const QString path = QDir::toNativeSeparators(
      folder + QStringLiteral("/SQL范本-%1.xlsx").arg(nowDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))));
  if (!writeExcelSheet(path, QStringLiteral("SQL"), rows))
    reject(InternalErrorCode, QStringLiteral("EXCEL范本保存失败"));
  return ok({{"excel_path", path.toStdString()}});
}

Json webSqlExcelMake(Call &call)
{
  const QString path = call.needNonEmpty("excel_path");
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.isFile())
    reject(NotFoundCode, QStringLiteral("EXCEL文档不存在"));
  if (!info.fileName().endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
    reject(BadRequestCode, QStringLiteral("请检查EXCEL文档类型是否正确"));
  if (info.size() > kMaxExcelBytes)
    reject(TooLargeCode, QStringLiteral("EXCEL文档不能超过20MB"));
  ExcelReadNotes notes;
  // The script the rows make is bounded like a typed one, so the workbook's text is bounded by it.
  const ExcelReadLimits limits{.maxTextChars = kMaxScriptLength, .maxCellChars = kMaxScriptLength};
  const auto rows = readExcelSheet(info.absoluteFilePath(), 2, kMaxExcelRows, &notes, limits);
  if (notes.refusal == ExcelRefusal::Inflated)
    reject(TooLargeCode, QStringLiteral("EXCEL文档解压后超过100MB，无法读取"));
  if (notes.refusal != ExcelRefusal::None)
    reject(TooLargeCode, excelRefusalMessage(notes.refusal, limits));
  if (!rows)
    reject(BadRequestCode, QStringLiteral("EXCEL文档读取失败，请检查文档格式"));
  // Rows are never cut silently: a longer workbook is refused with what would have been left out.
  if (notes.moreLeftOut)
    reject(TooLargeCode, QStringLiteral("EXCEL文档最多读取%1行，另有%2行以上未读取，请拆分后分别导入")
                             .arg(kMaxExcelRows)
                             .arg(std::max<qint64>(notes.rowsLeftOut, 1)));
  if (notes.rowsLeftOut > 0)
    reject(TooLargeCode, QStringLiteral("EXCEL文档最多读取%1行，另有%2行未读取，请拆分后分别导入")
                             .arg(kMaxExcelRows)
                             .arg(notes.rowsLeftOut));

  // Column A names the website (an empty cell continues the one above), column B holds one
  // statement. A statement's own line breaks become spaces, so that no cell can split a block.
  QStringList order;
  QHash<QString, QStringList> statements;
  QString current;
  for (int r = 0; r < rows->size(); ++r) {
    const QStringList &row = rows->at(r);
    const QString domain = row.value(0).trimmed().toLower();
    if (r == 0 && !domain.contains(u'.'))
      continue; // the header
    if (!domain.isEmpty())
      current = domain;
    QString statement = row.value(1);
    statement.replace(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+")), QStringLiteral(" "));
    statement = statement.trimmed();
    if (current.isEmpty() || statement.isEmpty())
      continue;
    if (!statements.contains(current))
      order.append(current);
    statements[current].append(statement);
  }
  if (order.isEmpty())
    reject(BadRequestCode, QStringLiteral("EXCEL文档中没有SQL语句"));
  QStringList blocks;
  for (const QString &domain : order)
    blocks.append(domain + u'\n' + statements.value(domain).join(u'\n'));
  const QString script = blocks.join(QStringLiteral("\n\n"));
  if (script.size() > kMaxScriptLength)
    reject(TooLargeCode, QStringLiteral("SQL脚本不能超过%1个字符，请拆分后导入").arg(kMaxScriptLength));
  return ok({{"script", script.toStdString()}});
}

// ---- TDK ----------------------------------------------------------------------------------------

// A field as a TDK line can carry it: on one line, without the separator.
QString lineField(QString text)
{
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
  if (text.contains(u'\r') || text.contains(u'\n'))
    text.replace(lineBreaks, QStringLiteral(" "));
  while (text.contains(QStringLiteral("||")))
    text.replace(QStringLiteral("||"), QStringLiteral("|"));
  return text;
}

Json webTdkMake(Call &call)
{
  Filter filter;
  filter.idIn(QStringLiteral("w.id"), selectedWebsiteIds(call, true));
  QSqlQuery q =
      call.query(QStringLiteral("SELECT w.domain, w.title, COALESCE(t.subtitle, ''), COALESCE(t.keywords, ''),"
                                " COALESCE(t.description, '') FROM websites w LEFT JOIN web_tdk t ON t.web_id = w.id") +
                     filter.where() + QStringLiteral(" ORDER BY w.id"),
                 filter.values());
  Json lines = Json::array();
  while (q.next()) {
    QStringList fields{splitDomains(Json(q.value(0).toString().toStdString())).value(0)};
    for (int i = 1; i < 5; ++i)
      fields.append(lineField(q.value(i).toString()));
    lines.push_back(fields.join(QStringLiteral("||")).toStdString());
  }
  return ok({{"tdk_list", lines}});
}

Json webTdkRun(Call &call)
{
  const QStringList lines = call.list("tdk_list");
  if (lines.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入网站TDK"));
  if (lines.size() > kMaxTdkLines)
    reject(BadRequestCode, QStringLiteral("每次最多提交%1行").arg(kMaxTdkLines));
  struct Change {
    qint64 webId;
    QStringList fields;
    QString line;
  };
  // Every line is checked before anything is applied: a refused batch changes nothing.
  QList<Change> changes;
  for (int i = 0; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QStringLiteral("||"));
    if (fields.size() != 5)
      reject(BadRequestCode, QStringLiteral("第%1行格式错误：%2").arg(i + 1).arg(lines[i].left(80)));
    const QString domain = fields[0].trimmed().toLower();
    QSqlQuery q =
        call.query(QStringLiteral("SELECT web_id FROM web_domains WHERE domain = ? ORDER BY web_id LIMIT 1"), {domain});
    if (!q.next())
      reject(NotFoundCode, QStringLiteral("网站%1不存在").arg(domain.left(80)));
    changes.append({q.value(0).toLongLong(), fields, lines[i]});
  }
  call.transaction([&] {
    for (const Change &change : changes) {
      const QString title = change.fields[1].trimmed();
      if (!title.isEmpty())
        call.query(QStringLiteral("UPDATE websites SET title = ? WHERE id = ?"), {title, change.webId});
      call.query(QStringLiteral("INSERT INTO web_tdk (web_id, subtitle, keywords, description) VALUES (?, ?, ?, ?)"
                                " ON CONFLICT (web_id) DO UPDATE SET subtitle = excluded.subtitle,"
                                " keywords = excluded.keywords, description = excluded.description"),
                 {change.webId, change.fields[2].trimmed(), change.fields[3].trimmed(), change.fields[4].trimmed()});
      record(call, QStringLiteral("tdk"), change.webId, change.line);
      startWebsiteTask(call, change.webId, runTask(QStringLiteral("tdk"), QStringLiteral("正在设置网站TDK")));
    }
  });
  return ok({{"msg", QStringLiteral("已提交%1个网站的TDK").arg(changes.size()).toStdString()}});
}

} // namespace

void registerWebRunMethods(Registry &r)
{
  r.addSchema(runSchema);
  r.add(QStringLiteral("web.sql.make"), webSqlMake, Cost::Slow);
  r.add(QStringLiteral("web.sql.run"), webSqlRun, Cost::Slow);
  r.add(QStringLiteral("web.sql.excel.demo"), webSqlExcelDemo, Cost::Slow);
  r.add(QStringLiteral("web.sql.excel.make"), webSqlExcelMake, Cost::Slow);
  r.add(QStringLiteral("web.tdk.make"), webTdkMake, Cost::Slow);
  r.add(QStringLiteral("web.tdk.run"), webTdkRun);
}

} // namespace standin
