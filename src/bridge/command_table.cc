#include "bridge/command_table.h"

#include <array>
#include <cmath>

#include "bridge/permissions.h"

namespace pomu::bridge {
namespace {

using nlohmann::json;

constexpr std::array<CommandInfo, 21> kCommands{{
    {"sense", RunsOn::kWorker},
    {"open_editor", RunsOn::kMain},
    {"open_setup_url", RunsOn::kMain},
    {"cloud_google_login", RunsOn::kWorker},
    {"local_secret", RunsOn::kMain},
    {"window.available_monitors", RunsOn::kMain},
    {"window.current_monitor", RunsOn::kMain},
    {"window.cursor_position", RunsOn::kMain},
    {"window.scale_factor", RunsOn::kMain},
    {"window.outer_size", RunsOn::kMain},
    {"window.set_size", RunsOn::kMain},
    {"window.set_position", RunsOn::kMain},
    {"window.show", RunsOn::kMain},
    {"window.hide", RunsOn::kMain},
    {"window.close", RunsOn::kMain},
    {"window.set_focus", RunsOn::kMain},
    {"window.set_focusable", RunsOn::kMain},
    {"window.set_always_on_top", RunsOn::kMain},
    {"window.set_fullscreen", RunsOn::kMain},
    {"window.set_ignore_cursor_events", RunsOn::kMain},
    {"window.set_skip_taskbar", RunsOn::kMain},
}};

enum class Kind { kBoolean, kText, kOptionalTextOrNull, kFiniteNumber, kNumberOrNull, kPositiveNumber, kByteList };

struct ArgumentRule {
  std::string_view command;
  std::string_view key;
  Kind kind;
};

constexpr std::array<ArgumentRule, 22> kArguments{{
    {"sense", "music", Kind::kBoolean},
    {"sense", "calls", Kind::kBoolean},
    {"sense", "windows", Kind::kBoolean},
    {"sense", "fullscreen", Kind::kBoolean},
    {"sense", "perch", Kind::kNumberOrNull},
    {"open_editor", "page", Kind::kOptionalTextOrNull},
    {"open_setup_url", "page", Kind::kText},
    {"cloud_google_login", "challenge", Kind::kText},
    {"cloud_google_login", "nonce", Kind::kText},
    {"cloud_google_login", "providerOrigin", Kind::kText},
    {"local_secret", "data", Kind::kByteList},
    {"local_secret", "binding", Kind::kText},
    {"local_secret", "protect", Kind::kBoolean},
    {"window.set_size", "width", Kind::kPositiveNumber},
    {"window.set_size", "height", Kind::kPositiveNumber},
    {"window.set_position", "x", Kind::kFiniteNumber},
    {"window.set_position", "y", Kind::kFiniteNumber},
    {"window.set_focusable", "focusable", Kind::kBoolean},
    {"window.set_always_on_top", "onTop", Kind::kBoolean},
    {"window.set_fullscreen", "fullscreen", Kind::kBoolean},
    {"window.set_ignore_cursor_events", "ignore", Kind::kBoolean},
    {"window.set_skip_taskbar", "skip", Kind::kBoolean},
}};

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

std::string checkArguments(std::string_view command, const json& args) {
  for (const auto& a : kArguments) {
    if (a.command != command) continue;
    auto it = args.find(a.key);
    if (it == args.end()) {
      if (a.kind == Kind::kOptionalTextOrNull) continue;
      return badArgument(command, a.key, describe(a.kind), true);
    }
    if (!fits(a.kind, *it)) return badArgument(command, a.key, describe(a.kind), false);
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
  if (!mayCall(label, name)) return "This window may not use \"" + name + "\".";

  json args = json::object();
  if (auto a = message.find("args"); a != message.end() && !a->is_null()) {
    if (!a->is_object()) return "The arguments of \"" + name + "\" must be an object.";
    args = *a;
  }
  if (std::string bad = checkArguments(name, args); !bad.empty()) return bad;
  return PreparedCall{info, std::move(args)};
}

std::string replyValue(const json& value) {
  json reply{{"ok", true}, {"value", value}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string replyError(std::string_view text) {
  json reply{{"ok", false}, {"error", std::string(text)}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace pomu::bridge
