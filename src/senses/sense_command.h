// The `sense` command: the row's handler in the command table.
#pragma once

#include <nlohmann/json.hpp>

#include "bridge/call_result.h"
#include "senses/senses.h"

namespace pomu::senses {

// Worker thread. `args` passed the row's checks; never fails after that.
bridge::CallResult senseCommand(Senses& senses, const nlohmann::json& args);

}  // namespace pomu::senses
