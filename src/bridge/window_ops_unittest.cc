/*
 * Runs window commands from the real command table against a fake window and checks what crosses
 * in each direction. Harness looks a command up by name, checks its arguments and calls its
 * handler with a context that points to FakeWindow. Readings are compared with the JSON that comes
 * back; for changes the tests look at what FakeWindow recorded. Labels and permissions play no
 * part, since run starts from the command's name.
 */
#include "bridge/window_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "bridge/command_table.h"

namespace pomu::bridge {
namespace {

using nlohmann::json;

class NoServices final : public HostServices {
 public:
  void openEditorWindow(std::string) override {}
  bool openInBrowser(std::string_view) override { return false; }
  // There is no object to return a reference to, so a window handler that reached for one of these
  // would end the test run at once.
  secret::MasterKeySource& masterKey() override { std::abort(); }
  signin::SignInRelay& signInRelay() override { std::abort(); }
  senses::Senses& senses() override { std::abort(); }
};

// A window at scale 2 that records what it was asked, in its logical pixels.
class FakeWindow final : public WindowOps {
 public:
  std::vector<std::string> calls;
  // The -1 values mark a window that was never moved or sized; the set_size handler cannot produce
  // them, since it passes sides of at least 1.
  Point moved{-1, -1};
  Size sized{-1, -1};

  std::vector<Monitor> monitors() override {
    // Scale 1 beside the primary's 2, so using one factor for both monitors would show.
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
  static Monitor primary() { return {std::nullopt, {0, 0}, {960, 540}, {0, 0}, {960, 520}, 2}; }
};

struct Harness {
  NoServices services;
  FakeWindow window;
  CallContext context{services, &window};

  CallResult run(std::string_view name, json args = json::object()) {
    const CommandInfo* c = findCommand(name);
    EXPECT_TRUE(c) << name;
    // An empty text means the arguments fit. The check comes first because the handlers read their
    // arguments without testing for them.
    EXPECT_EQ(checkArguments(*c, args), "") << name;
    return c->run(context, args);
  }
};

TEST(WindowOps, ReadingsCrossInPhysicalPixels) {
  Harness h;
  // The cursor at 100, 50 and the outer size of 140 by 165 are doubled by the window's scale of 2.
  EXPECT_EQ(h.run("window.cursor_position").value, json({{"x", 200}, {"y", 100}}));
  EXPECT_EQ(h.run("window.outer_size").value, json({{"width", 280}, {"height", 330}}));
  EXPECT_EQ(h.run("window.scale_factor").value, 2);
  json monitors = h.run("window.available_monitors").value;
  ASSERT_EQ(monitors.size(), 2u);
  // Each monitor is converted with its own scale factor.
  EXPECT_EQ(monitors[0],
            json({{"name", nullptr},
                  {"position", {{"x", 0}, {"y", 0}}},
                  {"size", {{"width", 1920}, {"height", 1080}}},
                  {"scaleFactor", 2},
                  {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}}}));
  EXPECT_EQ(monitors[1]["name"], "B");
  EXPECT_EQ(monitors[1]["position"], json({{"x", 960}, {"y", 0}}));
  EXPECT_EQ(h.run("window.current_monitor").value, monitors[0]);
}

TEST(WindowOps, PositionIsPhysicalAndSizeLogical) {
  Harness h;
  // Halving gives -960.5 and 50.5, and both round away from zero, to -961 and 51.
  h.run("window.set_position", {{"x", -1921}, {"y", 101}});
  EXPECT_EQ(h.window.moved.x, -961);
  EXPECT_EQ(h.window.moved.y, 51);
  // Not divided by the scale: 280.4 rounds to 280, while 0.2 rounds to 0 and is raised to 1.
  h.run("window.set_size", {{"width", 280.4}, {"height", 0.2}});
  EXPECT_EQ(h.window.sized.width, 280);
  EXPECT_EQ(h.window.sized.height, 1);
}

TEST(WindowOps, RefusesWhatNoDesktopHolds) {
  struct Case {
    std::string_view name;
    json args;
    std::string_view error;
  };
  // The height of 16384.6 is refused before any rounding, and the good width of 280 beside it must
  // not be applied alone. The huge values would not fit an int.
  const Case cases[] = {
      {"window.set_size", {{"width", 1e6}, {"height", 330}}, window_commands::kTooLarge},
      {"window.set_size", {{"width", 280}, {"height", 16384.6}}, window_commands::kTooLarge},
      {"window.set_size", {{"width", 1e308}, {"height", 1e308}}, window_commands::kTooLarge},
      {"window.set_position", {{"x", 1e300}, {"y", 0}}, window_commands::kOffTheDesktop},
      {"window.set_position", {{"x", 0}, {"y", -1e300}}, window_commands::kOffTheDesktop},
      // At scale 2, 65536 physical pixels are 32768 logical ones: one too far.
      {"window.set_position", {{"x", 65536}, {"y", 0}}, window_commands::kOffTheDesktop},
  };
  for (const auto& c : cases) {
    // A fresh window for each case, so the -1 marks checked below show that this very call changed
    // nothing.
    Harness h;
    CallResult r = h.run(c.name, c.args);
    EXPECT_EQ(r.error, std::optional<std::string>(c.error)) << c.args.dump();
    EXPECT_EQ(h.window.moved.x, -1) << c.args.dump();
    EXPECT_EQ(h.window.sized.width, -1) << c.args.dump();
  }
  // The edges themselves, and the pet's parking place far off to the top left, still go.
  Harness h;
  EXPECT_FALSE(h.run("window.set_size", {{"width", 16384}, {"height", 16384}}).error);
  EXPECT_EQ(h.window.sized.width, 16384);
  // Halved, these are -32767 and 32767, the last coordinates accepted on either side.
  EXPECT_FALSE(h.run("window.set_position", {{"x", -65534}, {"y", 65534}}).error);
  EXPECT_EQ(h.window.moved.x, -32767);
  EXPECT_FALSE(h.run("window.set_position", {{"x", -30000}, {"y", -30000}}).error);
  EXPECT_EQ(h.window.moved.y, -15000);
}

// Mixes true and false so that a handler ignoring its argument would show. The whole list is
// compared, so an extra call, a missing one or a changed order fails.
TEST(WindowOps, SwitchesReachTheWindow) {
  Harness h;
  h.run("window.show");
  h.run("window.set_ignore_cursor_events", {{"ignore", true}});
  h.run("window.set_always_on_top", {{"onTop", false}});
  h.run("window.set_skip_taskbar", {{"skip", true}});
  h.run("window.set_fullscreen", {{"fullscreen", false}});
  h.run("window.set_focusable", {{"focusable", true}});
  h.run("window.set_focus");
  h.run("window.hide");
  h.run("window.close");
  EXPECT_EQ(h.window.calls, (std::vector<std::string>{"show", "click-through", "not above", "no taskbar", "windowed",
                                                      "focusable", "focus", "hide", "close"}));
}

}  // namespace
}  // namespace pomu::bridge
