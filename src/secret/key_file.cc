/*
 * Keeps the master key in a file that is either accepted whole or refused. A read goes through
 * `readInto`, whose three results separate a missing file, which may be created, from an
 * unsuitable one, which is left untouched. Creation writes random bytes to a temporary file, syncs
 * it and links it to the final name; a start that loses that race reads the winner's key instead.
 */
#include "secret/key_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "secret/envelope.h"

namespace pomu::secret {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  // A write may take fewer bytes than asked or be interrupted by a signal, so it continues from
  // where it stopped.
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// -1: no file; 0: a file that must not be used; 1: read.
int readInto(const std::string& path, SecureBytes& key) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // A missing parent folder also gives ENOENT and so counts as no file. A symbolic link at the
  // path fails under O_NOFOLLOW with another error and is refused.
  if (fd.get() < 0) return errno == ENOENT ? -1 : 0;
  struct stat st {};
  // Checked on the open descriptor, so the file examined is the one read. Any group or other bit
  // refuses it: 0644 & 077 is 044, while 0600 gives 0.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      st.st_size != static_cast<off_t>(kMasterKeySize))
    return 0;
  SecureBytes buf(kMasterKeySize);
  std::size_t got = 0;
  while (got < kMasterKeySize) {
    ssize_t r = ::read(fd.get(), buf.data() + got, kMasterKeySize - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    got += static_cast<std::size_t>(r);
  }
  key = std::move(buf);
  return 1;
}

}  // namespace

std::optional<SecureBytes> readKeyFile(const std::string& path) {
  SecureBytes key;
  if (readInto(path, key) != 1) return std::nullopt;
  return key;
}

std::optional<SecureBytes> readOrCreateKeyFile(const std::string& path) {
  SecureBytes key;
  int found = readInto(path, key);
  if (found == 1) return key;
  // Replacing an unsuitable file would make everything sealed under its key impossible to open.
  if (found == 0) return std::nullopt;

  std::error_code ec;
  const auto dir = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::nullopt;

  SecureBytes fresh(kMasterKeySize);
  if (RAND_bytes(fresh.data(), static_cast<int>(kMasterKeySize)) != 1) return std::nullopt;
  // Written under a temporary name and linked into place, so no reader ever
  // sees half a key and two starts racing end up with the same one.
  std::string tmp = path + ".XXXXXX";
  int raw = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (raw < 0) return std::nullopt;
  {
    Fd fd(raw);
    bool ok = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), fresh.data(), fresh.size()) && ::fsync(fd.get()) == 0;
    if (!ok) {
      ::unlink(tmp.c_str());
      return std::nullopt;
    }
  }
  // Unlike a rename, link fails when the name exists, so an existing key is not overwritten.
  int linked = ::link(tmp.c_str(), path.c_str());
  // Saved at once, since the unlink below may change errno.
  int linkErr = errno;
  ::unlink(tmp.c_str());
  if (linked != 0) {
    if (linkErr != EEXIST) return std::nullopt;
    return readKeyFile(path);  // another start made it first
  }
  // Syncing the folder makes the new name itself last through a crash; the key is returned even if
  // this cannot be done.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  return fresh;
}

}  // namespace pomu::secret
