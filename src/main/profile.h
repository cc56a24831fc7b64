// The web view's per-user profile: the pages' local storage and IndexedDB
// live there, so it is the same folder on every run.
#pragma once

#include <string>

namespace pomu::app {

// `<user data folder>/nibbo/webview`.
std::string profileDataFolder();
// `<user cache folder>/nibbo/webview`.
std::string profileCacheFolder();

}  // namespace pomu::app
