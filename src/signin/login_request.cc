/*
 * Decides which sign-in values and request lines are acceptable and builds the texts exchanged
 * with the browser, without touching a socket. A nonce ties the parts together: authorizeAddress
 * puts it in the path of the redirect address, readReturnLine looks for a code just when the
 * request path carries the same nonce, and resultResponse reuses it for the page's content
 * security policy. Nothing is kept between calls, so the caller must pass the same nonce to each.
 * Refusals come back as false or as a ReturnLine kind.
 */
#include "signin/login_request.h"

#include <cctype>
#include <vector>

namespace pomu::signin {
namespace {

bool isUrlSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool allUrlSafe(std::string_view s) {
  for (char c : s)
    if (!isUrlSafe(c)) return false;
  return true;
}

// Lower-case DNS labels joined by dots: what a URL parser leaves of a host.
bool isSerialisedHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // Counts the characters since the last dot. Position host.size() is treated as one more dot, so
  // the last label is checked too: "a..b", ".a" and "a." all fail with a label of 0.
  std::size_t label = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (label == 0 || label > 63) return false;
      label = 0;
      continue;
    }
    char c = host[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    ++label;
  }
  return true;
}

bool isLoopbackOrigin(std::string_view origin) {
  constexpr std::string_view prefix = "http://127.0.0.1:";
  if (!origin.starts_with(prefix)) return false;
  std::string_view port = origin.substr(prefix.size());
  // No leading zero, so each port has one spelling and 0 is out. Five digits at most keep value at
  // 99999 or less, which cannot overflow before the 65535 test.
  if (port.empty() || port.size() > 5 || port[0] == '0') return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes and cp the code point being built, six more bits for
    // each of them. For E2 82 AC, n is 2 and cp goes 2, 130, 8364, which is U+20AC.
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses code points written with more bytes than needed, surrogates and values past
    // U+10FFFF. Two-byte forms need no test, since a lead byte below C2 was already refused.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded decoding: "+" is a space, bad escapes stay as written.
std::string formDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The parts are views into s, so its characters must outlive them. Runs of whitespace give no
// empty parts, and a closing CR LF disappears.
std::vector<std::string_view> splitWhitespace(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (i < s.size()) {
    while (i < s.size() && space(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !space(s[i])) ++i;
    if (i > start) parts.push_back(s.substr(start, i - start));
  }
  return parts;
}

// The nonce on the style and script tags must equal the one in resultResponse's header, or the
// browser blocks both. The script first strips the query, so the code does not stay in the address
// bar, and asks to close the tab when the step is complete. The button remains for a browser that
// refuses.
constexpr std::string_view kPageTemplate =
    "<!doctype html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"referrer\" content=\"no-referrer\">\n"
    "<title>Pomu sign-in</title>\n"
    "<style nonce=\"{{NONCE}}\">\n"
    ":root{color-scheme:light dark;font:15px/1.5 \"Segoe UI\",system-ui,sans-serif;color:#302a37;"
    "background:#faf7f4}\n"
    "body{margin:0;min-height:100vh;display:grid;place-items:center}\n"
    "main{max-width:390px;padding:32px}\n"
    "h1{font-size:25px;line-height:1.2;font-weight:600;margin:0 0 16px}\n"
    "p{margin:0 0 24px;color:#6d6377}\n"
    "button{font:inherit;font-weight:600;border:0;border-radius:8px;background:#6840bb;color:#fff;"
    "padding:10px 18px;cursor:pointer}\n"
    "button:focus-visible{outline:2px solid #6840bb;outline-offset:4px}\n"
    "@media (prefers-color-scheme: dark){:root{background:#1b1820;color:#f1ecf4}p{color:#b3aabd}"
    "button{background:#ac8de6;color:#1b1820}}\n"
    "</style>\n"
    "</head>\n"
    "<body data-complete=\"{{COMPLETE}}\">\n"
    "<main>\n"
    "<h1>{{TITLE}}</h1>\n"
    "<p>{{MESSAGE}}</p>\n"
    "<button id=\"close\" type=\"button\">Close tab</button>\n"
    "</main>\n"
    "<script nonce=\"{{NONCE}}\">\n"
    "history.replaceState(null, \"\", location.pathname);\n"
    "document.getElementById(\"close\").addEventListener(\"click\", function () { window.close(); });\n"
    "if (document.body.dataset.complete === \"true\") window.close();\n"
    "</script>\n"
    "</body>\n"
    "</html>\n";

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

bool isPkceValue(std::string_view value) { return value.size() == 43 && allUrlSafe(value); }

bool isProviderOrigin(std::string_view origin, std::string_view authDomain, bool allowLoopback) {
  if (allowLoopback && isLoopbackOrigin(origin)) return true;
  constexpr std::string_view scheme = "https://";
  if (!origin.starts_with(scheme) || authDomain.empty()) return false;
  // What follows the scheme must be a host alone: isSerialisedHost refuses the colon of a port,
  // the slash of a path and upper case. For the domain "example.com", "ab.example.com" passes,
  // because the character before the suffix, at 14 - 11 - 1 = 2, is the dot; "abexample.com" and
  // the bare domain do not.
  std::string_view host = origin.substr(scheme.size());
  if (!isSerialisedHost(host)) return false;
  // At least one label, then a dot, then the domain.
  return host.size() > authDomain.size() + 1 && host.ends_with(authDomain) &&
         host[host.size() - authDomain.size() - 1] == '.';
}

std::string returnPath(std::string_view nonce) { return std::string(kReturnPathPrefix) + std::string(nonce); }

std::string redirectAddress(std::string_view nonce, std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + returnPath(nonce);
}

std::string formEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Unsigned, because isalnum is undefined for negative values and the shift below must give 0
    // to 15. A colon, 0x3A, comes out as %3A.
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string authorizeAddress(std::string_view providerOrigin, std::string_view nonce, std::string_view challenge,
                             std::uint16_t port) {
  return std::string(providerOrigin) +
         "/auth/v1/authorize?provider=google&redirect_to=" + formEncode(redirectAddress(nonce, port)) +
         "&code_challenge=" + formEncode(challenge) + "&code_challenge_method=s256";
}

ReturnLine readReturnLine(std::string_view line, std::string_view nonce) {
  // kIgnore is for lines that are not this sign-in's return; once the path and nonce match, a
  // failure is kNoCode instead.
  ReturnLine ignore;
  if (line.size() > kMaxRequestLine || !line.ends_with("\r\n") || !validUtf8(line)) return ignore;
  auto parts = splitWhitespace(line);
  if (parts.size() != 3 || parts[0] != "GET" || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) return ignore;
  const std::string expected = returnPath(nonce) + "?";
  if (!parts[1].starts_with(expected)) return ignore;

  std::string_view query = parts[1].substr(expected.size());
  ReturnLine result{ReturnLine::Kind::kNoCode, {}};
  bool seen = false;
  while (true) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    // The name is decoded before comparing, so "c%6Fde" counts as a code pair as well. With no "="
    // the whole pair is the name and the code is empty.
    std::string name = formDecode(pair.substr(0, eq));
    if (name == "code") {
      if (seen) return {ReturnLine::Kind::kNoCode, {}};  // a second code pair spoils the first
      seen = true;
      result.code = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    // Steps past the "&": in "state=1&code=ab" amp is 7, and dropping 8 characters leaves
    // "code=ab".
    query.remove_prefix(amp + 1);
  }
  if (seen && !result.code.empty() && result.code.size() <= kMaxCodeLength && allUrlSafe(result.code)) {
    result.kind = ReturnLine::Kind::kCode;
    return result;
  }
  return {ReturnLine::Kind::kNoCode, {}};
}

std::string resultResponse(std::string_view nonce, bool complete) {
  // The nonce goes unescaped into the page and the header, so it must keep to characters such as
  // isPkceValue admits.
  std::string page(kPageTemplate);
  replaceAll(page, "{{NONCE}}", nonce);
  replaceAll(page, "{{COMPLETE}}", complete ? "true" : "false");
  replaceAll(page, "{{TITLE}}", complete ? "Google step complete" : "Sign-in did not finish");
  replaceAll(
      page, "{{MESSAGE}}",
      complete ? "You can close this tab. Pomu is finishing your sign-in." : "Close this tab and try again in Pomu.");
  std::string n(nonce);
  return "HTTP/1.1 200 OK\r\n"
         "Content-Type: text/html; charset=utf-8\r\n"
         "Cache-Control: no-store\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "X-Content-Type-Options: nosniff\r\n"
         "Content-Security-Policy: default-src 'none'; script-src 'nonce-" +
         n + "'; style-src 'nonce-" + n +
         "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
         "Content-Length: " +
         std::to_string(page.size()) +
         "\r\n"
         "Connection: close\r\n"
         "\r\n" +
         page;
}

}  // namespace pomu::signin
