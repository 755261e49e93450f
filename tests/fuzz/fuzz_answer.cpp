// Answer decoding with the decryption of its fields: any body, marked as JSON or not, decodes to
// an answer map without crashing, the map road and the text road agree, and every text in it (and
// the body itself, as hostile Base64) goes through decryptText with both keys. The application's
// JSON reader gives what the library's reader gives, and knows the library's compact form.
// Inputs that once broke a check stay in tests/fuzz/corpus/fuzz_answer; start from that folder:
//   build/tests/fuzz/fuzz_answer tests/fuzz/corpus/fuzz_answer -max_total_time=600 -rss_limit_mb=4096

#include "core/base/answer_decoding.h"
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/json_reader.h"
#include "tests/support/json_oracle.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvik;

namespace {

const QString kBuiltIn = QStringLiteral("K1b2C3d4E5f6G7h8I9j0L1m2N3o4P5q6");
const QString kSession = QStringLiteral("s3ss10nk3y-16chr");

void check(bool condition)
{
  if (!condition)
    std::abort();
}

// Every value of the map, without recursion.
void visitValues(const Json &root)
{
  std::vector<const Json *> pending{&root};
  while (!pending.empty()) {
    const Json *value = pending.back();
    pending.pop_back();
    if (value->is_structured()) {
      for (const Json &child : *value)
        pending.push_back(&child);
      continue;
    }
    jsonText(*value);
    jsonInt(*value);
    jsonBool(*value);
    if (value->is_string()) {
      decryptText(*value);
      decryptText(*value, true);
    }
  }
}

void checkReader(const uint8_t *data, size_t size)
{
  const std::string text(reinterpret_cast<const char *>(data), size);
  const JsonRead read = readJson(text);
  const JsonRead library = libraryRead(text);
  check(read.value.is_discarded() == library.value.is_discarded());
  check(sameValue(read.value, library.value));
  check(read.compact == library.compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  setBuiltInKeyForTesting(kBuiltIn);
  sessionKey = kSession;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  checkReader(data, size);
  const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
  for (const char *type : {"application/json; charset=utf-8", "text/html"}) {
    const DecodedAnswer decoded = decodeAnswerBody(body, QString::fromLatin1(type));
    check(decoded.answer.is_object());
    // What a wrapper gets is what decoding the answer text gives.
    check(decodeAnswer(answerText(decoded)) == decoded.answer);
    visitValues(decoded.answer);
  }
  const QString text = QString::fromUtf8(body);
  decryptText(text);
  decryptText(text, true);
  applySessionKey(text);
  sessionKey = kSession;
  return 0;
}
