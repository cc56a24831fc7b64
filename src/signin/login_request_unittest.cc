/*
 * Pins down the text rules of the Google sign-in: which values and provider origins are accepted,
 * how the authorize address is spelled, how a returning request line is sorted, and what page goes
 * back. The functions under test work on strings, so no socket is opened here. One nonce links
 * them: it leaves in the redirect address, must return in the request path, and marks the script
 * and style of the answer page.
 */
#include "signin/login_request.h"

#include <gtest/gtest.h>

namespace pomu::signin {
namespace {

const std::string kNonce(43, 'n');

// The mixed string counts 26 + 10 + 4 + 2 + 1 = 43 characters, so digits, '-' and '_' are shown to
// pass beside both letter cases.
TEST(LoginRequest, PkceValuesAreExactly43UrlSafeCharacters) {
  EXPECT_TRUE(isPkceValue(std::string(43, 'A')));
  EXPECT_TRUE(isPkceValue("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_Z"));
  EXPECT_FALSE(isPkceValue(std::string(42, 'a')));
  EXPECT_FALSE(isPkceValue(std::string(44, 'a')));
  // 42 letters and one sign make the right length, so only the character itself can cause the
  // refusal.
  EXPECT_FALSE(isPkceValue(std::string(42, 'a') + "+"));
  EXPECT_FALSE(isPkceValue(std::string(42, 'a') + "/"));
}

TEST(LoginRequest, ProviderOriginMustBeABareHttpsOriginOnTheAuthDomain) {
  struct Case {
    const char* origin;
    bool release;
    bool test;
  } cases[] = {
      {"https://abcd.supabase.co", true, true},
      {"https://a.b.supabase.co", true, true},
      {"https://abcd.supabase.co/", false, false},
      {"https://abcd.supabase.co:443", false, false},
      {"https://abcd.supabase.co/auth", false, false},
      {"https://abcd.supabase.co?x=1", false, false},
      {"http://abcd.supabase.co", false, false},
      {"https://ABCD.supabase.co", false, false},
      {"https://user@abcd.supabase.co", false, false},
      {"https://supabase.co", false, false},
      {"https://evilsupabase.co", false, false},
      {"https://abcd.supabase.co.evil.com", false, false},
      {"http://127.0.0.1:54321", false, true},
      {"http://127.0.0.1:54321/", false, false},
      {"http://127.0.0.1:0", false, false},
      {"http://localhost:54321", false, false},
  };
  // Checked with loopback providers off, then on. The flag changes the answer for one row only,
  // the plain-http loopback address with port 54321; port 0, a trailing slash and the name
  // localhost stay refused either way.
  for (const auto& c : cases) {
    EXPECT_EQ(isProviderOrigin(c.origin, "supabase.co", false), c.release) << c.origin;
    EXPECT_EQ(isProviderOrigin(c.origin, "supabase.co", true), c.test) << c.origin;
  }
}

TEST(LoginRequest, AuthorizeAddressCarriesTheRedirectAndChallengeInOrder) {
  std::string challenge(43, 'c');
  // No port is passed, so the expected text also pins the default, 5318. The redirect is
  // percent-encoded because it sits inside a query value.
  EXPECT_EQ(authorizeAddress("https://abcd.supabase.co", kNonce, challenge),
            "https://abcd.supabase.co/auth/v1/authorize?provider=google&redirect_to=http%3A%2F%2F127.0.0.1%3A5318%"
            "2Fnibbo-auth%2F" +
                kNonce + "&code_challenge=" + challenge + "&code_challenge_method=s256");
}

TEST(LoginRequest, ReturnLines) {
  using K = ReturnLine::Kind;
  const std::string path = "/nibbo-auth/" + kNonce;
  // kNoCode means the request came back on the nonce's path but its query gives no usable code;
  // kIgnore means it does not count as the return at all. A code of 160 characters passes, 161
  // gives kNoCode, and 2100 makes the whole line kIgnore.
  struct Case {
    std::string line;
    K kind;
    std::string code;
  } cases[] = {
      {"GET " + path + "?code=abc HTTP/1.1\r\n", K::kCode, "abc"},
      {"GET " + path + "?state=x&code=A-b_9 HTTP/1.0\r\n", K::kCode, "A-b_9"},
      {"GET " + path + "?code=" + std::string(160, 'z') + " HTTP/1.1\r\n", K::kCode, std::string(160, 'z')},
      {"GET " + path + "?code=" + std::string(161, 'z') + " HTTP/1.1\r\n", K::kNoCode, ""},
      {"GET " + path + "?code= HTTP/1.1\r\n", K::kNoCode, ""},
      {"GET " + path + "?code=a&code=b HTTP/1.1\r\n", K::kNoCode, ""},
      {"GET " + path + "?error=access_denied HTTP/1.1\r\n", K::kNoCode, ""},
      {"GET " + path + "?code=a%2Bb HTTP/1.1\r\n", K::kNoCode, ""},
      {"GET " + path + "/code=abc HTTP/1.1\r\n", K::kIgnore, ""},
      {"GET " + path + " HTTP/1.1\r\n", K::kIgnore, ""},
      {"GET /favicon.ico HTTP/1.1\r\n", K::kIgnore, ""},
      {"POST " + path + "?code=abc HTTP/1.1\r\n", K::kIgnore, ""},
      {"GET " + path + "?code=abc HTTP/2\r\n", K::kIgnore, ""},
      {"GET " + path + "?code=abc HTTP/1.1\n", K::kIgnore, ""},
      {"GET " + path + "?code=abc HTTP/1.1 extra\r\n", K::kIgnore, ""},
      {"GET /nibbo-auth/other?code=abc HTTP/1.1\r\n", K::kIgnore, ""},
      {"GET " + path + "?code=abc\xff HTTP/1.1\r\n", K::kIgnore, ""},
      {"GET " + path + "?code=" + std::string(2100, 'a') + " HTTP/1.1\r\n", K::kIgnore, ""},
  };
  for (const auto& c : cases) {
    auto back = readReturnLine(c.line, kNonce);
    EXPECT_EQ(back.kind, c.kind) << c.line.substr(0, 120);
    EXPECT_EQ(back.code, c.code) << c.line.substr(0, 120);
  }
}

TEST(LoginRequest, ResultResponseIsExactAndCarriesTheNonce) {
  std::string done = resultResponse(kNonce, true);
  ASSERT_TRUE(
      done.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"));
  EXPECT_NE(done.find("script-src 'nonce-" + kNonce + "'; style-src 'nonce-" + kNonce + "'"), std::string::npos);
  EXPECT_NE(done.find("data-complete=\"true\""), std::string::npos);
  EXPECT_NE(done.find("Google step complete"), std::string::npos);
  EXPECT_EQ(done.find("{{"), std::string::npos);
  // The body begins after the 4 bytes that end the headers, and the declared length must equal
  // what remains from there.
  std::size_t body = done.find("\r\n\r\n") + 4;
  EXPECT_NE(done.find("Content-Length: " + std::to_string(done.size() - body) + "\r\n"), std::string::npos);
  std::string failed = resultResponse(kNonce, false);
  EXPECT_NE(failed.find("data-complete=\"false\""), std::string::npos);
  EXPECT_NE(failed.find("Close this tab and try again in Pomu."), std::string::npos);
}

}  // namespace
}  // namespace pomu::signin
