// What a handler reads from its request and how it reaches the database.

#include "standin_backend/standin.h"
#include "standin_backend/write_turns.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace standin {

namespace {

// The scalar behind a key: the value itself, or the first of repeated parts.
const Json *scalarOf(const Json &req, const char *key)
{
  // A request that is not an object has no keys, so every reader below sees the key as absent.
  if (!req.is_object())
    return nullptr;
  const auto it = req.find(key);
  if (it == req.end())
    return nullptr;
  // Repeated form parts arrive as an array and only the first counts: {"id": ["7", "9"]} reads as
  // "7", and an empty array reads as absent.
  const Json *value = &*it;
  if (value->is_array()) {
    if (value->empty())
      return nullptr;
    value = &value->front();
  }
  return value;
}

std::optional<QString> textOf(const Json *value)
{
  if (!value)
    return std::nullopt;
  if (value->is_string())
    return QString::fromStdString(value->get_ref<const std::string &>());
  // Numbers and booleans come back as their JSON text (3 gives "3", true gives "true"); null,
  // objects and arrays give nothing.
  if (value->is_number() || value->is_boolean())
    return QString::fromStdString(value->dump());
  return std::nullopt;
}

// A whole real in the range of qint64: 2^63 itself is out (it is the first value past the top).
std::optional<qint64> wholeReal(double real)
{
  // top is 2^63, which a double holds exactly, so ">= top" refuses it, and -top (qint64's minimum)
  // still converts exactly.
  constexpr double top = 9223372036854775808.0;
  // Infinities, NaN and fractions fail: 3.5 gives nothing, 3.0 gives 3.
  if (!std::isfinite(real) || real < -top || real >= top || real != std::trunc(real))
    return std::nullopt;
  return qint64(real);
}

QString keyName(const char *key)
{
  return QString::fromUtf8(key);
}

} // namespace

std::optional<qint64> integerOf(const QString &text)
{
  bool ok = false;
  const QString trimmed = text.trimmed();
  // toLongLong takes an optional sign and decimal digits in range, and fails on overflow instead
  // of clamping.
  const qint64 number = trimmed.toLongLong(&ok);
  if (ok)
    return number;
  // Digits that do not fit are out of range; a real would round them into it.
  const QStringView magnitude =
      trimmed.startsWith(u'-') || trimmed.startsWith(u'+') ? QStringView(trimmed).mid(1) : QStringView(trimmed);
  // "-9223372036854775809" fails toLongLong, but as a double it would round to -2^63 and pass
  // wholeReal, so all-digit text stops here.
  if (!magnitude.isEmpty() && std::all_of(magnitude.cbegin(), magnitude.cend(), [](QChar c) { return c.isDigit(); }))
    return std::nullopt;
  // "3.0" from clients that write whole reals with a fraction
  const double real = trimmed.toDouble(&ok);
  return ok ? wholeReal(real) : std::nullopt;
}

std::optional<qint64> integerOf(const Json &value)
{
  // Unsigned values above qint64's maximum are refused, not wrapped: 2^63 gives nothing.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number <= std::uint64_t(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(number))
                                                                       : std::nullopt;
  }
  if (value.is_number_integer())
    return value.get<qint64>();
  if (value.is_number_float())
    return wholeReal(value.get<double>());
  // Strings take the text path, so "42" and " 42 " both give 42.
  if (value.is_string())
    return integerOf(QString::fromStdString(value.get<std::string>()));
  return std::nullopt;
}

Json idArray(const QList<qint64> &ids)
{
  return Json(std::vector<qint64>(ids.cbegin(), ids.cend()));
}

std::optional<Json> parseJsonBounded(const std::string &text, int maxDepth)
{
  // A local type, so that only this abort is caught below and no other exception.
  struct TooDeep {};
  try {
    Json parsed = Json::parse(
        text,
        [maxDepth](int depth, Json::parse_event_t event, Json &) {
          // A container opening at depth maxDepth or more stops the parse, which bounds nesting
          // while the text is still being read.
          if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
              depth >= maxDepth)
            throw TooDeep{};
          // Returning true keeps every value, so the whole document is built.
          return true;
        },
        false);
    // The last argument turns off parse exceptions: bad syntax gives a discarded value, which is
    // mapped to nothing here.
    if (parsed.is_discarded())
      return std::nullopt;
    return parsed;
  } catch (const TooDeep &) {
    return std::nullopt;
  }
}

bool Call::has(const char *key) const
{
  // True even when the value is null or an empty array, which scalarOf treats as absent.
  return req.is_object() && req.contains(key);
}

