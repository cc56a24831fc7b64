/*
 * Runs the relay against real loopback sockets, with a scripted client in place of the browser.
 * The relay calls the openBrowser callback once it is listening; the fake then plays its request
 * lines from a thread of its own while run() accepts them on the calling thread. Tests read the
 * outcome from run() and the page from the fake, whose thread must be joined before its last
 * answer is read. Short waits in the options keep idle connections and time-outs quick.
 */
#include "signin/sign_in_relay.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace pomu::signin {
namespace {

using namespace std::chrono_literals;
const std::string kNonce(43, 'n');
const std::string kChallenge(43, 'c');

// Binding port 0 lets the kernel choose a free port, which getsockname then reads back. The socket
// is closed before returning so that the relay can bind the same port.
std::uint16_t freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

int connectTo(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Up to 100 tries 10 ms apart, so about one second before giving up with -1.
  for (int i = 0; i < 100; ++i) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    std::this_thread::sleep_for(10ms);
  }
  ::close(fd);
  return -1;
}

// Reads until the relay closes the connection. A request dropped unanswered leaves the result
// empty, whether read reports the end (0) or a reset (-1).
std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

nlohmann::json args(std::string nonce = kNonce, std::string origin = "https://abcd.supabase.co") {
  return {{"challenge", kChallenge}, {"nonce", std::move(nonce)}, {"providerOrigin", std::move(origin)}};
}

// A stand-in browser: each step is a request line sent on a fresh
// connection, "" meaning a connection opened and left idle.
struct FakeBrowser {
  std::vector<std::string> steps;
  std::string lastUrl;
  std::string lastAnswer;
  std::thread thread;
  std::uint16_t port = 0;
  ~FakeBrowser() {
    if (thread.joinable()) thread.join();
  }
  bool open(const std::string& url) {
    lastUrl = url;
    // The relay starts accepting only after this callback returns, so a client that waited here
    // for its answer would block the sign-in. Assigning over a thread not yet joined would
    // terminate the program, so a fake opens once.
    thread = std::thread([this] {
      std::vector<int> idle;
      for (const auto& step : steps) {
        int fd = connectTo(port);
        if (step.empty()) {
          idle.push_back(fd);
          continue;
        }
        [[maybe_unused]] ssize_t w = ::write(fd, step.data(), step.size());
        lastAnswer = readAll(fd);
        ::close(fd);
      }
      // Idle connections are held until the other steps are done, so the relay has to run into its
      // line deadline to get past them.
      for (int fd : idle) ::close(fd);
    });
    return true;
  }
};

SignInOptions options(FakeBrowser& browser, std::chrono::milliseconds wait = 5s) {
  browser.port = freePort();
  SignInOptions o;
  o.port = browser.port;
  o.overallWait = wait;
  o.lineDeadline = 150ms;
  o.authDomain = "supabase.co";
  // Captures the browser by reference, so it must be declared before the relay and outlive it.
  o.openBrowser = [&browser](const std::string& url) { return browser.open(url); };
  return o;
}

const std::string kGood = "GET /nibbo-auth/" + kNonce + "?code=abc HTTP/1.1\r\nHost: x\r\n\r\n";

TEST(SignInRelay, ReturnsTheCodeAfterIgnoringIdleAndUnrelatedRequests) {
  FakeBrowser browser;
  // The idle connection costs the 150 ms line deadline. The next two are dropped, the second
  // because '/' stands where '?' should, and the fourth delivers the code.
  browser.steps = {"", "GET /favicon.ico HTTP/1.1\r\n\r\n", "GET /nibbo-auth/" + kNonce + "/code=x HTTP/1.1\r\n\r\n",
                   kGood};
  SignInRelay relay(options(browser));
  auto result = relay.run(args());
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_EQ(result.value, "abc");
  EXPECT_NE(browser.lastUrl.find("redirect_to=http%3A%2F%2F127.0.0.1%3A" + std::to_string(browser.port)),
            std::string::npos);
  browser.thread.join();
  EXPECT_NE(browser.lastAnswer.find("Google step complete"), std::string::npos);
}

TEST(SignInRelay, RefusalsBeforeAnythingOpens) {
  struct Case {
    nlohmann::json args;
    std::string_view text;
  } cases[] = {
      {args(std::string(42, 'n')), kInvalidRequestText},
      {args(std::string(42, 'n') + "+"), kInvalidRequestText},
      {args(kNonce, "https://abcd.supabase.co/"), kInvalidProviderText},
      {args(kNonce, "http://127.0.0.1:9999"), kInvalidProviderText},
  };
  for (const auto& c : cases) {
    FakeBrowser browser;
    SignInRelay relay(options(browser));
    auto result = relay.run(c.args);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, c.text);
    // An empty address shows that the refusal came before the browser was asked to open.
    EXPECT_TRUE(browser.lastUrl.empty());
  }
}

TEST(SignInRelay, BadCodesEndTheSignInWithTheFailurePage) {
  for (const std::string& query :
       std::vector<std::string>{"code=a&code=b", "code=", "code=" + std::string(161, 'x'), "error=denied"}) {
    FakeBrowser browser;
    browser.steps = {"GET /nibbo-auth/" + kNonce + "?" + query + " HTTP/1.1\r\n\r\n"};
    SignInRelay relay(options(browser));
    auto result = relay.run(args());
    ASSERT_TRUE(result.error) << query;
    EXPECT_EQ(*result.error, kDidNotFinishText);
    browser.thread.join();
    EXPECT_NE(browser.lastAnswer.find("Sign-in did not finish"), std::string::npos) << query;
  }
}

TEST(SignInRelay, BusyPortAndTimeOutAndThePortFreeAgain) {
  FakeBrowser browser;
  SignInOptions o = options(browser, 200ms);
  int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(o.port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  SignInRelay relay(o);
  EXPECT_EQ(*relay.run(args()).error, kPortBusyText);
  ::close(holder);

  // A lone idle step connects and closes at once. The relay reads an empty line, ignores it and
  // keeps waiting until the 200 ms are up.
  browser.steps = {""};
  EXPECT_EQ(*relay.run(args()).error, kTimedOutText);
  browser.thread.join();
  int again = ::socket(AF_INET, SOCK_STREAM, 0);
  // The finished connection may linger in TIME_WAIT; with this option the bind fails only if the
  // relay still holds the port.
  int reuse = 1;
  ::setsockopt(again, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  EXPECT_EQ(::bind(again, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(again);
}

TEST(SignInRelay, OneSignInAtATimeAndCancelEndsTheWait) {
  FakeBrowser browser;
  SignInOptions o = options(browser, 30s);
  std::promise<void> opened;
  // Reaching this callback proves that the first run holds the lock and is listening, so the
  // second call must find it busy.
  o.openBrowser = [&opened](const std::string&) {
    opened.set_value();
    return true;
  };
  SignInRelay relay(o);
  auto first = std::async(std::launch::async, [&] { return relay.run(args()); });
  opened.get_future().wait();
  EXPECT_EQ(*relay.run(args()).error, kBusyText);
  auto started = std::chrono::steady_clock::now();
  relay.cancel();
  auto result = first.get();
  // The overall wait is 30 s, so ending within 1 s can only come from the cancel.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(*result.error, kDidNotFinishText);
}

TEST(SignInRelay, BrowserThatCannotOpen) {
  FakeBrowser browser;
  SignInOptions o = options(browser);
  o.openBrowser = [](const std::string&) { return false; };
  SignInRelay relay(o);
  EXPECT_EQ(*relay.run(args()).error, kBrowserText);
}

}  // namespace
}  // namespace pomu::signin
