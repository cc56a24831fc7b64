// Master key sources for tests: a fixed key, and none at all.
#pragma once

#include <cstdint>
#include <vector>

#include "secret/envelope.h"
#include "secret/local_secret.h"

namespace pomu::secret {

class FixedKey : public MasterKeySource {
 public:
  explicit FixedKey(std::uint8_t fill) : key_(kMasterKeySize, fill) {}
  std::optional<SecureBytes> masterKey() override { return SecureBytes(key_); }
  bool keptApart() override { return true; }

 private:
  std::vector<std::uint8_t> key_;
};

class NoKey : public MasterKeySource {
 public:
  std::optional<SecureBytes> masterKey() override { return std::nullopt; }
  bool keptApart() override { return false; }
};

}  // namespace pomu::secret
