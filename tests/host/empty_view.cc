// Baseline of the start-up and memory benchmarks: one transparent, undecorated
// web view window made the same way as the pet window, showing an empty page
// and shown once that page has loaded. Prints "pomu-test: mapped main" like
// the test build of the host. It sets up the engine for the machine's GL
// exactly as the host does, so the figures compare the pages, not the set-up.
//
// With --floor it shows instead the least any live pet page costs: a small
// script that redraws a pet-sized canvas and calls the host once a frame
// through a script message handler with replies. `--floor PLAN` replays a
// frame schedule the pet itself kept: PLAN is a JSON file {window: [w, h],
// canvas: [w, h] (drawing buffer), css: [w, h], period (ms), frames: [ms…]},
// each frame's time since the schedule began, negated when the pet drew it.
// The schedule repeats every `period`. Frames wait on a timer until 13 ms
// before they are due and then for an animation frame, as the pet's do.
// Without PLAN: the pet window's size and one drawn frame every 165 ms.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/engine_gl_linux.h"

namespace {

constexpr const char* kEmptyPage = "<!doctype html><html><body></body></html>";

constexpr const char* kDefaultPlan =
    R"({"window":[300,308],"canvas":[210,248],"css":[168,198],"period":165,"frames":[-1]})";

// The plan reaches the script as base64 text, so nothing in it can end the script early.
constexpr const char* kFloorPage = R"page(<!doctype html><html><body style="margin:0;background:transparent">
<canvas id="c" style="position:fixed;left:50%;bottom:0;transform:translateX(-50%)"></canvas>
<script>
const plan = JSON.parse(atob('@PLAN@'));
const canvas = document.getElementById('c');
canvas.width = plan.canvas[0];
canvas.height = plan.canvas[1];
canvas.style.width = plan.css[0] + 'px';
canvas.style.height = plan.css[1] + 'px';
const ctx = canvas.getContext('2d');
const picture = ctx.createImageData(plan.canvas[0], plan.canvas[1]);
const times = plan.frames.map(Math.abs);
const first = times[0];
let i = 0;
let t = 0;
let base = performance.now();
let due = base;
function wait() {
  due = base + times[i] - first;
  const ms = due - performance.now() - 13;
  if (ms > 1) setTimeout(() => requestAnimationFrame(frame), ms);
  else requestAnimationFrame(frame);
}
function frame(now) {
  if (now < due - 4) { wait(); return; }
  if (plan.frames[i] < 0) {
    t++;
    const d = picture.data;
    for (let k = 0; k < d.length; k += 4) { d[k] = (k + t) & 255; d[k + 1] = t & 255; d[k + 3] = 255; }
    ctx.putImageData(picture, 0, 0);
  }
  void window.webkit.messageHandlers.pomu.postMessage({ cmd: 'frame', args: { t } });
  if (++i === times.length) { i = 0; base += plan.period; }
  wait();
}
wait();
</script></body></html>)page";

// The plan's window size, or the pet window's when the plan names none.
void planWindow(const std::string& plan, int& width, int& height) {
  const auto at = plan.find("\"window\"");
  if (at == std::string::npos) return;
  int w = 0;
  int h = 0;
  if (std::sscanf(plan.c_str() + at, "\"window\":[%d,%d]", &w, &h) == 2 && w > 0 && h > 0 && w < 16384 && h < 16384) {
    width = w;
    height = h;
  }
}

std::string floorPage(const std::string& plan) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(plan.data()), plan.size());
  std::string page = kFloorPage;
  page.replace(page.find("@PLAN@"), 6, encoded);
  g_free(encoded);
  return page;
}

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), R"({"ok":true,"value":null})");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool floor = argc > 1 && std::strcmp(argv[1], "--floor") == 0;
  std::string plan = kDefaultPlan;
  if (floor && argc > 2) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(argv[2], &text, &length, nullptr)) {
      std::fprintf(stderr, "pomu-empty-view: cannot read %s\n", argv[2]);
      return 1;
    }
    plan.assign(text, length);
    g_free(text);
  }
  int width = 280;
  int height = 430;
  if (floor) {
    width = 300;
    height = 308;
    planWindow(plan, width, height);
  }
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  pomu::shell::prepareEngineForGl();
  gchar* data = g_build_filename(g_get_user_data_dir(), "nibbo-empty", "webview", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "nibbo-empty", "webview", nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, width, height);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_focus_on_map(window, FALSE);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_window_get_screen(window))) {
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  }
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  pomu::shell::setUpViewForGl(webkit_web_view_get_settings(view));
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer w) {
                     if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(w));
                   }),
                   window);
  g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     std::fprintf(stderr, "pomu-test: mapped main\n");
                     std::fflush(stderr);
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (floor) {
    g_signal_connect(content, "script-message-with-reply-received::pomu", G_CALLBACK(answer), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "pomu", nullptr);
  }
  const std::string page = floor ? floorPage(plan) : kEmptyPage;
  webkit_web_view_load_html(view, page.c_str(), "about:blank");
  gtk_main();
  return 0;
}
