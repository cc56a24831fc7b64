// Serves the pages' origin (nibbo://app) from the asset table.
#pragma once

#include "assets/asset_server.h"
#include "shell/window_shell.h"

namespace pomu::assets {

// `server` must outlive `context`.
void registerAppScheme(shell::NativeContext& context, const AssetServer& server);

}  // namespace pomu::assets
