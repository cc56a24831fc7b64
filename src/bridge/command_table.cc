/*
 * Turns the JSON text a page posts into a call that is ready to run, or into a text saying why it
 * is refused, and builds the JSON replies. prepareMessage parses under a depth limit and hands
 * over to prepareCall, which checks the message's shape, the command name, the calling window and
 * the arguments in that order and stops at the first failure. No handler runs here and nothing is
 * kept between calls. A PreparedCall points into the caller's table, so the rows must outlive it.
 */
#include "bridge/command_table.h"

#include <cmath>

#include "shell/window_labels.h"

namespace pomu::bridge {
namespace {

using nlohmann::json;

constexpr std::string_view kNotUnderstood = "The host got a message it does not understand.";

// Gives the window's bit for the test against a row's callers mask. An unknown label gives 0,
// which matches no mask, so such a window can call nothing.
unsigned callerOf(std::string_view label) {
  if (label == shell::kPetLabel) return kPetWindow;
  if (label == shell::kEditorLabel) return kEditorWindow;
  return 0;
}

// The type test has to come first, since get<double>() throws on a text or a list.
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
    // An empty list passes. 1.0 is refused because it parses as a float, and 18446744073709551615
    // turns into -1 as a long long, so the lower bound catches it.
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

// Gives, for example, 'The command "c" is missing its argument "k" (a number).' or 'The command
// "c" needs its argument "k" to be a number.'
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

// A name the caller sent, as a rejection quotes it: at most a short prefix,
// cut on a character boundary and marked, so a page cannot make the host
// build and send back texts of any size.
std::string quotedName(std::string_view name) {
  constexpr std::size_t kMaxQuoted = 40;
  std::string text = "\"";
  if (name.size() <= kMaxQuoted) {
    text += name;
  } else {
    // name[cut] is the first byte left out; while it is a UTF-8 continuation byte, the cut would
    // split a character. With a two-byte character at bytes 39 and 40, the cut moves back to 39
    // and drops it whole.
    std::size_t cut = kMaxQuoted;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    text += name.substr(0, cut);
    text += "\u2026";
  }
  text += '"';
  return text;
}

}  // namespace

// The result points into the table's own rows; if a name occurs twice, the first row wins.
const CommandInfo* findCommand(CommandTable table, std::string_view name) {
  for (const auto& c : table) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool mayCall(CommandTable table, std::string_view label, std::string_view command) {
  const CommandInfo* info = findCommand(table, command);
  return info && (info->callers & callerOf(label)) != 0;
}

// An empty result means the arguments passed. Keys the row does not declare are ignored, not
// refused.
std::string checkArguments(const CommandInfo& command, const json& args) {
  for (const auto& a : command.arguments) {
    auto it = args.find(a.key);
    if (it == args.end()) {
      // Only this kind may be left out; a kNumberOrNull argument must be present, even if null.
      if (a.kind == Kind::kOptionalTextOrNull) continue;
      return badArgument(command.name, a.key, describe(a.kind), true);
    }
    if (!fits(a.kind, *it)) return badArgument(command.name, a.key, describe(a.kind), false);
  }
  return {};
}

std::variant<PreparedCall, std::string> prepareCall(CommandTable table, std::string_view label, const json& message) {
  if (!message.is_object()) return std::string(kNotUnderstood);
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return std::string("The host got a call without a command name.");
  const std::string& name = cmd->get_ref<const std::string&>();
  const CommandInfo* info = findCommand(table, name);
  if (!info) return "The host has no command " + quotedName(name) + ".";
  // The name can be quoted whole here because it equals a row's name, so the page does not control
  // its length.
  if ((info->callers & callerOf(label)) == 0) return "This window may not use \"" + name + "\".";

  json args = json::object();
  // Absent or null "args" count as an empty object, so a command without required arguments can be
  // called by name alone.
  if (auto a = message.find("args"); a != message.end() && !a->is_null()) {
    if (!a->is_object()) return "The arguments of \"" + name + "\" must be an object.";
    args = *a;
  }
  if (std::string bad = checkArguments(*info, args); !bad.empty()) return bad;
  return PreparedCall{info, std::move(args)};
}

std::variant<PreparedCall, std::string> prepareMessage(CommandTable table, std::string_view label,
                                                       std::string_view messageJson) {
  bool tooDeep = false;
  // From the first value past the limit on, everything read is dropped, so
  // a deep message costs no more memory than a flat one of its size.
  auto depthCheck = [&tooDeep](int depth, json::parse_event_t event, json&) {
    // The outermost value has depth 0, so exactly kMaxMessageDepth nested levels are accepted.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxMessageDepth)
      tooDeep = true;
    return !tooDeep;
  };
  json message = json::parse(messageJson, depthCheck, false);
  // With exceptions off, a syntax error gives a discarded value. The flag needs its own test,
  // because dropping values is no parse error and could leave a plausible message with parts
  // missing.
  if (tooDeep || message.is_discarded()) return std::string(kNotUnderstood);
  return prepareCall(table, label, message);
}

std::string replyValue(const nlohmann::ordered_json& value) {
  nlohmann::ordered_json reply{{"ok", true}, {"value", value}};
  // Invalid UTF-8 in a text is replaced; by default dump would throw on it and no reply would be
  // built.
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string replyError(std::string_view text) {
  json reply{{"ok", false}, {"error", std::string(text)}};
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A set error decides, even an empty one, and the value is then left out.
std::string replyOf(const CallResult& result) {
  return result.error ? replyError(*result.error) : replyValue(result.value);
}

}  // namespace pomu::bridge
