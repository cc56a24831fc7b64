// What a browser, or anything else on the machine, sends to the sign-in
// listener: the bytes arrive on a connection, the request line is read from
// it as the listener reads it, and that line is judged against the nonce of
// the sign-in. Only a code of the allowed form may ever come out, and the
// answer page always says its own length.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

// The connection's bytes as a slow client sends them, a word at a time: each
// piece up to and including a space (past the 32nd, all the rest) arrives
// apart from the others, so a line comes in over several reads. Each piece
// is one packet of a sequenced-packet socket, and so exactly what one read
// of the listener sees, as when each arrives a moment after the last; the
// listener stops reading at a line end or at the length limit, before it
// would want what a read left of its packet. Then the client closes its side.
std::string requestLineOf(std::string_view bytes) {
  constexpr int kMaxPieces = 32;
  int fds[2];
  require(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0);
  for (int piece = 1; !bytes.empty(); ++piece) {
    std::size_t space = piece < kMaxPieces ? bytes.find(' ') : std::string_view::npos;
    std::size_t end = space == std::string_view::npos ? bytes.size() : space + 1;
    require(::send(fds[1], bytes.data(), end, MSG_NOSIGNAL) == static_cast<ssize_t>(end));
    bytes.remove_prefix(end);
  }
  ::shutdown(fds[1], SHUT_WR);
  std::string line = readRequestLine(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(5), -1);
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
  // The pieces must fit the socket's buffer; the listener reads no more
  // than the first line anyway.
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
