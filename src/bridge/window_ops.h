// The window operations the pet page runs on its own window. Positions and
// sizes cross the bridge in physical desktop pixels, except set_size (logical).
#pragma once

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "bridge/call_result.h"

namespace pomu::bridge {

// `op` is the operation without its "window." prefix; `args` are checked.
CallResult runWindowOp(std::string_view op, GtkWindow* window, const nlohmann::json& args);

}  // namespace pomu::bridge
