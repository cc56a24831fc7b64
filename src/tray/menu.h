// The tray menu: its items, top to bottom, and what each one does.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pomu::tray {

enum class ItemKind { kItem, kCheck, kSeparator };

struct MenuItem {
  std::string_view id;  // empty for separators
  std::string_view text;
  ItemKind kind;
};

std::span<const MenuItem> menuItems();

enum class MenuAction { kOpenEditor, kToggleStart, kQuit, kNothing };

struct MenuCommand {
  MenuAction action = MenuAction::kNothing;
  // For kOpenEditor: the navigation script (maybe empty).
  std::string script;
};

// What choosing the item `id` does.
MenuCommand menuCommand(std::string_view id);

}  // namespace pomu::tray
