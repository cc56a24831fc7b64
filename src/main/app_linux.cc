#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "assets/asset_server.h"
#include "assets/nonce.h"
#include "assets/scheme.h"
#include "bridge/bridge.h"
#include "bridge/browser.h"
#include "bridge/command_table.h"
#include "bridge/setup_pages.h"
#include "bridge/window_ops.h"
#include "build_config.h"
#include "main/app.h"
#include "shell/engine_gl.h"
#include "shell/window_shell.h"
#include "tray/section_script.h"
#include "tray/tray.h"
#ifdef POMU_TEST_BUILD
#include "testing/control.h"
#endif

namespace pomu::app {
namespace {

using bridge::CallResult;
using nlohmann::json;

// Everything the running program owns, torn down in reverse order.
struct App {
  assets::AssetServer assets{assets::builtinAssets(), assets::randomNonce};
  WebKitWebContext* context = nullptr;
  std::unique_ptr<shell::WindowShell> shell;
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<tray::Tray> tray;
#ifdef POMU_TEST_BUILD
  std::unique_ptr<testing::TestControl> control;
#endif
  int exitStatus = 0;
  bool quitting = false;

  ~App() {
    tray.reset();
    bridge.reset();
    shell.reset();
    if (context) g_object_unref(context);
  }
};

App* gApp = nullptr;

WebKitWebContext* newWebContext() {
  // One fixed per-user profile for both windows, so they share local
  // storage, IndexedDB, broadcast channels and locks, and keep them.
  gchar* data = g_build_filename(g_get_user_data_dir(), "nibbo", "webview", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "nibbo", "webview", nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (!context) throw std::runtime_error("could not create the web view's context");
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

void registerCommands(App& app) {
  auto& b = *app.bridge;
  shell::WindowShell& shell = *app.shell;
  b.setMainHandler("open_editor", [&shell](shell::HostWindow&, const json& args) {
    std::optional<std::string> page;
    if (auto it = args.find("page"); it != args.end() && it->is_string()) page = it->get<std::string>();
    shell.openEditorWindow(tray::sectionScript(page));
    return CallResult::ok();
  });
  b.setMainHandler("open_setup_url", [](shell::HostWindow&, const json& args) {
    auto url = bridge::setupPageUrl(args.at("page").get_ref<const std::string&>());
    if (!url) return CallResult::fail(std::string(bridge::kUnknownSetupPage));
    if (!bridge::openInBrowser(*url)) return CallResult::fail(std::string(bridge::kBrowserFailed));
    return CallResult::ok();
  });
  b.setMainHandler("local_secret", [](shell::HostWindow&, const json&) {
    return CallResult::fail("Local secret protection is not available yet.");
  });
  b.setWorkerHandler("sense", [](const json&) { return CallResult::fail("Desktop senses are not available yet."); });
  b.setWorkerHandler("cloud_google_login",
                     [](const json&) { return CallResult::fail("Google sign-in is not available yet."); });
  for (const auto& c : bridge::allCommands()) {
    std::string_view name = c.name;
    if (!name.starts_with("window.")) continue;
    std::string op(name.substr(7));
    b.setMainHandler(std::string(name), [op](shell::HostWindow& caller, const json& args) {
      return bridge::runWindowOp(op, caller.window, args);
    });
  }
}

gboolean onQuitSignal(gpointer) {
  exitApplication(0);
  return G_SOURCE_CONTINUE;
}

// A main-loop source that sets the tray up unless it is already there (or
// the program is on its way out).
gboolean setUpTrayOnce(gpointer) {
  if (!gApp || gApp->tray || gApp->quitting) return G_SOURCE_REMOVE;
  App& app = *gApp;
  tray::TrayActions actions{
      [&app](std::string script) { app.shell->openEditorWindow(std::move(script)); },
      [](int status) { exitApplication(status); },
  };
  std::string error;
  app.tray = tray::setupTray(std::move(actions), error);
  if (!app.tray) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    exitApplication(1);
  }
  return G_SOURCE_REMOVE;
}

// How long the tray waits for a pet window that never comes on screen.
constexpr guint kTrayFallbackMs = 3000;

// Runs once the event loop is ready: the pet window, then the tray. The tray
// waits until the pet window is on screen (or kTrayFallbackMs without it), so
// that setting it up holds up neither the pet page's first load nor its
// first frames.
gboolean onLoopReady(gpointer) {
  App& app = *gApp;
  std::string error;
  if (!app.shell->createPetWindow(error)) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    exitApplication(1);
    return G_SOURCE_REMOVE;
  }
  if (shell::HostWindow* pet = app.shell->find("main")) {
    // Once the loop is idle: the pet's first frames go first.
    g_signal_connect(pet->window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       g_idle_add_full(G_PRIORITY_LOW, setUpTrayOnce, nullptr, nullptr);
                       return FALSE;
                     }),
                     nullptr);
  }
  g_timeout_add(kTrayFallbackMs, setUpTrayOnce, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

void exitApplication(int status) {
  if (!gApp || gApp->quitting) return;
  gApp->quitting = true;
  gApp->exitStatus = status;
  gApp->shell->closeAll();
  gtk_main_quit();
}

int run() {
  // Window moves, keep-above and the desktop cursor need X11.
  gdk_set_allowed_backends("x11");
  g_set_prgname(config::kAppId);
  g_set_application_name(config::kProductName);
  std::unique_ptr<App> app;
  try {
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the X display");
    // Before the engine starts its first process, which inherits it.
    shell::prepareEngineForGl();
    app = std::make_unique<App>();
    app->context = newWebContext();
    assets::registerAppScheme(app->context, app->assets);
    app->shell = std::make_unique<shell::WindowShell>(app->context);
    app->bridge = std::make_unique<bridge::Bridge>(*app->shell);
    app->shell->addWindowHook([b = app->bridge.get()](shell::HostWindow& w) { b->attach(w); });
    registerCommands(*app);
#ifdef POMU_TEST_BUILD
    app->control = testing::startTestControl(
        *app->shell, *app->bridge, [a = app.get()] { return a->tray.get(); },
        [](int status) { exitApplication(status); });
#endif
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running Pomu: %s\n", e.what());
    return 1;
  }
  gApp = app.get();
  g_unix_signal_add(SIGINT, onQuitSignal, nullptr);
  g_unix_signal_add(SIGTERM, onQuitSignal, nullptr);
  g_idle_add(onLoopReady, nullptr);
  gtk_main();
  int status = app->exitStatus;
  gApp = nullptr;
  app.reset();
  return status;
}

}  // namespace pomu::app
