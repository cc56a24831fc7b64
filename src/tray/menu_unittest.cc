/*
 * Checks the menu table and the command behind each id, then the text side of start at login:
 * writing an entry, reading its state back, finding the program's path and reporting failed saves.
 * The start-entry tests work on strings in memory, so they need no desktop session or autostart
 * folder. Text from startEntryText is fed to the functions that read entries, so a change to the
 * writer that the parser cannot follow fails here. Only the save-report test depends on the order
 * of its calls.
 */
#include "tray/menu.h"

#include <gtest/gtest.h>

#include "tray/start_entry.h"

namespace pomu::tray {
namespace {

TEST(TrayMenu, ItemsInOrder) {
  std::vector<std::string> texts;
  // A dash stands in for each separator, so one comparison covers where the groups break as well
  // as the labels.
  for (const auto& item : menuItems()) texts.emplace_back(item.kind == ItemKind::kSeparator ? "-" : item.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Together\u2026", "Add task\u2026", "Set reminder\u2026", "-", "Customize\u2026",
                                      "Desk and quiet time\u2026", "Start at login", "-", "Quit"}));
  // The index counts separators: the one at 3 moves "Start at login" from 5 to 6. The labels alone
  // cannot tell a check item from a plain one.
  EXPECT_EQ(menuItems()[6].kind, ItemKind::kCheck);
}

TEST(TrayMenu, Commands) {
  struct Case {
    std::string_view id;
    MenuAction action;
    std::string_view script;
  };
  // An unknown id and the empty id that separators carry must both do nothing. "edit" opens the
  // editor like the first four, but with no navigation script.
  const Case cases[] = {
      {"together", MenuAction::kOpenEditor, "location.hash = 'together'"},
      {"task", MenuAction::kOpenEditor, "location.hash = 'task'"},
      {"reminder", MenuAction::kOpenEditor, "location.hash = 'reminder'"},
      {"desk", MenuAction::kOpenEditor, "location.hash = 'desk'"},
      {"edit", MenuAction::kOpenEditor, ""},
      {"auto", MenuAction::kToggleStart, ""},
      {"quit", MenuAction::kQuit, ""},
      {"sky", MenuAction::kNothing, ""},
      {"", MenuAction::kNothing, ""},
  };
  for (const auto& c : cases) {
    auto cmd = menuCommand(c.id);
    EXPECT_EQ(cmd.action, c.action) << c.id;
    EXPECT_EQ(cmd.script, c.script) << c.id;
  }
}

TEST(StartEntry, ExecQuotedByTheDesktopEntryRules) {
  // Comparing the optional itself, without dereferencing it, makes a refused path a plain test
  // failure.
  EXPECT_EQ(execValue("/opt/pomu/pomu"), "\"/opt/pomu/pomu\"");
  EXPECT_EQ(execValue("/home/a b/pomu"), "\"/home/a b/pomu\"");
  // `"` and `$` take one backslash, which the value then doubles; `\` becomes four.
  EXPECT_EQ(execValue("/x/\"q\"$HOME`\\%"), "\"/x/\\\\\"q\\\\\"\\\\$HOME\\\\`\\\\\\\\%%\"");
  EXPECT_FALSE(execValue("/x\ny"));
  EXPECT_FALSE(execValue(""));
  // The explicit length 4 keeps the NUL inside the view; built from the bare literal, the view
  // would end after "/x" and the path would be accepted.
  const std::string_view controls[] = {"/x\ty", "/x\ry", std::string_view("/x\0y", 4), "/x\x1b[31m", "/x\x7f"};
  for (auto path : controls) {
    EXPECT_FALSE(execValue(path)) << path;
  }
  // Bytes above 0x7f are not control characters, so accented letters must pass.
  EXPECT_TRUE(execValue("/opt/Pomu \u00e9t\u00e9/pomu"));
}

