#include <glib.h>

#include "main/profile.h"

namespace pomu::app {
namespace {

std::string under(const char* base) {
  gchar* path = g_build_filename(base, "nibbo", "webview", nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

}  // namespace

std::string profileDataFolder() { return under(g_get_user_data_dir()); }

std::string profileCacheFolder() { return under(g_get_user_cache_dir()); }

}  // namespace pomu::app
