#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomu::assets {

// The lookup key of a request: the path without its query and fragment,
// percent-decoded. Nothing for a malformed escape or an encoded NUL.
std::optional<std::string> requestPath(std::string_view raw);

}  // namespace pomu::assets
