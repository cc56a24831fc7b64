/*
 * Answers the page's window calls: a handler reads its JSON arguments, calls WindowOps and wraps
 * the outcome in a CallResult. Readings are multiplied by a scale factor on the way out and
 * positions divided by it on the way in, while a requested size is only rounded. Numbers pass
 * through toLogical or side before the window is touched, so a refused call changes nothing. No
 * state is kept between calls.
 */
#include "bridge/window_ops.h"

#include <algorithm>
#include <cmath>

namespace pomu::bridge::window_commands {
namespace {

using nlohmann::json;

json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int w, int h) { return {{"width", w}, {"height", h}}; }

// Uses the monitor's own scale, not the window's, since each Monitor is given in its own logical
// pixels.
json monitorRecord(const Monitor& m) {
  const int s = m.scale;
  return {
      {"name", m.name ? json(*m.name) : json(nullptr)},
      {"position", point(m.position.x * s, m.position.y * s)},
      {"size", size(m.size.width * s, m.size.height * s)},
      {"scaleFactor", s},
      {"workArea",
       {{"position", point(m.workAreaPosition.x * s, m.workAreaPosition.y * s)},
        {"size", size(m.workAreaSize.width * s, m.workAreaSize.height * s)}}},
  };
}

// What a desktop can hold: window coordinates are 16-bit on X11 (and the
// virtual screen of other systems stays well inside that), and no surface
// the engine draws is larger than 16384 pixels a side. Anything beyond is
// refused rather than rounded into an integer it does not fit.
constexpr double kMaxCoordinate = 32767;
constexpr double kMaxSide = 16384;

// The test is negated so that NaN, which fails every comparison, is refused as well, and it comes
// before lround so the result fits an int. Halves round away from zero: at scale 2, -1921 gives
// -960.5 and then -961.
std::optional<int> toLogical(double physical, int scale) {
  double logical = physical / scale;
  if (!(std::fabs(logical) <= kMaxCoordinate)) return std::nullopt;
  return static_cast<int>(std::lround(logical));
}

// Checks only the upper bound and relies on a positive number, which the set_size row asks for.
// The limit applies before rounding, so 16384.4 is refused; 0.2 rounds to 0 and is raised to 1.
std::optional<int> side(double logical) {
  if (!(logical <= kMaxSide)) return std::nullopt;
  return std::max(1, static_cast<int>(std::lround(logical)));
}

}  // namespace

CallResult availableMonitors(WindowOps& window, const json&) {
  // Starts as an array so that a desktop without monitors yields [] and not null.
  json list = json::array();
  for (const auto& m : window.monitors()) list.push_back(monitorRecord(m));
  return CallResult::ok(std::move(list));
}

CallResult currentMonitor(WindowOps& window, const json&) {
  auto m = window.currentMonitor();
  // Having no monitor is a successful answer of null, not a failure.
  return CallResult::ok(m ? monitorRecord(*m) : json(nullptr));
}

CallResult cursorPosition(WindowOps& window, const json&) {
  const int s = window.scale();
  Point p = window.cursor();
  return CallResult::ok(point(p.x * s, p.y * s));
}

CallResult scaleFactor(WindowOps& window, const json&) { return CallResult::ok(window.scale()); }

// Physical, unlike the size setSize takes: at scale 2, passing this result back to setSize would
// double the window.
CallResult outerSize(WindowOps& window, const json&) {
  const int s = window.scale();
  Size z = window.outerSize();
  return CallResult::ok(size(z.width * s, z.height * s));
}

CallResult setSize(WindowOps& window, const json& args) {
  auto w = side(args.at("width").get<double>());
  auto h = side(args.at("height").get<double>());
  // Both sides must pass before the window is resized; one bad side refuses the whole call.
  if (!w || !h) return CallResult::fail(std::string(kTooLarge));
  window.setSize({*w, *h});
  return CallResult::ok();
}

CallResult setPosition(WindowOps& window, const json& args) {
  const int s = window.scale();
  auto x = toLogical(args.at("x").get<double>(), s);
  auto y = toLogical(args.at("y").get<double>(), s);
  if (!x || !y) return CallResult::fail(std::string(kOffTheDesktop));
  window.move({*x, *y});
  return CallResult::ok();
}

CallResult show(WindowOps& window, const json&) {
  window.show();
  return CallResult::ok();
}

CallResult hide(WindowOps& window, const json&) {
  window.hide();
  return CallResult::ok();
}

CallResult close(WindowOps& window, const json&) {
  window.close();
  return CallResult::ok();
}

CallResult setFocus(WindowOps& window, const json&) {
  window.focus();
  return CallResult::ok();
}

CallResult setFocusable(WindowOps& window, const json& args) {
  // at() throws on a missing key, so the key must match the one in this command's ArgumentRule
  // list; the same goes for the switches below.
  window.setFocusable(args.at("focusable").get<bool>());
  return CallResult::ok();
}

CallResult setAlwaysOnTop(WindowOps& window, const json& args) {
  window.setAlwaysOnTop(args.at("onTop").get<bool>());
  return CallResult::ok();
}

CallResult setFullscreen(WindowOps& window, const json& args) {
  window.setFullscreen(args.at("fullscreen").get<bool>());
  return CallResult::ok();
}

CallResult setIgnoreCursorEvents(WindowOps& window, const json& args) {
  window.setIgnoreCursor(args.at("ignore").get<bool>());
  return CallResult::ok();
}

CallResult setSkipTaskbar(WindowOps& window, const json& args) {
  window.setSkipTaskbar(args.at("skip").get<bool>());
  return CallResult::ok();
}

}  // namespace pomu::bridge::window_commands
