#include "bridge/command_table.h"

#include <array>
#include <cmath>

#include "bridge/setup_pages.h"
#include "bridge/window_ops.h"
#include "secret/local_secret.h"
#include "senses/sense_command.h"
#include "shell/section_script.h"
#include "shell/window_labels.h"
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
constexpr ArgumentRule kLocalSecretArgs[] = {
    {"data", Kind::kByteList}, {"binding", Kind::kText}, {"protect", Kind::kBoolean}};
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
constexpr std::array<CommandInfo, 21> kCommands{{
    {"sense", kWorker, kPetWindow, kSenseArgs, senses::senseCommand},
    {"open_editor", kMain, kPetWindow, kOpenEditorArgs, openEditor},
    {"open_setup_url", kMain, kEditorWindow, kSetupPageArgs, openSetupUrl},
    {"cloud_google_login", kWorker, kEditorWindow, kGoogleLoginArgs, signin::googleLoginCommand},
    {"local_secret", kMain, kBothWindows, kLocalSecretArgs, secret::localSecretCommand},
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

unsigned callerOf(std::string_view label) {
  if (label == shell::kPetLabel) return kPetWindow;
  if (label == shell::kEditorLabel) return kEditorWindow;
  return 0;
}

bool isFiniteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

bool fits(Kind kind, const json& v) {
  switch (kind) {
    case Kind::kBoolean:
      return v.is_boolean();
    case Kind::kText:
      return v.is_string();
    case Kind::kOptionalTextOrNull:
      return v.is_string() || v.is_null();
    case Kind::kFiniteNumber:
      return isFiniteNumber(v);
    case Kind::kNumberOrNull:
      return v.is_null() || isFiniteNumber(v);
    case Kind::kPositiveNumber:
      return isFiniteNumber(v) && v.get<double>() > 0;
    case Kind::kByteList:
      if (!v.is_array()) return false;
      for (const auto& b : v) {
        if (!b.is_number_integer()) return false;
        auto n = b.get<long long>();
        if (n < 0 || n > 255) return false;
      }
      return true;
  }
  return false;
}

std::string_view describe(Kind kind) {
  switch (kind) {
    case Kind::kBoolean:
      return "true or false";
    case Kind::kText:
      return "a text";
    case Kind::kOptionalTextOrNull:
      return "a text or null";
    case Kind::kFiniteNumber:
      return "a number";
    case Kind::kNumberOrNull:
      return "a number or null";
    case Kind::kPositiveNumber:
      return "a number above zero";
    case Kind::kByteList:
      return "a list of byte values (0 to 255)";
  }
  return "";
}

std::string badArgument(std::string_view command, std::string_view key, std::string_view what, bool missing) {
  std::string text = "The command \"";
  text += command;
  text += missing ? "\" is missing its argument \"" : "\" needs its argument \"";
  text += key;
  text += missing ? "\" (" : "\" to be ";
  text += what;
  text += missing ? ")." : ".";
  return text;
}

}  // namespace

const CommandInfo* findCommand(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

std::span<const CommandInfo> allCommands() { return kCommands; }

bool mayCall(std::string_view label, std::string_view command) {
  const CommandInfo* info = findCommand(command);
  return info && (info->callers & callerOf(label)) != 0;
}

std::string checkArguments(const CommandInfo& command, const json& args) {
  for (const auto& a : command.arguments) {
    auto it = args.find(a.key);
    if (it == args.end()) {
      if (a.kind == Kind::kOptionalTextOrNull) continue;
      return badArgument(command.name, a.key, describe(a.kind), true);
    }
    if (!fits(a.kind, *it)) return badArgument(command.name, a.key, describe(a.kind), false);
  }
  return {};
}

std::variant<PreparedCall, std::string> prepareCall(std::string_view label, const json& message) {
  if (!message.is_object()) return std::string("The host got a message it does not understand.");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return std::string("The host got a call without a command name.");
  const std::string& name = cmd->get_ref<const std::string&>();
  const CommandInfo* info = findCommand(name);
  if (!info) return "The host has no command \"" + name + "\".";
  if ((info->callers & callerOf(label)) == 0) return "This window may not use \"" + name + "\".";

  json args = json::object();
  if (auto a = message.find("args"); a != message.end() && !a->is_null()) {
    if (!a->is_object()) return "The arguments of \"" + name + "\" must be an object.";
    args = *a;
  }
  if (std::string bad = checkArguments(*info, args); !bad.empty()) return bad;
  return PreparedCall{info, std::move(args)};
}

std::string replyValue(const nlohmann::ordered_json& value) {
  nlohmann::ordered_json reply{{"ok", true}, {"value", value}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string replyError(std::string_view text) {
  json reply{{"ok", false}, {"error", std::string(text)}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace pomu::bridge
