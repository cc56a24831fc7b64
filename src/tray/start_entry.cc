/*
 * Turns a program path into the text of an autostart entry, and reads such text back as absent, on
 * or switched off. Both readers share one line parser, so they agree on which lines belong to the
 * entry. Everything works on text passed in, and whether a file exists is asked through a
 * callback. The only state kept between calls is the flag in StartSaveReports.
 */
#include "tray/start_entry.h"

#include "build_config.h"

namespace pomu::tray {

std::optional<std::string> execValue(std::string_view programPath) {
  if (programPath.empty()) return std::nullopt;
  // No control character can be written in a Desktop Entry value (line breaks
  // would even start new keys), so such a path is refused, not escaped.
  for (unsigned char c : programPath) {
    // The loop reads unsigned bytes: where char is signed, UTF-8 bytes would be negative, fall
    // below 0x20 and get accented paths refused.
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  }
  // Inside a quoted argument `"`, `` ` ``, `$` and `\` take a backslash; then the
  // value itself doubles every backslash, and `%` is written `%%` (field codes).
  std::string quoted = "\"";
  for (char c : programPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // This second pass must run over the finished quoted text, so that the backslashes added above
  // are doubled too: `/a$b` becomes `"/a\$b"` and then `"/a\\$b"`.
  for (char c : quoted) {
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '%') {
      value += "%%";
    } else {
      value += c;
    }
  }
  return value;
}

std::optional<std::string> startEntryText(std::string_view programPath) {
  auto exec = execValue(programPath);
  if (!exec) return std::nullopt;
  return std::string("[Desktop Entry]\nType=Application\nName=") + config::kProductName + "\nExec=" + *exec +
         "\nIcon=" + config::kAppId + "\nX-GNOME-Autostart-enabled=true\nTerminal=false\n";
}

namespace {

// Calls `each(key, value)` for the lines of the [Desktop Entry] group.
template <typename F>
void forEachEntryLine(std::string_view text, F each) {
  bool inEntry = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // Without this, a file with CRLF line ends would never match the group header, and its values
    // would end in a stray '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("[")) {
      // Any other group header clears the flag, so keys below it are skipped.
      inEntry = line == "[Desktop Entry]";
    } else if (auto eq = line.find('='); inEntry && eq != std::string_view::npos) {
      // The split is at the first '=', so a value may contain more of them.
      each(line.substr(0, eq), line.substr(eq + 1));
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
}

}  // namespace

bool isUsableStartEntry(std::string_view text) {
  bool typeOk = false, execOk = false;
  forEachEntryLine(text, [&](std::string_view key, std::string_view value) {
    // A repeated key overwrites the earlier result, so the last one decides.
    if (key == "Type") typeOk = value == "Application";
    if (key == "Exec") execOk = !value.empty();
  });
  return typeOk && execOk;
}

bool isSwitchedOffStartEntry(std::string_view text) {
  bool off = false;
  forEachEntryLine(text, [&](std::string_view key, std::string_view value) {
    // Either key is enough, and nothing sets the flag back: Hidden=true wins even beside
    // X-GNOME-Autostart-enabled=true.
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) off = true;
  });
  return off;
}

StartEntry startEntryState(std::string_view text) {
  // Usability comes first, so an entry with Hidden=true but no Exec= is absent, not switched off.
  if (!isUsableStartEntry(text)) return StartEntry::kAbsent;
  return isSwitchedOffStartEntry(text) ? StartEntry::kSwitchedOff : StartEntry::kOn;
}

std::optional<std::string> programPathFromLink(std::string_view link, bool (*stillThere)(const std::string& path)) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (link.empty()) return std::nullopt;
  std::string path(link);
  if (stillThere(path)) return path;
  if (!link.ends_with(kDeleted)) return std::nullopt;
  // The mark is 10 characters long: "/opt/pomu/pomu (deleted)" shrinks from 24 to 14. A link that
  // is only the mark leaves an empty path, which is refused.
  path.resize(path.size() - kDeleted.size());
  if (path.empty() || !stillThere(path)) return std::nullopt;
  return path;
}

std::string preferencesText(bool startWithLogin) {
  return std::string("[Preferences]\nStartWithWindows=") + (startWithLogin ? "1" : "0") + "\n";
}

std::optional<std::string> StartSaveReports::afterSwitch(bool entrySaved, bool preferenceSaved) {
  if (entrySaved && preferenceSaved) {
    reported_ = false;
    return std::nullopt;
  }
  // The flag does not remember which file failed, so a different failure stays quiet too.
  if (reported_) return std::nullopt;
  reported_ = true;
  // At least one save failed to get here, so the last branch means the preference alone.
  std::string what = !entrySaved && !preferenceSaved ? "its autostart entry and its preference"
                     : !entrySaved                   ? "its autostart entry"
                                                     : "its preference";
  return std::string(config::kProductName) + " could not save start at login (" + what +
         "); the menu keeps your choice, which may not hold at the next login.";
}

}  // namespace pomu::tray
