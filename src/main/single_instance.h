// The single-instance guard: held for the life of the process.
#pragma once

#include <memory>

namespace pomu::app {

class SingleInstance {
 public:
  // The guard, or null when another instance holds it (or it cannot be had).
  static std::unique_ptr<SingleInstance> acquire();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  explicit SingleInstance(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace pomu::app
