#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace tarvik {

// Encodes a request map as multipart/form-data (text parts in walk order, then file parts).
// Exposed for the tests and the stand-in backend's own tests.
struct MultipartBody {
  QByteArray boundary;
  QByteArray contentType; // "multipart/form-data; boundary=..."
  QByteArray body;        // file parts included; files are read when encoding
  bool ok = true;         // false when a file part could not be read
  QString error;
};
MultipartBody encodeMultipart(const Json &request);

// The text form of a scalar part: text as is, integers in decimal, reals in shortest round-trip
// form keeping ".0", booleans "true"/"false", null "".
QString partText(const Json &scalar);

// The one road to the backend. Adds the stored access token into `request` (in place), posts it,
// initialises the backend when needed and turns transport failures into a code-101 answer text.
QCoro::Task<QString> sendApiRequest(Json &request);

// Aborts every request still waiting for its answer; each caller gets the code-101 answer whose
// kind says it was cancelled. The overlay's cancel control uses it for a backend that never
// answers. Returns how many were aborted.
int abortRunningRequests();

// Sends {"method": "api.init", "agent_id": 1000}; used only by sendApiRequest.
QCoro::Task<Json> initApi();

// Decodes an answer text. A text that is not a JSON object gives a local failure answer
// (code -1 with a Chinese msg) instead of throwing.
Json decodeAnswer(const QString &text);

// A request map holding only its `method`; wrappers add their keys after it.
Json apiRequest(const char *method);

// sendApiRequest followed by decodeAnswer: what every request wrapper returns.
QCoro::Task<Json> callApi(Json request);

// True when the answer's top-level `code` is 0.
bool isSuccess(const Json &answer);
QString answerMessage(const Json &answer);

} // namespace tarvik
