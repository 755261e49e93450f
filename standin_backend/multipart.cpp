#include "standin_backend/form_data.h"

#include <QByteArrayView>
#include <algorithm>
#include <utility>

namespace standin {

namespace {

bool setError(QString *error, const QString &text)
{
  if (error)
    *error = text;
  return false;
}

QString tooManyParts()
{
  return QStringLiteral("请求参数过多（最多%1个）").arg(maxParts);
}

QString partNameTooLong()
{
  return QStringLiteral("参数名过长（最多%1字节）").arg(maxPartNameBytes);
}

// Reads one parameter value of a header (`name="..."` or `name=token`) starting at `pos`;
// quoted values may hold backslash escapes.
QByteArray readParamValue(QByteArrayView header, qsizetype &pos)
{
  QByteArray value;
  if (pos < header.size() && header[pos] == '"') {
    ++pos;
    while (pos < header.size() && header[pos] != '"') {
      if (header[pos] == '\\' && pos + 1 < header.size())
        ++pos;
      value += header[pos++];
    }
    if (pos < header.size())
      ++pos; // closing quote
    return value;
  }
  while (pos < header.size() && header[pos] != ';')
    value += header[pos++];
  return value.trimmed();
}

// Splits a header value into its parameters ("form-data; name=\"a\"; filename=\"b\"").
QList<QPair<QByteArray, QByteArray>> headerParams(QByteArrayView value, QByteArray *first = nullptr)
{
  QList<QPair<QByteArray, QByteArray>> params;
  qsizetype pos = 0;
  const qsizetype firstEnd = value.indexOf(';');
  if (first)
    *first = value.first(firstEnd < 0 ? value.size() : firstEnd).toByteArray().trimmed().toLower();
  if (firstEnd < 0)
    return params;
  pos = firstEnd + 1;
  while (pos < value.size()) {
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t' || value[pos] == ';'))
      ++pos;
    const qsizetype nameStart = pos;
    while (pos < value.size() && value[pos] != '=' && value[pos] != ';')
      ++pos;
    QByteArray name = value.sliced(nameStart, pos - nameStart).toByteArray().trimmed().toLower();
    QByteArray paramValue;
    if (pos < value.size() && value[pos] == '=') {
      ++pos;
      while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t'))
        ++pos;
      paramValue = readParamValue(value, pos);
    }
    if (!name.isEmpty())
      params.append({name, paramValue});
    // skip anything up to the next separator
    while (pos < value.size() && value[pos] != ';')
      ++pos;
  }
  return params;
}

QByteArray boundaryOf(const QByteArray &contentType)
{
  QByteArray kind;
  const auto params = headerParams(contentType, &kind);
  if (!kind.startsWith("multipart/"))
    return {};
  for (const auto &[name, value] : params)
    if (name == "boundary")
      return value;
  return {};
}

// RFC 5987 form (UTF-8''percent-encoded), used by some clients for file names.
QString decodeExtended(const QByteArray &value)
{
  const qsizetype quote = value.indexOf("''");
  const QByteArray encoded = quote < 0 ? value : value.mid(quote + 2);
  return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

QString textTooLong(const QString &name)
{
  return QStringLiteral("参数过长: %1（最多%2MB）").arg(name.left(64)).arg(maxTextPartBytes / (1024 * 1024));
}

QByteArray concatenation(const QByteArray &first, QByteArrayView second)
{
  QByteArray both;
  both.reserve(first.size() + second.size());
  both.append(first).append(second);
  return both;
}

// A part's storage takes room for the rest of the body at once when it passes this, and gives back
// what it took in excess when it ends.
constexpr qsizetype reserveStep = 1024 * 1024;

template <typename Storage>
void shrinkExcess(Storage &storage)
{
  if (storage.capacity() - storage.size() > size_t(reserveStep))
    storage.shrink_to_fit();
}

} // namespace

MultipartReader::MultipartReader(const QByteArray &contentType, qint64 bodyBytes) : m_bodyBytes(bodyBytes)
{
  const QByteArray boundary = boundaryOf(contentType);
  if (boundary.isEmpty()) {
    fail(QStringLiteral("请求不是 multipart/form-data 格式"));
    return;
  }
  if (boundary.size() > 200) {
    fail(QStringLiteral("multipart 分隔符过长"));
    return;
  }
  m_delimiter = "--" + boundary;
  m_innerDelimiter = "\r\n" + m_delimiter;
}

bool MultipartReader::fail(const QString &error, bool forSize)
{
  if (m_state != State::Failed) {
    m_state = State::Failed;
    m_error = error;
    m_tooLarge = forSize;
    m_hold.clear();
    m_line.clear();
    m_part = FormPart();
    m_parts.clear(); // what was read is given back at once
  }
  return false;
}

bool MultipartReader::feed(QByteArrayView piece)
{
  m_fed += piece.size();
  while (!piece.isEmpty() && m_state != State::Failed && m_state != State::Done)
    piece = piece.sliced(step(piece));
  return m_state != State::Failed;
}

bool MultipartReader::finish()
{
  switch (m_state) {
  case State::Done:
    return true;
  case State::Failed:
    return false;
  case State::Start:
  case State::Preamble:
    // What is held is shorter than a delimiter.
    return fail(QStringLiteral("multipart 正文缺少分隔符"));
  case State::AfterDelimiter:
  case State::Padding:
  case State::LineEnd:
    return fail(QStringLiteral("multipart 正文不完整"));
  case State::Headers:
    return fail(QStringLiteral("multipart 头部不完整"));
  case State::Content:
    return fail(QStringLiteral("multipart 正文缺少结束分隔符"));
  }
  return false;
}

// Each step consumes what it can decide on; what it cannot yet (the start of a possible delimiter)
// it keeps in `m_hold`. A step that consumes nothing moves to another state.
qsizetype MultipartReader::step(QByteArrayView data)
{
  switch (m_state) {
  case State::Start:
    return stepStart(data);
  case State::Preamble:
    return stepPreamble(data);
  case State::AfterDelimiter:
    return stepAfterDelimiter(data);
  case State::Padding:
    return stepPadding(data);
  case State::LineEnd:
    return stepLineEnd(data);
  case State::Headers:
    return stepHeaders(data);
  case State::Content:
    return stepContent(data);
  case State::Done:
  case State::Failed:
    break;
  }
  return data.size(); // an epilogue, or what follows a refusal: ignored
}

// The body starts with the first delimiter, or with a preamble before it.
qsizetype MultipartReader::stepStart(QByteArrayView data)
{
  const qsizetype need = m_delimiter.size() - m_hold.size();
  if (data.size() < need) {
    m_hold += data;
    return data.size();
  }
  if (concatenation(m_hold, data.first(need)) == m_delimiter) {
    m_hold.clear();
    m_state = State::AfterDelimiter;
    return need;
  }
  m_state = State::Preamble; // it reads what is held again
  return 0;
}

qsizetype MultipartReader::stepPreamble(QByteArrayView data)
{
  const qsizetype held = m_hold.size();
  const QByteArray work = concatenation(m_hold, data);
  m_hold.clear();
  const qsizetype at = work.indexOf(m_innerDelimiter);
  if (at >= 0) {
    m_state = State::AfterDelimiter;
    return at + m_innerDelimiter.size() - held;
  }
  m_hold = work.right(m_innerDelimiter.size() - 1);
  return data.size();
}

// "--" right after a delimiter closes the body; anything else starts a part's delimiter line.
qsizetype MultipartReader::stepAfterDelimiter(QByteArrayView data)
{
  if (!m_hold.isEmpty()) { // a first '-'
    if (data.front() != '-')
      return fail(QStringLiteral("multipart 正文不完整"));
    m_state = State::Done;
    return data.size();
  }
  if (data.front() != '-') {
    m_state = State::Padding;
    return 0;
  }
  if (data.size() == 1) {
    m_hold = "-";
    return 1;
  }
  if (data[1] != '-')
    return fail(QStringLiteral("multipart 正文不完整"));
  m_state = State::Done;
  return data.size();
}

// Transport padding after a delimiter.
qsizetype MultipartReader::stepPadding(QByteArrayView data)
{
  qsizetype n = 0;
  while (n < data.size() && (data[n] == ' ' || data[n] == '\t'))
    ++n;
  if (n < data.size())
    m_state = State::LineEnd;
  return n;
}

// The line break that ends a delimiter line: CRLF or LF.
qsizetype MultipartReader::stepLineEnd(QByteArrayView data)
{
  const bool afterReturn = !m_hold.isEmpty();
  if (afterReturn || data.front() == '\r') {
    const qsizetype next = afterReturn ? 0 : 1;
    if (next == data.size()) {
      m_hold = "\r";
      return 1;
    }
    if (data[next] != '\n')
      return fail(QStringLiteral("multipart 正文不完整"));
    m_hold.clear();
    m_state = State::Headers;
    return next + 1;
  }
  if (data.front() != '\n')
    return fail(QStringLiteral("multipart 正文不完整"));
  m_state = State::Headers;
  return 1;
}

qsizetype MultipartReader::stepHeaders(QByteArrayView data)
{
  const qsizetype lineEnd = data.indexOf('\n');
  if (lineEnd < 0) {
    m_line += data;
    return data.size();
  }
  QByteArrayView line = data.first(lineEnd);
  if (!m_line.isEmpty()) {
    m_line += line;
    line = m_line;
  }
  const bool crlf = line.endsWith('\r');
  if (crlf)
    line.chop(1);
  if (line.isEmpty()) {
    if (!m_hasDisposition)
      return fail(QStringLiteral("multipart 部分缺少 Content-Disposition"));
    m_state = State::Content;
    // A CRLF that ends the headers may also begin the delimiter of an empty part.
    if (crlf) {
      m_hold = "\r\n";
      m_holdSkip = 2;
    }
  } else if (!headerLine(line)) {
    return 0;
  }
  m_line.clear();
  return lineEnd + 1;
}

bool MultipartReader::headerLine(QByteArrayView line)
{
  const qsizetype colon = line.indexOf(':');
  if (colon <= 0)
    return fail(QStringLiteral("multipart 头部格式错误"));
  const QByteArray headerName = line.first(colon).toByteArray().trimmed().toLower();
  const QByteArrayView headerValue = line.sliced(colon + 1);
  if (headerName == "content-disposition") {
    QByteArray kind;
    const auto params = headerParams(headerValue.toByteArray().trimmed(), &kind);
    if (kind != "form-data")
      return fail(QStringLiteral("multipart 部分不是 form-data"));
    bool hasName = false;
    for (const auto &[name, value] : params) {
      if (name == "name") {
        if (value.size() > maxPartNameBytes)
          return fail(partNameTooLong());
        m_part.name = QString::fromUtf8(value);
        hasName = true;
      } else if (name == "filename" && m_part.fileName.isEmpty()) {
        m_part.fileName = QString::fromUtf8(value);
        m_part.hasFileName = true;
      } else if (name == "filename*") {
        m_part.fileName = decodeExtended(value);
        m_part.hasFileName = true;
      }
    }
    if (!hasName)
      return fail(QStringLiteral("multipart 部分缺少名称"));
    m_hasDisposition = true;
  } else if (headerName == "content-type") {
    m_part.contentType = headerValue.toByteArray().trimmed();
  }
  return true;
}

// A part's contents, up to the next delimiter, which must start on its own line.
qsizetype MultipartReader::stepContent(QByteArrayView data)
{
  const qsizetype held = m_hold.size();
  const qsizetype skip = std::exchange(m_holdSkip, 0);
  const QByteArray both = held > 0 ? concatenation(m_hold, data) : QByteArray();
  const QByteArrayView work = held > 0 ? QByteArrayView(both) : data;
  m_hold.clear();
  const qsizetype end = work.indexOf(m_innerDelimiter);
  if (end >= 0) {
    if (end > skip && !append(work.sliced(skip, end - skip)))
      return data.size();
    if (!endPart())
      return data.size();
    m_state = State::AfterDelimiter;
    return end + m_innerDelimiter.size() - held;
  }
  // The last bytes may begin a delimiter that the next piece completes.
  const qsizetype safe = work.size() - std::min(work.size(), m_innerDelimiter.size() - 1);
  if (safe > skip) {
    if (!append(work.sliced(skip, safe - skip)))
      return data.size();
    m_hold = work.sliced(safe).toByteArray();
  } else {
    m_hold = work.toByteArray();
    m_holdSkip = skip;
  }
  return data.size();
}

bool MultipartReader::append(QByteArrayView content)
{
  // At most what is left of the body can follow: past a megabyte, that room is taken at once.
  const qint64 rest = m_bodyBytes < 0 ? 0 : std::max<qint64>(0, m_bodyBytes - m_fed) + m_innerDelimiter.size();
  if (m_part.isFile()) {
    auto &bytes = m_part.fileData;
    if (rest > 0 && bytes.size() < size_t(reserveStep) && bytes.size() + size_t(content.size()) >= size_t(reserveStep))
      bytes.reserve(bytes.size() + size_t(content.size()) + size_t(rest));
    bytes.insert(bytes.end(), content.begin(), content.end());
    return true;
  }
  std::string &text = m_part.data;
  if (qint64(text.size()) + content.size() > maxTextPartBytes)
    return fail(textTooLong(m_part.name), true);
  if (rest > 0 && text.size() < size_t(reserveStep) && text.size() + size_t(content.size()) >= size_t(reserveStep))
    text.reserve(size_t(std::min<qint64>(qint64(text.size()) + content.size() + rest, maxTextPartBytes)));
  text.append(content.data(), size_t(content.size()));
  return true;
}

bool MultipartReader::endPart()
{
  if (m_parts.size() == maxParts)
    return fail(tooManyParts());
  shrinkExcess(m_part.data);
  shrinkExcess(m_part.fileData);
  m_parts.append(std::move(m_part));
  m_part = FormPart();
  m_hasDisposition = false;
  return true;
}

bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormPart> &parts, QString *error)
{
  parts.clear();
  MultipartReader reader(contentType, body.size());
  if (!reader.feed(body) || !reader.finish())
    return setError(error, reader.error());
  parts = reader.takeParts();
  return true;
}

bool parseUrlEncoded(const QByteArray &body, QList<FormPart> &parts, QString *error)
{
  parts.clear();
  // "+" is a space in form bodies; percent escapes are decoded after that, so "%2B" stays a plus.
  const auto decode = [](QByteArrayView raw) {
    QByteArray text = raw.toByteArray();
    text.replace('+', ' ');
    return QByteArray::fromPercentEncoding(text);
  };
  for (qsizetype start = 0; start < body.size();) {
    qsizetype end = body.indexOf('&', start);
    if (end < 0)
      end = body.size();
    const QByteArrayView pair = QByteArrayView(body).sliced(start, end - start);
    start = end + 1;
    if (pair.isEmpty())
      continue;
    const qsizetype equals = pair.indexOf('=');
    const QByteArray name = decode(equals < 0 ? pair : pair.first(equals));
    if (name.size() > maxPartNameBytes)
      return setError(error, partNameTooLong());
    if (parts.size() == maxParts)
      return setError(error, tooManyParts());
    const QByteArray value = equals < 0 ? QByteArray() : decode(pair.sliced(equals + 1));
    if (value.size() > maxTextPartBytes)
      return setError(error, textTooLong(QString::fromUtf8(name)));
    parts.append(FormPart{QString::fromUtf8(name), {}, {}, value.toStdString()});
  }
  return true;
}

} // namespace standin
