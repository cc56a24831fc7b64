// The desktop senses behind the `sense` command: what plays, whether a call
// uses the microphone, the window the owner works in, the window the pet
// stands on, and whether a full-screen program covers the screen.
//
// Everything here is platform-free. The desktop is read through two probes
// (windows, sound) that the platform supplies; each is created on first use,
// so a call whose flags are all off never opens a display or sound
// connection. Calls may run concurrently on worker threads.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pomu::senses {

// A window handle as the page sees it; 0 is no window.
using WindowId = std::uint64_t;

// Left, top, right, bottom in physical desktop pixels.
struct Rect {
  int l = 0, t = 0, r = 0, b = 0;
  bool operator==(const Rect&) const = default;
};

// Widths a frame adds around (or, for client-side shadows, takes from) a window.
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The visible frame of a window whose client area is `client`: the window
// manager's frame (`frame`) added outward, the client-side shadows
// (`clientShadow`) taken off inward.
Rect visibleFrame(Rect client, Extents frame, Extents clientShadow);

struct WindowRecord {
  WindowId id = 0;
  Rect frame;
  bool max = false;
  std::optional<std::array<int, 2>> caret;
  bool petActive = false;
};

struct SenseResult {
  // Peak level 0..1; nullopt is sent as null (no sound server, or a level
  // that is not a finite number).
  std::optional<float> audio = 0.0f;
  bool full = false;
  std::optional<WindowRecord> fg;
  std::optional<WindowRecord> perch;
  bool mic = false;
};

// The answer as the page reads it, keys in their fixed order:
// {audio, full, fg, perch, mic}, window records {id, l, t, r, b, max,
// [caret], petActive}.
nlohmann::ordered_json toJson(const SenseResult& result);

struct SenseRequest {
  bool music = false;
  bool calls = false;
  bool windows = false;
  bool fullscreen = false;
  // The window the pet stands on, as an earlier answer reported it.
  std::optional<WindowId> perch;
};

// Reads arguments that the command table already checked (four booleans,
// `perch` a number or null). A number becomes a handle by truncating toward
// zero; values past the handle range saturate, a negative one is no window.
SenseRequest readSenseRequest(const nlohmann::json& args);
WindowId windowIdFromNumber(double value);

// What the desktop says about one window.
struct WindowFacts {
  // The window belongs to this program.
  bool own = false;
  // The process that shows the window, 0 when it does not say.
  std::int64_t process = 0;
  // WM_CLASS: instance and class names ("" when the window has none).
  std::string instance;
  std::string className;
  // Window types, as the suffix of their atom ("DOCK" for _NET_WM_WINDOW_TYPE_DOCK).
  std::vector<std::string> types;
  // On screen: mapped, not minimised.
  bool shown = false;
  bool maximized = false;
  bool fullscreen = false;
  // Visible frame bounds, when the window manager gave them.
  std::optional<Rect> frame;
  // The whole monitor nearest the window (not its work area).
  std::optional<Rect> monitor;
};

// Desktop, docks, panels and the like never count as the window in front.
bool isShellWindow(const WindowFacts& w);

// The window covers its monitor as a full-screen program: it says so, or it
// is a plain (not maximised) window laid over the whole monitor, as
// borderless games and players do. A maximised window on a monitor without
// panels is still a work window.
bool isFullScreen(const WindowFacts& w);

bool covers(const Rect& window, const Rect& monitor);

// The monitor that shares the most area with `window`, or the closest one
// when none overlaps it; nullopt without monitors.
std::optional<Rect> nearestMonitor(const Rect& window, const std::vector<Rect>& monitors);

// The window side of the desktop. Every call may run on any worker thread,
// concurrently; failures are answers (nullopt), never exits.
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // Facts about managed top-level windows, one answer per id, and with
  // `active` the window the desktop marks active (0 for none), all read
  // together (one round trip on X11); nullopt for an id with no such window
  // (gone, never was, the root) or whose query failed.
  virtual std::vector<std::optional<WindowFacts>> facts(std::span<const WindowId> ids, WindowId* active = nullptr) = 0;
  // The bottom-left corner of the text caret in that window, if it shows one.
  virtual std::optional<std::array<int, 2>> caret(WindowId id, const WindowFacts& facts) = 0;
};

// The sound side. Thread-safe like WindowProbe.
class SoundProbe {
 public:
  virtual ~SoundProbe() = default;
  // Peak level of the default playback device, 0..1; nullopt when no sound
  // server runs. May be 0 while the meter starts.
  virtual std::optional<float> peak() = 0;
  // Whether some program records from a real (not monitor) source now.
  // Uncached; may take a round trip to the sound server.
  virtual bool microphoneInUse() = 0;
};

// The last microphone answer and when it was computed, under one lock that
// is held while a new answer is computed, so overlapping calls never ask
// twice.
class MicrophoneCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kMaxAge = std::chrono::seconds(3);

  bool get(Clock::time_point now, const std::function<bool()>& compute);

 private:
  std::mutex mutex_;
  std::optional<Clock::time_point> at_;
  bool value_ = false;
};

class Senses {
 public:
  using WindowProbeFactory = std::function<std::unique_ptr<WindowProbe>()>;
  using SoundProbeFactory = std::function<std::unique_ptr<SoundProbe>()>;
  using Now = std::function<MicrophoneCache::Clock::time_point()>;

  Senses(WindowProbeFactory windows, SoundProbeFactory sound, Now now = MicrophoneCache::Clock::now);
  // Waits (briefly) for calls still running on worker threads.
  ~Senses();
  Senses(const Senses&) = delete;
  Senses& operator=(const Senses&) = delete;

  SenseResult sense(const SenseRequest& request);

 private:
  WindowProbe& windows();
  SoundProbe& sound();
  void windowSenses(const SenseRequest& request, SenseResult& result);
  void foreground(const SenseRequest& request, WindowId id, const WindowFacts& inFront, WindowId remembered,
                  const std::optional<WindowFacts>& rememberedFacts, SenseResult& result);

  WindowProbeFactory makeWindows_;
  SoundProbeFactory makeSound_;
  Now now_;
  std::once_flag windowsOnce_, soundOnce_;
  std::unique_ptr<WindowProbe> windows_;
  std::unique_ptr<SoundProbe> sound_;
  MicrophoneCache microphone_;
  // The last window in front that was not ours; 0 before there was one.
  std::atomic<WindowId> remembered_{0};
  // The window in front at the last call: read along with the active window,
  // it usually is that window, which saves a round trip.
  std::atomic<WindowId> lastActive_{0};
  std::mutex runningMutex_;
  std::condition_variable callsDone_;
  int running_ = 0;
};

// The platform's probes: X11 (windows_linux.cc) and PulseAudio (sound_linux.cc).
std::unique_ptr<WindowProbe> newDesktopWindowProbe();
std::unique_ptr<SoundProbe> newDesktopSoundProbe();

}  // namespace pomu::senses
