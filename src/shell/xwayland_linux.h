// Whether the X server is XWayland: the program then runs as an X11 client of
// a Wayland compositor, which takes some window hints differently.
#pragma once

#include <gdk/gdk.h>

namespace pomu::shell {

// True when `display` is an X11 display served by XWayland.
bool isXwayland(GdkDisplay* display);

}  // namespace pomu::shell
