// Reading the request line of a connection that came back to the sign-in
// listener, apart from the listener itself.
#pragma once

#include <chrono>
#include <string>

namespace pomu::signin {

// Everything up to and including the first line feed read from the blocking
// socket `fd` within `deadline`, taking no byte past it; empty when the line
// did not arrive whole in time, the peer closed first, the line grew past
// kMaxRequestLine, or `wakeFd` (-1 for none) became readable.
std::string readRequestLine(int fd, std::chrono::steady_clock::time_point deadline, int wakeFd);

}  // namespace pomu::signin
