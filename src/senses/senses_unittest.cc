/*
 * Checks the senses with plain values and with a fake desktop and sound server, so no display or
 * sound connection is needed. The first tests call the pure helpers: JSON output, argument
 * reading, geometry and shell windows. The later ones edit the fake state in a Fixture, call ask
 * and compare the answer, often along with how many probe calls it cost. One Senses object lives
 * through a whole test and carries the remembered window, the last active window and the
 * microphone answer from call to call, so the order of the asks matters. The last test goes
 * through the command itself, from JSON arguments to reply text.
 */
#include "senses/senses.h"

#include <gtest/gtest.h>

#include "bridge/command_table.h"
#include "senses/sense_command.h"
#include "senses/testing/fake_desktop.h"

#include <cmath>
#include <limits>
#include <map>
#include <thread>

namespace pomu::senses {
namespace {

using nlohmann::json;
using Clock = MicrophoneCache::Clock;

// The factories and the clock capture this, and the probes are built on desk and sound. Those
// members stand before senses so that they are ready when it is constructed and are destroyed only
// after it.
struct Fixture {
  FakeDesktop desk;
  FakeSoundState sound;
  Clock::time_point now{};
  // Counts both factories together, so 0 proves that neither probe was created and 1 that only one
  // was.
  int probesMade = 0;
  Senses senses{[this] {
                  ++probesMade;
                  return std::make_unique<FakeWindows>(desk);
                },
                [this] {
                  ++probesMade;
                  return std::make_unique<FakeSound>(sound);
                },
                [this] { return now; }};