QString Call::text(const char *key, const QString &fallback) const
{
  // Absent, null, object or empty-array values all give the fallback.
  return textOf(scalarOf(req, key)).value_or(fallback);
}

namespace {

// Keys that name records ("id", "web_id", "gid", "check_ids", "cid_list", ...): some part of the
// name ends with "id" or "ids". No record has an id below 0, and a handler that reads 0 and below
// as "new" must not take -5 for it.
bool namesRecords(const char *key)
{
  // "check_ids" splits into "check" and "ids", and "cid_list" into "cid" and "list"; a plain part
  // such as "valid" also ends with "id" and counts.
  for (const QByteArray &part : QByteArray(key).split('_'))
    if (part.endsWith("id") || part.endsWith("ids"))
      return true;
  return false;
}

qint64 checkedId(const char *key, qint64 number)
{
  // Only record keys refuse negatives; a key such as "offset" keeps -5.
  if (number < 0 && namesRecords(key))
    reject(BadRequestCode, QStringLiteral("参数不能为负数: %1").arg(keyName(key)));
  return number;
}

} // namespace

qint64 Call::integer(const char *key, qint64 fallback) const
{
  const Json *value = scalarOf(req, key);
  const auto number = value ? integerOf(*value) : std::nullopt;
  // A present value that is not an integer ("abc") falls back quietly, unlike needInt and optInt,
  // which reject it.
  return number ? checkedId(key, *number) : fallback;
}

bool Call::boolean(const char *key, bool fallback) const
{
  const Json *value = scalarOf(req, key);
  if (value && value->is_boolean())
    return value->get<bool>();
  const auto text = textOf(value);
  if (!text)
    return fallback;
  // " TRUE " and "1" give true; "false", "0" and blank give false; "yes", or a JSON 1.0 (text
  // "1.0"), gives the fallback.
  const QString t = text->trimmed().toLower();
  if (t == u"true" || t == u"1")
    return true;
  if (t == u"false" || t == u"0" || t.isEmpty())
    return false;
  return fallback;
}

QStringList Call::list(const char *key) const
{
  QStringList items;
  if (!has(key))
    return items;
  const Json &value = req.at(key);
  // Unlike scalarOf, every part is kept; items that give no text (null, objects) are dropped
  // without an error, and a single scalar becomes a one-item list.
  if (value.is_array()) {
    items.reserve(qsizetype(value.size()));
    for (const Json &item : value)
      if (auto t = textOf(&item))
        items.append(*t);
  } else if (auto t = textOf(&value)) {
    items.append(*t);
  }
  return items;
}

QString Call::needText(const char *key) const
{
  const Json *value = scalarOf(req, key);
  // A missing key and a present value that is not a scalar get different messages.
  if (!value)
    reject(BadRequestCode, QStringLiteral("缺少参数: %1").arg(keyName(key)));
  const auto t = textOf(value);
  if (!t)
    reject(BadRequestCode, QStringLiteral("参数格式错误: %1").arg(keyName(key)));
  return *t;
}

QString Call::needNonEmpty(const char *key) const
{
  const QString t = needText(key);
  // Whitespace-only text is refused, but the untrimmed text is what comes back.
  if (t.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("参数不能为空: %1").arg(keyName(key)));
  return t;
}

qint64 Call::needInt(const char *key) const
{
  // Reads through text, so a JSON 3.0 becomes "3.0" and then 3, while true becomes "true" and is
  // rejected.
  const auto number = integerOf(needText(key));
  if (!number)
    reject(BadRequestCode, QStringLiteral("参数必须是整数: %1").arg(keyName(key)));
  return checkedId(key, *number);
}

std::optional<qint64> Call::optInt(const char *key) const
{
  const auto t = textOf(scalarOf(req, key));
  // Blank text counts as absent, so page="" takes the default, but "x" is rejected.
  if (!t || t->trimmed().isEmpty())
    return std::nullopt;
  const auto number = integerOf(*t);
  if (!number)
    reject(BadRequestCode, QStringLiteral("参数必须是整数: %1").arg(keyName(key)));
  return checkedId(key, *number);
}

QList<qint64> Call::intList(const char *key) const
{
  const QStringList items = list(key);
  QList<qint64> numbers;
  numbers.reserve(items.size());
  // One bad item rejects the whole list; no partial list is returned.
  for (const QString &item : items) {
    const auto number = integerOf(item);
    if (!number)
      reject(BadRequestCode, QStringLiteral("参数必须是整数列表: %1").arg(keyName(key)));
    numbers.append(checkedId(key, *number));
  }
  return numbers;
}

