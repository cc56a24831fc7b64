#include "tray/menu.h"

#include <array>

#include "shell/section_script.h"

namespace pomu::tray {
namespace {

// The check item speaks the desktop's own words; the stored preference keeps
// its one name on every platform.
#if defined(_WIN32)
constexpr std::string_view kStartItemText = "Start with Windows";
#else
constexpr std::string_view kStartItemText = "Start at login";
#endif

}  // namespace

std::span<const MenuItem> menuItems() {
  static constexpr std::array<MenuItem, 9> kItems{{
      {"together", "Together\u2026", ItemKind::kItem},
      {"task", "Add task\u2026", ItemKind::kItem},
      {"reminder", "Set reminder\u2026", ItemKind::kItem},
      {"", "", ItemKind::kSeparator},
      {"edit", "Customize\u2026", ItemKind::kItem},
      {"desk", "Desk and quiet time\u2026", ItemKind::kItem},
      {"auto", kStartItemText, ItemKind::kCheck},
      {"", "", ItemKind::kSeparator},
      {"quit", "Quit", ItemKind::kItem},
  }};
  return kItems;
}

MenuCommand menuCommand(std::string_view id) {
  if (id == "together" || id == "task" || id == "reminder" || id == "desk") {
    return {MenuAction::kOpenEditor, shell::sectionScript(id)};
  }
  if (id == "edit") return {MenuAction::kOpenEditor, ""};
  if (id == "auto") return {MenuAction::kToggleStart, ""};
  if (id == "quit") return {MenuAction::kQuit, ""};
  // A separator's empty id and any unknown id end here as kNothing.
  return {};
}

}  // namespace pomu::tray
