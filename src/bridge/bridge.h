// The host side of the page bridge: one script message handler "pomu" with
// reply on each window's own content manager. A call runs only after the
// permission table and the argument checks allow it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge/call_result.h"
#include "shell/window_shell.h"

namespace pomu::bridge {

class Bridge {
 public:
  // Runs on the main thread; `caller` is the window that sent the call.
  using MainHandler = std::function<CallResult(shell::HostWindow& caller, const nlohmann::json& args)>;
  // Runs on a worker thread; must be safe to run concurrently with itself.
  using WorkerHandler = std::function<CallResult(const nlohmann::json& args)>;

  explicit Bridge(shell::WindowShell& shell);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Registers the handler on a new window's content manager.
  void attach(shell::HostWindow& window);

  void setMainHandler(std::string command, MainHandler handler);
  void setWorkerHandler(std::string command, WorkerHandler handler);

  struct Pending;
  // Called by the message handler; public for the C callback only.
  void receive(const std::string& label, std::unique_ptr<Pending> pending, const std::string& messageJson);

 private:
  shell::WindowShell& shell_;
  std::map<std::string, MainHandler, std::less<>> main_;
  std::map<std::string, std::shared_ptr<const WorkerHandler>, std::less<>> workers_;
};

}  // namespace pomu::bridge
