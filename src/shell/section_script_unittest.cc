/*
 * Checks that known section names become a navigation script and anything else an empty string.
 */
#include "shell/section_script.h"

#include <gtest/gtest.h>

namespace pomu::shell {
namespace {

TEST(SectionScript, EightSectionsAndNothingElse) {
  for (auto name : {"sky", "task", "desk", "our-jar", "reminder", "together", "sky-reply", "plan-draft"}) {
    EXPECT_EQ(sectionScript(name), std::string("location.hash = '") + name + "'");
  }
  EXPECT_EQ(sectionScript(std::nullopt), "");
  // Matching is exact, so different case and text that would break out of the quotes both give
  // nothing.
  for (auto name : {"", "Task", "edit", "task'; alert(1); '", "quit"}) EXPECT_EQ(sectionScript(name), "") << name;
}

}  // namespace
}  // namespace pomu::shell
