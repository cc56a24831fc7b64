#include "shell/xwayland_linux.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace pomu::shell {

bool isXwayland(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return false;
  // XWayland announces itself with an extension of its own name.
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XWAYLAND", &opcode, &event, &error) != 0;
}

}  // namespace pomu::shell
