// Whether this machine's OpenGL runs on the processor. There, a WebGL frame
// costs far more processor time than the pages' own software renderer, so the
// windows turn WebGL off and the pages pick their software tier.
#pragma once

#include <string_view>

namespace pomu::shell {

// True for a GL renderer name that belongs to an emulated GPU ("llvmpipe
// (LLVM 15.0.6, 256 bits)", "SwiftShader Device", ...), ignoring case.
bool isSoftwareRendererName(std::string_view name);

// The display's GL renderer is emulated. Asked once, before the first web
// view exists; false when no GL context can be made (the engine then finds
// its own way).
bool softwareGl();

}  // namespace pomu::shell
