/*
 * Turns the JSON arguments of the window commands into calls on the calling window's WindowOps,
 * and its answers back into JSON. Readings are multiplied by a scale factor on the way out and
 * positions divided by it on the way in, while sizes to set are taken as logical already. The
 * handlers read arguments with at() and get(), which throw on a missing key or an unfit type, so
 * arguments have to be checked before a handler runs.
 */
#include "bridge/window_ops.h"

#include <algorithm>
#include <cmath>

namespace pomu::bridge::window_commands {
namespace {

using nlohmann::json;

json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int w, int h) { return {{"width", w}, {"height", h}}; }

// Uses the monitor's own scale, not the window's, as the two can differ: 960x540 at scale 2
// becomes 1920x1080.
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

// The limit applies after the division, to logical pixels: at scale 2, -65534 gives -32767 and
// passes. Halves round away from zero, so -1921 at scale 2 becomes -961.
std::optional<int> toLogical(double physical, int scale) {
  double logical = physical / scale;
  // The negated comparison also refuses NaN, which compares false with everything. It has to come
  // before lround, whose result is unspecified for values that do not fit.
  if (!(std::fabs(logical) <= kMaxCoordinate)) return std::nullopt;
  return static_cast<int>(std::lround(logical));
}

std::optional<int> side(double logical) {
  if (!(logical <= kMaxSide)) return std::nullopt;
  // Rounding can give 0, as it does for 0.2, so the result is raised to one pixel.
  return std::max(1, static_cast<int>(std::lround(logical)));
}

// The window must be set. It is null for commands that run on a worker, so these handlers cannot
// be moved there.
WindowOps& ops(CallContext& context) { return *context.window; }

}  // namespace

CallResult availableMonitors(CallContext& context, const json&) {
  json list = json::array();
  for (const auto& m : ops(context).monitors()) list.push_back(monitorRecord(m));
  return CallResult::ok(std::move(list));
}

CallResult currentMonitor(CallContext& context, const json&) {
  auto m = ops(context).currentMonitor();
  // Having no monitor is answered with null, not with an error.
  return CallResult::ok(m ? monitorRecord(*m) : json(nullptr));
}

CallResult cursorPosition(CallContext& context, const json&) {
  const int s = ops(context).scale();
  Point p = ops(context).cursor();
  return CallResult::ok(point(p.x * s, p.y * s));
}

CallResult scaleFactor(CallContext& context, const json&) { return CallResult::ok(ops(context).scale()); }

CallResult outerSize(CallContext& context, const json&) {
  const int s = ops(context).scale();
  Size z = ops(context).outerSize();
  return CallResult::ok(size(z.width * s, z.height * s));
}

CallResult setSize(CallContext& context, const json& args) {
  auto w = side(args.at("width").get<double>());
  auto h = side(args.at("height").get<double>());
  // Both sides are checked before the window is touched, so a refused call changes nothing.
  if (!w || !h) return CallResult::fail(std::string(kTooLarge));
  ops(context).setSize({*w, *h});
  return CallResult::ok();
}

CallResult setPosition(CallContext& context, const json& args) {
  const int s = ops(context).scale();
  auto x = toLogical(args.at("x").get<double>(), s);
  auto y = toLogical(args.at("y").get<double>(), s);
  if (!x || !y) return CallResult::fail(std::string(kOffTheDesktop));
  ops(context).move({*x, *y});
  return CallResult::ok();
}

CallResult show(CallContext& context, const json&) {
  ops(context).show();
  return CallResult::ok();
}

CallResult hide(CallContext& context, const json&) {
  ops(context).hide();
  return CallResult::ok();
}

CallResult close(CallContext& context, const json&) {
  ops(context).close();
  return CallResult::ok();
}

CallResult setFocus(CallContext& context, const json&) {
  ops(context).focus();
  return CallResult::ok();
}

CallResult setFocusable(CallContext& context, const json& args) {
  ops(context).setFocusable(args.at("focusable").get<bool>());
  return CallResult::ok();
}

CallResult setAlwaysOnTop(CallContext& context, const json& args) {
  ops(context).setAlwaysOnTop(args.at("onTop").get<bool>());
  return CallResult::ok();
}

CallResult setFullscreen(CallContext& context, const json& args) {
  ops(context).setFullscreen(args.at("fullscreen").get<bool>());
  return CallResult::ok();
}

CallResult setIgnoreCursorEvents(CallContext& context, const json& args) {
  ops(context).setIgnoreCursor(args.at("ignore").get<bool>());
  return CallResult::ok();
}

CallResult setSkipTaskbar(CallContext& context, const json& args) {
  ops(context).setSkipTaskbar(args.at("skip").get<bool>());
  return CallResult::ok();
}

}  // namespace pomu::bridge::window_commands
