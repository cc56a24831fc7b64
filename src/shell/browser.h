#pragma once

#include <string_view>

namespace pomu::shell {

// Opens a web address in the owner's default browser, without a shell.
// False when no browser could be started.
bool openInBrowser(std::string_view url);

}  // namespace pomu::shell
