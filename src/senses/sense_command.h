// The `sense` command: the row's handler in the command table.
#pragma once

#include <nlohmann/json.hpp>

#include "bridge/call_result.h"
#include "bridge/host_services.h"

namespace pomu::senses {

// Worker thread. `args` passed the row's checks; never fails after that.
bridge::CallResult senseCommand(bridge::CallContext& context, const nlohmann::json& args);

}  // namespace pomu::senses
