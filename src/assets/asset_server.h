// Answers the web view's requests for the pages' origin from the asset table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_table.h"

namespace pomu::assets {

// The pet page's inline style block carries this nonce until it is served.
inline constexpr std::string_view kStyleNoncePlaceholder = "__POMU_STYLE_NONCE__";

struct PageResponse {
  int status = 404;
  std::string contentType;
  std::string body;
  // The Content-Security-Policy header, for HTML pages only.
  std::optional<std::string> policy;
};

// Content type by file kind; module scripts refuse anything but text/javascript.
std::string_view contentTypeFor(std::string_view path);

// The policy with `'nonce-…'` added to its style-src directive.
std::string policyWithStyleNonce(std::string_view policy, std::string_view nonce);

class AssetServer {
 public:
  // `nonce` gives a fresh random nonce text on every call.
  AssetServer(const AssetTable& table, std::function<std::string()> nonce);

  // `requestPath` is the path of the request, possibly with query and fragment.
  PageResponse servePage(std::string_view requestPath) const;

  const AssetEntry* find(std::string_view path) const;

 private:
  const AssetTable& table_;
  std::function<std::string()> nonce_;
};

// Brotli-decodes one entry; nothing when the data is damaged or larger than
// the entry says.
std::optional<std::string> decompress(const AssetEntry& entry);

}  // namespace pomu::assets
