#include "standin_backend/form_data.h"

#include <QByteArrayView>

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

} // namespace

bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormPart> &parts, QString *error)
{
  parts.clear();
  const QByteArray boundary = boundaryOf(contentType);
  if (boundary.isEmpty())
    return setError(error, QStringLiteral("请求不是 multipart/form-data 格式"));
  if (boundary.size() > 200)
    return setError(error, QStringLiteral("multipart 分隔符过长"));

  const QByteArray delimiter = "--" + boundary;
  const QByteArray innerDelimiter = "\r\n" + delimiter;
  const QByteArrayView data(body);

  // The first delimiter may follow a preamble, which is ignored.
  qsizetype pos;
  if (data.startsWith(delimiter))
    pos = delimiter.size();
  else {
    pos = data.indexOf(innerDelimiter);
    if (pos < 0)
      return setError(error, QStringLiteral("multipart 正文缺少分隔符"));
    pos += innerDelimiter.size();
  }

  while (true) {
    if (data.sliced(pos).startsWith("--"))
      return true; // closing delimiter; the epilogue is ignored
    // transport padding, then the line break that ends the delimiter line
    while (pos < data.size() && (data[pos] == ' ' || data[pos] == '\t'))
      ++pos;
    if (data.sliced(pos).startsWith("\r\n"))
      pos += 2;
    else if (data.sliced(pos).startsWith("\n"))
      pos += 1;
    else
      return setError(error, QStringLiteral("multipart 正文不完整"));

    // headers of this part
    FormPart part;
    bool hasDisposition = false;
    while (true) {
      qsizetype lineEnd = data.indexOf('\n', pos);
      if (lineEnd < 0)
        return setError(error, QStringLiteral("multipart 头部不完整"));
      QByteArrayView line = data.sliced(pos, lineEnd - pos);
      if (line.endsWith('\r'))
        line.chop(1);
      pos = lineEnd + 1;
      if (line.isEmpty())
        break;
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0)
        return setError(error, QStringLiteral("multipart 头部格式错误"));
      const QByteArray headerName = line.first(colon).toByteArray().trimmed().toLower();
      const QByteArrayView headerValue = line.sliced(colon + 1);
      if (headerName == "content-disposition") {
        QByteArray kind;
        const auto params = headerParams(headerValue.toByteArray().trimmed(), &kind);
        if (kind != "form-data")
          return setError(error, QStringLiteral("multipart 部分不是 form-data"));
        bool hasName = false;
        for (const auto &[name, value] : params) {
          if (name == "name") {
            if (value.size() > maxPartNameBytes)
              return setError(error, partNameTooLong());
            part.name = QString::fromUtf8(value);
            hasName = true;
          } else if (name == "filename" && part.fileName.isEmpty()) {
            part.fileName = QString::fromUtf8(value);
            part.hasFileName = true;
          } else if (name == "filename*") {
            part.fileName = decodeExtended(value);
            part.hasFileName = true;
          }
        }
        if (!hasName)
          return setError(error, QStringLiteral("multipart 部分缺少名称"));
        hasDisposition = true;
      } else if (headerName == "content-type") {
        part.contentType = headerValue.toByteArray().trimmed();
      }
    }
    if (!hasDisposition)
      return setError(error, QStringLiteral("multipart 部分缺少 Content-Disposition"));

    // content up to the next delimiter (which must start on its own line)
    const qsizetype end = data.indexOf(innerDelimiter, pos > 0 ? pos - 2 : 0);
    if (end < 0)
      return setError(error, QStringLiteral("multipart 正文缺少结束分隔符"));
    part.data = end > pos ? body.mid(pos, end - pos) : QByteArray();
    if (parts.size() == maxParts)
      return setError(error, tooManyParts());
    parts.append(std::move(part));
    pos = end + innerDelimiter.size();
  }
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
    parts.append(
        FormPart{QString::fromUtf8(name), {}, {}, equals < 0 ? QByteArray() : decode(pair.sliced(equals + 1))});
  }
  return true;
}

} // namespace standin
