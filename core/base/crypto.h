#pragma once

#include "core/base/json.h"

#include <QString>

namespace tarvik {

// Decrypts a Base64 AES-CBC (PKCS7) field of a backend answer, keyed by the built-in key or by
// `sessionKey`. The first 2 characters of the plain text carry no meaning and are dropped. Any
// failure returns the input unchanged (a value that is not text stays as it is).
Json decryptText(const Json &input, bool withSessionKey = false);
QString decryptText(const QString &input, bool withSessionKey = false);
// Also settles the overload for literals.
inline QString decryptText(const char *input, bool withSessionKey = false)
{
  return decryptText(QString::fromUtf8(input), withSessionKey);
}

// Sets `sessionKey` from a `uni_key` (three parts joined by "_", the second is the key).
// False, and `sessionKey` unchanged, when it does not have that shape.
bool applySessionKey(const QString &uniKey);

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal characters.
QString md5Hex(const QString &text);

// The key shared with the backend, from the asset folder's "backend.json" ("shared_key"); kept once
// read. Empty while the file cannot be read, which is tried again at the next call.
QString builtInKey();
// Tests: use this key instead of the file (an empty text goes back to reading the file, afresh).
void setBuiltInKeyForTesting(const QString &key);

} // namespace tarvik
