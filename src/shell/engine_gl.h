// Sets the web engine up for this machine's GL, in one place for the program
// and for the empty-view baseline of the benchmarks.
#pragma once

namespace pomu::shell {

// Sets emulatedGlEngineEnvironment() in this process when GL is emulated, for
// the web processes it starts, leaving any value the user set. Call before
// any thread starts.
void prepareEngineForGl();

// What a web view turns off on this machine. With GL emulated on the
// processor, a WebGL frame costs about twice the pages' own software
// renderer, and a canvas drawn through GL costs more than one drawn by the
// processor and handed over as a picture. Compositing stays on: without it
// this engine version leaves old pictures behind in the transparent pet window.
struct ViewGl {
  bool webgl = true;
  bool canvasAcceleration = true;
};
ViewGl viewGl();

}  // namespace pomu::shell