Json Call::needJson(const char *key) const
{
  if (!has(key))
    reject(BadRequestCode, QStringLiteral("缺少参数: %1").arg(keyName(key)));
  const Json &value = req.at(key);
  // Objects and arrays are taken as they are; a string is parsed as JSON text under the depth
  // bound, and a number such as 5 reads as its text "5".
  if (value.is_object() || value.is_array())
    return value;
  auto parsed = parseJsonBounded(needText(key).toStdString());
  if (!parsed)
    reject(BadRequestCode, QStringLiteral("参数不是有效的 JSON: %1").arg(keyName(key)));
  return std::move(*parsed);
}

namespace {

// The bytes of a file part: as the form brought them ("data"), or as a Base64 text ("data_base64",
// how callers inside the process hand files over).
const Json *fileDataOf(const Json &req, const char *key, bool *base64)
{
  // Only an object-valued part counts; binary "data" is preferred over "data_base64" when both are
  // present.
  const Json *value = scalarOf(req, key);
  if (!value || !value->is_object())
    return nullptr;
  if (const auto it = value->find("data"); it != value->end() && it->is_binary()) {
    *base64 = false;
    return &*it;
  }
  if (const auto it = value->find("data_base64"); it != value->end() && it->is_string()) {
    *base64 = true;
    return &*it;
  }
  return nullptr;
}

} // namespace

bool Call::hasFile(const char *key) const
{
  // The flag is needed by fileDataOf's signature and is not read here.
  bool base64 = false;
  return fileDataOf(req, key, &base64) != nullptr;
}

QByteArray Call::fileBytes(const char *key) const
{
  bool base64 = false;
  const Json *data = fileDataOf(req, key, &base64);
  if (!data)
    return {};
  if (base64)
    return QByteArray::fromBase64(QByteArray::fromStdString(data->get_ref<const std::string &>()));
  const auto &bytes = data->get_binary();
  return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

qint64 Call::fileSize(const char *key) const
{
  bool base64 = false;
  const Json *data = fileDataOf(req, key, &base64);
  if (!data)
    return 0;
  if (!base64)
    return qint64(data->get_binary().size());
  const std::string &text = data->get_ref<const std::string &>();
  qint64 padding = 0;
  // At most two trailing '=' count as padding.
  for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it)
    ++padding;
  // Every 4 characters give 3 bytes, and a partial group gives its share: 8 characters ending in
  // "==" give 6 - 2 = 4, and 6 unpadded characters give 3 + 6/4 = 4.
  return qint64(text.size()) / 4 * 3 + (qint64(text.size()) % 4 * 3) / 4 - padding;
}

Paging Call::paging(qint64 defaultLimit, qint64 maxLimit, const char *pageKey, const char *limitKey) const
{
  Paging paging;
  // The page defaults to 1 and the limit to defaultLimit; blank values take the defaults, and 0 or
  // negatives are rejected below.
  paging.page = optInt(pageKey).value_or(1);
  if (paging.page < 1)
    reject(BadRequestCode, QStringLiteral("页码必须大于0"));
  paging.limit = optInt(limitKey).value_or(defaultLimit);
  if (paging.limit < 1 || paging.limit > maxLimit)
    reject(BadRequestCode, QStringLiteral("每页数量必须在1到%1之间").arg(maxLimit));
  // A page beyond any real list reads past its end (an empty page), never a wrapped offset.
  const qint64 before = paging.page - 1;
  // Checked before multiplying: page 2^62 with limit 4 gives before = 2^62 - 1, which exceeds
  // (2^63 - 1) / 4, so the offset clamps to the maximum.
  paging.offset = before > std::numeric_limits<qint64>::max() / paging.limit ? std::numeric_limits<qint64>::max()
                                                                             : before * paging.limit;
  return paging;
}

QSqlQuery Call::query(const QString &sql, const QVariantList &values) const
{
  // The write transaction opens before the first statement runs, so even a method's first read
  // falls inside it.
  openMethodTransaction();
  QSqlQuery q(db);
  // Rows are read once, in order: nothing is kept for stepping back.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) {
    qWarning("standin: cannot prepare a statement: %s", qPrintable(q.lastError().text()));
    reject(InternalErrorCode, QStringLiteral("数据库错误"));
  }
  // Values bind by position: values[i] fills the i-th placeholder.
  for (int i = 0; i < values.size(); ++i) {
    // A null QString means "no text" here, not SQL NULL (use QVariant() for that).
    const QVariant &value = values[i];
    q.bindValue(i, value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                                     : value);
  }
  if (!q.exec()) {
    qWarning("standin: a statement failed: %s", qPrintable(q.lastError().text()));
    reject(InternalErrorCode, QStringLiteral("数据库错误"));
  }
  return q;
}

