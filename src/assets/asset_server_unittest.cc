/*
 * Runs the server against a small in-memory table whose entries are compressed when the fixture is
 * built, so each request goes through the real lookup and Brotli decode. A counter stands in for
 * the random nonce, which makes served bodies and policies predictable and shows how many nonces
 * were drawn. The tests cover path matching, damaged data, content types and the policy, and call
 * policyWithStyleNonce directly for the places a directive can stand.
 */
#include "assets/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pomu::assets {
namespace {

std::vector<std::uint8_t> compress(std::string_view plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  // `size` carries the buffer's capacity in and the compressed length out; the resize then drops
  // the unused tail, which would otherwise become part of the entry's data.
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// Holds the placeholder twice, so replacing only the first occurrence would fail the nonce test.
constexpr std::string_view kPet =
    "<style nonce=\"__POMU_STYLE_NONCE__\"></style><style nonce=\"__POMU_STYLE_NONCE__\"></style>";
constexpr std::string_view kEditor = "<title>Customize your pet</title>";
constexpr std::string_view kScript = "export const a = 1;";
constexpr std::string_view kPolicy = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";

// A small table with one damaged entry, kept in path order.
struct Fixture {
  // Member order matters: the entries are views into these vectors, the table is a view of the
  // entries, and the server keeps a reference to the table. Each must be built before what points
  // at it. The nonce callback also captures `this`, so a fixture has to stay where it was made.
  std::vector<std::uint8_t> pet = compress(kPet), editor = compress(kEditor), script = compress(kScript),
                            css = compress("a{}"), png = compress("png"), svg = compress("<svg/>"),
                            space = compress("spaced");
  std::vector<std::uint8_t> broken{1, 2, 3, 4, 5};
  // Must stay sorted by path, since the lookup is a binary search; an entry out of place could be
  // missed. The sizes are the plain lengths, such as 6 for "spaced", and decoding fails if they
  // differ.
  std::vector<AssetEntry> entries{
      {"/assets/a b.js", space, 6},
      {"/assets/broken.js", broken, 40},
      {"/assets/main-X1.js", script, kScript.size()},
      {"/assets/p.png", png, 3},
      {"/assets/s.css", css, 3},
      {"/editor.html", editor, kEditor.size()},
      {"/index.html", pet, kPet.size()},
      {"/nibbo.svg", svg, 6},
  };
  AssetTable table{entries, kPolicy, {}};
  int counter = 0;
  AssetServer server{table, [this] { return "n" + std::to_string(++counter); }};
};

TEST(AssetServer, LooksUpTheExactPathAfterDroppingQueryAndFragmentAndDecoding) {
  Fixture f;
  struct Case {
    std::string_view request;
    int status;
    std::string_view body;
  };
  // "%2D" decodes to "-" and finds the script, while "%2" is cut short and "%zz" is not hex. With
  // "?v=1#x?y" the cut falls at the first "?". Matching is by exact case, and "/" is not mapped to
  // an index page.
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
    // The expected body is compared only for hits; the empty text in the 404 rows is a filler, as
    // those answers carry "Not found".
    if (c.status == 200) {
      EXPECT_EQ(r.body, c.body) << c.request;
    }
  }
}

TEST(AssetServer, DamagedEntryIsNotFound) {
  Fixture f;
  // The path itself is in the table, so this 404 comes from the failed decode and not from the
  // lookup.
  EXPECT_EQ(f.server.servePage("/assets/broken.js").status, 404);
}

TEST(AssetServer, ContentTypesByKind) {
  Fixture f;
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
  Fixture f;
  auto editor = f.server.servePage("/editor.html");
  ASSERT_TRUE(editor.policy);
  EXPECT_EQ(*editor.policy, kPolicy);
  EXPECT_FALSE(f.server.servePage("/assets/main-X1.js").policy);
  EXPECT_FALSE(f.server.servePage("/nibbo.svg").policy);
}

TEST(AssetServer, StyleNonceReplacedEverywhereListedAndFreshPerLoad) {
  Fixture f;
  auto first = f.server.servePage("/index.html");
  auto second = f.server.servePage("/index.html?again");
  EXPECT_EQ(first.body, "<style nonce=\"n1\"></style><style nonce=\"n1\"></style>");
  EXPECT_EQ(second.body, "<style nonce=\"n2\"></style><style nonce=\"n2\"></style>");
  ASSERT_TRUE(first.policy && second.policy);
  EXPECT_EQ(*first.policy, "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-n1'; img-src 'self' data:");
  EXPECT_NE(first.policy, second.policy);
  // A page without the placeholder keeps the plain policy and asks for no nonce.
  f.server.servePage("/editor.html");
  // Two loads of the pet page took n1 and n2; a nonce drawn for the editor page would have made
  // this 3.
  EXPECT_EQ(f.counter, 2);
}

// Covers the three outcomes: a last directive without ";" gets the source at the end of the text,
// a middle one gets it before its ";", and a policy without the directive gets a new one appended.
TEST(AssetServer, NonceGoesIntoStyleSrcWhereverItStands) {
  EXPECT_EQ(policyWithStyleNonce("style-src 'self'", "q"), "style-src 'self' 'nonce-q'");
  EXPECT_EQ(policyWithStyleNonce("default-src 'self'; style-src 'self'; img-src 'self'", "q"),
            "default-src 'self'; style-src 'self' 'nonce-q'; img-src 'self'");
  // No style-src at all: the nonce still gets one.
  EXPECT_EQ(policyWithStyleNonce("default-src 'self'", "q"), "default-src 'self'; style-src 'nonce-q'");
}

}  // namespace
}  // namespace pomu::assets
