// The host's two windows, each a native window around one web view, found by
// label. All of it lives on the main thread. The platform's own objects stay
// behind opaque handles, so this header is the same for every backend.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/window_labels.h"

namespace pomu::shell {

// The platform's web engine context (shared profile) and a window's native
// objects; each backend defines them (window_shell_linux.h).
struct NativeContext;
struct NativeWindow;

struct HostWindow {
  std::string label;
  // Owned by the shell; valid until the window is destroyed.
  NativeWindow* native = nullptr;
};

class WindowShell {
 public:
  using WindowHook = std::function<void(HostWindow&)>;

  // `context` must outlive the shell.
  explicit WindowShell(NativeContext& context);
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Runs for every window as it is created, before its page loads.
  void addWindowHook(WindowHook hook);

  // The pet window, created hidden and unfocused; its page shows it.
  bool createPetWindow(std::string& error);

  // Brings the editor window forward, or creates it; `script` (maybe empty)
  // runs in its page, before the page's own scripts on a fresh window.
  // `eventTime` is the time of the owner's click that asked for it (0: now),
  // so that a desktop preventing focus stealing still gives the editor the
  // focus. Returns at once; failures are ignored.
  void openEditorWindow(std::string script, std::uint32_t eventTime = 0);

  HostWindow* find(std::string_view label);
  std::vector<HostWindow*> all();

  // Destroys every window now.
  void closeAll();

 private:
  struct Entry;
  // The Save dialogs of downloads still waiting for the owner.
  struct Downloads;
  HostWindow& add(std::string label, std::unique_ptr<Entry> entry);
  void createOrRaiseEditor(const std::string& script, std::uint32_t eventTime);
  void forget(const Entry* entry);

  NativeContext& context_;
  std::vector<WindowHook> hooks_;
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> windows_;
  std::unique_ptr<Downloads> downloads_;
};

}  // namespace pomu::shell
