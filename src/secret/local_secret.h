// The local_secret command: seals a page's secret for this user and opens it
// again, only with the same binding text. Nothing is stored here; the master
// key comes from a MasterKeySource (the keyring or the key file). A page may
// instead seal for the running program only, under a key that is never
// stored; local_secret_status tells the pages where the master key is kept.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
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

// Where a sealed value can be opened again: on this computer for good, or
// only until the program ends.
enum class Keep { kComputer, kRun };

class MasterKeySource {
 public:
  virtual ~MasterKeySource() = default;
  // The user's 32-byte key, made on first use; empty when none can be had
  // without asking the user anything.
  virtual std::optional<SecureBytes> masterKey() = 0;
  // True when the master key is kept by a Secret Service, apart from the
  // profile folder. False when it lies in a key file inside that folder, so
  // whoever copies the folder can open what it seals, or when there is none.
  virtual bool keptApart() = 0;
  // This run's own key, made on first use and held in memory only.
  std::optional<SecureBytes> runKey();

 private:
  std::mutex runMutex_;
  std::optional<SecureBytes> run_;
};

struct SecretOutcome {
  std::optional<SecureBytes> bytes;
  std::string_view error;  // set when `bytes` is empty
};

// Checks sizes and binding, then seals or opens. `data` is the caller's copy;
// it is wiped here whatever the outcome.
// Opening takes the key the sealed bytes name, whatever `keep` says.
SecretOutcome runLocalSecret(MasterKeySource& keys, SecureBytes data, std::string_view binding, bool protect,
                             Keep keep = Keep::kComputer);

// The command as the bridge calls it: args {data: [0-255...], binding,
// protect, keep: "computer" (the default) or "run"}.
bridge::CallResult localSecretCommand(MasterKeySource& keys, const nlohmann::json& args);

// {secretService: keptApart()}; takes no arguments.
bridge::CallResult localSecretStatusCommand(MasterKeySource& keys);

}  // namespace pomu::secret
