#pragma once

// Request bodies as the backend receives them: multipart/form-data (what the application sends)
// and x-www-form-urlencoded, split into parts and folded into one request map. Everything here is
// linear in the size of the body, bounded in nesting, and free of the database and the server, so
// it can be exercised on its own (the fuzz harness compiles these sources directly). A multipart
// body is read piece by piece as it arrives, each part's contents going straight to that part, so
// that the body itself is never held whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
// How the HTTP side bounds its connections beyond one request's limits. The defaults are those
// of a run; tests shorten the times and lower the cap to see them act.
struct HttpBounds {
  // A connection that has not begun a request this long after it opened, or this long after its
  // last answer went out, is closed (a client's keep-alive connects again, as Qt's does).
  int freshIdleMs = 10000;
  int keepAliveIdleMs = 30000;
  // Open connections at once, the status streams among them; at the cap no connection is accepted
  // until one closes or an idle one gives way. 0: from the process's descriptor limit.
  int connectionCap = 0;
  // A body that waited this long for its share of the body budget is refused unread.
  int budgetWaitMs = 30000;
  // A body must come at this rate on average, after a start of `bodyGraceMs`, or it is cut, so
  // that a trickle does not hold its share of the budget (or its connection) for good.
  int bodyGraceMs = 10000;
  qint64 minBodyBytesPerSecond = 64 * 1024;
  // A client that takes none of the answers written to it for this long is cut.
  int writeStallMs = 30000;
};
// The longest message of the status stream: a server's name (a longer one closes the stream).
inline constexpr qint64 maxStatusMessageBytes = 1024;
// The longest text field: no method takes a longer text (an article's content, the longest, is
// bounded well below it), and handlers read texts as QStrings, twice their size. A longer one is
// refused while the body arrives, before it is held (413).
inline constexpr qint64 maxTextPartBytes = 16LL * 1024 * 1024;
// Text fields are read as Qt reads UTF-8: each byte of an invalid sequence becomes U+FFFD, three
// bytes. A request whose texts would grow by more than this is refused instead (400).
inline constexpr qint64 maxRepairGrowthBytes = 1024 * 1024;

// One part of a form body.
struct FormPart {
  QString name;
  QString fileName; // empty for a text part
  QByteArray contentType;
  std::string data;                        // a text part's bytes
  bool hasFileName = false;                // the part carried a filename parameter (it may be empty)
  std::vector<std::uint8_t> fileData = {}; // a file part's bytes
  bool isFile() const { return hasFileName || !fileName.isEmpty(); }
};

// Reads a multipart/form-data body as it arrives, in pieces cut anywhere. The boundary comes from
// `contentType` (quoted or not); a preamble and an epilogue are ignored. `bodyBytes` is the length
// the body announced, or -1: a part that grows large takes room for what is left of the body at
// once, instead of growing by copies.
class MultipartReader {
public:
  explicit MultipartReader(const QByteArray &contentType, qint64 bodyBytes = -1);
  // False once the body is refused (malformed, or past the part limits); later pieces are ignored.
  bool feed(QByteArrayView piece);
  // The body has ended: false when it is incomplete.
  bool finish();
  // Why the body was refused (a Chinese message), and whether for its size (413) or its form (400).
  const QString &error() const { return m_error; }
  bool tooLarge() const { return m_tooLarge; }
  QList<FormPart> takeParts() { return std::move(m_parts); }

private:
  enum class State { Start, Preamble, AfterDelimiter, Padding, LineEnd, Headers, Content, Done, Failed };
  bool fail(const QString &error, bool forSize = false);
  // Consumes what it can of `data` (never empty) in the current state; returns how much it took.
  qsizetype step(QByteArrayView data);
  qsizetype stepStart(QByteArrayView data);
  qsizetype stepPreamble(QByteArrayView data);
  qsizetype stepAfterDelimiter(QByteArrayView data);
  qsizetype stepPadding(QByteArrayView data);
  qsizetype stepLineEnd(QByteArrayView data);
  qsizetype stepHeaders(QByteArrayView data);
  qsizetype stepContent(QByteArrayView data);
  bool headerLine(QByteArrayView line);
  bool append(QByteArrayView content);
  bool endPart();

  QByteArray m_delimiter;      // "--" boundary
  QByteArray m_innerDelimiter; // CRLF "--" boundary: a delimiter after the first
  State m_state = State::Start;
  QByteArray m_hold;        // bytes kept until the next piece tells what they are
  qsizetype m_holdSkip = 0; // leading bytes of `m_hold` that end the part's headers
  QByteArray m_line;        // a header line read so far
  FormPart m_part;
  bool m_hasDisposition = false;
  qint64 m_bodyBytes = -1;
  qint64 m_fed = 0;
  QList<FormPart> m_parts;
  QString m_error;
  bool m_tooLarge = false;
};

// A whole multipart/form-data body read at once: false (with `error`, a Chinese message) on a
// malformed body or one past the part limits. Part contents are copied once from `body`.
bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormPart> &parts,
                    QString *error = nullptr);

// Parses an x-www-form-urlencoded body ("a=1&b=%E4%B8%AD"; "+" is a space) under the same limits.
bool parseUrlEncoded(const QByteArray &body, QList<FormPart> &parts, QString *error = nullptr);

// The parts folded into one map: repeated names become lists, "a[b][0][c]" paths become nested
// maps keyed by the bracket segments (numeric segments stay text keys: "0"). Text parts are JSON
// strings (as Qt reads UTF-8: a leading byte order mark dropped, invalid sequences replaced); file
// parts are {"file_name": ..., "size": ..., "content_type": ..., "data": <binary>}. "a[]" appends
// to a list. When a name is used both as a plain value and as a bracket path ("a" and "a[b]"), the
// map wins. False (with `error`) when a name nests deeper than `maxNestingDepth` or the texts are
// not UTF-8 past `maxRepairGrowthBytes`. Linear in the number of parts: keys are found through a
// hash, never by scanning a map. The parts' contents move into the map: pass them with std::move.
bool foldParts(QList<FormPart> parts, Json &folded, QString *error = nullptr);

// Only the parts named in `names` folded, for the checks that run before the whole body is folded
// (the method and the access token).
Json foldNamed(const QList<FormPart> &parts, std::initializer_list<const char *> names);

// Whether `value` holds a file's bytes anywhere (a folded file part): such values are not written
// out as JSON, where each byte would take up to four.
bool holdsFileBytes(const Json &value);

} // namespace standin
