// Turns an editor section name into the one-line navigation script the
// editor window runs (shared by the tray menu and `open_editor`).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomu::shell {

// "location.hash = '<name>'" for a known section, "" for anything else.
std::string sectionScript(std::optional<std::string_view> section);

}  // namespace pomu::shell
