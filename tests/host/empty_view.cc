// Baseline of the start-up and memory benchmarks: one transparent, undecorated
// web view window made the same way as the pet window, showing an empty page
// and shown once that page has loaded. Prints "pomu-test: mapped main" like
// the test build of the host. It sets up the engine for the machine's GL
// exactly as the host does, so the figures compare the pages, not the set-up.
//
// With --floor it shows instead the least any live pet page costs: a small
// script that redraws a pet-sized canvas at the settled pet's frame rate and
// calls the host once a frame through a script message handler with replies.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "shell/engine_gl_linux.h"

namespace {

constexpr const char* kEmptyPage = "<!doctype html><html><body></body></html>";

constexpr const char* kFloorPage = R"(<!doctype html><html><body style="margin:0">
<canvas id="c" width="280" height="430"></canvas>
<script>
const ctx = document.getElementById('c').getContext('2d');
const picture = ctx.createImageData(280, 430);
let t = 0;
async function frame() {
  t++;
  const d = picture.data;
  for (let i = 0; i < d.length; i += 4) { d[i] = (i + t) & 255; d[i + 1] = t & 255; d[i + 3] = 255; }
  ctx.putImageData(picture, 0, 0);
  await window.webkit.messageHandlers.pomu.postMessage({ cmd: 'frame', args: { t } });
  setTimeout(frame, 165);
}
frame();
</script></body></html>)";

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), R"({"ok":true,"value":null})");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool floor = argc > 1 && std::strcmp(argv[1], "--floor") == 0;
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
  gtk_window_set_default_size(window, 280, 430);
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
  webkit_web_view_load_html(view, floor ? kFloorPage : kEmptyPage, "about:blank");
  gtk_main();
  return 0;
}
