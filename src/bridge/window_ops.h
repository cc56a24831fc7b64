// The window operations the pet page runs on its own window. Across the
// bridge, positions, sizes and the cursor are physical desktop pixels, except
// set_size (logical). A backend implements WindowOps in logical pixels with
// platform calls only; the handlers here read the arguments and convert.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call_result.h"
#include "shell/window_shell.h"

namespace pomu::bridge {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// A monitor in its own logical pixels, with its scale factor.
struct Monitor {
  std::optional<std::string> name;
  Point position;
  Size size;
  Point workAreaPosition;
  Size workAreaSize;
  int scale = 1;
};

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // The primary monitor first, then the others in the desktop's order.
  virtual std::vector<Monitor> monitors() = 0;
  // The monitor that holds the window (the primary one before it is on
  // screen); nothing without any monitor.
  virtual std::optional<Monitor> currentMonitor() = 0;
  // The window's scale factor; every other logical figure below uses it.
  virtual int scale() = 0;
  virtual Point cursor() = 0;
  // With the frame, once the window is on screen.
  virtual Size outerSize() = 0;
  virtual void setSize(Size size) = 0;
  virtual void move(Point position) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // After the current call is answered.
  virtual void close() = 0;
  virtual void focus() = 0;
  virtual void setFocusable(bool focusable) = 0;
  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual void setFullscreen(bool fullscreen) = 0;
  // Click-through: the window lets the cursor's events through to what is below.
  virtual void setIgnoreCursor(bool ignore) = 0;
  virtual void setSkipTaskbar(bool skip) = 0;
};

// The backend's operations on a window of the shell.
std::unique_ptr<WindowOps> windowOpsFor(shell::HostWindow& window);

// The handlers of the "window.*" rows of the command table.
namespace window_commands {
inline constexpr std::string_view kTooLarge = "The window cannot be that large.";
inline constexpr std::string_view kOffTheDesktop = "The window cannot be placed that far off the desktop.";

CallResult availableMonitors(WindowOps& window, const nlohmann::json& args);
CallResult currentMonitor(WindowOps& window, const nlohmann::json& args);
CallResult cursorPosition(WindowOps& window, const nlohmann::json& args);
CallResult scaleFactor(WindowOps& window, const nlohmann::json& args);
CallResult outerSize(WindowOps& window, const nlohmann::json& args);
CallResult setSize(WindowOps& window, const nlohmann::json& args);
CallResult setPosition(WindowOps& window, const nlohmann::json& args);
CallResult show(WindowOps& window, const nlohmann::json& args);
CallResult hide(WindowOps& window, const nlohmann::json& args);
CallResult close(WindowOps& window, const nlohmann::json& args);
CallResult setFocus(WindowOps& window, const nlohmann::json& args);
CallResult setFocusable(WindowOps& window, const nlohmann::json& args);
CallResult setAlwaysOnTop(WindowOps& window, const nlohmann::json& args);
CallResult setFullscreen(WindowOps& window, const nlohmann::json& args);
CallResult setIgnoreCursorEvents(WindowOps& window, const nlohmann::json& args);
CallResult setSkipTaskbar(WindowOps& window, const nlohmann::json& args);
}  // namespace window_commands

}  // namespace pomu::bridge
