#include "standin_backend/standin.h"

#include <QSqlError>
#include <QSqlRecord>

namespace standin {

void reject(int code, const QString &msg)
{
  throw Rejection{code, msg};
}

Json ok(Json fields)
{
  Json answer{{"code", 0}, {"msg", "操作成功"}};
  if (fields.is_object())
    for (auto &[key, value] : fields.items())
      answer[key] = value;
  return answer;
}

Json fail(int code, const QString &msg)
{
  return Json{{"code", code}, {"msg", msg.toStdString()}};
}

QByteArray answerText(const Json &answer)
{
  return QByteArray::fromStdString(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Registry::add(const QString &method, Handler handler)
{
  m_handlers.insert(method, std::move(handler));
}

const Handler *Registry::find(const QString &method) const
{
  const auto it = m_handlers.constFind(method);
  return it == m_handlers.cend() ? nullptr : &it.value();
}

void Registry::addSchema(const QString &sql)
{
  m_schema.append(sql);
}

void Registry::addStatic(const QString &path, QByteArray data, QByteArray contentType)
{
  m_statics.insert(path, {std::move(data), std::move(contentType)});
}

namespace {

// The scalar behind a key: the value itself, or the first of repeated parts.
const Json *scalarOf(const Json &req, const char *key)
{
  if (!req.is_object())
    return nullptr;
  const auto it = req.find(key);
  if (it == req.end())
    return nullptr;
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
    return QString::fromStdString(value->get<std::string>());
  if (value->is_number() || value->is_boolean())
    return QString::fromStdString(value->dump());
  return std::nullopt;
}

std::optional<qint64> integerOf(const QString &text)
{
  bool ok = false;
  const qint64 number = text.trimmed().toLongLong(&ok);
  if (ok)
    return number;
  // "3.0" from clients that write whole reals with a fraction
  const double real = text.trimmed().toDouble(&ok);
  if (ok && real == double(qint64(real)))
    return qint64(real);
  return std::nullopt;
}

std::optional<qint64> integerOf(const Json *value)
{
  if (value && value->is_number_integer())
    return value->get<qint64>();
  const auto text = textOf(value);
  return text ? integerOf(*text) : std::nullopt;
}

QString keyName(const char *key)
{
  return QString::fromUtf8(key);
}

} // namespace

bool Call::has(const char *key) const
{
  return req.is_object() && req.contains(key);
}

QString Call::text(const char *key, const QString &fallback) const
{
  return textOf(scalarOf(req, key)).value_or(fallback);
}

qint64 Call::integer(const char *key, qint64 fallback) const
{
  return integerOf(scalarOf(req, key)).value_or(fallback);
}

bool Call::isInteger(const char *key) const
{
  return integerOf(scalarOf(req, key)).has_value();
}

bool Call::boolean(const char *key, bool fallback) const
{
  const Json *value = scalarOf(req, key);
  if (value && value->is_boolean())
    return value->get<bool>();
  const auto text = textOf(value);
  if (!text)
    return fallback;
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
  if (value.is_array()) {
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
  if (t.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("参数不能为空: %1").arg(keyName(key)));
  return t;
}

qint64 Call::needInt(const char *key) const
{
  const auto number = integerOf(needText(key));
  if (!number)
    reject(BadRequestCode, QStringLiteral("参数必须是整数: %1").arg(keyName(key)));
  return *number;
}

std::optional<qint64> Call::optInt(const char *key) const
{
  const auto t = textOf(scalarOf(req, key));
  if (!t || t->trimmed().isEmpty())
    return std::nullopt;
  const auto number = integerOf(*t);
  if (!number)
    reject(BadRequestCode, QStringLiteral("参数必须是整数: %1").arg(keyName(key)));
  return number;
}

QList<qint64> Call::intList(const char *key) const
{
  QList<qint64> numbers;
  for (const QString &item : list(key)) {
    const auto number = integerOf(item);
    if (!number)
      reject(BadRequestCode, QStringLiteral("参数必须是整数列表: %1").arg(keyName(key)));
    numbers.append(*number);
  }
  return numbers;
}

Json Call::needJson(const char *key) const
{
  if (!has(key))
    reject(BadRequestCode, QStringLiteral("缺少参数: %1").arg(keyName(key)));
  const Json &value = req.at(key);
  if (value.is_object() || value.is_array())
    return value;
  const QString t = needText(key);
  Json parsed = Json::parse(t.toStdString(), nullptr, false);
  if (parsed.is_discarded())
    reject(BadRequestCode, QStringLiteral("参数不是有效的 JSON: %1").arg(keyName(key)));
  return parsed;
}

QByteArray Call::fileBytes(const char *key) const
{
  const Json *value = scalarOf(req, key);
  if (!value || !value->is_object() || !value->contains("data_base64") || !(*value)["data_base64"].is_string())
    return {};
  return QByteArray::fromBase64(QByteArray::fromStdString((*value)["data_base64"].get<std::string>()));
}

QSqlQuery Call::query(const QString &sql, const QVariantList &values) const
{
  QSqlQuery q(db);
  if (!q.prepare(sql)) {
    qWarning("standin: cannot prepare a statement: %s", qPrintable(q.lastError().text()));
    reject(InternalErrorCode, QStringLiteral("数据库错误"));
  }
  for (int i = 0; i < values.size(); ++i) {
    // A null QString means "no text" here, not SQL NULL (use QVariant() for that).
    const QVariant &value = values[i];
    q.bindValue(i, value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QStringLiteral("")) : value);
  }
  if (!q.exec()) {
    qWarning("standin: a statement failed: %s", qPrintable(q.lastError().text()));
    reject(InternalErrorCode, QStringLiteral("数据库错误"));
  }
  return q;
}

Json rowToJson(const QSqlQuery &query)
{
  Json row = Json::object();
  const QSqlRecord record = query.record();
  for (int i = 0; i < record.count(); ++i) {
    const QVariant value = query.value(i);
    const std::string name = record.fieldName(i).toStdString();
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
      row[name] = value.toString().toStdString();
    }
  }
  return row;
}

Json rowsToJson(QSqlQuery &query)
{
  Json rows = Json::array();
  while (query.next())
    rows.push_back(rowToJson(query));
  return rows;
}

} // namespace standin
