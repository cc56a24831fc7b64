// Serves the pages' origin (nibbo://app) from the asset table.
#pragma once

#include <webkit2/webkit2.h>

#include "assets/asset_server.h"

namespace pomu::assets {

// `server` must outlive `context`.
void registerAppScheme(WebKitWebContext* context, const AssetServer& server);

}  // namespace pomu::assets
