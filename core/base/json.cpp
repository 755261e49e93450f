#include "core/base/json.h"

#include "core/base/api_client.h"

#include <QFileInfo>

namespace tarvik {

namespace {
// The single key that marks a map as a file to upload. Chosen so that no wire key collides with it.
constexpr const char *kFileMarker = "__tarvik_file__";
} // namespace

QString jsonText(const Json &value, const QString &fallback)
{
  if (value.is_null())
    return fallback;
  if (value.is_string())
    return toQString(value.get<std::string>());
  if (value.is_number() || value.is_boolean())
    return partText(value);
  return toQString(value.dump());
}

qint64 jsonInt(const Json &value, qint64 fallback)
{
  if (value.is_number_integer())
    return value.get<qint64>();
  if (value.is_number_unsigned())
    return static_cast<qint64>(value.get<quint64>());
  if (value.is_number_float())
    return static_cast<qint64>(value.get<double>());
  if (value.is_boolean())
    return value.get<bool>() ? 1 : 0;
  if (value.is_string()) {
    const QString text = toQString(value.get<std::string>()).trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
      return n;
    const double d = text.toDouble(&ok);
    if (ok)
      return static_cast<qint64>(d);
  }
  return fallback;
}

bool jsonBool(const Json &value, bool fallback)
{
  if (value.is_boolean())
    return value.get<bool>();
  if (value.is_number())
    return value.get<double>() != 0;
  if (value.is_string()) {
    const QString text = toQString(value.get<std::string>()).trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
      return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text.isEmpty())
      return false;
  }
  return fallback;
}

const Json &jsonAt(const Json &map, const char *key)
{
  static const Json null;
  if (!map.is_object())
    return null;
  const auto it = map.find(key);
  return it == map.end() ? null : *it;
}

Json makeFileValue(const QString &path, const QString &fileName)
{
  QString name = fileName;
  if (name.isEmpty()) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    name = path.mid(cut + 1);
  }
  Json inner = Json::object();
  inner["path"] = toStd(path);
  inner["name"] = toStd(name);
  inner["size"] = QFileInfo(path).size();
  Json value = Json::object();
  value[kFileMarker] = std::move(inner);
  return value;
}

bool isFileValue(const Json &value)
{
  return value.is_object() && value.size() == 1 && value.contains(kFileMarker) && value[kFileMarker].is_object();
}

QString fileValuePath(const Json &value)
{
  return isFileValue(value) ? jsonText(jsonAt(value[kFileMarker], "path")) : QString();
}

QString fileValueName(const Json &value)
{
  return isFileValue(value) ? jsonText(jsonAt(value[kFileMarker], "name")) : QString();
}

} // namespace tarvik
