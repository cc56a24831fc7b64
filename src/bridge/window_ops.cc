#include "bridge/window_ops.h"

#include <algorithm>
#include <cmath>

namespace pomu::bridge::window_commands {
namespace {

using nlohmann::json;

json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int w, int h) { return {{"width", w}, {"height", h}}; }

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

int toLogical(double physical, int scale) { return static_cast<int>(std::lround(physical / scale)); }

int roundedAtLeastOne(double logical) { return std::max(1, static_cast<int>(std::lround(logical))); }

WindowOps& ops(CallContext& context) { return *context.window; }

}  // namespace

CallResult availableMonitors(CallContext& context, const json&) {
  json list = json::array();
  for (const auto& m : ops(context).monitors()) list.push_back(monitorRecord(m));
  return CallResult::ok(std::move(list));
}

CallResult currentMonitor(CallContext& context, const json&) {
  auto m = ops(context).currentMonitor();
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
  ops(context).setSize(
      {roundedAtLeastOne(args.at("width").get<double>()), roundedAtLeastOne(args.at("height").get<double>())});
  return CallResult::ok();
}

CallResult setPosition(CallContext& context, const json& args) {
  const int s = ops(context).scale();
  ops(context).move({toLogical(args.at("x").get<double>(), s), toLogical(args.at("y").get<double>(), s)});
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
