// A desktop made of a table of windows and a sound server of fixed answers:
// the senses' probes for tests without a display or sound server.
#pragma once

#include <map>
#include <memory>

#include "senses/senses.h"

namespace pomu::senses {

inline constexpr Rect kMonitor{0, 0, 1280, 800};

inline WindowFacts plainWindow(Rect frame) {
  WindowFacts f;
  f.instance = "xterm";
  f.className = "XTerm";
  f.types = {"NORMAL"};
  f.shown = true;
  f.frame = frame;
  f.monitor = kMonitor;
  return f;
}

// A desktop made of a table of windows; counts what it was asked.
struct FakeDesktop {
  std::optional<WindowId> active;
  std::map<WindowId, WindowFacts> windows;
  std::optional<std::array<int, 2>> caret;
  int calls = 0;
};

class FakeWindows : public WindowProbe {
 public:
  explicit FakeWindows(FakeDesktop& d) : d_(d) {}
  std::vector<std::optional<WindowFacts>> facts(std::span<const WindowId> ids, WindowId* active) override {
    ++d_.calls;
    if (active) *active = d_.active.value_or(0);
    std::vector<std::optional<WindowFacts>> out;
    for (WindowId id : ids) {
      auto it = d_.windows.find(id);
      out.push_back(it == d_.windows.end() ? std::nullopt : std::optional<WindowFacts>(it->second));
    }
    return out;
  }
  std::optional<std::array<int, 2>> caret(WindowId, const WindowFacts&) override {
    ++d_.calls;
    return d_.caret;
  }

 private:
  FakeDesktop& d_;
};

struct FakeSoundState {
  std::optional<float> peak = 0.5f;
  bool mic = true;
  int peaks = 0;
  int micScans = 0;
};

class FakeSound : public SoundProbe {
 public:
  explicit FakeSound(FakeSoundState& s) : s_(s) {}
  std::optional<float> peak() override {
    ++s_.peaks;
    return s_.peak;
  }
  bool microphoneInUse() override {
    ++s_.micScans;
    return s_.mic;
  }

 private:
  FakeSoundState& s_;
};

}  // namespace pomu::senses
