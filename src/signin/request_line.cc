#include "signin/request_line.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "signin/login_request.h"

namespace pomu::signin {
namespace {

using Clock = std::chrono::steady_clock;

int millisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(1, left));  // never wait less than 1 ms
}

}  // namespace

std::string readRequestLine(int fd, Clock::time_point deadline, int wakeFd) {
  std::string line;
  char buf[8192];
  while (Clock::now() < deadline) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = ::poll(fds, 2, millisLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN)) return {};
    // Peek, then take only up to the line end: the rest of the request is not ours to read.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK);
    if (n <= 0) return {};
    std::string_view seen(buf, static_cast<std::size_t>(n));
    std::size_t lf = seen.find('\n');
    std::size_t take = lf == std::string_view::npos ? seen.size() : lf + 1;
    take = std::min(take, kMaxRequestLine + 1 - line.size());
    ssize_t got = ::recv(fd, buf, take, 0);
    if (got <= 0) return {};
    line.append(buf, static_cast<std::size_t>(got));
    if (line.size() > kMaxRequestLine) return {};
    if (line.back() == '\n') return line;
  }
  return {};
}

}  // namespace pomu::signin
