// What a browser, or anything else on the machine, sends to the sign-in
// listener: the bytes arrive on a connection, the request line is read from
// it as the listener reads it, and that line is judged against the nonce of
// the sign-in. Only a code of the allowed form may ever come out, and the
// answer page always says its own length.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "signin/login_request.h"
#include "signin/request_line.h"

namespace {

using namespace pomu::signin;

constexpr std::string_view kNonce = "Jq3mZC0y9cQeKXoN7d1bW2aL5uYtR8vHsIgPfE4xO6k";

void require(bool holds) {
  if (!holds) std::abort();
}

bool urlSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The client's side of a connection: `bytes` as a slow client sends them,
// a word at a time, each piece up to and including a space going out once
// the listener has taken everything before it; then it closes its side. How
// far it gets before the listener stops reading is a matter of timing, no
// part of the program, so it adds no coverage that would make one run
// differ from the next.
__attribute__((no_sanitize("coverage"))) void sendSlowly(int clientSide, int listenerSide, std::string_view bytes,
                                                         const std::atomic<bool>& done) {
  for (std::size_t at = 0; at < bytes.size() && !done;) {
    std::size_t space = bytes.find(' ', at);
    std::size_t end = space == std::string_view::npos ? bytes.size() : space + 1;
    for (std::size_t sent = at; sent < end;) {
      ssize_t n = ::send(clientSide, bytes.data() + sent, end - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    at = end;
    int unread = 1;
    while (!done && ::ioctl(listenerSide, FIONREAD, &unread) == 0 && unread > 0) std::this_thread::yield();
  }
  ::shutdown(clientSide, SHUT_WR);
}

// The request line the listener reads from a connection that brings `bytes`.
std::string requestLineOf(std::string_view bytes) {
  int fds[2];
  require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  std::atomic<bool> done{false};
  std::thread client(sendSlowly, fds[1], fds[0], bytes, std::cref(done));
  std::string line = readRequestLine(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(5), -1);
  done = true;
  client.join();
  ::close(fds[0]);
  ::close(fds[1]);
  return line;
}

void checkResponse(bool complete) {
  const std::string response = resultResponse(kNonce, complete);
  const std::size_t head = response.find("\r\n\r\n");
  require(head != std::string::npos);
  const std::string length = "Content-Length: " + std::to_string(response.size() - head - 4) + "\r\n";
  require(response.find(length) != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // More than a socket buffer would block the client once the listener
  // stops reading, which it does after the first line anyway.
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string line = requestLineOf(bytes);
  if (!line.empty()) {
    require(line.size() <= kMaxRequestLine && bytes.starts_with(line));
    require(line.find('\n') == line.size() - 1);
  }
  const ReturnLine back = readReturnLine(line, kNonce);
  switch (back.kind) {
    case ReturnLine::Kind::kIgnore:
      require(back.code.empty());
      break;
    case ReturnLine::Kind::kNoCode:
      require(back.code.empty());
      checkResponse(false);
      break;
    case ReturnLine::Kind::kCode:
      require(!back.code.empty() && back.code.size() <= kMaxCodeLength);
      for (char c : back.code) require(urlSafe(c));
      require(line.find(returnPath(kNonce) + "?") != std::string::npos && line.ends_with("\r\n"));
      checkResponse(true);
      break;
  }
  return 0;
}
