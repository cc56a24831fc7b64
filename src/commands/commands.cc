// The one table of the host's commands: a row per command with its name,
// thread, callers, argument checks and handler. The bridge finds a call here
// (bridge::allCommands) and checks and runs it; the handlers live in their
// roles' folders, which know nothing of this list.
//
// Adding a command: write its handler in its role's folder (platform calls
// behind HostServices or the role's own seam), then add its row below.
#include <array>

#include "bridge/command_table.h"
#include "bridge/setup_pages.h"
#include "bridge/window_ops.h"
#include "secret/local_secret.h"
#include "senses/sense_command.h"
#include "shell/section_script.h"
#include "signin/sign_in_relay.h"

namespace pomu::bridge {
namespace {

using nlohmann::json;
namespace window = window_commands;

// The handlers of the commands that have no role of their own.

CallResult openEditor(CallContext& context, const json& args) {
  std::optional<std::string> page;
  if (auto it = args.find("page"); it != args.end() && it->is_string()) page = it->get<std::string>();
  context.host.openEditorWindow(shell::sectionScript(page));
  return CallResult::ok();
}

CallResult openSetupUrl(CallContext& context, const json& args) {
  auto url = setupPageUrl(args.at("page").get_ref<const std::string&>());
  if (!url) return CallResult::fail(std::string(kUnknownSetupPage));
  if (!context.host.openInBrowser(*url)) return CallResult::fail(std::string(kBrowserFailed));
  return CallResult::ok();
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

// Every command, one row each. Window operations act on the calling window,
// so only the pet window, which owns its placement, may use them.
constexpr std::array<CommandInfo, 22> kCommands{{
    {"sense", kWorker, kPetWindow, kSenseArgs, senses::senseCommand},
    {"open_editor", kMain, kPetWindow, kOpenEditorArgs, openEditor},
    {"open_setup_url", kMain, kEditorWindow, kSetupPageArgs, openSetupUrl},
    {"cloud_google_login", kWorker, kEditorWindow, kGoogleLoginArgs, signin::googleLoginCommand},
    {"local_secret", kMain, kBothWindows, kLocalSecretArgs, secret::localSecretCommand},
    {"local_secret_status", kMain, kBothWindows, kNone, secret::localSecretStatusCommand},
    {"window.available_monitors", kMain, kPetWindow, kNone, window::availableMonitors},
    {"window.current_monitor", kMain, kPetWindow, kNone, window::currentMonitor},
    {"window.cursor_position", kMain, kPetWindow, kNone, window::cursorPosition},
    {"window.scale_factor", kMain, kPetWindow, kNone, window::scaleFactor},
    {"window.outer_size", kMain, kPetWindow, kNone, window::outerSize},
    {"window.set_size", kMain, kPetWindow, kSizeArgs, window::setSize},
    {"window.set_position", kMain, kPetWindow, kPositionArgs, window::setPosition},
    {"window.show", kMain, kPetWindow, kNone, window::show},
    {"window.hide", kMain, kPetWindow, kNone, window::hide},
    {"window.close", kMain, kPetWindow, kNone, window::close},
    {"window.set_focus", kMain, kPetWindow, kNone, window::setFocus},
    {"window.set_focusable", kMain, kPetWindow, kFocusableArgs, window::setFocusable},
    {"window.set_always_on_top", kMain, kPetWindow, kOnTopArgs, window::setAlwaysOnTop},
    {"window.set_fullscreen", kMain, kPetWindow, kFullscreenArgs, window::setFullscreen},
    {"window.set_ignore_cursor_events", kMain, kPetWindow, kIgnoreArgs, window::setIgnoreCursorEvents},
    {"window.set_skip_taskbar", kMain, kPetWindow, kSkipArgs, window::setSkipTaskbar},
}};

}  // namespace

std::span<const CommandInfo> allCommands() { return kCommands; }

}  // namespace pomu::bridge
