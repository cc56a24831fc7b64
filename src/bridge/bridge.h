// The host side of the page bridge: a call from a window's page is checked
// against the command table (name, caller, arguments) and runs the row's
// handler on the row's thread; the answer goes back on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge/command_table.h"
#include "shell/window_shell.h"

namespace pomu::bridge {

class Bridge {
 public:
  using Handler = CommandHandler;

  // `shell` and the rows of `commands` must outlive the bridge, and the
  // shell's windows must be gone before it.
  Bridge(shell::WindowShell& shell, CommandTable commands);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Takes the calls of a new window's page.
  void attach(shell::HostWindow& window);

  // Runs `handler` instead of the table's for `command` (the test channel's
  // slow stand-ins); the row's thread and checks still apply.
  void replaceHandler(std::string_view command, Handler handler);

  struct Pending;
  // Called by the platform's message handler.
  void receive(const std::string& label, std::unique_ptr<Pending> pending, const std::string& messageJson);

 private:
  shell::WindowShell& shell_;
  CommandTable commands_;
  std::map<std::string, std::shared_ptr<const Handler>, std::less<>> replaced_;
};

}  // namespace pomu::bridge
