// A loopback control channel (a Unix socket named by
// POMU_TEST_CONTROL) through which the host tests evaluate script in a
// window, list the windows and their X11 state, read and click the tray
// menu, and quit. Test builds only: release builds link control_release.cc,
// which starts nothing.
#pragma once

#include <functional>
#include <memory>

#include "bridge/bridge.h"
#include "shell/window_shell.h"
#include "tray/tray.h"

namespace pomu::testing {

class TestControl {
 public:
  virtual ~TestControl() = default;
};

// Null when POMU_TEST_CONTROL is not set.
std::unique_ptr<TestControl> startTestControl(shell::WindowShell& shell, bridge::Bridge& bridge,
                                              std::function<tray::Tray*()> tray, std::function<void(int)> exit);

}  // namespace pomu::testing
