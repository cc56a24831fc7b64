// The master key's fallback home when no Secret Service runs: a 32-byte file
// readable by its owner alone, created whole or not at all.
#pragma once

#include <optional>
#include <string>

#include "secret/secure_bytes.h"

namespace pomu::secret {

// Reads the key at `path`, or makes one there when no file exists. Empty when
// the file is not a plain 0600 file of this user holding exactly one key, or
// when it cannot be written.
std::optional<SecureBytes> readOrCreateKeyFile(const std::string& path);

// Reads only; empty when there is no usable key file.
std::optional<SecureBytes> readKeyFile(const std::string& path);

}  // namespace pomu::secret
