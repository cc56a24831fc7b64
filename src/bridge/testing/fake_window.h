// A window at scale 2 that records what it was asked, in its logical pixels:
// the window operations' stand-in for tests without a display.
#pragma once

#include <string>
#include <vector>

#include "bridge/window_ops.h"

namespace pomu::bridge {

class FakeWindow final : public WindowOps {
 public:
  // Holds the switch-like calls in the order they came; setSize and move only overwrite `sized`
  // and `moved`.
  std::vector<std::string> calls;
  // Stays at -1 until a move arrives, so a test can tell that a refused call never reached the
  // window; `sized` works the same way.
  Point moved{-1, -1};
  Size sized{-1, -1};

  std::vector<Monitor> monitors() override {
    // The scale of 1 differs from the window's 2, so a handler that used the window's scale for
    // every monitor would report x as 1920 instead of 960.
    Monitor second{"B", {960, 0}, {800, 600}, {960, 0}, {800, 580}, 1};
    return {primary(), second};
  }
  std::optional<Monitor> currentMonitor() override { return primary(); }
  int scale() override { return 2; }
  Point cursor() override { return {100, 50}; }
  Size outerSize() override { return {140, 165}; }
  void setSize(Size s) override { sized = s; }
  void move(Point p) override { moved = p; }
  void show() override { calls.push_back("show"); }
  void hide() override { calls.push_back("hide"); }
  void close() override { calls.push_back("close"); }
  void focus() override { calls.push_back("focus"); }
  void setFocusable(bool on) override { calls.push_back(on ? "focusable" : "unfocusable"); }
  void setAlwaysOnTop(bool on) override { calls.push_back(on ? "above" : "not above"); }
  void setFullscreen(bool on) override { calls.push_back(on ? "fullscreen" : "windowed"); }
  void setIgnoreCursor(bool on) override { calls.push_back(on ? "click-through" : "solid"); }
  void setSkipTaskbar(bool on) override { calls.push_back(on ? "no taskbar" : "taskbar"); }

 private:
  // Has no name, so the null name in a monitor's record is exercised too.
  static Monitor primary() { return {std::nullopt, {0, 0}, {960, 540}, {0, 0}, {960, 520}, 2}; }
};

}  // namespace pomu::bridge
