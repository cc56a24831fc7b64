// Which window may call which command. A window is known by its label, which
// the host takes from the web view that delivered the call, never from the
// call itself.
#pragma once

#include <string_view>

namespace pomu::bridge {

inline constexpr std::string_view kPetLabel = "main";
inline constexpr std::string_view kEditorLabel = "editor";

// `command` is a command name or "window.<operation>".
bool mayCall(std::string_view label, std::string_view command);

}  // namespace pomu::bridge
