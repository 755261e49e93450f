#include "core/base/answer_decoding.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace tarvik {

namespace {

Json formatFailure()
{
  return localAnswer(-1, QStringLiteral("返回数据格式错误"));
}

// Byte-order marks at the start of an answer mean nothing: every one of them is dropped before
// decoding, on the bytes and on the text alike, so both roads read the same thing.
QByteArray withoutByteOrderMarks(const QByteArray &body)
{
  static const QByteArray mark("\xEF\xBB\xBF", 3);
  qsizetype from = 0;
  while (body.mid(from, 3) == mark)
    from += 3;
  return from == 0 ? body : body.mid(from);
}

QString withoutByteOrderMarks(const QString &text)
{
  qsizetype from = 0;
  while (from < text.size() && text[from] == QChar(0xFEFF))
    ++from;
  return from == 0 ? text : text.mid(from);
}

// The same map as decoding the body's text form, without making that text.
Json decodeBytes(const QByteArray &raw)
{
  Json answer = parseJson(raw);
  if (answer.is_discarded() && !raw.isValidUtf8())
    answer = parseJson(QString::fromUtf8(raw).toUtf8()); // broken sequences replaced, as in its text
  return answer.is_object() ? answer : formatFailure();
}

// The number of values in `value` (itself included), walked without recursion.
qint64 valueCount(const Json &value)
{
  qint64 count = 0;
  std::vector<const Json *> pending{&value};
  while (!pending.empty()) {
    const Json *next = pending.back();
    pending.pop_back();
    ++count;
    if (next->is_structured())
      for (const Json &child : *next)
        pending.push_back(&child);
  }
  return count;
}

// True when `body` is exactly what encoding `parsed` in compact form gives: no blanks between
// tokens, strings escaped only where the encoder escapes, numbers written as it writes them, and
// no key given twice (the map keeps one value of a repeated key).
bool isCompactForm(const QByteArray &body, const Json &parsed)
{
  static const Json::string_t shortEscapes = "\"\\bfnrt";
  const char *p = body.constData();
  const char *const end = p + body.size();
  qint64 values = 0;
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      // A key is not a value, but the ':' after it comes back out below.
      ++values;
      for (++p; p < end && *p != '"'; ++p) {
        if (*p != '\\')
          continue;
        if (++p == end)
          return false;
        if (*p == 'u') {
          // Only control characters without a short form are written as \u00xx (lower case).
          if (end - p < 5 || p[1] != '0' || p[2] != '0' || (p[3] != '0' && p[3] != '1'))
            return false;
          const int low = std::isdigit(uchar(p[4])) ? p[4] - '0' : (p[4] >= 'a' && p[4] <= 'f') ? p[4] - 'a' + 10 : -1;
          const int code = (p[3] - '0') * 16 + low;
          if (low < 0 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D)
            return false;
          p += 4;
        } else if (shortEscapes.find(*p) == Json::string_t::npos) {
          return false;
        }
      }
      ++p;
    } else if (c == ':') {
      --values;
      ++p;
    } else if (c == '{' || c == '[') {
      ++values;
      ++p;
    } else if (c == '}' || c == ']' || c == ',') {
      ++p;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const char *start = p;
      bool plain = true;
      for (; p < end && (std::isdigit(uchar(*p)) || *p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E'); ++p)
        plain = plain && (std::isdigit(uchar(*p)) || p == start);
      const std::string_view token(start, size_t(p - start));
      ++values;
      // Whole numbers of up to 18 digits are written back as they came; others are compared.
      if (!plain || token.size() > 18 || token == "-0") {
        const Json number = Json::parse(token, nullptr, false);
        if (number.is_discarded() || number.dump() != token)
          return false;
      }
    } else if (c == 't' || c == 'f' || c == 'n') {
      const std::string_view rest(p, size_t(end - p));
      const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
      if (rest.substr(0, word.size()) != word)
        return false;
      ++values;
      p += word.size();
    } else {
      return false; // a blank, a byte-order mark, anything else
    }
  }
  return values == valueCount(parsed);
}

} // namespace

DecodedAnswer decodeAnswerBody(const QByteArray &received, const QString &contentType)
{
  const QByteArray body = withoutByteOrderMarks(received);
  if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
    Json decoded = parseJson(body);
    // A body that already is the map's compact form is kept as its text: encoding the map again
    // costs as much as the parse.
    if (decoded.is_object()) {
      const bool compact = isCompactForm(body, decoded);
      return DecodedAnswer{std::move(decoded), compact ? std::optional<QByteArray>(body) : std::nullopt};
    }
    if (!decoded.is_discarded())
      return DecodedAnswer{formatFailure(), QByteArray::fromStdString(decoded.dump())};
  }
  return DecodedAnswer{decodeBytes(body), body};
}

QString answerText(const DecodedAnswer &decoded)
{
  return decoded.text ? QString::fromUtf8(*decoded.text) : toQString(decoded.answer.dump());
}

Json decodeAnswer(const QString &text)
{
  Json answer = parseJson(withoutByteOrderMarks(text).toUtf8());
  return answer.is_object() ? answer : formatFailure();
}

Json localAnswer(int code, const QString &msg)
{
  Json answer = Json::object();
  answer["code"] = code;
  answer["msg"] = toStd(msg);
  return answer;
}

} // namespace tarvik
