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

GlDevices glFromDevices(std::span<const std::string> renderNodes, bool nvidia, const char* forcedSoftware) {
  // Mesa's own switch: any value but "0" or "false" forces its software renderer.
  if (forcedSoftware && *forcedSoftware) {
    std::string v(forcedSoftware);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    if (v != "0" && v != "false") return GlDevices::kEmulated;
  }
  // Without a render node a Mesa driver has no GPU to open; the proprietary
  // NVIDIA driver talks to its own device instead.
  if (renderNodes.empty() && !nvidia) return GlDevices::kEmulated;
  return GlDevices::kAsk;
}

std::span<const std::pair<const char*, const char*>> emulatedGlEngineEnvironment() {
  static constexpr std::array<std::pair<const char*, const char*>, 2> kEnvironment = {{
      {"LP_NUM_THREADS", "0"},
      {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
  }};
  return kEnvironment;
}

}  // namespace pomu::shell
