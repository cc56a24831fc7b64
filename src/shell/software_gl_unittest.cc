#include "shell/software_gl.h"

#include <gtest/gtest.h>

namespace pomu::shell {
namespace {

TEST(SoftwareGl, RecognisesEmulatedRenderers) {
  struct Case {
    const char* name;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"Software Rasterizer", true},
      {"Microsoft Basic Render Driver", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"virgl (LLVM 15.0.6)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSoftwareRendererName(c.name), c.software) << c.name;
}

}  // namespace
}  // namespace pomu::shell
