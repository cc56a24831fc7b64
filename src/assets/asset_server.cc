/*
 * Turns a request path into a complete page response. The path is cut and percent-decoded by
 * requestPath, found by binary search in the table, Brotli-decoded and typed by its ending. HTML
 * also gets the policy, and a page with the style placeholder gets one nonce written into both its
 * body and its policy. A bad path, an unknown path and a failed decode all give the same 404.
 * Nothing is cached, so each successful request decodes its entry again.
 */
#include "assets/asset_server.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "assets/request_path.h"

namespace pomu::assets {
namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Resumes behind the inserted text, so a replacement that itself contains `from` is not
    // replaced again.
    at += to.size();
  }
  return text;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  for (const auto& [ext, type] : kTypes) {
    if (endsWith(path, ext)) return type;
  }
  return "application/octet-stream";
}

std::string policyWithStyleNonce(std::string_view policy, std::string_view nonce) {
  std::string out(policy);
  std::string source = " 'nonce-" + std::string(nonce) + "'";
  constexpr std::string_view kStyle = "style-src";
  std::size_t at = out.find(kStyle);
  // The name counts only where a directive starts: at the front or right after "; ". The source
  // then goes before that directive's closing ";", or at the very end if none follows.
  if (at != std::string::npos && (at == 0 || out.compare(at - 2, 2, "; ") == 0)) {
    std::size_t end = out.find(';', at);
    out.insert(end == std::string::npos ? out.size() : end, source);
  } else {
    out += "; style-src" + source;
  }
  return out;
}

std::optional<std::string> decompress(const AssetEntry& entry) {
  std::string out(entry.plainSize, '\0');
  std::size_t size = out.size();
  auto result =
      BrotliDecoderDecompress(entry.data.size(), entry.data.data(), &size, reinterpret_cast<std::uint8_t*>(out.data()));
  // `size` went in as the buffer's capacity and came back as the bytes written, so output shorter
  // than plainSize is refused as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.plainSize) return std::nullopt;
  return out;
}

AssetServer::AssetServer(const AssetTable& table, std::function<std::string()> nonce)
    : table_(table), nonce_(std::move(nonce)) {}

const AssetEntry* AssetServer::find(std::string_view path) const {
  auto it = std::lower_bound(table_.entries.begin(), table_.entries.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  // The search gives the first entry not below `path`, which for an unknown path is a neighbour or
  // the end.
  if (it == table_.entries.end() || it->path != path) return nullptr;
  return &*it;
}

PageResponse AssetServer::servePage(std::string_view raw) const {
  PageResponse notFound{404, "text/plain", "Not found", std::nullopt};
  auto path = requestPath(raw);
  if (!path) return notFound;
  const AssetEntry* entry = find(*path);
  if (!entry) return notFound;
  auto body = decompress(*entry);
  if (!body) return notFound;

  PageResponse response{200, std::string(contentTypeFor(entry->path)), std::move(*body), std::nullopt};
  if (endsWith(entry->path, ".html")) {
    if (response.body.find(kStyleNoncePlaceholder) != std::string::npos) {
      // Drawn once for both places: a nonce in the policy makes browsers ignore 'unsafe-inline'
      // for styles, so a block with a different nonce would be blocked.
      std::string nonce = nonce_();
      response.body = replaceAll(std::move(response.body), kStyleNoncePlaceholder, nonce);
      response.policy = policyWithStyleNonce(table_.policy, nonce);
    } else {
      response.policy = std::string(table_.policy);
    }
  }
  return response;
}

}  // namespace pomu::assets
