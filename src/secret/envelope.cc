/*
 * Seals and opens envelopes through OpenSSL's EVP interface. Both directions check sizes, set up
 * the cipher with key and nonce, feed in the version and binding, run the body through and finish
 * with the tag, and that order is required. Sealing reads the tag after the final step, while
 * opening supplies it before, and the final step then decides whether the bytes are handed out. A
 * failure at any step gives an empty result.
 */
#include "secret/envelope.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace pomu::secret {
namespace {

// Frees the context on each of the early returns below.
struct CipherFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// The version byte is authenticated with the binding, so a changed version
// fails like any other changed byte.
bool addAssociatedData(EVP_CIPHER_CTX* ctx, bool encrypt, std::uint8_t version, std::string_view binding) {
  // A null output pointer tells EVP that the input is associated data: it is authenticated but
  // neither encrypted nor stored. Sealing and opening must feed the same bytes in the same order,
  // or the tag will not match.
  int len = 0;
  auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  if (update(ctx, nullptr, &len, &version, 1) != 1) return false;
  if (binding.empty()) return true;
  return update(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(binding.data()),
                static_cast<int>(binding.size())) == 1;
}

// EVP reads the key through a bare pointer, so a short one would be read past its end. It also
// takes lengths as int, and the upper bounds keep the casts below from overflowing.
bool sizesFit(std::span<const std::uint8_t> key, std::size_t dataSize, std::string_view binding) {
  return key.size() == kMasterKeySize && dataSize < INT_MAX / 2 && binding.size() < INT_MAX / 2;
}

}  // namespace

std::optional<SecureBytes> sealEnvelope(std::span<const std::uint8_t> masterKey, std::span<const std::uint8_t> plain,
                                        std::string_view binding, std::uint8_t version) {
  if (!sizesFit(masterKey, plain.size(), binding)) return std::nullopt;
  SecureBytes out(kEnvelopeOverhead + plain.size());
  // For 5 plain bytes the envelope has 29 + 5 = 34: the nonce starts at 1, the body at 13 and the
  // tag at 18.
  std::uint8_t* nonce = out.data() + 1;
  std::uint8_t* body = nonce + kNonceSize;
  std::uint8_t* tag = body + plain.size();
  out.data()[0] = version;
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return std::nullopt;

  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, masterKey.data(), nonce) != 1)
    return std::nullopt;
  if (!addAssociatedData(ctx.get(), true, version, binding)) return std::nullopt;
  if (!plain.empty() && EVP_EncryptUpdate(ctx.get(), body, &len, plain.data(), static_cast<int>(plain.size())) != 1)
    return std::nullopt;
  if (EVP_EncryptFinal_ex(ctx.get(), body + plain.size(), &len) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) return std::nullopt;
  return out;
}

std::optional<SecureBytes> openEnvelope(std::span<const std::uint8_t> masterKey, std::span<const std::uint8_t> envelope,
                                        std::string_view binding, std::uint8_t version) {
  // The size test comes first: it makes reading byte 0 valid and keeps the subtraction below from
  // wrapping.
  if (envelope.size() < kEnvelopeOverhead || envelope[0] != version) return std::nullopt;
  const std::size_t bodySize = envelope.size() - kEnvelopeOverhead;
  if (!sizesFit(masterKey, bodySize, binding)) return std::nullopt;
  const std::uint8_t* nonce = envelope.data() + 1;
  const std::uint8_t* body = nonce + kNonceSize;
  std::uint8_t tag[kTagSize];
  std::copy(body + bodySize, body + bodySize + kTagSize, tag);

  Cipher ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, masterKey.data(), nonce) != 1)
    return std::nullopt;
  if (!addAssociatedData(ctx.get(), false, version, binding)) return std::nullopt;
  SecureBytes out(bodySize);
  if (bodySize > 0 && EVP_DecryptUpdate(ctx.get(), out.data(), &len, body, static_cast<int>(bodySize)) != 1)
    return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) != 1) return std::nullopt;
  // A wrong tag leaves `out` holding unauthenticated bytes; it wipes itself on the way out.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + bodySize, &len) != 1) return std::nullopt;
  return out;
}

}  // namespace pomu::secret
