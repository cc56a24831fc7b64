/*
 * Stores the start entry and the preference as files under the user's configuration folder, using
 * GLib. Turning the start on finds the running program's path, builds the entry text and writes
 * it; reading hands the file's text to startEntryState.
 */
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>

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
  std::string link(p);
  g_free(p);
  return programPathFromLink(
      link, [](const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE) != 0; });
}

bool writeFile(const std::string& path, const std::string& text) {
  gchar* dir = g_path_get_dirname(path.c_str());
  // An existing folder also counts as success; new ones are open to the user alone.
  const bool made = g_mkdir_with_parents(dir, 0700) == 0;
  g_free(dir);
  return made && g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

StartEntry readStartEntry() {
  gchar* text = nullptr;
  gsize size = 0;
  // Any read failure, not just a missing file, counts as no entry.
  if (!g_file_get_contents(entryPath().c_str(), &text, &size, nullptr)) return StartEntry::kAbsent;
  StartEntry state = startEntryState(std::string_view(text, size));
  g_free(text);
  return state;
}

bool startEntryExists() { return readStartEntry() == StartEntry::kOn; }

bool setStartEntry(bool on) {
  // A file already gone is the wanted result, so ENOENT is success.
  if (!on) return g_unlink(entryPath().c_str()) == 0 || errno == ENOENT;
  auto path = programPath();
  if (!path) return false;
  auto text = startEntryText(*path);
  // A path that cannot be written in an entry gives no text, and the old file stays untouched.
  return text && writeFile(entryPath(), *text);
}

bool writeStartPreference(bool on) {
  gchar* p = g_build_filename(g_get_user_config_dir(), "tandrel", "preferences", nullptr);
  const bool ok = writeFile(p, preferencesText(on));
  g_free(p);
  return ok;
}

}  // namespace pomu::tray
