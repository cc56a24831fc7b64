#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "build_config.h"
#include "main/single_instance.h"

namespace pomu::app {

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& profile) {
  if (g_mkdir_with_parents(profile.c_str(), 0700) != 0) return nullptr;
  std::string path = profile + "/" + config::kSingleInstanceName;
  // Close-on-exec, so the web processes never hold the lock after we are gone.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(fd));
}

SingleInstance::~SingleInstance() { close(fd_); }

}  // namespace pomu::app
