/*
 * Turns the call's JSON arguments into a sense request and returns the answer as JSON.
 */
#include "senses/sense_command.h"

#include "senses/senses.h"

namespace pomu::senses {

bridge::CallResult senseCommand(bridge::CallContext& context, const nlohmann::json& args) {
  return bridge::CallResult::ok(toJson(context.host.senses().sense(readSenseRequest(args))));
}

}  // namespace pomu::senses
