#pragma once

// Request bodies as the backend receives them: multipart/form-data (what the application sends)
// and x-www-form-urlencoded, split into parts and folded into one request map. Everything here is
// linear in the size of the body, bounded in nesting, and free of the database and the server, so
// it can be exercised on its own (the fuzz harness compiles these sources directly).

#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace standin {

using Json = nlohmann::ordered_json;

// Limits of one request. A body past `maxBodyBytes` is refused before it is read (HTTP 413); the
// others give a 400 answer with a Chinese message.
inline constexpr qint64 maxBodyBytes = 64LL * 1024 * 1024;
inline constexpr qsizetype maxParts = 10000;
inline constexpr qsizetype maxPartNameBytes = 1024;
inline constexpr int maxNestingDepth = 32;          // bracket segments after the first name ("a[b][c]" is 2)
inline constexpr qint64 maxHeaderBytes = 64 * 1024; // request line and headers of one HTTP request
// A connection whose header section has begun but not ended this long after is closed, so that
// clients holding half a request cannot keep connections open for good.
inline constexpr int headerDeadlineMs = 5000;
// The longest message of the status stream: a server's name (a longer one closes the stream).
inline constexpr qint64 maxStatusMessageBytes = 1024;

// One part of a multipart/form-data body.
struct FormPart {
  QString name;
  QString fileName; // empty for a text part
  QByteArray contentType;
  QByteArray data;
  bool hasFileName = false; // the part carried a filename parameter (it may be empty)
  bool isFile() const { return hasFileName || !fileName.isEmpty(); }
};

// Parses a multipart/form-data body; false (with `error`, a Chinese message) on a malformed body or
// one past the part limits. The boundary comes from `contentType` (quoted or not); a preamble and
// an epilogue are ignored; part contents are copied once from `body`.
bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormPart> &parts,
                    QString *error = nullptr);

// Parses an x-www-form-urlencoded body ("a=1&b=%E4%B8%AD"; "+" is a space) under the same limits.
bool parseUrlEncoded(const QByteArray &body, QList<FormPart> &parts, QString *error = nullptr);

// The parts folded into one map: repeated names become lists, "a[b][0][c]" paths become nested
// maps keyed by the bracket segments (numeric segments stay text keys: "0"). Text parts are JSON
// strings; file parts are {"file_name": ..., "size": ..., "content_type": ..., "data_base64": ...}.
// "a[]" appends to a list. When a name is used both as a plain value and as a bracket path ("a"
// and "a[b]"), the map wins. False (with `error`) when a name nests deeper than `maxNestingDepth`.
// Linear in the number of parts: keys are found through a hash, never by scanning a map.
bool foldParts(const QList<FormPart> &parts, Json &folded, QString *error = nullptr);

// Only the parts named in `names` folded, for the checks that run before the whole body is folded
// (the method and the access token).
Json foldNamed(const QList<FormPart> &parts, std::initializer_list<const char *> names);

} // namespace standin
