/*
 * Pins down which addresses count as the app's own and which path each scheme request yields. The
 * first test expects a build without the development server, since appUri and isAppUri follow
 * appOrigin.
 */
#include "shell/app_origin.h"

#include <gtest/gtest.h>

namespace pomu::shell {
namespace {

TEST(AppOrigin, OnlyTheExactOriginCounts) {
  EXPECT_EQ(appUri("index.html"), "nibbo://app/index.html");
  for (auto uri :
       {"nibbo://app/index.html", "nibbo://app/editor.html#task", "nibbo://app", "nibbo://app?x", "nibbo://app/"}) {
    EXPECT_TRUE(isAppUri(uri)) << uri;
  }
  for (auto uri : {"nibbo://app.evil.example/", "nibbo://apps/index.html", "nibbo://app:8080/", "nibbo://app@evil/",
                   "https://app/index.html", "nibbo:app/index.html", "NIBBO://app/", "", "about:blank",
                   "http://localhost:5317/index.html"}) {
    EXPECT_FALSE(isAppUri(uri)) << uri;
  }
}

TEST(AppOrigin, SchemeRequestsGiveTheirPath) {
  struct Case {
    std::string_view uri;
    std::optional<std::string_view> path;
  };
  const Case cases[] = {
      {"nibbo://app/index.html", "/index.html"},
      {"nibbo://app/assets/main-X1.js?v=2#a", "/assets/main-X1.js?v=2#a"},
      {"nibbo://app", "/"},
      {"nibbo://app/", "/"},
      {"nibbo://app?x", std::nullopt},
      {"nibbo://apps/index.html", std::nullopt},
      {"nibbo://app:8080/index.html", std::nullopt},
      {"nibbo://app@evil/index.html", std::nullopt},
      {"nibbo:/app/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(appSchemePath(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace pomu::shell
