// Feeds arbitrary bodies to the stand-in's body parsers and folds what they accept. The first
// byte picks the road: a multipart body with a fixed boundary, a multipart body whose content
// type is the input's first line, or a form-urlencoded body; and the size of the pieces a
// multipart body is read in as it arrives, which must give what the whole body gives.

#include "standin_backend/form_data.h"
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>
#include <cstdint>

using namespace standin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  const int road = data[0] % 3;
  QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  QByteArray contentType = "multipart/form-data; boundary=XyZ";
  if (road == 1) {
    const qsizetype lineEnd = input.indexOf('\n');
    contentType = input.left(lineEnd < 0 ? 0 : lineEnd);
    input = lineEnd < 0 ? input : input.mid(lineEnd + 1);
  }

  QList<FormPart> parts;
  QString error;
  const bool parsed =
      road == 2 ? parseUrlEncoded(input, parts, &error) : parseMultipart(contentType, input, parts, &error);
  check(parsed || !error.isEmpty());
  if (road != 2) {
    const qsizetype piece = data[0] / 3 % 16 + 1;
    MultipartReader reader(contentType, input.size());
    bool fed = true;
    for (qsizetype at = 0; at < input.size() && fed; at += piece)
      fed = reader.feed(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at)));
    check((fed && reader.finish()) == parsed);
    check(reader.error() == error);
    const QList<FormPart> read = reader.takeParts();
    check(read.size() == parts.size());
    for (qsizetype i = 0; i < read.size(); ++i)
      check(read[i].name == parts[i].name && read[i].fileName == parts[i].fileName && read[i].data == parts[i].data &&
            read[i].fileData == parts[i].fileData);
  }
  if (!parsed)
    return 0;
  check(parts.size() <= maxParts);
  qsizetype bytes = 0;
  for (const FormPart &part : parts) {
    check(part.name.size() <= maxPartNameBytes); // one UTF-16 unit at most per byte read
    bytes += qsizetype(part.data.size() + part.fileData.size());
  }
  check(bytes <= input.size());

  Json folded;
  if (foldParts(parts, folded, &error)) {
    check(folded.is_object());
    // Writing the map out walks all of it: its depth must be bounded by the nesting limit.
    const std::string text = folded.dump(-1, ' ', false, Json::error_handler_t::replace);
    check(!text.empty());
  } else {
    check(!error.isEmpty());
  }
  check(foldNamed(parts, {"method", "access_token"}).is_object());
  return 0;
}
