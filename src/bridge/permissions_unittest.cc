/*
 * Checks mayCall for both window labels, first against a fixed list of the named commands, then
 * over the window rows of the real command table, and last with labels and names that match
 * nothing.
 */
#include "bridge/permissions.h"

#include <gtest/gtest.h>

#include "bridge/command_table.h"

namespace pomu::bridge {
namespace {

TEST(Permissions, TableBothWays) {
  struct Case {
    std::string_view command;
    bool pet, editor;
  };
  const Case cases[] = {
      {"sense", true, false},          {"open_editor", true, false},
      {"local_secret", true, true},    {"cloud_google_login", false, true},
      {"open_setup_url", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayCall("main", c.command), c.pet) << c.command;
    EXPECT_EQ(mayCall("editor", c.command), c.editor) << c.command;
  }
  // Window operations are picked by prefix, so one added to the table later is tested too.
  for (const auto& c : allCommands()) {
    if (!c.name.starts_with("window.")) continue;
    EXPECT_TRUE(mayCall("main", c.name)) << c.name;
    EXPECT_FALSE(mayCall("editor", c.name)) << c.name;
  }
}

TEST(Permissions, UnknownLabelsAndCommandsMayCallNothing) {
  EXPECT_FALSE(mayCall("Main", "sense"));
  EXPECT_FALSE(mayCall("", "local_secret"));
  EXPECT_FALSE(mayCall("main", "exit"));
  EXPECT_FALSE(mayCall("editor", "window"));
}

}  // namespace
}  // namespace pomu::bridge
