/*
 * Looks a page name up in four fixed pairs and returns the address stored there, so text from the
 * caller is only compared and never becomes an address.
 */
#include "bridge/setup_pages.h"

#include <array>
#include <utility>

#include "build_config.h"

namespace pomu::bridge {

std::optional<std::string_view> setupPageUrl(std::string_view page) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPages{{
      {"supabase", config::kSetupSupabase},
      {"google", config::kSetupGoogle},
      {"cloudflare", config::kSetupCloudflare},
      {"worker-guide", config::kSetupWorkerGuide},
  }};
  for (const auto& [name, url] : kPages) {
    if (name == page) return url;
  }
  return std::nullopt;
}

}  // namespace pomu::bridge
