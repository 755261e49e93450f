/*
 * Turns JSON values into the plain values that pages and requests use, and builds the values
 * requests carry. Outside text is parsed through readJson. Reading a value as text, integer or
 * boolean falls back to a caller's value where it cannot be read. jsonText hands numbers and
 * booleans to partText, so a value reads the same on a page as in a form part. A file value is a
 * one-key map under kFileMarker holding path, name and size; the multipart encoder finds it with
 * isFileValue.
 */
#include "core/base/json.h"

#include "core/base/json_reader.h"
#include "core/base/multipart.h"

#include <QFileInfo>
#include <limits>

namespace tarvik {

namespace {

// The single key that marks a map as a file to upload. Chosen so that no wire key collides with it.
constexpr const char *kFileMarker = "__tarvik_file__";

// Cut toward zero when the real lies within qint64; NaN fails both comparisons.
std::optional<qint64> realToInt(double d)
{
  // Together with its negation, 2^63, this gives the half-open range [-2^63, 2^63) that a cast to
  // qint64 can hold: 9.3e18 fails, and -3.7 becomes -3.
  constexpr double lowest = -9223372036854775808.0; // -2^63, exactly representable
  if (!(d >= lowest && d < -lowest))
    return std::nullopt;
  return static_cast<qint64>(d);
}

bool isIntegerText(const QString &text)
{
  qsizetype i = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
  if (i == text.size())
    return false;
  for (; i < text.size(); ++i)
    if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
      return false;
  return true;
}

} // namespace

Json parseJson(std::string_view text)
{
  return readJson(text).value;
}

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

std::optional<qint64> jsonNumberToInt(const Json &value)
{
  // Unsigned is tested first so that 2^64-1 gives nothing instead of wrapping to a negative
  // number.
  if (value.is_number_unsigned()) {
    const quint64 n = value.get<quint64>();
    return n <= quint64(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(n)) : std::nullopt;
  }
  if (value.is_number_integer())
    return value.get<qint64>();
  if (value.is_number_float())
    return realToInt(value.get<double>());
  return std::nullopt;
}

qint64 jsonInt(const Json &value, qint64 fallback)
{
  if (value.is_number())
    return jsonNumberToInt(value).value_or(fallback);
  if (value.is_boolean())
    return value.get<bool>() ? 1 : 0;
  if (value.is_string()) {
    const QString text = toQString(value.get<std::string>()).trimmed();
    bool ok = false;
    if (isIntegerText(text)) {
      // Digits only: too many of them is out of range, not a real to round.
      const qint64 n = text.toLongLong(&ok);
      return ok ? n : fallback;
    }
    const double d = text.toDouble(&ok);
    if (ok)
      return realToInt(d).value_or(fallback);
  }
  return fallback;
}

bool jsonBool(const Json &value, bool fallback)
{
  if (value.is_boolean())
    return value.get<bool>();
  // Any nonzero number is true, 0.5 and -1 included. A string other than these words, such as
  // "yes", gives the fallback.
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

Json jsonIdList(const QList<qint64> &ids)
{
  Json list = Json::array();
  for (qint64 id : ids)
    list.push_back(id);
  return list;
}

Json jsonTextList(const QStringList &texts)
{
  Json list = Json::array();
  for (const QString &text : texts)
    list.push_back(toStd(text));
  return list;
}

const Json &jsonAt(const Json &map, const char *key)
{
  // Returned by reference, so it must outlive every caller; it is static and never written.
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
    // Either separator counts. With neither, cut is -1 and mid(0) keeps the whole path:
    // "C:\\a/b.png" gives "b.png", "b.png" stays "b.png".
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
  // Exactly one key and an object under the marker; a map with the marker and other keys is an
  // ordinary map.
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
