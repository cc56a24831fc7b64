// The single-instance guard: held for the life of the process.
#pragma once

#include <memory>
#include <string>

namespace pomu::app {

class SingleInstance {
 public:
  // The guard over the profile folder `profile` (created if missing), or
  // null when another instance holds it (or it cannot be had). The lock
  // lives inside the folder it protects, so two starts that see different
  // runtime folders still cannot share one profile.
  static std::unique_ptr<SingleInstance> acquire(const std::string& profile);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  explicit SingleInstance(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace pomu::app
