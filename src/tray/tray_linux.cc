#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>
#include <map>

#include "assets/asset_table.h"
#include "build_config.h"
#include "tray/menu.h"
#include "tray/start_entry.h"
#include "tray/tray.h"

namespace pomu::tray {
namespace {

// The indicator takes its icon by file name; the program carries the picture
// itself, so it is written to the user's cache once per start.
std::string writeTrayIcon() {
  auto icons = assets::builtinIcons();
  if (icons.empty()) return config::kAppId;
  gchar* dir = g_build_filename(g_get_user_cache_dir(), "nibbo", "tray", nullptr);
  g_mkdir_with_parents(dir, 0700);
  gchar* file = g_build_filename(dir, "dev.nibbo.pet.png", nullptr);
  auto png = icons.back();
  std::string path = file;
  if (!g_file_set_contents(file, reinterpret_cast<const gchar*>(png.data()), static_cast<gssize>(png.size()),
                           nullptr)) {
    path = config::kAppId;
  }
  g_free(file);
  g_free(dir);
  return path;
}

// Without a StatusNotifier host the indicator falls back to a GtkStatusIcon,
// which takes neither the indicator's title nor a tooltip from it: the
// class's fallback is wrapped once so that icon reads "Pomu" too.
using Fallback = GtkStatusIcon* (*)(AppIndicator*);
Fallback gPlainFallback = nullptr;
// The fallback icon while it exists (the indicator owns it).
GtkStatusIcon* gFallbackIcon = nullptr;

GtkStatusIcon* namedFallback(AppIndicator* indicator) {
  GtkStatusIcon* icon = gPlainFallback ? gPlainFallback(indicator) : nullptr;
  if (icon) {
    // The status icon itself is deprecated; it is only the fallback here.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_title(icon, config::kProductName);
    gtk_status_icon_set_tooltip_text(icon, config::kProductName);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gFallbackIcon = icon;
    g_object_add_weak_pointer(G_OBJECT(icon), reinterpret_cast<gpointer*>(&gFallbackIcon));
  }
  return icon;
}

void nameTheFallback() {
  auto* klass = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
  if (klass->fallback != namedFallback) {
    gPlainFallback = klass->fallback;
    klass->fallback = namedFallback;
  }
  // The class stays referenced for the life of the program.
}

class IndicatorTray final : public Tray {
 public:
  IndicatorTray(TrayActions actions, bool startOn) : actions_(std::move(actions)) {
    menu_ = GTK_MENU(gtk_menu_new());
    g_object_ref_sink(menu_);
    for (const auto& item : menuItems()) {
      GtkWidget* widget = nullptr;
      switch (item.kind) {
        case ItemKind::kSeparator:
          widget = gtk_separator_menu_item_new();
          break;
        case ItemKind::kCheck:
          widget = gtk_check_menu_item_new_with_label(std::string(item.text).c_str());
          gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), startOn);
          break;
        case ItemKind::kItem:
          widget = gtk_menu_item_new_with_label(std::string(item.text).c_str());
          break;
      }
      if (!item.id.empty()) {
        widgets_[std::string(item.id)] = GTK_MENU_ITEM(widget);
        g_object_set_data_full(G_OBJECT(widget), "pomu-id", g_strdup(std::string(item.id).c_str()), g_free);
        g_signal_connect(widget, "activate", G_CALLBACK(onActivate), this);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
    }
    gtk_widget_show_all(GTK_WIDGET(menu_));

    std::string icon = writeTrayIcon();
    nameTheFallback();
    indicator_ = app_indicator_new(config::kAppId, icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator_, config::kProductName);
    app_indicator_set_menu(indicator_, menu_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  ~IndicatorTray() override {
    if (indicator_) g_object_unref(indicator_);
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
  }

  std::vector<TrayItemState> items() const override {
    std::vector<TrayItemState> out;
    for (const auto& item : menuItems()) {
      if (item.kind == ItemKind::kSeparator) continue;
      GtkMenuItem* w = widgets_.at(std::string(item.id));
      bool checked = GTK_IS_CHECK_MENU_ITEM(w) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w));
      out.push_back({std::string(item.id), std::string(item.text), checked});
    }
    return out;
  }

  std::vector<std::string> names() const override {
    std::vector<std::string> out;
    if (const char* title = app_indicator_get_title(indicator_)) out.emplace_back(title);
    if (gFallbackIcon) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      const char* title = gtk_status_icon_get_title(gFallbackIcon);
      gchar* tooltip = gtk_status_icon_get_tooltip_text(gFallbackIcon);
      G_GNUC_END_IGNORE_DEPRECATIONS
      out.emplace_back(title ? title : "");
      out.emplace_back(tooltip ? tooltip : "");
      g_free(tooltip);
    }
    return out;
  }

  void choose(std::string_view id) override {
    auto it = widgets_.find(std::string(id));
    if (it != widgets_.end()) gtk_menu_item_activate(it->second);
  }

 private:
  static void onActivate(GtkMenuItem* item, gpointer self) {
    auto* tray = static_cast<IndicatorTray*>(self);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "pomu-id"));
    MenuCommand cmd = menuCommand(id ? id : "");
    switch (cmd.action) {
      case MenuAction::kOpenEditor:
        // The click's time lets the editor take the focus where the desktop
        // keeps windows from stealing it.
        tray->actions_.openEditor(std::move(cmd.script), gtk_get_current_event_time());
        break;
      case MenuAction::kToggleStart: {
        // The menu has flipped the mark already; the mark is the owner's
        // choice and stays so. Both files follow it as far as they can, and
        // what could not be saved is reported.
        if (!GTK_IS_CHECK_MENU_ITEM(item)) break;
        const bool on = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
        const bool entrySaved = setStartEntry(on);
        const bool preferenceSaved = writeStartPreference(on);
        if (auto line = tray->saveReports_.afterSwitch(entrySaved, preferenceSaved)) {
          std::fprintf(stderr, "%s\n", line->c_str());
        }
        break;
      }
      case MenuAction::kQuit:
        tray->actions_.exit(0);
        break;
      case MenuAction::kNothing:
        break;
    }
  }

  TrayActions actions_;
  StartSaveReports saveReports_;
  GtkMenu* menu_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  std::map<std::string, GtkMenuItem*> widgets_;
};

}  // namespace

std::unique_ptr<Tray> setupTray(TrayActions actions, std::string& error) {
  // A moved or updated program keeps starting at login.
  // An entry the owner switched off through the desktop counts as off and is left alone.
  bool startOn = startEntryExists();
  if (startOn) setStartEntry(true);
  auto tray = std::make_unique<IndicatorTray>(std::move(actions), startOn);
  (void)error;
  return tray;
}

}  // namespace pomu::tray
