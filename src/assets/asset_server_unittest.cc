/*
 * Checks an AssetServer built over the fixture table by the status, body, content type and policy
 * of its answers, and checks separately the function that writes a nonce into a policy. Each test
 * that asks for pages makes its own FixtureAssets, so the counter behind the nonces starts at zero
 * and the expected "n1" and "n2" hold in whatever order the tests run.
 */
#include "assets/asset_server.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/testing/fixture_assets.h"

namespace pomu::assets {
namespace {

TEST(AssetServer, LooksUpTheExactPathAfterDroppingQueryAndFragmentAndDecoding) {
  FixtureAssets f;
  struct Case {
    std::string_view request;
    int status;
    std::string_view body;
  };
  // Matching is case-sensitive, and "/" does not fall back to "/index.html". An escape cut short
  // ("%2") or with non-hex digits ("%zz") is a 404, not taken literally.
  const Case cases[] = {
      {"/assets/main-X1.js", 200, kScript},
      {"/assets/main-X1.js?v=3", 200, kScript},
      {"/assets/main-X1.js#top", 200, kScript},
      {"/assets/main-X1.js?v=1#x?y", 200, kScript},
      {"/assets/main%2DX1.js", 200, kScript},
      {"/assets/a%20b.js", 200, "spaced"},
      {"/editor.html", 200, kEditor},
      {"/assets/main-x1.js", 404, ""},
      {"/assets/main-X1.js/", 404, ""},
      {"assets/main-X1.js", 404, ""},
      {"/missing.html", 404, ""},
      {"/", 404, ""},
      {"/assets/main%2", 404, ""},
      {"/assets/main%zz.js", 404, ""},
      {"/index.html%00", 404, ""},
  };
  for (const auto& c : cases) {
    auto r = f.server.servePage(c.request);
    EXPECT_EQ(r.status, c.status) << c.request;
    // Bodies are compared for found pages only; the empty texts in the 404 rows are fillers, not
    // expectations.
    if (c.status == 200) {
      EXPECT_EQ(r.body, c.body) << c.request;
    }
  }
}

TEST(AssetServer, DamagedEntryIsNotFound) {
  FixtureAssets f;
  // The path is in the table, so the lookup succeeds and it is the decoding of its five bytes that
  // fails.
  EXPECT_EQ(f.server.servePage("/assets/broken.js").status, 404);
}

TEST(AssetServer, ContentTypesByKind) {
  FixtureAssets f;
  struct Case {
    std::string_view path, type;
  };
  const Case cases[] = {{"/index.html", "text/html"},
                        {"/assets/main-X1.js", "text/javascript"},
                        {"/assets/s.css", "text/css"},
                        {"/assets/p.png", "image/png"},
                        {"/nibbo.svg", "image/svg+xml"}};
  for (const auto& c : cases) EXPECT_EQ(f.server.servePage(c.path).contentType, c.type) << c.path;
}

TEST(AssetServer, PolicyOnlyOnHtml) {
  FixtureAssets f;
  auto editor = f.server.servePage("/editor.html");
  ASSERT_TRUE(editor.policy);
  EXPECT_EQ(*editor.policy, kPolicy);
  EXPECT_FALSE(f.server.servePage("/assets/main-X1.js").policy);
  EXPECT_FALSE(f.server.servePage("/nibbo.svg").policy);
}

TEST(AssetServer, StyleNonceReplacedEverywhereListedAndFreshPerLoad) {
  FixtureAssets f;
  auto first = f.server.servePage("/index.html");
  auto second = f.server.servePage("/index.html?again");
  // The page holds the placeholder twice, and both places get the same nonce because one answer
  // draws only one.
  EXPECT_EQ(first.body, "<style nonce=\"n1\"></style><style nonce=\"n1\"></style>");
  EXPECT_EQ(second.body, "<style nonce=\"n2\"></style><style nonce=\"n2\"></style>");
  ASSERT_TRUE(first.policy && second.policy);
  EXPECT_EQ(*first.policy, "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-n1'; img-src 'self' data:");
  EXPECT_NE(first.policy, second.policy);
  // A page without the placeholder keeps the plain policy and asks for no nonce.
  f.server.servePage("/editor.html");
  EXPECT_EQ(f.counter, 2);
}

TEST(AssetServer, NonceGoesIntoStyleSrcWhereverItStands) {
  // The nonce goes at the end of the directive, which is either the next semicolon or the end of
  // the policy.
  EXPECT_EQ(policyWithStyleNonce("style-src 'self'", "q"), "style-src 'self' 'nonce-q'");
  EXPECT_EQ(policyWithStyleNonce("default-src 'self'; style-src 'self'; img-src 'self'", "q"),
            "default-src 'self'; style-src 'self' 'nonce-q'; img-src 'self'");
  // No style-src at all: the nonce still gets one.
  EXPECT_EQ(policyWithStyleNonce("default-src 'self'", "q"), "default-src 'self'; style-src 'nonce-q'");
}

}  // namespace
}  // namespace pomu::assets
