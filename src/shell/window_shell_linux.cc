#include <algorithm>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "assets/asset_table.h"
#include "build_config.h"
#include "shell/app_origin.h"
#include "shell/browser.h"
#include "shell/engine_gl_linux.h"
#include "shell/window_shell_linux.h"

namespace pomu::shell {
namespace {

constexpr int kPetWidth = 280;
constexpr int kPetHeight = 430;
constexpr int kEditorWidth = 980;
constexpr int kEditorHeight = 700;
constexpr int kEditorMinWidth = 760;
constexpr int kEditorMinHeight = 540;

// The caller owns the list and one reference to each pixbuf in it. An image that fails to decode
// is left out, so the list may be shorter than the table or null, which is GLib's empty list.
GList* programIcons() {
  GList* list = nullptr;
  for (auto png : assets::builtinIcons()) {
    GInputStream* in = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(in, nullptr, nullptr)) list = g_list_append(list, pixbuf);
    g_object_unref(in);
  }
  return list;
}

bool isOutsideWebAddress(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

// Pages stay at the app's origin. A link the owner follows to an outside
// address opens in the default browser instead; anything else is refused.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Returning FALSE leaves other decisions, such as those on a response, to WebKit's default
  // handling. Returning TRUE says this handler has settled the decision itself.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
  std::string_view address = uri ? uri : "";
  // Files the pages hand out (backups, gifts) are blob addresses of their own origin.
  bool ownBlob = address.starts_with("blob:" + appOrigin() + "/");
  // New-window requests never pass here, even for the app's own pages, so they fall through to be
  // ignored; an outside one can still reach the browser.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (isAppUri(address) || ownBlob)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Without the gesture check a page's script could open the browser by itself; a script-made jump
  // to an https address is just dropped.
  if (isOutsideWebAddress(address) && webkit_navigation_action_is_user_gesture(navigation)) {
    openInBrowser(address);
  }
  return TRUE;
}

// A crashed page comes back by itself; the pages keep nothing that a reload
// loses. A page that keeps crashing is left alone rather than restarted in a loop.
void webProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  constexpr gint64 kWindowUs = 60 * G_USEC_PER_SEC;
  constexpr int kMaxRestarts = 3;
  gint64 now = g_get_monotonic_time();
  auto since = reinterpret_cast<gintptr>(g_object_get_data(G_OBJECT(view), "pomu-crash-since"));
  int count = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), "pomu-crash-count"));
  // The count belongs to a 60-second span that starts at its first crash, not at the latest one.
  // Missing object data reads as 0, so a first crash opens a span too. With crashes at 0, 10, 20
  // and 30 seconds the counts read are 0, 1, 2 and 3: the first three reload the page and the
  // fourth does not. A crash at 61 seconds would start over at 0.
  if (since == 0 || now - since > kWindowUs) {
    since = static_cast<gintptr>(now);
    count = 0;
  }
  g_object_set_data(G_OBJECT(view), "pomu-crash-since", reinterpret_cast<gpointer>(since));
  g_object_set_data(G_OBJECT(view), "pomu-crash-count", GINT_TO_POINTER(count + 1));
  if (count < kMaxRestarts) webkit_web_view_reload(view);
}

WebKitWebView* newWebView(WebKitWebContext* context, WebKitUserContentManager* content) {
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  setUpViewForGl(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(webProcessTerminated), nullptr);
  return view;
}

// The page that handed out a file hears what became of it once its download
// ends: "saved" when the file is written, "cancelled" when the owner declined
// the Save dialog, "failed" otherwise. The page knows the file by the blob
// address it gave, which comes back as an argument, never as script text.
void reportDownloadOutcome(WebKitDownload* download) {
  g_signal_connect(
      download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer) {
        bool declined = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        g_object_set_data(G_OBJECT(d), "pomu-outcome", const_cast<char*>(declined ? "cancelled" : "failed"));
      }),
      nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                     // Gone with its window, or no longer one of the app's pages: nobody to tell.
                     WebKitWebView* view = webkit_download_get_web_view(d);
                     const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
                     if (!page || !isAppUri(page)) return;
                     const char* address = webkit_uri_request_get_uri(webkit_download_get_request(d));
                     const auto* outcome = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "pomu-outcome"));
                     GVariantDict args;
                     g_variant_dict_init(&args, nullptr);
                     g_variant_dict_insert(&args, "url", "s", address ? address : "");
                     g_variant_dict_insert(&args, "outcome", "s", outcome ? outcome : "saved");
                     constexpr std::string_view kTell =
                         "dispatchEvent(new CustomEvent('pomu-download', { detail: { url, outcome } }));";
                     webkit_web_view_call_async_javascript_function(
                         view, kTell.data(), static_cast<gssize>(kTell.size()), g_variant_dict_end(&args), nullptr,
                         nullptr, nullptr, nullptr, nullptr);
                   }),
                   nullptr);
}

