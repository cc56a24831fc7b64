#include "senses/senses.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pomu::senses {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Window types that belong to the desktop shell or are passing pop-ups.
constexpr std::string_view kShellTypes[] = {
    "DESKTOP", "DOCK", "NOTIFICATION", "TOOLTIP", "POPUP_MENU", "DROPDOWN_MENU", "COMBO", "DND",
};

// Desktop and panel programs that do not always mark their windows with a
// shell type (WM_CLASS class names, compared exactly).
constexpr std::string_view kShellClasses[] = {
    "Xfdesktop",  "Xfce4-panel",  "Wrapper-2.0",  "Plank",         "Cairo-dock",  "Docky",       "Tint2",
    "Polybar",    "Lxpanel",      "lxqt-panel",   "Mate-panel",    "Gnome-panel", "Gnome-shell", "plasmashell",
    "latte-dock", "Nemo-desktop", "Budgie-panel", "Xfce4-notifyd", "Stalonetray", "Trayer",
};

ordered_json recordJson(const WindowRecord& w) {
  ordered_json o;
  o["id"] = w.id;
  o["l"] = w.frame.l;
  o["t"] = w.frame.t;
  o["r"] = w.frame.r;
  o["b"] = w.frame.b;
  o["max"] = w.max;
  if (w.caret) o["caret"] = {(*w.caret)[0], (*w.caret)[1]};
  o["petActive"] = w.petActive;
  return o;
}

