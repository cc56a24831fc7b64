/*
 * Checks, table by table, that renderer names are told apart as emulated or not, and that device
 * nodes, an NVIDIA flag and a forcing value either settle on emulation or leave the question open.
 */
#include "shell/software_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pomu::shell {
namespace {

TEST(SoftwareGl, RecognisesEmulatedRenderers) {
  struct Case {
    const char* name;
    bool software;
  };
  // LLVM in a name proves nothing alone: the radeonsi and virgl rows carry it and must still come
  // out false, as must an empty name.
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

TEST(SoftwareGl, DevicesAloneAnswerOnlyWithoutAGpuToReach) {
  const std::vector<std::string> none;
  const std::vector<std::string> one = {"/dev/dri/renderD128"};
  struct Case {
    const std::vector<std::string>* nodes;
    bool nvidia;
    const char* forced;
    GlDevices expected;
  };
  // A forced "1" or "true" wins over a node that is present, while "0", "FALSE" and an empty value
  // count as not forced and leave kAsk.
  const Case cases[] = {
      {&none, false, nullptr, GlDevices::kEmulated}, {&one, false, nullptr, GlDevices::kAsk},
      {&none, true, nullptr, GlDevices::kAsk},       {&one, false, "1", GlDevices::kEmulated},
      {&one, false, "true", GlDevices::kEmulated},   {&one, false, "0", GlDevices::kAsk},
      {&one, false, "FALSE", GlDevices::kAsk},       {&one, false, "", GlDevices::kAsk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glFromDevices(*c.nodes, c.nvidia, c.forced), c.expected)
        << c.nodes->size() << " nodes, nvidia " << c.nvidia << ", forced " << (c.forced ? c.forced : "unset");
  }
}

}  // namespace
}  // namespace pomu::shell
