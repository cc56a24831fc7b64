// Release builds: no test channel.
#include "testing/control.h"

namespace pomu::testing {

std::unique_ptr<TestControl> startTestControl(shell::WindowShell&, bridge::Bridge&, std::function<tray::Tray*()>,
                                              std::function<void(int)>) {
  return nullptr;
}

}  // namespace pomu::testing
