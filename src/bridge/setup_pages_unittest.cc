/*
 * Checks that the four known page names give https addresses and that nothing else does.
 */
#include "bridge/setup_pages.h"

#include <gtest/gtest.h>

namespace pomu::bridge {
namespace {

TEST(SetupPages, FourExactNames) {
  for (auto name : {"supabase", "google", "cloudflare", "worker-guide"}) {
    auto url = setupPageUrl(name);
    ASSERT_TRUE(url) << name;
    EXPECT_TRUE(url->starts_with("https://")) << name;
  }
  // Near misses in case, spacing or punctuation must fail, as must a full address.
  for (auto name : {"Google", "GOOGLE", "google ", "", "worker_guide", "https://evil.example"}) {
    EXPECT_FALSE(setupPageUrl(name)) << name;
  }
}

}  // namespace
}  // namespace pomu::bridge
