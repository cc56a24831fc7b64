// cloud_google_login: waits on the loopback port for the browser to come back
// from the auth server with an authorization code. One sign-in at a time; it
// runs on a worker thread and ends at once when the program quits.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "bridge/call_result.h"
#include "signin/login_request.h"

namespace pomu::signin {

struct SignInOptions {
  std::uint16_t port = kLoopbackPort;
  std::chrono::milliseconds overallWait{180'000};
  std::chrono::milliseconds pollInterval{40};
  std::chrono::milliseconds lineDeadline{750};
  std::chrono::milliseconds writeTimeout{600};
  std::string authDomain;  // the hosted auth domain the provider must be on
  bool allowLoopbackProvider = false;
  // Opens an address in the default browser; false when it could not.
  std::function<bool(const std::string& url)> openBrowser;
};

class SignInRelay {
 public:
  explicit SignInRelay(SignInOptions options);
  // Cancels a sign-in still waiting and returns once it has let go.
  ~SignInRelay();
  SignInRelay(const SignInRelay&) = delete;
  SignInRelay& operator=(const SignInRelay&) = delete;

  // args {challenge, nonce, providerOrigin}; answers the code or a text.
  bridge::CallResult run(const nlohmann::json& args);

  // Ends a waiting sign-in within one poll and refuses new ones; safe from
  // any thread.
  void cancel();

 private:
  bridge::CallResult listen(const std::string& challenge, const std::string& nonce, const std::string& origin);

  SignInOptions options_;
  enum class Lock { kFree, kHeld, kBroken };
  std::atomic<Lock> lock_{Lock::kFree};
  std::atomic<bool> cancelled_{false};
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

}  // namespace pomu::signin
