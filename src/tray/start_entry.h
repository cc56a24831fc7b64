// Start at login: an XDG autostart entry "Nibbo.desktop" naming the program
// file, and the owner's last choice in a small preferences file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomu::tray {

// The Exec= value for a program path, quoted by the Desktop Entry rules;
// nothing for a path that cannot be written there (any control character).
std::optional<std::string> execValue(std::string_view programPath);

// The program's own path from the link the system keeps to it: a file
// replaced while the program runs (an update) is marked " (deleted)", and
// the path without the mark is then the new file, if `stillThere` says one
// is there.
std::optional<std::string> programPathFromLink(std::string_view link, bool (*stillThere)(const std::string& path));

// The whole autostart entry for the program at `programPath`.
std::optional<std::string> startEntryText(std::string_view programPath);

// True when `text` is an entry this program can start from: a
// [Desktop Entry] group with a non-empty Exec= of type Application.
bool isUsableStartEntry(std::string_view text);

// True when the owner switched the entry off through the desktop
// (Hidden=true, or X-GNOME-Autostart-enabled=false): it counts as off and
// is left as it is.
bool isSwitchedOffStartEntry(std::string_view text);

// The preferences file's text for the owner's choice.
std::string preferencesText(bool startWithLogin);

// Tells the owner, once, that a switch of start at login did not reach the
// files: the first failing switch is reported, later ones stay quiet until a
// switch saves both files again, so a folder that stays unwritable does not
// repeat the same line at every click.
class StartSaveReports {
 public:
  // The line to report for a switch's outcome, or nothing.
  std::optional<std::string> afterSwitch(bool entrySaved, bool preferenceSaved);

 private:
  bool reported_ = false;
};

enum class StartEntry {
  kAbsent,  // no entry, or none this program can start from
  kOn,
  kSwitchedOff,  // see isSwitchedOffStartEntry
};
StartEntry startEntryState(std::string_view text);

// Platform side: files under the user's configuration folder.
StartEntry readStartEntry();
// The program starts at login: an entry that is there and not switched off.
bool startEntryExists();
// On: (re)writes the entry for the running program (nothing, and false, if
// its path is unknown). Off: removes it. False when that did not hold.
bool setStartEntry(bool on);
bool writeStartPreference(bool on);

}  // namespace pomu::tray
