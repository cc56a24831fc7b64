// The program's per-user folders. The web view's profile (the pages' local
// storage and IndexedDB) lives inside the data folder, so it is the same
// folder on every run.
#pragma once

#include <string>

namespace pomu::app {

// `<user data folder>/nibbo`: the program's own data (the sealing key).
std::string appDataFolder();
// `<user data folder>/nibbo/webview`: the web view's profile.
std::string profileDataFolder();
// `<user cache folder>/nibbo/webview`.
std::string profileCacheFolder();

}  // namespace pomu::app
