// Start at login: an XDG autostart entry "Nibbo.desktop" naming the program
// file, and the owner's last choice in a small preferences file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomu::tray {

// The Exec= value for a program path, quoted by the Desktop Entry rules;
// nothing for a path that cannot be written there (a line break).
std::optional<std::string> execValue(std::string_view programPath);

// The whole autostart entry for the program at `programPath`.
std::optional<std::string> startEntryText(std::string_view programPath);

// True when `text` is an entry this program can start from: a
// [Desktop Entry] group with a non-empty Exec= of type Application.
bool isUsableStartEntry(std::string_view text);

// The preferences file's text for the owner's choice.
std::string preferencesText(bool startWithLogin);

// Platform side: files under the user's configuration folder.
bool startEntryExists();
// On: (re)writes the entry for the running program (nothing if its path is
// unknown). Off: removes it. Failures are ignored.
void setStartEntry(bool on);
void writeStartPreference(bool on);

}  // namespace pomu::tray
