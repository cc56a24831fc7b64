#include <cmath>
#include <cstdio>

#include "bridge/window_ops.h"
#include "shell/window_shell.h"

namespace pomu::bridge {
namespace {

using nlohmann::json;

json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int w, int h) { return {{"width", w}, {"height", h}}; }

json monitorRecord(GdkMonitor* monitor) {
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle g, wa;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &wa);
  const char* model = gdk_monitor_get_model(monitor);
  return {
      {"name", model ? json(model) : json(nullptr)},
      {"position", point(g.x * scale, g.y * scale)},
      {"size", size(g.width * scale, g.height * scale)},
      {"scaleFactor", scale},
      {"workArea",
       {{"position", point(wa.x * scale, wa.y * scale)}, {"size", size(wa.width * scale, wa.height * scale)}}},
  };
}

GdkDisplay* displayOf(GtkWindow* window) { return gtk_widget_get_display(GTK_WIDGET(window)); }

// The primary monitor comes first, then the others in the display's order.
json monitors(GtkWindow* window) {
  GdkDisplay* display = displayOf(window);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  json list = json::array();
  if (primary) list.push_back(monitorRecord(primary));
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (m != primary) list.push_back(monitorRecord(m));
  }
  return list;
}

int scaleOf(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

int toLogical(double physical, int scale) { return static_cast<int>(std::lround(physical / scale)); }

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

void applyInputShape(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return;
  if (g_object_get_data(G_OBJECT(window), kIgnoreKey)) {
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
  g_object_set_data(G_OBJECT(window), kIgnoreKey, GINT_TO_POINTER(ignore ? 1 : 0));
  if (!g_object_get_data(G_OBJECT(window), kIgnoreHookKey)) {
    g_object_set_data(G_OBJECT(window), kIgnoreHookKey, GINT_TO_POINTER(1));
    g_signal_connect(window, "map-event", G_CALLBACK(reapplyOnMap), nullptr);
  }
  applyInputShape(window);
}

}  // namespace

CallResult runWindowOp(std::string_view op, GtkWindow* window, const json& args) {
  int scale = scaleOf(window);
  if (op == "available_monitors") return CallResult::ok(monitors(window));
  if (op == "current_monitor") {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    GdkMonitor* m = gdk ? gdk_display_get_monitor_at_window(displayOf(window), gdk)
                        : gdk_display_get_primary_monitor(displayOf(window));
    return CallResult::ok(m ? monitorRecord(m) : json(nullptr));
  }
  if (op == "cursor_position") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(displayOf(window)));
    int x = 0, y = 0;
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    return CallResult::ok(point(x * scale, y * scale));
  }
  if (op == "scale_factor") return CallResult::ok(scale);
  if (op == "outer_size") {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk && gtk_widget_get_visible(GTK_WIDGET(window))) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return CallResult::ok(size(frame.width * scale, frame.height * scale));
    }
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return CallResult::ok(size(w * scale, h * scale));
  }
  if (op == "set_size") {
    int w = std::max(1, static_cast<int>(std::lround(args.at("width").get<double>())));
    int h = std::max(1, static_cast<int>(std::lround(args.at("height").get<double>())));
    shell::setFixedSize(window, w, h);
    return CallResult::ok();
  }
  if (op == "set_position") {
    gtk_window_move(window, toLogical(args.at("x").get<double>(), scale), toLogical(args.at("y").get<double>(), scale));
    return CallResult::ok();
  }
  if (op == "show") {
#ifdef POMU_TEST_BUILD
    std::fprintf(stderr, "pomu-test: call window.show\n");
#endif
    gtk_widget_show(GTK_WIDGET(window));
    return CallResult::ok();
  }
  if (op == "hide") {
    gtk_widget_hide(GTK_WIDGET(window));
    return CallResult::ok();
  }
  if (op == "close") {
    closeLater(window);
    return CallResult::ok();
  }
  if (op == "set_focus") {
    gtk_window_present(window);
    return CallResult::ok();
  }
  if (op == "set_focusable") {
    gtk_window_set_accept_focus(window, args.at("focusable").get<bool>());
    return CallResult::ok();
  }
  if (op == "set_always_on_top") {
    gtk_window_set_keep_above(window, args.at("onTop").get<bool>());
    return CallResult::ok();
  }
  if (op == "set_fullscreen") {
    if (args.at("fullscreen").get<bool>()) {
      gtk_window_fullscreen(window);
    } else {
      gtk_window_unfullscreen(window);
    }
    return CallResult::ok();
  }
  if (op == "set_ignore_cursor_events") {
    ignoreCursor(window, args.at("ignore").get<bool>());
    return CallResult::ok();
  }
  if (op == "set_skip_taskbar") {
    bool skip = args.at("skip").get<bool>();
    gtk_window_set_skip_taskbar_hint(window, skip);
    gtk_window_set_skip_pager_hint(window, skip);
    return CallResult::ok();
  }
  return CallResult::fail("The host has no window operation \"" + std::string(op) + "\".");
}

}  // namespace pomu::bridge
