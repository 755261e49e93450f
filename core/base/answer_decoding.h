#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarvik {

// One answer body of the backend, decoded once, straight from its bytes.
struct DecodedAnswer {
  Json answer;                    // always an object: the decoded map, or a local answer
  std::optional<QByteArray> text; // the answer text; none: `answer`'s compact form
};

// A body marked as JSON by its content type becomes the map it holds, and its text is that map's
// compact form (the body itself when it already is that form). Any other body, or one that does
// not decode as a JSON object, is taken as it came and its map is what decodeAnswer makes of that
// text. Byte-order marks at the very start (any number of them) are dropped first, here and in
// decodeAnswer.
DecodedAnswer decodeAnswerBody(const QByteArray &body, const QString &contentType);
// The answer text: what sendApiRequest hands back.
QString answerText(const DecodedAnswer &decoded);

// Decodes an answer text. A text that is not a JSON object, or nests deeper than kMaxJsonDepth,
// gives the local failure answer (code -1, "返回数据格式错误") instead of throwing.
Json decodeAnswer(const QString &text);

// An answer made on this side: {"code": code, "msg": msg}.
Json localAnswer(int code, const QString &msg);

} // namespace tarvik
