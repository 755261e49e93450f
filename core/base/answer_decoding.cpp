#include "core/base/answer_decoding.h"

#include "core/base/json_reader.h"

#include <string_view>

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

} // namespace

DecodedAnswer decodeAnswerBody(const QByteArray &received, const QString &contentType)
{
  const QByteArray body = withoutByteOrderMarks(received);
  if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
    JsonRead read = readJson(std::string_view(body.constData(), size_t(body.size())));
    // A body that already is the map's compact form is kept as its text: encoding the map again
    // costs as much as the parse.
    if (read.value.is_object())
      return DecodedAnswer{std::move(read.value), read.compact ? std::optional<QByteArray>(body) : std::nullopt};
    if (!read.value.is_discarded())
      return DecodedAnswer{formatFailure(), QByteArray::fromStdString(read.value.dump())};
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
