/*
 * Hands a web address to the desktop's default handler through GIO and reports whether the launch
 * succeeded.
 */
#include <gio/gio.h>

#include <string>

#include "shell/browser.h"

namespace pomu::shell {

bool openInBrowser(std::string_view url) {
  // GIO needs a NUL-terminated string, which a string_view does not promise.
  std::string address(url);
  GError* error = nullptr;
  gboolean ok = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return ok;
}

}  // namespace pomu::shell
