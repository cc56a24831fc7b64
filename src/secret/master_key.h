// Where this user's master key lives on Linux: in the Secret Service when one
// runs, otherwise in a 0600 key file in the profile folder.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "secret/local_secret.h"

namespace pomu::secret {

class UserMasterKey final : public MasterKeySource {
 public:
  // `profileDir` is the folder the program keeps its storage in.
  explicit UserMasterKey(std::string profileDir);
  std::optional<SecureBytes> masterKey() override;
  bool keptApart() override;

 private:
  std::optional<SecureBytes> load();

  std::string profileDir_;
  std::mutex mutex_;
  std::optional<SecureBytes> cached_;
  // Whether cached_ came from the Secret Service.
  bool inKeyring_ = false;
};

}  // namespace pomu::secret
