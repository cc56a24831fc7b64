// Whether this machine's OpenGL runs on the processor. There, a WebGL frame
// costs far more processor time than the pages' own software renderer, so the
// windows turn WebGL off and the pages pick their software tier, and the web
// engine is set up for drawing without a GPU.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace pomu::shell {

// True for a GL renderer name that belongs to an emulated GPU ("llvmpipe
// (LLVM 15.0.6, 256 bits)", "SwiftShader Device", ...), ignoring case.
bool isSoftwareRendererName(std::string_view name);

// What the devices alone tell about GL, before any GL library is loaded.
enum class GlDevices {
  kEmulated,  // nothing but the processor can draw
  kAsk,       // a GPU may be reachable: ask GL itself
};

// `renderNodes` are the /dev/dri render nodes this user may open, `nvidia`
// whether the proprietary driver's device exists, `forcedSoftware` the value
// of LIBGL_ALWAYS_SOFTWARE (null when unset).
GlDevices glFromDevices(std::span<const std::string> renderNodes, bool nvidia, const char* forcedSoftware);

// Environment for the web engine's processes when GL is emulated: one
// rasteriser thread instead of one per core (a small window gains nothing
// from more, and each wake-up costs), and page painting on the processor.
std::span<const std::pair<const char*, const char*>> emulatedGlEngineEnvironment();

// The display's GL renderer is emulated. Asked once, before the first web
// view exists; false when no GL context can be made (the engine then finds
// its own way).
bool softwareGl();

}  // namespace pomu::shell
