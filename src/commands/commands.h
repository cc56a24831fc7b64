// The host's command table, made once by main and handed to the bridge.
#pragma once

#include <vector>

#include "bridge/command_table.h"
#include "commands/host_services.h"

namespace pomu::commands {

// Every command and window operation, one row each; each row's handler
// reaches only its own part of `host`, which must outlive the rows.
std::vector<bridge::CommandInfo> commandTable(HostServices& host);

}  // namespace pomu::commands
