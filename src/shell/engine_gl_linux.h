#pragma once

#include <webkit2/webkit2.h>

#include "shell/engine_gl.h"

namespace pomu::shell {

// Applies viewGl() to a new web view's settings.
void setUpViewForGl(WebKitSettings* settings);

}  // namespace pomu::shell
