#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "signin/request_line.h"
#include "signin/sign_in_relay.h"

namespace pomu::signin {
namespace {

using Clock = std::chrono::steady_clock;
using bridge::CallResult;

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

CallResult fail(std::string_view text) { return CallResult::fail(std::string(text)); }

bool setBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

void writeAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a page that could not be written changes nothing
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

SignInRelay::SignInRelay(SignInOptions options) : options_(std::move(options)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

SignInRelay::~SignInRelay() {
  cancel();
  // A waiting sign-in wakes within one poll; the bound only guards a stuck system call.
  for (int i = 0; i < 400 && lock_ == Lock::kHeld; ++i) ::usleep(5000);
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void SignInRelay::cancel() {
  cancelled_ = true;
  if (wakeWrite_ >= 0) {
    char one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &one, 1);
  }
}

CallResult SignInRelay::run(const nlohmann::json& args) {
  Lock expected = Lock::kFree;
  if (!lock_.compare_exchange_strong(expected, Lock::kHeld)) {
    return fail(expected == Lock::kBroken ? kBrokenText : kBusyText);
  }
  CallResult result = fail(kDidNotFinishText);
  bool broken = false;
  try {
    const std::string challenge = args.at("challenge").get<std::string>();
    const std::string nonce = args.at("nonce").get<std::string>();
    const std::string origin = args.at("providerOrigin").get<std::string>();
    if (!isPkceValue(challenge) || !isPkceValue(nonce)) {
      result = fail(kInvalidRequestText);
    } else if (!isProviderOrigin(origin, options_.authDomain, options_.allowLoopbackProvider)) {
      result = fail(kInvalidProviderText);
    } else if (cancelled_) {
      result = fail(kDidNotFinishText);
    } else {
      result = listen(challenge, nonce, origin);
    }
  } catch (...) {
    // An internal fault leaves the lock broken, so the owner is told to restart
    // instead of meeting a half-closed listener.
    broken = true;
    result = fail(kCouldNotStartText);
  }
  lock_ = broken ? Lock::kBroken : Lock::kFree;
  return result;
}

CallResult SignInRelay::listen(const std::string& challenge, const std::string& nonce, const std::string& origin) {
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return fail(kPortBusyText);
  // Lets a new sign-in listen while the last one's connections linger in
  // TIME_WAIT; on Linux it still refuses a port another listener holds.
  int reuse = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 8) != 0)
    return fail(kPortBusyText);
  if (!setBlocking(listener.get(), false)) return fail(kCouldNotStartText);

  if (!options_.openBrowser || !options_.openBrowser(authorizeAddress(origin, nonce, challenge, options_.port)))
    return fail(kBrowserText);

  const auto deadline = Clock::now() + options_.overallWait;
  while (true) {
    if (cancelled_) return fail(kDidNotFinishText);
    if (Clock::now() >= deadline) return fail(kTimedOutText);
    Socket connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.get() < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        return fail(kConnectionText);
      // Sleeps one poll interval, woken early by a quit.
      pollfd wake{wakeRead_, POLLIN, 0};
      ::poll(&wake, wakeRead_ >= 0 ? 1 : 0, static_cast<int>(options_.pollInterval.count()));
      continue;
    }
    if (!setBlocking(connection.get(), true)) continue;
    timeval writeTimeout{static_cast<time_t>(options_.writeTimeout.count() / 1000),
                         static_cast<suseconds_t>(options_.writeTimeout.count() % 1000 * 1000)};
    ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
    std::string line = readRequestLine(connection.get(), Clock::now() + options_.lineDeadline, wakeRead_);
    ReturnLine back = readReturnLine(line, nonce);
    if (back.kind == ReturnLine::Kind::kIgnore) continue;  // dropped unanswered; the wait goes on
    const bool counted = back.kind == ReturnLine::Kind::kCode;
    writeAll(connection.get(), resultResponse(nonce, counted));
    if (counted) return CallResult::ok(back.code);
    return fail(kDidNotFinishText);
  }
}

}  // namespace pomu::signin
