#include "shell/software_gl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace pomu::shell {

bool isSoftwareRendererName(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kEmulated = {
      "llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer", "microsoft basic render", "warp"};
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::any_of(kEmulated.begin(), kEmulated.end(),
                     [&lower](std::string_view e) { return lower.find(e) != std::string::npos; });
}

}  // namespace pomu::shell
