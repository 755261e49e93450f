#pragma once

// A cipher context that keeps the last key's set-up. Setting a key up costs more than enciphering
// a short text, and a list of a thousand servers opens and enciphers a thousand passwords under one
// key; each thread keeps its own context per use (see the callers).

#include <QByteArray>
#include <memory>

#include <openssl/evp.h>

namespace standin {

class KeyedCipher {
public:
  // The context, ready for `iv` under `key` (set up again only when the key differs from the last);
  // null when OpenSSL refuses.
  EVP_CIPHER_CTX *ready(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv, bool encrypt);
  // After any failure: the context's state is not trusted again, and the key is wiped.
  void forget();

private:
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> m_ctx{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
  const EVP_CIPHER *m_cipher = nullptr;
  QByteArray m_key;
};

} // namespace standin