bool flag(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

long long overlap(const Rect& a, const Rect& b) {
  long long w = std::min(a.r, b.r) - std::max(a.l, b.l);
  long long h = std::min(a.b, b.b) - std::max(a.t, b.t);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the two rectangles (0 when they touch).
long long gap(const Rect& a, const Rect& b) {
  long long dx = std::max({0, b.l - a.r, a.l - b.r});
  long long dy = std::max({0, b.t - a.b, a.t - b.b});
  return dx * dx + dy * dy;
}

}  // namespace

Rect visibleFrame(Rect client, Extents frame, Extents clientShadow) {
  return {client.l - frame.left + clientShadow.left, client.t - frame.top + clientShadow.top,
          client.r + frame.right - clientShadow.right, client.b + frame.bottom - clientShadow.bottom};
}

ordered_json toJson(const SenseResult& result) {
  ordered_json o;
  if (result.audio && std::isfinite(*result.audio)) {
    // Four decimals are plenty for a level, and keep float noise out of the text.
    o["audio"] = std::round(static_cast<double>(std::clamp(*result.audio, 0.0f, 1.0f)) * 1e4) / 1e4;
  } else {
    o["audio"] = nullptr;
  }
  o["full"] = result.full;
  o["fg"] = result.fg ? recordJson(*result.fg) : ordered_json(nullptr);
  o["perch"] = result.perch ? recordJson(*result.perch) : ordered_json(nullptr);
  o["mic"] = result.mic;
  return o;
}

WindowId windowIdFromNumber(double value) {
  if (!(value > 0)) return 0;  // NaN, zero and negatives
  double t = std::trunc(value);
  // 2^64 is exact in a double; anything from there on saturates.
  if (t >= 18446744073709551616.0) return std::numeric_limits<WindowId>::max();
  return static_cast<WindowId>(t);
}

SenseRequest readSenseRequest(const json& args) {
  SenseRequest r;
  r.music = flag(args, "music");
  r.calls = flag(args, "calls");
  r.windows = flag(args, "windows");
  r.fullscreen = flag(args, "fullscreen");
  if (auto it = args.find("perch"); it != args.end() && it->is_number()) {
    if (WindowId id = windowIdFromNumber(it->get<double>())) r.perch = id;
  }
  return r;
}

bool isShellWindow(const WindowFacts& w) {
  if (w.className.empty()) return true;
  for (const auto& t : w.types) {
    if (std::find(std::begin(kShellTypes), std::end(kShellTypes), t) != std::end(kShellTypes)) return true;
  }
  return std::find(std::begin(kShellClasses), std::end(kShellClasses), w.className) != std::end(kShellClasses);
}

bool covers(const Rect& window, const Rect& monitor) {
  return window.l <= monitor.l && window.t <= monitor.t && window.r >= monitor.r && window.b >= monitor.b;
}

bool isFullScreen(const WindowFacts& w) {
  if (!w.frame || !w.monitor || !covers(*w.frame, *w.monitor)) return false;
  return w.fullscreen || !w.maximized;
}

std::optional<Rect> nearestMonitor(const Rect& window, const std::vector<Rect>& monitors) {
  const Rect* best = nullptr;
  long long bestOverlap = 0;
  for (const auto& m : monitors) {
    long long o = overlap(window, m);
    if (o > bestOverlap) {
      bestOverlap = o;
      best = &m;
    }
  }
  if (!best) {
    long long bestGap = std::numeric_limits<long long>::max();
    for (const auto& m : monitors) {
      if (long long g = gap(window, m); g < bestGap) {
        bestGap = g;
        best = &m;
      }
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

bool MicrophoneCache::get(Clock::time_point now, const std::function<bool()>& compute) {
  std::lock_guard lock(mutex_);
  if (at_ && now - *at_ < kMaxAge && now >= *at_) return value_;
  value_ = compute();
  at_ = now;
  return value_;
}

Senses::Senses(WindowProbeFactory windows, SoundProbeFactory sound, Now now)
    : makeWindows_(std::move(windows)), makeSound_(std::move(sound)), now_(std::move(now)) {}

Senses::~Senses() {
  // A call on a worker thread may outlive the bridge at exit; it takes
  // milliseconds, so it is let finish rather than left with freed probes.
  std::unique_lock lock(runningMutex_);
  callsDone_.wait_for(lock, std::chrono::seconds(2), [this] { return running_ == 0; });
}

WindowProbe& Senses::windows() {
  std::call_once(windowsOnce_, [this] { windows_ = makeWindows_(); });
  return *windows_;
}

SoundProbe& Senses::sound() {
  std::call_once(soundOnce_, [this] { sound_ = makeSound_(); });
  return *sound_;
}

SenseResult Senses::sense(const SenseRequest& request) {
  {
    std::lock_guard lock(runningMutex_);
    ++running_;
  }
  struct Done {
    Senses& s;
    ~Done() {
      std::lock_guard lock(s.runningMutex_);
      if (--s.running_ == 0) s.callsDone_.notify_all();
    }
  } done{*this};
  SenseResult result;
  if (request.calls) result.mic = microphone_.get(now_(), [this] { return sound().microphoneInUse(); });
  if (request.music) result.audio = sound().peak();
  if (request.windows || request.fullscreen) windowSenses(request, result);
  return result;
}

void Senses::windowSenses(const SenseRequest& request, SenseResult& result) {
  WindowProbe& probe = windows();
  // Everything the answer may need, read together with the active window:
  // the window in front at the last call (most likely still in front), the
  // one before it (in case ours is in front), and the perch.
  const WindowId remembered = remembered_.load();
  const WindowId guess = lastActive_.load();
  std::vector<WindowId> ids;
  auto slot = [&ids](WindowId id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) return static_cast<int>(it - ids.begin());
    ids.push_back(id);
    return static_cast<int>(ids.size()) - 1;
  };
  if (guess) slot(guess);
  const int before = remembered ? slot(remembered) : -1;
  const int perch = request.windows && request.perch ? slot(*request.perch) : -1;
  WindowId active = 0;
  std::vector<std::optional<WindowFacts>> facts = probe.facts(ids, &active);
  facts.resize(ids.size());
  lastActive_.store(active);

  if (active) {
    std::optional<WindowFacts> front;
    if (auto it = std::find(ids.begin(), ids.end(), active); it != ids.end()) {
      front = facts[it - ids.begin()];
    } else if (auto more = probe.facts(std::span<const WindowId>(&active, 1)); !more.empty()) {
      front = std::move(more[0]);
    }
    std::optional<WindowFacts> none;
    if (front) foreground(request, active, *front, remembered, before >= 0 ? facts[before] : none, result);
  }
  if (perch >= 0) {
    const auto& f = facts[perch];
    if (f && f->shown && f->frame) result.perch = WindowRecord{*request.perch, *f->frame, f->maximized, {}, false};
  }
}

void Senses::foreground(const SenseRequest& request, WindowId id, const WindowFacts& inFront, WindowId remembered,
                        const std::optional<WindowFacts>& rememberedFacts, SenseResult& result) {
  const WindowFacts* facts = &inFront;
  const bool ownInFront = inFront.own;
  if (ownInFront) {
    // Our own window took the front (a click on the pet): answer for the
    // window the owner was using before it.
    if (!remembered || !rememberedFacts) return;
    id = remembered;
    facts = &*rememberedFacts;
  } else {
    remembered_.store(id);
  }
  if (isShellWindow(*facts)) return;
  if (!facts->shown || !facts->frame) return;
  WindowRecord record{id, *facts->frame, facts->maximized, {}, false};
  if (ownInFront) {
    if (request.windows) {
      record.petActive = true;
      result.fg = record;
    }
    return;
  }
  if (request.fullscreen && isFullScreen(*facts)) {
    result.full = true;
    return;
  }
  if (!request.windows) return;
  record.caret = windows().caret(id, *facts);
  result.fg = record;
}

}  // namespace pomu::senses
