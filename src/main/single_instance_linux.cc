#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "build_config.h"
#include "main/single_instance.h"

namespace pomu::app {

std::unique_ptr<SingleInstance> SingleInstance::acquire() {
  // GLib falls back to the user's cache folder without XDG_RUNTIME_DIR.
  std::string dir = g_get_user_runtime_dir();
  g_mkdir_with_parents(dir.c_str(), 0700);
  std::string path = dir + "/" + config::kSingleInstanceName;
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
