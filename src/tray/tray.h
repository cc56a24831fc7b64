// The notification-area icon and its menu, and start at login.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pomu::tray {

struct TrayActions {
  // Opens the editor with a navigation script (maybe empty); `eventTime` is
  // the click's (0 when unknown).
  std::function<void(std::string script, std::uint32_t eventTime)> openEditor;
  std::function<void(int status)> exit;
};

struct TrayItemState {
  std::string id;
  std::string text;
  bool checked;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // The menu as it stands, separators left out.
  virtual std::vector<TrayItemState> items() const = 0;
  // Chooses an item as a click would.
  virtual void choose(std::string_view id) = 0;
  // What the desktop shows the icon as: the indicator's title, and the
  // status-icon fallback's title and tooltip while that fallback is in use.
  virtual std::vector<std::string> names() const = 0;
};

// The setup step: refreshes the start entry, then builds the menu and the
// icon. Null with `error` when that fails.
std::unique_ptr<Tray> setupTray(TrayActions actions, std::string& error);

}  // namespace pomu::tray
