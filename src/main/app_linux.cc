#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_server.h"
#include "assets/nonce.h"
#include "bridge/bridge.h"
#include "build_config.h"
#include "commands/commands.h"
#include "main/app.h"
#include "main/profile.h"
#include "secret/master_key.h"
#include "senses/senses.h"
#include "shell/app_scheme.h"
#include "shell/browser.h"
#include "shell/engine_gl.h"
#include "shell/window_shell_linux.h"
#include "signin/sign_in_relay.h"
#include "testing/control.h"
#include "tray/tray.h"

namespace pomu::app {
namespace {

// What the commands ask of the program.
class AppServices final : public commands::HostServices {
 public:
  explicit AppServices(shell::WindowShell& shell)
      : shell_(shell),
        masterKey_(appDataFolder()),
        signIn_(
            signin::SignInOptions{.authDomain = config::kSupabaseDomain,
                                  .allowLoopbackProvider = config::kLoopbackServices,
                                  .openBrowser = [](const std::string& url) { return shell::openInBrowser(url); }}) {}
  void openEditorWindow(std::string script) override { shell_.openEditorWindow(std::move(script)); }
  bool openInBrowser(std::string_view url) override { return shell::openInBrowser(url); }
  secret::MasterKeySource& masterKey() override { return masterKey_; }
  signin::SignInRelay& signInRelay() override { return signIn_; }
  senses::Senses& senses() override { return senses_; }
  // Quit: a sign-in still waiting for the browser ends now.
  void cancelWaits() { signIn_.cancel(); }

 private:
  shell::WindowShell& shell_;
  secret::UserMasterKey masterKey_;
  signin::SignInRelay signIn_;
  // Opens its display and sound connections on the first call that needs them.
  senses::Senses senses_{senses::newDesktopWindowProbe, senses::newDesktopSoundProbe};
};

// Everything the running program owns, torn down in reverse order.
struct App {
  assets::AssetServer assets{assets::builtinAssets(), assets::randomNonce};
  shell::NativeContext context;
  std::unique_ptr<shell::WindowShell> shell;
  std::unique_ptr<AppServices> services;
  // The bridge's command table; its rows reach into `services`.
  std::vector<bridge::CommandInfo> commands;
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<tray::Tray> tray;
  std::unique_ptr<testing::TestControl> control;
  int exitStatus = 0;
  bool quitting = false;

  ~App() {
    control.reset();
    tray.reset();
    // The windows' pages call into the bridge: they go first, on every way out.
    if (shell) shell->closeAll();
    bridge.reset();
    commands.clear();
    services.reset();
    shell.reset();
    if (context.context) g_object_unref(context.context);
  }
};

App* gApp = nullptr;

WebKitWebContext* newWebContext() {
  // One fixed per-user profile for both windows, so they share local
  // storage, IndexedDB, broadcast channels and locks, and keep them.
  const std::string data = profileDataFolder();
  const std::string cache = profileCacheFolder();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (!context) throw std::runtime_error("could not create the web view's context");
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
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
      [&app](std::string script, std::uint32_t eventTime) {
        app.shell->openEditorWindow(std::move(script), eventTime);
      },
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
  if (shell::HostWindow* pet = app.shell->find(shell::kPetLabel)) {
    // Once the loop is idle: the pet's first frames go first.
    g_signal_connect(pet->native->window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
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
  if (gApp->services) gApp->services->cancelWaits();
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
    app->context.context = newWebContext();
    shell::registerAppScheme(app->context, app->assets);
    app->shell = std::make_unique<shell::WindowShell>(app->context);
    app->services = std::make_unique<AppServices>(*app->shell);
    app->commands = commands::commandTable(*app->services);
    app->bridge = std::make_unique<bridge::Bridge>(*app->shell, app->commands);
    app->shell->addWindowHook([b = app->bridge.get()](shell::HostWindow& w) { b->attach(w); });
    // Null in release builds, which carry no test channel.
    app->control = testing::startTestControl(
        *app->shell, *app->bridge, [a = app.get()] { return a->tray.get(); },
        [](int status) { exitApplication(status); });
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
