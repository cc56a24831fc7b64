/*
 * Builds the per-user folder paths from GLib's user data and cache locations, without creating
 * them.
 */
#include <glib.h>

#include "main/profile.h"

namespace pomu::app {
namespace {

std::string path(const char* base, const char* sub) {
  // The argument list ends at the first null, so a null `sub` yields just `<base>/nibbo`.
  gchar* p = g_build_filename(base, "nibbo", sub, nullptr);
  std::string out(p);
  g_free(p);
  return out;
}

}  // namespace

std::string appDataFolder() { return path(g_get_user_data_dir(), nullptr); }

std::string profileDataFolder() { return path(g_get_user_data_dir(), "webview"); }

std::string profileCacheFolder() { return path(g_get_user_cache_dir(), "webview"); }

}  // namespace pomu::app
