// The checks and texts of a browser sign-in, apart from any socket: what the
// page may ask for, the address the browser is sent to, which request line
// coming back counts, and the page the browser is answered with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pomu::signin {

inline constexpr std::uint16_t kLoopbackPort = 5318;
inline constexpr std::string_view kReturnPathPrefix = "/nibbo-auth/";
inline constexpr std::size_t kMaxRequestLine = 2048;
inline constexpr std::size_t kMaxCodeLength = 160;

inline constexpr std::string_view kBusyText = "Finish the sign-in already open in your browser.";
inline constexpr std::string_view kBrokenText = "Restart Pomu to try signing in again.";
inline constexpr std::string_view kInvalidRequestText = "Invalid sign-in request.";
inline constexpr std::string_view kInvalidProviderText = "Invalid sign-in provider.";
inline constexpr std::string_view kPortBusyText = "Sign-in port is busy. Try again after closing the other sign-in.";
inline constexpr std::string_view kCouldNotStartText = "Could not start sign-in.";
inline constexpr std::string_view kBrowserText = "Could not open your default browser.";
inline constexpr std::string_view kTimedOutText = "Sign-in timed out. Try again.";
inline constexpr std::string_view kConnectionText = "Sign-in connection failed.";
inline constexpr std::string_view kDidNotFinishText = "Google sign-in did not finish. Try again.";

// A PKCE challenge or nonce: exactly 43 base64url characters.
bool isPkceValue(std::string_view value);

// An https origin on the hosted auth domain, written exactly as a browser
// serialises it. Test builds also pass `allowLoopback`, which admits
// "http://127.0.0.1:PORT" for the local auth stand-in.
bool isProviderOrigin(std::string_view origin, std::string_view authDomain, bool allowLoopback);

std::string returnPath(std::string_view nonce);
std::string redirectAddress(std::string_view nonce, std::uint16_t port = kLoopbackPort);
std::string authorizeAddress(std::string_view providerOrigin, std::string_view nonce, std::string_view challenge,
                             std::uint16_t port = kLoopbackPort);

// What one request line coming back to the listener means.
struct ReturnLine {
  enum class Kind { kIgnore, kNoCode, kCode } kind = Kind::kIgnore;
  std::string code;
};
// `line` is everything up to and including the first line feed.
ReturnLine readReturnLine(std::string_view line, std::string_view nonce);

// The whole HTTP response the browser gets: headers and the self-closing page.
std::string resultResponse(std::string_view nonce, bool complete);

std::string formEncode(std::string_view text);

}  // namespace pomu::signin
