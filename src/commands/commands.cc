// The one table of the host's commands: a row per command with its name,
// thread, callers, argument checks and handler. Main hands it to the bridge,
// which finds a call here and checks and runs it; the handlers live in their
// roles' folders, which know nothing of this list or of HostServices: each
// gets only what it works on.
//
// Adding a command: write its handler in its role's folder (platform calls
// behind HostServices or the role's own seam), then add its row below.
#include "commands/commands.h"

#include "bridge/setup_pages.h"
#include "bridge/window_ops.h"
#include "secret/local_secret.h"
#include "senses/sense_command.h"
#include "senses/senses.h"
#include "shell/section_script.h"
#include "signin/sign_in_relay.h"

namespace pomu::commands {
namespace {

using bridge::ArgumentRule;
using bridge::CallResult;
using bridge::CommandHandler;
using bridge::kBothWindows;
using bridge::kEditorWindow;
using bridge::Kind;
using bridge::kPetWindow;
using bridge::RunsOn;
using nlohmann::json;
namespace window = bridge::window_commands;

// The handlers of the commands that have no role of their own.

CallResult openEditor(HostServices& host, const json& args) {
  std::optional<std::string> page;
  if (auto it = args.find("page"); it != args.end() && it->is_string()) page = it->get<std::string>();
  host.openEditorWindow(shell::sectionScript(page));
  return CallResult::ok();
}

CallResult openSetupUrl(HostServices& host, const json& args) {
  auto url = bridge::setupPageUrl(args.at("page").get_ref<const std::string&>());
  if (!url) return CallResult::fail(std::string(bridge::kUnknownSetupPage));
  if (!host.openInBrowser(*url)) return CallResult::fail(std::string(bridge::kBrowserFailed));
  return CallResult::ok();
}

// The roles' commands, each handed only its own part of the program.
CallResult sense(HostServices& host, const json& args) { return senses::senseCommand(host.senses(), args); }
CallResult googleLogin(HostServices& host, const json& args) { return host.signInRelay().run(args); }
CallResult localSecret(HostServices& host, const json& args) {
  return secret::localSecretCommand(host.masterKey(), args);
}
CallResult localSecretStatus(HostServices& host, const json&) {
  return secret::localSecretStatusCommand(host.masterKey());
}

CommandHandler onHost(HostServices& host, CallResult (*run)(HostServices& host, const json& args)) {
  return [&host, run](bridge::WindowOps*, const json& args) { return run(host, args); };
}

// A window operation runs on the calling window alone.
CommandHandler onWindow(CallResult (*run)(bridge::WindowOps& window, const json& args)) {
  return [run](bridge::WindowOps* window, const json& args) { return run(*window, args); };
}

// Argument lists, one per command that takes any.
constexpr ArgumentRule kSenseArgs[] = {
    {"music", Kind::kBoolean},      {"calls", Kind::kBoolean},      {"windows", Kind::kBoolean},
    {"fullscreen", Kind::kBoolean}, {"perch", Kind::kNumberOrNull},
};
constexpr ArgumentRule kOpenEditorArgs[] = {{"page", Kind::kOptionalTextOrNull}};
constexpr ArgumentRule kSetupPageArgs[] = {{"page", Kind::kText}};
constexpr ArgumentRule kGoogleLoginArgs[] = {
    {"challenge", Kind::kText}, {"nonce", Kind::kText}, {"providerOrigin", Kind::kText}};
constexpr ArgumentRule kLocalSecretArgs[] = {{"data", Kind::kByteList},
                                             {"binding", Kind::kText},
                                             {"protect", Kind::kBoolean},
                                             {"keep", Kind::kOptionalTextOrNull}};
constexpr ArgumentRule kSizeArgs[] = {{"width", Kind::kPositiveNumber}, {"height", Kind::kPositiveNumber}};
constexpr ArgumentRule kPositionArgs[] = {{"x", Kind::kFiniteNumber}, {"y", Kind::kFiniteNumber}};
constexpr ArgumentRule kFocusableArgs[] = {{"focusable", Kind::kBoolean}};
constexpr ArgumentRule kOnTopArgs[] = {{"onTop", Kind::kBoolean}};
constexpr ArgumentRule kFullscreenArgs[] = {{"fullscreen", Kind::kBoolean}};
constexpr ArgumentRule kIgnoreArgs[] = {{"ignore", Kind::kBoolean}};
constexpr ArgumentRule kSkipArgs[] = {{"skip", Kind::kBoolean}};
constexpr std::span<const ArgumentRule> kNone;

constexpr RunsOn kMain = RunsOn::kMain;
constexpr RunsOn kWorker = RunsOn::kWorker;

}  // namespace

// Every command, one row each. Window operations act on the calling window,
// so only the pet window, which owns its placement, may use them.
std::vector<bridge::CommandInfo> commandTable(HostServices& host) {
  return {
      {"sense", kWorker, kPetWindow, kSenseArgs, onHost(host, sense)},
      {"open_editor", kMain, kPetWindow, kOpenEditorArgs, onHost(host, openEditor)},
      {"open_setup_url", kMain, kEditorWindow, kSetupPageArgs, onHost(host, openSetupUrl)},
      {"cloud_google_login", kWorker, kEditorWindow, kGoogleLoginArgs, onHost(host, googleLogin)},
      {"local_secret", kMain, kBothWindows, kLocalSecretArgs, onHost(host, localSecret)},
      {"local_secret_status", kMain, kBothWindows, kNone, onHost(host, localSecretStatus)},
      {"window.available_monitors", kMain, kPetWindow, kNone, onWindow(window::availableMonitors)},
      {"window.current_monitor", kMain, kPetWindow, kNone, onWindow(window::currentMonitor)},
      {"window.cursor_position", kMain, kPetWindow, kNone, onWindow(window::cursorPosition)},
      {"window.scale_factor", kMain, kPetWindow, kNone, onWindow(window::scaleFactor)},
      {"window.outer_size", kMain, kPetWindow, kNone, onWindow(window::outerSize)},
      {"window.set_size", kMain, kPetWindow, kSizeArgs, onWindow(window::setSize)},
      {"window.set_position", kMain, kPetWindow, kPositionArgs, onWindow(window::setPosition)},
      {"window.show", kMain, kPetWindow, kNone, onWindow(window::show)},
      {"window.hide", kMain, kPetWindow, kNone, onWindow(window::hide)},
      {"window.close", kMain, kPetWindow, kNone, onWindow(window::close)},
      {"window.set_focus", kMain, kPetWindow, kNone, onWindow(window::setFocus)},
      {"window.set_focusable", kMain, kPetWindow, kFocusableArgs, onWindow(window::setFocusable)},
      {"window.set_always_on_top", kMain, kPetWindow, kOnTopArgs, onWindow(window::setAlwaysOnTop)},
      {"window.set_fullscreen", kMain, kPetWindow, kFullscreenArgs, onWindow(window::setFullscreen)},
      {"window.set_ignore_cursor_events", kMain, kPetWindow, kIgnoreArgs, onWindow(window::setIgnoreCursorEvents)},
      {"window.set_skip_taskbar", kMain, kPetWindow, kSkipArgs, onWindow(window::setSkipTaskbar)},
  };
}

}  // namespace pomu::commands
