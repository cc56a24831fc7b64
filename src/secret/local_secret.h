// The local_secret command: seals a page's secret for this user and opens it
// again, only with the same binding text. Nothing is stored here; the master
// key comes from a MasterKeySource (the keyring or the key file).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "bridge/call_result.h"
#include "secret/secure_bytes.h"

namespace pomu::secret {

inline constexpr std::string_view kInvalidLocalSecret = "Invalid local secret.";
// The pages show this text unchanged and match on it, so it stays as worded.
inline constexpr std::string_view kCouldNotProtect = "Windows could not protect or unlock this Pomu secret.";
inline constexpr std::string_view kBindingPrefix = "Tandrel:";
inline constexpr std::size_t kMaxSealInput = 1024;
inline constexpr std::size_t kMaxUnsealInput = 4096;

class MasterKeySource {
 public:
  virtual ~MasterKeySource() = default;
  // The user's 32-byte key, made on first use; empty when none can be had
  // without asking the user anything.
  virtual std::optional<SecureBytes> masterKey() = 0;
};

struct SecretOutcome {
  std::optional<SecureBytes> bytes;
  std::string_view error;  // set when `bytes` is empty
};

// Checks sizes and binding, then seals or opens. `data` is the caller's copy;
// it is wiped here whatever the outcome.
SecretOutcome runLocalSecret(MasterKeySource& keys, SecureBytes data, std::string_view binding, bool protect);

// The command as the bridge calls it: args {data: [0-255...], binding, protect}.
bridge::CallResult localSecretCommand(MasterKeySource& keys, const nlohmann::json& args);

}  // namespace pomu::secret