void setProgramIcon(GtkWindow* window) {
  GList* icons = programIcons();
  gtk_window_set_icon_list(window, icons);
  // GTK keeps its own references to the icons, so the list and the references programIcons took
  // are released here.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

// Equal minimum and maximum hints pin the size. The hints come first because GTK holds a resize
// within the hints in force, so a new size would otherwise be cut to the old one. The default size
// serves a window not yet shown, the resize one already on screen.
void setFixedSize(GtkWindow* window, int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

// host.native points at the native member beside it, so an entry must stay at one address; the map
// holds it by unique_ptr, which keeps it there.
struct WindowShell::Entry {
  HostWindow host;
  NativeWindow native;
};

// A file a page saves goes where the owner chooses, as in a browser's "Save
// as". The dialog runs without a nested main loop: the download waits for
// its answer while everything else (Quit, closing the window) goes on.
struct WindowShell::Downloads {
  struct SaveDialog {
    Downloads* owner;
    WebKitDownload* download;
    GtkFileChooserNative* chooser;
    GtkWindow* parent;

    // No more answers reach the owner.
    void detach() {
      g_signal_handlers_disconnect_by_data(chooser, this);
      if (parent) g_signal_handlers_disconnect_by_data(parent, this);
      parent = nullptr;
    }

    ~SaveDialog() {
      detach();
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
      g_object_unref(chooser);
      g_object_unref(download);
    }
  };

  std::vector<std::unique_ptr<SaveDialog>> open;

  // Ends one dialog's download; `uri` null cancels it. Answered from inside
  // one of the dialog's own signals (its response, the parent's destroy), the
  // chooser still has work of its own queued on the main loop once that
  // signal returns: it is destroyed after that work, not under it.
  void end(SaveDialog* dialog, const char* uri, bool fromSignal) {
    if (uri) {
      webkit_download_set_allow_overwrite(dialog->download, TRUE);
      webkit_download_set_destination(dialog->download, uri);
    } else {
      webkit_download_cancel(dialog->download);
    }
    auto it = std::find_if(open.begin(), open.end(), [dialog](const auto& d) { return d.get() == dialog; });
    if (it == open.end()) return;
    std::unique_ptr<SaveDialog> done = std::move(*it);
    open.erase(it);
    if (!fromSignal) return;
    done->detach();
    g_idle_add_full(
        G_PRIORITY_LOW, +[](gpointer) { return G_SOURCE_REMOVE; }, done.release(),
        +[](gpointer d) { delete static_cast<SaveDialog*>(d); });
  }

  void endAll() {
    while (!open.empty()) end(open.back().get(), nullptr, false);
  }

  void ask(WebKitDownload* download, const char* suggested) {
    GtkWindow* parent = nullptr;
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
      parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    }
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Save file", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (suggested && *suggested) gtk_file_chooser_set_current_name(files, suggested);
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    gtk_file_chooser_set_current_folder(files, folder ? folder : g_get_home_dir());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

    auto* dialog =
        open.emplace_back(new SaveDialog{this, WEBKIT_DOWNLOAD(g_object_ref(download)), chooser, parent}).get();
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                       auto* d = static_cast<SaveDialog*>(data);
                       gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(native))
                                                                    : nullptr;
                       d->owner->end(d, uri, true);
                       g_free(uri);
                     }),
                     dialog);
    // The window the file came from closes: its download goes with it.
    if (parent) {
      g_signal_connect(parent, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* d = static_cast<SaveDialog*>(data);
                         d->parent = nullptr;
                         d->owner->end(d, nullptr, true);
                       }),
                       dialog);
    }
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }
};

WindowShell::WindowShell(NativeContext& context) : context_(context), downloads_(std::make_unique<Downloads>()) {
  g_signal_connect(context.context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer downloads) {
                     reportDownloadOutcome(download);
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer all) -> gboolean {
                                        // Answered later; the download waits until then.
                                        static_cast<Downloads*>(all)->ask(d, suggested);
                                        return TRUE;
                                      }),
                                      downloads);
                   }),
                   downloads_.get());
}

WindowShell::~WindowShell() {
  closeAll();
  // The context outlives the shell, so its handler must be cut off before downloads_ is freed.
  g_signal_handlers_disconnect_by_data(context_.context, downloads_.get());
}

void WindowShell::addWindowHook(WindowHook hook) { hooks_.push_back(std::move(hook)); }

HostWindow* WindowShell::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second->host;
}

std::vector<HostWindow*> WindowShell::all() {
  std::vector<HostWindow*> out;
  for (auto& [label, w] : windows_) out.push_back(&w->host);
  return out;
}

void WindowShell::closeAll() {
  // An open Save dialog ends with its download, before the windows go.
  downloads_->endAll();
  while (!windows_.empty()) {
    // The window pointer is read first, since forget frees the entry that holds it. Forgetting
    // before destroying also guarantees progress: the destroy handler then finds no entry and does
    // nothing more.
    GtkWindow* window = windows_.begin()->second->native.window;
    forget(windows_.begin()->second.get());
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

// Compares addresses without reading through the pointer, so a call for an entry already erased
// does nothing.
void WindowShell::forget(const Entry* entry) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.get() == entry) {
      windows_.erase(it);
      return;
    }
  }
}

