#include "shell/section_script.h"

#include <array>

namespace pomu::shell {

std::string sectionScript(std::optional<std::string_view> section) {
  // Only these names ever reach the script, so no quoting is needed.
  static constexpr std::array<std::string_view, 8> kSections{
      "sky", "task", "desk", "our-jar", "reminder", "together", "sky-reply", "plan-draft",
  };
  if (!section) return {};
  for (auto name : kSections) {
    if (name == *section) return "location.hash = '" + std::string(name) + "'";
  }
  return {};
}

}  // namespace pomu::shell
