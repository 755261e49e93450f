#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tarvik {

// Request and answer maps, records and route arguments keep their keys in insertion order:
// the backend reads multipart parts in the order they come, and records are shown as listed.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s) { return QString::fromStdString(s); }
inline std::string toStd(const QString &s) { return s.toStdString(); }

// A value's text as a page shows it: strings as they are, numbers in decimal, null as "".
QString jsonText(const Json &value, const QString &fallback = {});
// A value as an integer: numbers, numeric strings and booleans; anything else gives the fallback.
qint64 jsonInt(const Json &value, qint64 fallback = 0);
bool jsonBool(const Json &value, bool fallback = false);
// `map[key]` without inserting: null when `map` is not an object or has no such key.
const Json &jsonAt(const Json &map, const char *key);

// A file to upload, as a request map value. The multipart encoder recognises it by its single
// marker key and sends the file's bytes as a file part.
Json makeFileValue(const QString &path, const QString &fileName = {});
bool isFileValue(const Json &value);
QString fileValuePath(const Json &value);
QString fileValueName(const Json &value);

} // namespace tarvik