// Expects the window and content manager to be filled in already, and a label not in use, since
// storing would replace the entry under it. Callers load the page after this returns, so the hooks
// run first.
HostWindow& WindowShell::add(std::string label, std::unique_ptr<Entry> entry) {
  NativeWindow& native = entry->native;
  entry->host.label = label;
  entry->host.native = &native;
  native.view = newWebView(context_.context, native.content);
  gtk_container_add(GTK_CONTAINER(native.window), GTK_WIDGET(native.view));
  gtk_widget_show(GTK_WIDGET(native.view));
  // The data for the destroy handler; GObject deletes it through the closure notify once the
  // handler is disconnected, which includes the end of the window.
  struct Forget {
    WindowShell* shell;
    const Entry* entry;
  };
  g_signal_connect_data(
      native.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* f = static_cast<Forget*>(data);
        f->shell->forget(f->entry);
      }),
      new Forget{this, entry.get()}, +[](gpointer data, GClosure*) { delete static_cast<Forget*>(data); },
      GConnectFlags(0));
  // The reference stays good after the move, because only the owning pointer changes hands.
  // Storing comes before the hooks, so a hook can already find its window by label.
  HostWindow& ref = entry->host;
  windows_[std::move(label)] = std::move(entry);
  for (auto& hook : hooks_) hook(ref);
  return ref;
}

bool WindowShell::createPetWindow(std::string& error) {
  if (find(kPetLabel)) return true;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window) {
    error = "could not create the pet window";
    return false;
  }
  gtk_window_set_title(window, config::kProductName);
  setFixedSize(window, kPetWidth, kPetHeight);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_focus_on_map(window, FALSE);
  setProgramIcon(window);
  // Transparent where a compositing manager runs; without one the clear
  // parts are drawn black by the X server, which cannot be helped.
  GdkScreen* screen = gtk_window_get_screen(window);
  // The visual has to be chosen before the window is realized, because its native window is
  // created with it. App-paintable keeps GTK from painting the theme background over the clear
  // parts.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);

  auto entry = std::make_unique<Entry>();
  entry->native.window = window;
  entry->native.content = webkit_user_content_manager_new();
  NativeWindow& w = *add(std::string(kPetLabel), std::move(entry)).native;
  g_object_unref(w.content);  // the web view holds it now
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(w.view, &clear);
  // Realized but not shown, so the page can ask about its monitor first.
  gtk_widget_realize(GTK_WIDGET(window));
  webkit_web_view_load_uri(w.view, appUri("index.html").c_str());
  return true;
}

void WindowShell::openEditorWindow(std::string script, std::uint32_t eventTime) {
  // Answer the caller first; the window work runs as its own main-loop task.
  struct Job {
    WindowShell* shell;
    std::string script;
    std::uint32_t eventTime;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        j->shell->createOrRaiseEditor(j->script, j->eventTime);
        return G_SOURCE_REMOVE;
      },
      new Job{this, std::move(script), eventTime}, +[](gpointer data) { delete static_cast<Job*>(data); });
}

void WindowShell::createOrRaiseEditor(const std::string& script, std::uint32_t eventTime) {
  const guint32 time = eventTime ? eventTime : GDK_CURRENT_TIME;
  if (HostWindow* found = find(kEditorLabel)) {
    NativeWindow* editor = found->native;
    gtk_window_deiconify(editor->window);
    if (!script.empty()) {
      webkit_web_view_evaluate_javascript(editor->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
    gtk_window_present_with_time(editor->window, time);
    return;
  }
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "Customize your pet");
  gtk_window_set_default_size(window, kEditorWidth, kEditorHeight);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  setProgramIcon(window);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!script.empty()) {
    // Runs once, in the main frame, before the page's own scripts.
    WebKitUserScript* nav = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, nav);
    webkit_user_script_unref(nav);
  }
  auto entry = std::make_unique<Entry>();
  entry->native.window = window;
  entry->native.content = content;
  NativeWindow& w = *add(std::string(kEditorLabel), std::move(entry)).native;
  g_object_unref(content);
  GdkGeometry hints{};
  hints.min_width = kEditorMinWidth;
  hints.min_height = kEditorMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (!script.empty()) {
    // The section is asked for once; a later reload of the editor keeps its own address.
    g_signal_connect(w.view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                       // Load events also come for the start, redirects and commit. By the finish
                       // the script has run at document start, so removing it now affects later
                       // loads alone.
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       webkit_user_content_manager_remove_all_scripts(webkit_web_view_get_user_content_manager(view));
                     }),
                     nullptr);
  }
  // The page names its window ("Pomu - " and the pet's name); until it does, the title above stays.
  g_signal_connect(w.view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer data) {
                     const gchar* title = webkit_web_view_get_title(view);
                     if (title && *title) gtk_window_set_title(GTK_WINDOW(data), title);
                   }),
                   window);
  webkit_web_view_load_uri(w.view, appUri("editor.html").c_str());
  // Also shows the new window, which has stayed hidden until here while the page load was started.
  gtk_window_present_with_time(window, time);
}

}  // namespace pomu::shell
