// The shape of a command table: one row per command with its name, the
// thread it runs on, the windows that may call it, its argument checks and
// its handler. Nothing here touches the platform: the bridge looks a call's
// name up once in the table it was given, checks it against its row and runs
// the row's handler.
//
// The rows themselves are made in src/commands (commands::commandTable),
// above the roles whose handlers they name; main hands them to the bridge.
// Adding a command: write its handler (in its role's folder, platform calls
// behind commands::HostServices or the role's own seam) and add its row
// there. The page side needs no change.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/call_result.h"

namespace pomu::bridge {

class WindowOps;

enum class RunsOn {
  // Short; on the event-loop thread, one at a time in call order.
  kMain,
  // On a worker thread; never on the event-loop thread. The handler gets no
  // window and may run concurrently with itself.
  kWorker,
};

// Which windows may call a command (a bit set).
enum Callers : unsigned {
  kPetWindow = 1u << 0,
  kEditorWindow = 1u << 1,
  kBothWindows = kPetWindow | kEditorWindow,
};

enum class Kind { kBoolean, kText, kOptionalTextOrNull, kFiniteNumber, kNumberOrNull, kPositiveNumber, kByteList };

struct ArgumentRule {
  std::string_view key;
  Kind kind;
};

// `args` have passed the row's checks. `window` is the calling window's
// operations, null for commands that run on a worker.
using CommandHandler = std::function<CallResult(WindowOps* window, const nlohmann::json& args)>;

struct CommandInfo {
  std::string_view name;
  RunsOn runsOn;
  unsigned callers;
  std::span<const ArgumentRule> arguments;
  CommandHandler run;
};

// Every command and window operation, in table order.
using CommandTable = std::span<const CommandInfo>;

// The command of that exact name in `table`, or null. Window operations are
// listed as "window.<operation>".
const CommandInfo* findCommand(CommandTable table, std::string_view name);

// Whether the window `label` may call `command` (a name as above).
bool mayCall(CommandTable table, std::string_view label, std::string_view command);

// Describes the first missing or mistyped argument, or gives "" when the
// arguments suit the command. `args` must be a JSON object.
std::string checkArguments(const CommandInfo& command, const nlohmann::json& args);

struct PreparedCall {
  const CommandInfo* command;
  nlohmann::json args;
};

// Turns a page message {cmd, args} from the window `label` into a call that
// may run, or into the text the call is rejected with.
std::variant<PreparedCall, std::string> prepareCall(CommandTable table, std::string_view label,
                                                    const nlohmann::json& message);

// The deepest nesting of arrays and objects a page message may have; the
// pages' own calls stay within three levels.
inline constexpr int kMaxMessageDepth = 32;

// prepareCall on the text of a message as the page posted it. Text that is
// not JSON, or nested deeper than kMaxMessageDepth, is refused unread: a
// JSON value is copied and compared recursively, so a deep one would run the
// host out of stack.
std::variant<PreparedCall, std::string> prepareMessage(CommandTable table, std::string_view label,
                                                       std::string_view messageJson);

// The bridge's reply texts: {"ok":true,"value":…} and {"ok":false,"error":…}.
std::string replyValue(const nlohmann::ordered_json& value);
std::string replyError(std::string_view text);
// The reply text of a handler's result.
std::string replyOf(const CallResult& result);

}  // namespace pomu::bridge
