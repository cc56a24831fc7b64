#include "bridge/window_ops.h"
#include "shell/window_shell_linux.h"

namespace pomu::bridge {
namespace {

Monitor monitorOf(GdkMonitor* monitor) {
  GdkRectangle g, wa;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &wa);
  const char* model = gdk_monitor_get_model(monitor);
  Monitor m;
  // GDK may not know the model; the name then stays empty and reaches the page as null.
  if (model) m.name = model;
  m.position = {g.x, g.y};
  m.size = {g.width, g.height};
  m.workAreaPosition = {wa.x, wa.y};
  m.workAreaSize = {wa.width, wa.height};
  m.scale = gdk_monitor_get_scale_factor(monitor);
  return m;
}

// The idle source holds its own reference, so the window object still exists when the callback
// runs. The callback gives that reference back and removes itself, so it runs once.
void closeLater(GtkWindow* window) {
  // The page's call is answered before its window goes.
  g_idle_add(
      +[](gpointer w) -> gboolean {
        gtk_window_close(GTK_WINDOW(w));
        g_object_unref(w);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window));
}

constexpr char kIgnoreKey[] = "pomu-ignore-cursor";
constexpr char kIgnoreHookKey[] = "pomu-ignore-cursor-hooked";
constexpr char kParkedKey[] = "pomu-parked";

void applyInputShape(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return;
  if (g_object_get_data(G_OBJECT(window), kIgnoreKey) || g_object_get_data(G_OBJECT(window), kParkedKey)) {
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
  }
}

gboolean reapplyOnMap(GtkWidget* widget, GdkEvent*, gpointer) {
  applyInputShape(GTK_WINDOW(widget));
  return FALSE;
}

// The page turns click-through on right after showing the window, often while
// the window manager is still taking the window in; a manager that reads the
// input shape before that change keeps the window solid. The shape is set
// again once the window is mapped, so the page's choice always holds.
void ignoreCursor(GtkWindow* window, bool ignore) {
  // Stored first, since applyInputShape reads the choice from here. A 0 becomes a null pointer,
  // which reads the same as never set.
  g_object_set_data(G_OBJECT(window), kIgnoreKey, GINT_TO_POINTER(ignore ? 1 : 0));
  // The second key keeps the handler from being connected again on every call.
  if (!g_object_get_data(G_OBJECT(window), kIgnoreHookKey)) {
    g_object_set_data(G_OBJECT(window), kIgnoreHookKey, GINT_TO_POINTER(1));
    g_signal_connect(window, "map-event", G_CALLBACK(reapplyOnMap), nullptr);
  }
  applyInputShape(window);
}

// Whether a window at `p` of this size lies wholly off every monitor.
bool offTheDesktop(GdkDisplay* display, Point p, int width, int height) {
  const GdkRectangle box{p.x, p.y, width, height};
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle m;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &m);
    if (gdk_rectangle_intersect(&box, &m, nullptr)) return false;
  }
  return true;
}

// A window sent wholly off the desktop is out of sight there. Some window
// managers (mutter) keep every window partly on screen instead, so such a
// window is also made invisible and lets every click through until it comes
// back.
void park(GtkWindow* window, bool parked) {
  if (static_cast<bool>(g_object_get_data(G_OBJECT(window), kParkedKey)) == parked) return;
  g_object_set_data(G_OBJECT(window), kParkedKey, GINT_TO_POINTER(parked ? 1 : 0));
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_set_opacity(gdk, parked ? 0.0 : 1.0);
  applyInputShape(window);
}

class GtkWindowOps final : public WindowOps {
 public:
  explicit GtkWindowOps(GtkWindow* window) : window_(window) {}

  std::vector<Monitor> monitors() override {
    GdkDisplay* display = this->display();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    std::vector<Monitor> list;
    // There may be no primary monitor; then the loop below skips none and the list is simply in
    // GDK's order.
    if (primary) list.push_back(monitorOf(primary));
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      if (m != primary) list.push_back(monitorOf(m));
    }
    return list;
  }

  std::optional<Monitor> currentMonitor() override {
    GdkWindow* gdk = gtk_widget_get_window(widget());
    GdkMonitor* m =
        gdk ? gdk_display_get_monitor_at_window(display(), gdk) : gdk_display_get_primary_monitor(display());
    if (!m) return std::nullopt;
    return monitorOf(m);
  }

  int scale() override { return gtk_widget_get_scale_factor(widget()); }

  Point cursor() override {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display()));
    int x = 0, y = 0;
    // Without a pointer device the position stays 0, 0.
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x, y};
  }

  Size outerSize() override {
    GdkWindow* gdk = gtk_widget_get_window(widget());
    // Frame extents need a GdkWindow; before the window is shown, the size GTK holds for it is
    // returned, without a frame.
    if (gdk && gtk_widget_get_visible(widget())) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return {frame.width, frame.height};
    }
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    return {w, h};
  }

  void setSize(Size size) override { shell::setFixedSize(window_, size.width, size.height); }
  void move(Point p) override {
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    park(window_, offTheDesktop(display(), p, w, h));
    gtk_window_move(window_, p.x, p.y);
  }
  void show() override { gtk_widget_show(widget()); }
  void hide() override { gtk_widget_hide(widget()); }
  void close() override { closeLater(window_); }
  void focus() override { gtk_window_present(window_); }
  void setFocusable(bool focusable) override { gtk_window_set_accept_focus(window_, focusable); }
  void setAlwaysOnTop(bool onTop) override { gtk_window_set_keep_above(window_, onTop); }
  void setFullscreen(bool fullscreen) override {
    if (fullscreen) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
  }
  void setIgnoreCursor(bool ignore) override { ignoreCursor(window_, ignore); }
  void setSkipTaskbar(bool skip) override {
    gtk_window_set_skip_taskbar_hint(window_, skip);
    gtk_window_set_skip_pager_hint(window_, skip);
  }

 private:
  GtkWidget* widget() { return GTK_WIDGET(window_); }
  GdkDisplay* display() { return gtk_widget_get_display(widget()); }

  // Borrowed without taking a reference, so the window must outlive this object.
  GtkWindow* window_;
};

}  // namespace

std::unique_ptr<WindowOps> windowOpsFor(shell::HostWindow& window) {
  return std::make_unique<GtkWindowOps>(window.native->window);
}

}  // namespace pomu::bridge
