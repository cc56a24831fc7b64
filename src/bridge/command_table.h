// The commands the pages may call, with their exact argument checks. Nothing
// here touches a window: the platform side runs a call once it is prepared.
#pragma once

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace pomu::bridge {

enum class RunsOn {
  // Short; on the event-loop thread, one at a time in call order.
  kMain,
  // On a worker thread; never on the event-loop thread.
  kWorker,
};

struct CommandInfo {
  std::string_view name;
  RunsOn runsOn;
};

// The command of that exact name, or null. Window operations are listed as
// "window.<operation>".
const CommandInfo* findCommand(std::string_view name);

// Every command and window operation, in table order.
std::span<const CommandInfo> allCommands();

// Describes the first missing or mistyped argument, or gives "" when the
// arguments suit the command. `args` must be a JSON object.
std::string checkArguments(std::string_view command, const nlohmann::json& args);

struct PreparedCall {
  const CommandInfo* command;
  nlohmann::json args;
};

// Turns a page message {cmd, args} from the window `label` into a call that
// may run, or into the text the call is rejected with.
std::variant<PreparedCall, std::string> prepareCall(std::string_view label, const nlohmann::json& message);

// The bridge's reply texts: {"ok":true,"value":…} and {"ok":false,"error":…}.
std::string replyValue(const nlohmann::json& value);
std::string replyError(std::string_view text);

}  // namespace pomu::bridge
