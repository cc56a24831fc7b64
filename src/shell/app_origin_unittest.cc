/*
 * Checks that page addresses are built from the app origin and that look-alike origins are
 * refused.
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
  // Near misses: a longer host, a port, a user part, another scheme, different case and the
  // development server's address.
  for (auto uri : {"nibbo://app.evil.example/", "nibbo://apps/index.html", "nibbo://app:8080/", "nibbo://app@evil/",
                   "https://app/index.html", "nibbo:app/index.html", "NIBBO://app/", "", "about:blank",
                   "http://localhost:5317/index.html"}) {
    EXPECT_FALSE(isAppUri(uri)) << uri;
  }
}

}  // namespace
}  // namespace pomu::shell
