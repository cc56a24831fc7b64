// The host's two windows are known by these labels: the bridge takes a
// caller's label from the web view that delivered the call, never from the call.
#pragma once

#include <string_view>

namespace pomu::shell {

inline constexpr std::string_view kPetLabel = "main";
inline constexpr std::string_view kEditorLabel = "editor";

}  // namespace pomu::shell
