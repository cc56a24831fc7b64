/*
 * Reads the request, runs the senses and wraps their JSON answer as a success.
 */
#include "senses/sense_command.h"

namespace pomu::senses {

bridge::CallResult senseCommand(Senses& senses, const nlohmann::json& args) {
  return bridge::CallResult::ok(toJson(senses.sense(readSenseRequest(args))));
}

}  // namespace pomu::senses
