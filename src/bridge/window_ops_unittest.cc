/*
 * Tests the window handlers against FakeWindow, whose scale of 2 makes a forgotten or doubled
 * conversion visible. Handlers are called directly through Harness, so the command table's
 * argument and caller checks play no part. The cases cover readings going out, positions and sizes
 * coming in, refusals at the limits, and the plain switches.
 */
#include "bridge/window_ops.h"

#include <gtest/gtest.h>

#include "bridge/testing/fake_window.h"

namespace pomu::bridge {
namespace {

using nlohmann::json;

using Handler = CallResult (*)(WindowOps& window, const json& args);

struct Harness {
  FakeWindow window;

  // The default is an empty object, the form a call without arguments has.
  CallResult run(Handler handler, const json& args = json::object()) { return handler(window, args); }
};

TEST(WindowOps, ReadingsCrossInPhysicalPixels) {
  Harness h;
  // The fake's cursor at (100, 50) is doubled once by its scale of 2.
  EXPECT_EQ(h.run(window_commands::cursorPosition).value, json({{"x", 200}, {"y", 100}}));
  EXPECT_EQ(h.run(window_commands::outerSize).value, json({{"width", 280}, {"height", 330}}));
  EXPECT_EQ(h.run(window_commands::scaleFactor).value, 2);
  json monitors = h.run(window_commands::availableMonitors).value;
  // Must stop the test on failure, because the lines below index both elements.
  ASSERT_EQ(monitors.size(), 2u);
  // Each monitor is converted with its own scale factor.
  EXPECT_EQ(monitors[0],
            json({{"name", nullptr},
                  {"position", {{"x", 0}, {"y", 0}}},
                  {"size", {{"width", 1920}, {"height", 1080}}},
                  {"scaleFactor", 2},
                  {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}}}));
  EXPECT_EQ(monitors[1]["name"], "B");
  // This monitor has scale 1, so its 960 stays 960 although the window's scale is 2.
  EXPECT_EQ(monitors[1]["position"], json({{"x", 960}, {"y", 0}}));
  EXPECT_EQ(h.run(window_commands::currentMonitor).value, monitors[0]);
}

TEST(WindowOps, PositionIsPhysicalAndSizeLogical) {
  Harness h;
  // Odd values show the rounding of halves away from zero: -960.5 becomes -961 and 50.5 becomes
  // 51.
  h.run(window_commands::setPosition, {{"x", -1921}, {"y", 101}});
  EXPECT_EQ(h.window.moved.x, -961);
  EXPECT_EQ(h.window.moved.y, 51);
  // 280.4 would come out as 140 if sizes were divided by the scale; 0.2 shows the minimum side of
  // 1.
  h.run(window_commands::setSize, {{"width", 280.4}, {"height", 0.2}});
  EXPECT_EQ(h.window.sized.width, 280);
  EXPECT_EQ(h.window.sized.height, 1);
}

TEST(WindowOps, RefusesWhatNoDesktopHolds) {
  struct Case {
    Handler handler;
    json args;
    std::string_view error;
  };
  // Some rows pair one good value with a bad one, so a handler that applied the good half would be
  // caught.
  const Case cases[] = {
      {window_commands::setSize, {{"width", 1e6}, {"height", 330}}, window_commands::kTooLarge},
      {window_commands::setSize, {{"width", 280}, {"height", 16384.6}}, window_commands::kTooLarge},
      {window_commands::setSize, {{"width", 1e308}, {"height", 1e308}}, window_commands::kTooLarge},
      {window_commands::setPosition, {{"x", 1e300}, {"y", 0}}, window_commands::kOffTheDesktop},
      {window_commands::setPosition, {{"x", 0}, {"y", -1e300}}, window_commands::kOffTheDesktop},
      // At scale 2, 65536 physical pixels are 32768 logical ones: one too far.
      {window_commands::setPosition, {{"x", 65536}, {"y", 0}}, window_commands::kOffTheDesktop},
  };
  for (const auto& c : cases) {
    // A fresh window for each case keeps the -1 markers meaningful, as no earlier call can have
    // overwritten them.
    Harness h;
    CallResult r = h.run(c.handler, c.args);
    EXPECT_EQ(r.error, std::optional<std::string>(c.error)) << c.args.dump();
    EXPECT_EQ(h.window.moved.x, -1) << c.args.dump();
    EXPECT_EQ(h.window.sized.width, -1) << c.args.dump();
  }
  // The edges themselves, and the pet's parking place far off to the top left, still go.
  Harness h;
  EXPECT_FALSE(h.run(window_commands::setSize, {{"width", 16384}, {"height", 16384}}).error);
  EXPECT_EQ(h.window.sized.width, 16384);
  // 65534 physical pixels at scale 2 are exactly 32767 logical ones, the last coordinate accepted
  // on either side of zero.
  EXPECT_FALSE(h.run(window_commands::setPosition, {{"x", -65534}, {"y", 65534}}).error);
  EXPECT_EQ(h.window.moved.x, -32767);
  EXPECT_FALSE(h.run(window_commands::setPosition, {{"x", -30000}, {"y", -30000}}).error);
  EXPECT_EQ(h.window.moved.y, -15000);
}

TEST(WindowOps, SwitchesReachTheWindow) {
  Harness h;
  h.run(window_commands::show);
  h.run(window_commands::setIgnoreCursorEvents, {{"ignore", true}});
  // False is passed to some switches and true to others, so a handler that ignored its argument
  // and sent a fixed value could be noticed.
  h.run(window_commands::setAlwaysOnTop, {{"onTop", false}});
  h.run(window_commands::setSkipTaskbar, {{"skip", true}});
  h.run(window_commands::setFullscreen, {{"fullscreen", false}});
  h.run(window_commands::setFocusable, {{"focusable", true}});
  h.run(window_commands::setFocus);
  h.run(window_commands::hide);
  h.run(window_commands::close);
  // Comparing the whole list checks the order too, and that no handler made an extra recorded
  // call.
  EXPECT_EQ(h.window.calls, (std::vector<std::string>{"show", "click-through", "not above", "no taskbar", "windowed",
                                                      "focusable", "focus", "hide", "close"}));
}

}  // namespace
}  // namespace pomu::bridge
