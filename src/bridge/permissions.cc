/*
 * Decides from a window's label and a command name whether a call is allowed, refusing whatever
 * neither the prefix rule nor the table grants.
 */
#include "bridge/permissions.h"

#include <array>

namespace pomu::bridge {
namespace {

struct Permission {
  std::string_view command;
  bool pet;
  bool editor;
};

constexpr std::array<Permission, 5> kTable{{
    {"sense", true, false},
    {"open_editor", true, false},
    {"local_secret", true, true},
    {"cloud_google_login", false, true},
    {"open_setup_url", false, true},
}};

constexpr std::string_view kWindowPrefix = "window.";

}  // namespace

bool mayCall(std::string_view label, std::string_view command) {
  bool pet = label == kPetLabel;
  bool editor = label == kEditorLabel;
  if (!pet && !editor) return false;
  // Decided before the table is read, so the pet gets any name under the prefix, even one no
  // command has.
  if (command.starts_with(kWindowPrefix)) return pet;
  for (const auto& p : kTable) {
    if (p.command == command) return pet ? p.pet : p.editor;
  }
  return false;
}

}  // namespace pomu::bridge
