// The host's two windows, each a GTK window around one web view, found by
// label. All of it lives on the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pomu::shell {

struct HostWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // The window's own content manager: a message it delivers came from this window.
  WebKitUserContentManager* content = nullptr;
};

// Gives a window a size the owner cannot change. (GTK's own non-resizable
// mode never lets such a window shrink again, and the pet page resizes it.)
void setFixedSize(GtkWindow* window, int width, int height);

class WindowShell {
 public:
  using WindowHook = std::function<void(HostWindow&)>;

  explicit WindowShell(WebKitWebContext* context);
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Runs for every window as it is created, before its page loads.
  void addWindowHook(WindowHook hook);

  // The pet window, created hidden and unfocused; its page shows it.
  bool createPetWindow(std::string& error);

  // Brings the editor window forward, or creates it; `script` (maybe empty)
  // runs in its page, before the page's own scripts on a fresh window.
  // Returns at once; failures are ignored.
  void openEditorWindow(std::string script);

  HostWindow* find(std::string_view label);
  std::vector<HostWindow*> all();

  void closeAll();

 private:
  HostWindow& add(std::string label, GtkWindow* window, WebKitUserContentManager* content);
  void createOrRaiseEditor(const std::string& script);
  void forget(GtkWindow* window);

  WebKitWebContext* context_;
  std::vector<WindowHook> hooks_;
  std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows_;
};

}  // namespace pomu::shell
