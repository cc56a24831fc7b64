// The notification-area icon and its menu.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pomu::tray {

struct TrayActions {
  // Opens the editor with a navigation script (maybe empty).
  std::function<void(std::string script)> openEditor;
  std::function<void(int status)> exit;
};

class Tray {
 public:
  virtual ~Tray() = default;
};

// Builds the menu and the icon; null with `error` when that fails.
std::unique_ptr<Tray> setupTray(TrayActions actions, std::string& error);

}  // namespace pomu::tray
