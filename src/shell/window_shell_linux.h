// The GTK and WebKitGTK objects behind the shell's opaque handles, for the
// Linux files that make platform calls on a window.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/window_shell.h"

namespace pomu::shell {

struct NativeContext {
  WebKitWebContext* context = nullptr;
};

struct NativeWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // The window's own content manager: a message it delivers came from this window.
  WebKitUserContentManager* content = nullptr;
};

// Gives a window a size the owner cannot change. (GTK's own non-resizable
// mode never lets such a window shrink again, and the pet page resizes it.)
void setFixedSize(GtkWindow* window, int width, int height);

}  // namespace pomu::shell
