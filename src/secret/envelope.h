// The sealed form of a local secret: AES-256-GCM under the user's master key,
// with the binding text as associated data, so a value opens only with the
// same key and the same binding.
//
//   byte 0      version: 1 under the master key, 2 under this run's own key
//   bytes 1-12  fresh random nonce
//   then        ciphertext, as long as the sealed bytes
//   last 16     authentication tag
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "secret/secure_bytes.h"

namespace pomu::secret {

inline constexpr std::uint8_t kEnvelopeVersion = 1;
// Sealed for the running program only: under a key that is never stored.
inline constexpr std::uint8_t kRunEnvelopeVersion = 2;
inline constexpr std::size_t kMasterKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kEnvelopeOverhead = 1 + kNonceSize + kTagSize;

// Empty on a key of the wrong size or when the cipher fails.
std::optional<SecureBytes> sealEnvelope(std::span<const std::uint8_t> masterKey, std::span<const std::uint8_t> plain,
                                        std::string_view binding, std::uint8_t version = kEnvelopeVersion);

// Empty when anything differs: key, binding, version (`version` is the one
// expected) or any bit of the envelope.
std::optional<SecureBytes> openEnvelope(std::span<const std::uint8_t> masterKey, std::span<const std::uint8_t> envelope,
                                        std::string_view binding, std::uint8_t version = kEnvelopeVersion);

}  // namespace pomu::secret