void Call::openMethodTransaction() const
{
  // Only writing methods open one, once per call, and not when a transaction() is already open.
  if (!writes || m_methodTransaction || transactionDepth > 0)
    return;
  // Taken at the method's first statement, not at its start: a method that parses a file first
  // does not hold the lock meanwhile.
  m_methodTransaction = true;
  ++transactionDepth;
  try {
    const WriteTurns::Waiting waiting(writeTurns(backend));
    query(QStringLiteral("BEGIN IMMEDIATE"));
  } catch (...) {
    m_methodTransaction = false;
    --transactionDepth;
    throw;
  }
}

bool Call::endMethodTransaction(bool commit) const
{
  if (!m_methodTransaction)
    return true;
  m_methodTransaction = false;
  // The depth drops to zero whole, whatever transaction() left behind.
  transactionDepth = 0;
  QSqlQuery end(db);
  // A commit that succeeds gives true; one that fails is logged, rolled back and gives false; a
  // requested rollback gives true.
  if (commit && end.exec(QStringLiteral("COMMIT")))
    return true;
  if (commit)
    qWarning("standin: a commit failed: %s", qPrintable(end.lastError().text()));
  QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
  return !commit;
}

void Call::transaction(const std::function<void()> &body) const
{
  // In a writing method this bumps the depth to 1, so the body gets a savepoint instead of a
  // second BEGIN; in a reading method the depth stays 0 and BEGIN IMMEDIATE runs below.
  openMethodTransaction();
  // The outermost level takes the write lock at once: a read that later turns into a write could
  // otherwise fail at once when another connection wrote in between.
  const QString savepoint = QStringLiteral("standin_%1").arg(transactionDepth);
  if (transactionDepth == 0) {
    const WriteTurns::Waiting waiting(writeTurns(backend));
    query(QStringLiteral("BEGIN IMMEDIATE"));
  } else {
    query(QStringLiteral("SAVEPOINT ") + savepoint);
  }
  ++transactionDepth;
  try {
    body();
  } catch (...) {
    // Only this level is undone: a savepoint is rolled back to and released, the outer transaction
    // stays open, and the exception goes on to the caller.
    --transactionDepth;
    QSqlQuery undo(db);
    if (transactionDepth == 0) {
      undo.exec(QStringLiteral("ROLLBACK"));
    } else {
      undo.exec(QStringLiteral("ROLLBACK TO ") + savepoint);
      undo.exec(QStringLiteral("RELEASE ") + savepoint);
    }
    throw;
  }
  --transactionDepth;
  // Success releases this level's savepoint, or commits when this was the outermost level.
  query(transactionDepth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint);
}

void Call::deferOnce(int ms) const
{
  // The first run throws the Deferral, and the rerun, marked deferred, passes; ms of 0 or less
  // never defers.
  if (!deferred && ms > 0)
    throw Deferral{ms};
}

QString Call::sessionKey() const
{
  // The caller's own session key wins over the backend's.
  return callerSessionKey.isEmpty() ? backend.sessionKey() : callerSessionKey;
}

Json rowToJson(const QSqlQuery &query)
{
  Json row = Json::object();
  const QSqlRecord record = query.record();
  for (int i = 0; i < record.count(); ++i) {
    const QVariant value = query.value(i);
    const std::string name = record.fieldName(i).toStdString();
    // SQL NULL becomes JSON null, whatever the column's declared type.
    if (value.isNull()) {
      row[name] = nullptr;
      continue;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      row[name] = value.toLongLong();
      break;
    case QMetaType::Double:
      row[name] = value.toDouble();
      break;
    case QMetaType::Bool:
      row[name] = value.toBool();
      break;
    default:
      // Every other type, including text and dates, is written as its QString text.
      row[name] = value.toString().toStdString();
    }
  }
  return row;
}

Json rowsToJson(QSqlQuery &query)
{
  Json rows = Json::array();
  // Steps on from the query's current position, so rows already read are left out and the query
  // ends up consumed.
  while (query.next())
    rows.push_back(rowToJson(query));
  return rows;
}

} // namespace standin