  SenseResult ask(bool music, bool calls, bool windows, bool fullscreen, std::optional<WindowId> perch = {}) {
    return senses.sense(SenseRequest{music, calls, windows, fullscreen, perch});
  }
};

TEST(SenseJson, KeysInOrderAndTheAllOffObject) {
  EXPECT_EQ(toJson(SenseResult{}).dump(), R"({"audio":0.0,"full":false,"fg":null,"perch":null,"mic":false})");

  SenseResult r;
  // 0.1f widened to double would print as 0.10000000149011612, so the expected text also requires
  // the level to be written in the short form of a float.
  r.audio = 0.1f;
  r.fg = WindowRecord{42, {-8, 10, 600, 400}, true, std::array<int, 2>{12, 34}, false};
  // With no caret the key is left out of the record, while a missing record stays in the answer as
  // null.
  r.perch = WindowRecord{7, {0, 0, 5, 5}, false, {}, false};
  EXPECT_EQ(toJson(r).dump(),
            R"({"audio":0.1,"full":false,"fg":{"id":42,"l":-8,"t":10,"r":600,"b":400,"max":true,)"
            R"("caret":[12,34],"petActive":false},"perch":{"id":7,"l":0,"t":0,"r":5,"b":5,"max":false,)"
            R"("petActive":false},"mic":false})");

  for (std::optional<float> bad : {std::optional<float>{}, std::optional<float>{std::nanf("")},
                                   std::optional<float>{std::numeric_limits<float>::infinity()}}) {
    r.audio = bad;
    EXPECT_TRUE(toJson(r)["audio"].is_null());
  }
}

TEST(SenseArguments, PerchNumbersBecomeHandles) {
  // Converting a double beyond the integer's range is undefined in C++, so the limit must be
  // applied before the cast; NaN needs its own check because it fails every ordering comparison.
  const double big = 1e300;
  struct Case {
    double in;
    WindowId out;
  } cases[] = {
      {12.9, 12},
      {0.5, 0},
      {-3, 0},
      {std::nan(""), 0},
      {4294967295.0, 4294967295u},
      {big, std::numeric_limits<WindowId>::max()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<WindowId>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(windowIdFromNumber(c.in), c.out) << c.in;

  auto r =
      readSenseRequest({{"music", true}, {"calls", false}, {"windows", true}, {"fullscreen", false}, {"perch", 77.2}});
  EXPECT_TRUE(r.music && r.windows && !r.calls && !r.fullscreen);
  EXPECT_EQ(r.perch, WindowId{77});
  EXPECT_FALSE(readSenseRequest({{"perch", nullptr}}).perch);
  // Handle 0 means no window, so it arrives as an empty perch, just like null, and not as a handle
  // to look up.
  EXPECT_FALSE(readSenseRequest({{"perch", 0}}).perch);
}

TEST(SenseGeometry, FramesMonitorsAndFullScreen) {
  // Window manager frame outward, client-side shadow inward.
  EXPECT_EQ(visibleFrame({100, 100, 300, 200}, {2, 2, 20, 2}, {0, 0, 0, 0}), (Rect{98, 80, 302, 202}));
  // Extents run left, right, top, bottom, unlike Rect. Here the left edge is 100 + 10 = 110, the
  // top 100 + 8 = 108, the right 300 - 10 = 290 and the bottom 200 - 12 = 188.
  EXPECT_EQ(visibleFrame({100, 100, 300, 200}, {}, {10, 10, 8, 12}), (Rect{110, 108, 290, 188}));

  const std::vector<Rect> two{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  // The window is 120 pixels wide on the left monitor and 480 on the right one, at the same height
  // of 490, so the right one wins although the window starts on the left.
  EXPECT_EQ(nearestMonitor({1800, 10, 2400, 500}, two), two[1]);  // most of it on the right one
  EXPECT_EQ(nearestMonitor({-500, 10, -100, 50}, two), two[0]);   // off screen: the closest
  EXPECT_FALSE(nearestMonitor({0, 0, 1, 1}, {}));

  // Covering the monitor is required even with the full-screen state: the fourth row has that
  // state but ends at 760 instead of 800, so it does not count.
  struct Case {
    const char* what;
    Rect frame;
    bool maximized, fullscreen, full;
  } cases[] = {
      {"full-screen state over the monitor", {0, 0, 1280, 800}, false, true, true},
      {"borderless window over the monitor", {-2, -2, 1282, 802}, false, false, true},
      {"maximised over a monitor without panels", {0, 0, 1280, 800}, true, false, false},
      {"covering the work area only", {0, 0, 1280, 760}, false, true, false},
      {"a small window", {10, 10, 400, 300}, false, false, false},
  };
  for (const auto& c : cases) {
    WindowFacts f = plainWindow(c.frame);
    f.maximized = c.maximized;
    f.fullscreen = c.fullscreen;
    EXPECT_EQ(isFullScreen(f), c.full) << c.what;
  }
  WindowFacts noMonitor = plainWindow(kMonitor);
  // Without monitor bounds there is nothing to cover, so the answer is no.
  noMonitor.monitor.reset();
  EXPECT_FALSE(isFullScreen(noMonitor));
}

// Either the type or the class name is enough: a dock counts under an unknown class, and
// Xfce4-panel counts with no types at all. An empty class name also makes a shell window, even
// with type NORMAL.
TEST(SenseShell, ShellWindowsByTypeAndClass) {
  struct Case {
    std::string className;
    std::vector<std::string> types;
    bool shell;
  } cases[] = {
      {"XTerm", {"NORMAL"}, false},
      {"Firefox", {"DIALOG", "NORMAL"}, false},
      {"", {"NORMAL"}, true},
      {"Whatever", {"DOCK"}, true},
      {"Whatever", {"DESKTOP"}, true},
      {"Whatever", {"NOTIFICATION"}, true},
      {"Xfce4-panel", {}, true},
      {"plasmashell", {"NORMAL"}, true},
      {"PlasmaShell", {"NORMAL"}, false},  // exact names only
  };
  for (const auto& c : cases) {
    WindowFacts f = plainWindow({0, 0, 10, 10});
    f.className = c.className;
    f.types = c.types;
    EXPECT_EQ(isShellWindow(f), c.shell) << c.className;
  }
}

TEST(Senses, FlagsOffTouchNothing) {
  Fixture fx;
  fx.desk.active = 1;
  fx.desk.windows[1] = plainWindow({0, 0, 100, 100});
  // A perch is passed on purpose: with windows off it must not cause a lookup.
  auto r = fx.ask(false, false, false, false, 1);
  EXPECT_EQ(toJson(r).dump(), toJson(SenseResult{}).dump());
  EXPECT_EQ(fx.probesMade, 0);

  // Only calls: the window in front is not reported, nor asked about.
  r = fx.ask(false, true, false, false, 1);
  EXPECT_TRUE(r.mic);
  EXPECT_FALSE(r.fg || r.perch);
  EXPECT_EQ(fx.desk.calls, 0);
  EXPECT_EQ(fx.sound.peaks, 0);
  EXPECT_EQ(fx.probesMade, 1);
}

TEST(Senses, ForegroundWindowRecordAndCaret) {
  Fixture fx;
  fx.desk.active = 5;
  fx.desk.windows[5] = plainWindow({10, 20, 300, 400});
  fx.desk.windows[5].maximized = true;
  fx.desk.caret = std::array<int, 2>{50, 60};

  auto r = fx.ask(true, false, true, true);
  ASSERT_TRUE(r.fg);
  EXPECT_EQ(r.fg->id, 5u);
  EXPECT_EQ(r.fg->frame, (Rect{10, 20, 300, 400}));
  EXPECT_TRUE(r.fg->max);
  EXPECT_EQ(r.fg->caret, (std::array<int, 2>{50, 60}));
  EXPECT_FALSE(r.fg->petActive);
  EXPECT_FALSE(r.full);
  EXPECT_EQ(r.audio, 0.5f);

  // Hidden or minimised, without frame bounds, gone, or a shell window: no fg.
  for (auto change : std::vector<std::function<void(FakeDesktop&)>>{
           [](FakeDesktop& d) { d.windows[5].shown = false; },
           [](FakeDesktop& d) { d.windows[5].frame.reset(); },
           [](FakeDesktop& d) { d.windows.erase(5); },
           [](FakeDesktop& d) { d.windows[5].types = {"DESKTOP"}; },
           [](FakeDesktop& d) { d.active.reset(); },
       }) {
    // A fresh Senses for each change remembers no earlier window that could stand in for the
    // missing one.
    Fixture f2;
    f2.desk = fx.desk;
    change(f2.desk);
    auto q = f2.ask(false, false, true, true);
    EXPECT_FALSE(q.fg);
    EXPECT_FALSE(q.full);
  }
}

TEST(Senses, FullScreenHidesTheForegroundWindow) {
  Fixture fx;
  fx.desk.active = 9;
  fx.desk.windows[9] = plainWindow(kMonitor);
  fx.desk.windows[9].fullscreen = true;

  auto r = fx.ask(false, false, true, true);
  EXPECT_TRUE(r.full);
  EXPECT_FALSE(r.fg);
  // Without the fullscreen sense the same window is just the window in front.
  r = fx.ask(false, false, true, false);
  EXPECT_FALSE(r.full);
  ASSERT_TRUE(r.fg);
  // Only fullscreen asked, not full: nothing to report.
  fx.desk.windows[9].fullscreen = false;
  // Clearing the full-screen state alone would leave a plain window over the whole monitor, which
  // still counts as full screen. Being maximised makes it a work window.
  fx.desk.windows[9].maximized = true;
  r = fx.ask(false, false, false, true);
  EXPECT_FALSE(r.full);
  EXPECT_FALSE(r.fg);
}

TEST(Senses, OwnWindowInFrontReportsTheOneBefore) {
  Fixture fx;
  WindowFacts pet = plainWindow({0, 700, 200, 800});
  pet.own = true;
  fx.desk.windows[2] = pet;
  fx.desk.windows[3] = plainWindow(kMonitor);
  fx.desk.windows[3].fullscreen = true;
  fx.desk.windows[4] = plainWindow({100, 100, 500, 400});
  fx.desk.caret = std::array<int, 2>{1, 2};

  // Right after start, with nothing remembered yet.
  fx.desk.active = 2;
  EXPECT_FALSE(fx.ask(false, false, true, true).fg);

  fx.desk.active = 4;
  // This ask also makes Senses remember window 4, which the next one reports while the pet is in
  // front.
  ASSERT_TRUE(fx.ask(false, false, true, true).fg);
  fx.desk.active = 2;
  auto r = fx.ask(false, false, true, true);
  ASSERT_TRUE(r.fg);
  EXPECT_EQ(r.fg->id, 4u);
  EXPECT_TRUE(r.fg->petActive);
  // The desktop does offer a caret here, but a remembered window is reported without one.
  EXPECT_FALSE(r.fg->caret);
  // Without `windows`, nothing is reported for it.
  EXPECT_FALSE(fx.ask(false, false, false, true).fg);

  // A full-screen window left for the pet: the pet does not hide, it is in front.
  fx.desk.active = 3;
  // Window 3 is remembered by this call even though full screen keeps it out of fg; otherwise the
  // next answer would still name window 4.
  EXPECT_TRUE(fx.ask(false, false, true, true).full);
  fx.desk.active = 2;
  r = fx.ask(false, false, true, true);
  EXPECT_FALSE(r.full);
  ASSERT_TRUE(r.fg);
  EXPECT_EQ(r.fg->id, 3u);
  EXPECT_TRUE(r.fg->petActive);
}

TEST(Senses, OneReadWhileTheSameWindowStaysInFront) {
  Fixture fx;
  fx.desk.active = 5;
  fx.desk.windows[5] = plainWindow({10, 20, 300, 400});
  fx.desk.windows[6] = plainWindow({40, 300, 640, 700});
  ASSERT_TRUE(fx.ask(false, false, true, true, 6).fg);
  // Counting starts after the first ask, because until then there is no last active window to
  // guess with. From here one read covers the guess, the active window and the perch.
  int before = fx.desk.calls;
  auto r = fx.ask(false, false, true, true, 6);
  EXPECT_EQ(r.fg->id, 5u);
  EXPECT_TRUE(r.perch);
  EXPECT_EQ(fx.desk.calls - before, 2);  // the read, and the caret
  // A new window in front takes a second read, and is the guess next time.
  fx.desk.active = 6;
  before = fx.desk.calls;
  // Without windows no caret is asked for, so both calls are reads: the first guesses window 5 and
  // learns that 6 is active, the second fetches 6.
  EXPECT_FALSE(fx.ask(false, false, false, true).full);
  EXPECT_EQ(fx.desk.calls - before, 2);
  before = fx.desk.calls;
  EXPECT_FALSE(fx.ask(false, false, false, true).full);
  EXPECT_EQ(fx.desk.calls - before, 1);
}

TEST(Senses, PerchReReadById) {
  Fixture fx;
  fx.desk.windows[6] = plainWindow({40, 300, 640, 700});
  fx.desk.caret = std::array<int, 2>{1, 2};
  auto r = fx.ask(false, false, true, false, 6);
  ASSERT_TRUE(r.perch);
  EXPECT_EQ(r.perch->frame, (Rect{40, 300, 640, 700}));
  // The caret belongs to the window in front only, so the perch has none although the desktop
  // offers one.
  EXPECT_FALSE(r.perch->caret);
  EXPECT_FALSE(r.perch->petActive);

  fx.desk.windows[6].shown = false;  // minimised
  EXPECT_FALSE(fx.ask(false, false, true, false, 6).perch);
  fx.desk.windows.erase(6);  // closed
  EXPECT_FALSE(fx.ask(false, false, true, false, 6).perch);
  // Perch is a `windows` sense.
  fx.desk.windows[6] = plainWindow({40, 300, 640, 700});
  EXPECT_FALSE(fx.ask(false, false, false, true, 6).perch);
}

TEST(Senses, AudioPassesTheProbesAnswer) {
  Fixture fx;
  fx.sound.peak = std::nullopt;  // no sound server
  EXPECT_FALSE(fx.ask(true, false, false, false).audio);
  fx.sound.peak = 0.25f;
  EXPECT_EQ(fx.ask(true, false, false, false).audio, 0.25f);
}

TEST(MicrophoneCache, ScansAtMostEveryThreeSeconds) {
  Fixture fx;
  EXPECT_TRUE(fx.ask(false, true, false, false).mic);
  // The fake now disagrees with the stored answer, so each result shows whether it came from the
  // cache or from a new scan.
  fx.sound.mic = false;
  fx.now += std::chrono::milliseconds(2999);
  EXPECT_TRUE(fx.ask(false, true, false, false).mic);
  EXPECT_EQ(fx.sound.micScans, 1);
  // The age is now exactly 3000 ms, and an answer of that age is already too old.
  fx.now += std::chrono::milliseconds(1);
  EXPECT_FALSE(fx.ask(false, true, false, false).mic);
  EXPECT_EQ(fx.sound.micScans, 2);
  // A clock that went back does not keep an old answer forever.
  fx.now -= std::chrono::seconds(60);
  fx.sound.mic = true;
  // The stored answer is now 60 seconds in the future. Its negative age is below the limit, so
  // comparing with the limit alone would keep the old false.
  EXPECT_TRUE(fx.ask(false, true, false, false).mic);
}

TEST(MicrophoneCache, OverlappingCallersScanOnce) {
  MicrophoneCache cache;
  std::atomic<int> scans{0};
  const auto now = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      cache.get(now, [&] {
        ++scans;
        // The pause keeps the first scan running while other threads arrive; they must wait for
        // its answer instead of starting their own.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
      });
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(scans.load(), 1);
}

TEST(SenseCommand, AnswersInKeyOrder) {
  Fixture fx;
  fx.desk.active = 3;
  fx.desk.windows[3] = plainWindow({1, 2, 3, 4});
  fx.sound.peak = 0.125f;
  fx.sound.mic = false;
  // Perch 3.7 truncates to handle 3, so the same window appears as both fg and perch.
  auto result = senseCommand(
      fx.senses, {{"music", true}, {"calls", true}, {"windows", true}, {"fullscreen", true}, {"perch", 3.7}});
  ASSERT_FALSE(result.error);
  // The reply is compared as text because the order of the keys is part of what is checked.
  EXPECT_EQ(bridge::replyValue(result.value),
            R"({"ok":true,"value":{"audio":0.125,"full":false,)"
            R"("fg":{"id":3,"l":1,"t":2,"r":3,"b":4,"max":false,"petActive":false},)"
            R"("perch":{"id":3,"l":1,"t":2,"r":3,"b":4,"max":false,"petActive":false},"mic":false}})");
}

}  // namespace
}  // namespace pomu::senses
