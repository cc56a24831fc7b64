#include "tray/start_entry.h"

#include "build_config.h"

namespace pomu::tray {

std::optional<std::string> execValue(std::string_view programPath) {
  if (programPath.empty() || programPath.find_first_of("\n\r") != std::string_view::npos) return std::nullopt;
  // Inside a quoted argument `"`, `` ` ``, `$` and `\` take a backslash; then the
  // value itself doubles every backslash, and `%` is written `%%` (field codes).
  std::string quoted = "\"";
  for (char c : programPath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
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

bool isUsableStartEntry(std::string_view text) {
  bool inEntry = false, typeOk = false, execOk = false;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("[")) {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry && line.starts_with("Type=")) {
      typeOk = line == "Type=Application";
    } else if (inEntry && line.starts_with("Exec=")) {
      execOk = line.size() > 5;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return typeOk && execOk;
}

std::string preferencesText(bool startWithLogin) {
  return std::string("[Preferences]\nStartWithWindows=") + (startWithLogin ? "1" : "0") + "\n";
}

}  // namespace pomu::tray
