// Serves the pages' origin (nibbo://app) from the asset table, in the web
// engine context the windows share.
#pragma once

#include "assets/asset_server.h"
#include "shell/window_shell.h"

namespace pomu::shell {

// `server` must outlive `context`.
void registerAppScheme(NativeContext& context, const assets::AssetServer& server);

}  // namespace pomu::shell