TEST(StartEntry, SwitchedOffThroughTheDesktopCountsAsOff) {
  // This text ends with a line break inside the [Desktop Entry] group, so the cases below can
  // append whole lines to it.
  const std::string on = *startEntryText("/opt/pomu/pomu");
  struct Case {
    std::string text;
    StartEntry state;
  };
  const Case cases[] = {
      {on, StartEntry::kOn},
      {on + "Hidden=true\n", StartEntry::kSwitchedOff},
      {on + "Hidden=false\n", StartEntry::kOn},
      {"[Desktop Entry]\nType=Application\nExec=/a\nX-GNOME-Autostart-enabled=false\n", StartEntry::kSwitchedOff},
      {"[Desktop Entry]\r\nType=Application\r\nX-GNOME-Autostart-enabled=false\r\nExec=/a\r\n",
       StartEntry::kSwitchedOff},
      // Only the entry's own group counts.
      {on + "[Desktop Action x]\nHidden=true\n", StartEntry::kOn},
      {"[Desktop Entry]\nType=Application\nHidden=true\n", StartEntry::kAbsent},
      {"", StartEntry::kAbsent},
  };
  for (const auto& c : cases) EXPECT_EQ(startEntryState(c.text), c.state) << c.text;
}

TEST(StartEntry, ProgramPathAfterTheFileWasReplaced) {
  // Plays the file system, in which just these two paths exist. It captures nothing, so it
  // converts to the plain function pointer that programPathFromLink takes.
  auto only = [](const std::string& path) { return path == "/opt/pomu/pomu" || path == "/opt/x (deleted)"; };
  EXPECT_EQ(programPathFromLink("/opt/pomu/pomu", only), "/opt/pomu/pomu");
  EXPECT_EQ(programPathFromLink("/opt/pomu/pomu (deleted)", only), "/opt/pomu/pomu");
  // A file really named so stays as it is.
  EXPECT_EQ(programPathFromLink("/opt/x (deleted)", only), "/opt/x (deleted)");
  // Neither the marked name nor the name without the mark exists, so there is no path to give.
  EXPECT_FALSE(programPathFromLink("/gone/pomu (deleted)", only));
  EXPECT_FALSE(programPathFromLink("/gone/pomu", only));
  EXPECT_FALSE(programPathFromLink("", only));
}

TEST(StartEntry, OnlyAnApplicationEntryWithExecCounts) {
  EXPECT_TRUE(isUsableStartEntry(*startEntryText("/opt/pomu/pomu")));
  EXPECT_TRUE(isUsableStartEntry("[Desktop Entry]\r\nType=Application\r\nExec=\"/a\"\r\n"));
  EXPECT_FALSE(isUsableStartEntry(""));
  EXPECT_FALSE(isUsableStartEntry("[Desktop Entry]\nType=Application\nExec=\n"));
  EXPECT_FALSE(isUsableStartEntry("[Desktop Entry]\nType=Link\nExec=/a\n"));
  EXPECT_FALSE(isUsableStartEntry("[Other]\nType=Application\nExec=/a\n"));
  EXPECT_EQ(preferencesText(true), "[Preferences]\nStartWithWindows=1\n");
  EXPECT_EQ(preferencesText(false), "[Preferences]\nStartWithWindows=0\n");
}

TEST(StartEntry, AFailedSaveIsReportedOnceUntilASaveHolds) {
  // One object serves the whole test, because what it reports depends on the earlier calls.
  StartSaveReports reports;
  EXPECT_FALSE(reports.afterSwitch(true, true));
  auto first = reports.afterSwitch(false, true);
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("autostart entry"), std::string::npos);
  // The same trouble at the next clicks, or the other file failing too: quiet.
  EXPECT_FALSE(reports.afterSwitch(false, true));
  EXPECT_FALSE(reports.afterSwitch(false, false));
  // Once both files were written, a new failure is news again.
  EXPECT_FALSE(reports.afterSwitch(true, true));
  auto again = reports.afterSwitch(true, false);
  ASSERT_TRUE(again);
  // Only the preference failed this time, so the line must name it and leave the entry out.
  EXPECT_NE(again->find("preference"), std::string::npos);
  EXPECT_EQ(again->find("autostart"), std::string::npos);
}

}  // namespace
}  // namespace pomu::tray
