#include <glib.h>
#include <glib/gstdio.h>

#include <string>

#include "tray/start_entry.h"

namespace pomu::tray {
namespace {

std::string entryPath() {
  gchar* p = g_build_filename(g_get_user_config_dir(), "autostart", "Nibbo.desktop", nullptr);
  std::string path(p);
  g_free(p);
  return path;
}

std::optional<std::string> programPath() {
  gchar* p = g_file_read_link("/proc/self/exe", nullptr);
  if (!p) return std::nullopt;
  std::string path(p);
  g_free(p);
  return path;
}

void writeFile(const std::string& path, const std::string& text) {
  gchar* dir = g_path_get_dirname(path.c_str());
  g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

bool startEntryExists() {
  gchar* text = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(entryPath().c_str(), &text, &size, nullptr)) return false;
  bool usable = isUsableStartEntry(std::string_view(text, size));
  g_free(text);
  return usable;
}

void setStartEntry(bool on) {
  if (!on) {
    g_unlink(entryPath().c_str());
    return;
  }
  auto path = programPath();
  if (!path) return;
  if (auto text = startEntryText(*path)) writeFile(entryPath(), *text);
}

void writeStartPreference(bool on) {
  gchar* p = g_build_filename(g_get_user_config_dir(), "tandrel", "preferences", nullptr);
  writeFile(p, preferencesText(on));
  g_free(p);
}

}  // namespace pomu::tray
