// The pages' own origin: only documents loaded from it may call the host, and
// windows never navigate away from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "build_config.h"

namespace pomu::shell {

// "nibbo://app" (or the development server in development builds).
inline std::string appOrigin() {
  if constexpr (config::kDevServer) return config::kDevServerOrigin;
  return std::string(config::kAppScheme) + "://" + config::kAppHost;
}

// The address of a page file, `file` without a leading "/".
inline std::string appUri(std::string_view file) { return appOrigin() + "/" + std::string(file); }

// True for an address at the pages' origin: scheme, host and port exactly.
inline bool isAppUri(std::string_view uri) {
  std::string origin = appOrigin();
  if (!uri.starts_with(origin)) return false;
  std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// The path a request to the app's scheme asks the asset server for, as the
// web view hands the whole address over: "/" for the bare origin; nothing
// for another host of the scheme ("nibbo://apps/…", "nibbo://app:1/…").
inline std::optional<std::string_view> appSchemePath(std::string_view uri) {
  const std::string origin = std::string(config::kAppScheme) + "://" + config::kAppHost;
  if (!uri.starts_with(origin)) return std::nullopt;
  std::string_view path = uri.substr(origin.size());
  if (path.empty()) return std::string_view("/");
  if (path.front() != '/') return std::nullopt;
  return path;
}

}  // namespace pomu::shell
