/*
 * Hands out one OpenSSL cipher context that sets up the key again only when the cipher or key
 * differs from the last successful ready(); otherwise it passes null for both so that only the IV
 * is reset. Any failed setup makes forget() replace the context and wipe the kept key.
 */
#include "standin_backend/keyed_cipher.h"

namespace standin {

EVP_CIPHER_CTX *KeyedCipher::ready(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv, bool encrypt)
{
  if (!m_ctx || !cipher)
    return nullptr;
  const bool sameKey = m_cipher == cipher && m_key == key;
  if (EVP_CipherInit_ex(m_ctx.get(), sameKey ? nullptr : cipher, nullptr,
                        sameKey ? nullptr : reinterpret_cast<const unsigned char *>(key.constData()),
                        reinterpret_cast<const unsigned char *>(iv.constData()), encrypt ? 1 : 0) != 1) {
    forget();
    return nullptr;
  }
  m_cipher = cipher;
  m_key = key;
  return m_ctx.get();
}

void KeyedCipher::forget()
{
  m_ctx.reset(EVP_CIPHER_CTX_new());
  m_cipher = nullptr;
  m_key.fill('\0');
  m_key.clear();
}

} // namespace standin
