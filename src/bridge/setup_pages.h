// The service set-up pages that `open_setup_url` opens in the default browser.
#pragma once

#include <optional>
#include <string_view>

namespace pomu::bridge {

inline constexpr std::string_view kUnknownSetupPage = "Unknown setup page.";
inline constexpr std::string_view kBrowserFailed = "Could not open your default browser.";

// The address for an exact, case-sensitive page name, or nothing.
std::optional<std::string_view> setupPageUrl(std::string_view page);

}  // namespace pomu::bridge
