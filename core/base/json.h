#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
// Complete before any comparison template meets it (QtTest compares qfloat16 against every type).
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include <QtCore/qfloat16.h>

namespace tarvik {

// Request and answer maps, records and route arguments keep their keys in insertion order:
// the backend reads multipart parts in the order they come, and records are shown as listed.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s)
{
  return QString::fromStdString(s);
}
inline std::string toStd(const QString &s)
{
  return s.toStdString();
}

// How deep arrays and objects from outside (backend answers, files on disk) may nest. Copying,
// comparing and writing out a value recurse once per level, so deeper input is refused as a whole.
constexpr int kMaxJsonDepth = 256;

// Decodes outside JSON text: discarded (`is_discarded()`) when it is not JSON or nests deeper than
// kMaxJsonDepth. Never throws.
Json parseJson(std::string_view text);
inline Json parseJson(const QByteArray &text)
{
  return parseJson(std::string_view(text.constData(), size_t(text.size())));
}

// A value's text as a page shows it: strings as they are, numbers in decimal, null as "".
QString jsonText(const Json &value, const QString &fallback = {});
// A value as an integer: numbers, numeric strings and booleans; reals are cut toward zero.
// Anything else, and any number outside the range of qint64 (1e300, 2^64, NaN), gives the fallback.
qint64 jsonInt(const Json &value, qint64 fallback = 0);
// A JSON number as an integer under the same rules; nothing for other values.
std::optional<qint64> jsonNumberToInt(const Json &value);
bool jsonBool(const Json &value, bool fallback = false);
// Ids as a JSON array of numbers, in their order.
Json jsonIdList(const QList<qint64> &ids);
// An id that may be unset: the number, or null.
inline Json jsonIdOrNull(const std::optional<qint64> &id)
{
  return id ? Json(*id) : Json();
}
Json jsonTextList(const QStringList &texts);
// `map[key]` without inserting: null when `map` is not an object or has no such key.
const Json &jsonAt(const Json &map, const char *key);

// A file to upload, as a request map value. The multipart encoder recognises it by its single
// marker key and sends the file's bytes as a file part.
Json makeFileValue(const QString &path, const QString &fileName = {});
bool isFileValue(const Json &value);
QString fileValuePath(const Json &value);
QString fileValueName(const Json &value);

} // namespace tarvik
