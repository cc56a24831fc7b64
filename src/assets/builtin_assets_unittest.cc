// Checks the table this program was built with: the page build and the
// generator must agree with the server.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/asset_server.h"
#include "assets/asset_table.h"

namespace pomu::assets {
namespace {

std::string sha256Source(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  // A 32-byte digest becomes 44 base64 characters plus the closing NUL that EVP_EncodeBlock
  // writes, 45 bytes in all, so 64 is enough and the text can be read as a C string.
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

// Gives at least one piece, even for empty text, so index 0 of the result can be read without a
// check. "a; b" split at "; " gives "a" and "b"; two separators in a row give an empty piece
// between them.
std::vector<std::string> split(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    auto next = text.find(sep, at);
    // For the last piece `next` is npos and the count is huge; substr shortens it to what is left.
    out.emplace_back(text.substr(at, next - at));
    if (next == std::string_view::npos) break;
    at = next + sep.size();
  }
  return out;
}

TEST(BuiltinAssets, EveryEntryDecompressesAndTheTableIsSorted) {
  const auto& t = builtinAssets();
  ASSERT_FALSE(t.entries.empty());
  // Uses the same byte-wise path comparison as AssetServer::find, whose binary search relies on
  // this order.
  EXPECT_TRUE(std::is_sorted(t.entries.begin(), t.entries.end(),
                             [](const AssetEntry& a, const AssetEntry& b) { return a.path < b.path; }));
  for (const auto& e : t.entries) {
    EXPECT_TRUE(e.path.starts_with("/")) << e.path;
    EXPECT_TRUE(decompress(e)) << e.path;
  }
}

TEST(BuiltinAssets, NoDevelopmentViewInTheProgram) {
  for (const auto& e : builtinAssets().entries) {
    EXPECT_NE(e.path, "/dev.html");
    EXPECT_FALSE(e.path.starts_with("/assets/dev-")) << e.path;
    // Only pages are searched for the marker text, and it has to be done on the decoded bytes, as
    // the stored ones are compressed.
    if (e.path.ends_with(".html")) {
      auto page = decompress(e);
      ASSERT_TRUE(page) << e.path;
      EXPECT_EQ(page->find("development view"), std::string::npos) << e.path;
    }
  }
}

TEST(BuiltinAssets, PolicyDirectivesInOrderWithEveryScriptHash) {
  const auto& t = builtinAssets();
  auto directives = split(t.policy, "; ");
  const char* kOrder[] = {"default-src", "script-src", "style-src",   "img-src",   "font-src",  "connect-src",
                          "object-src",  "base-uri",   "form-action", "frame-src", "worker-src"};
  // Stops the test on a different count, because the fixed indexes below, up to 10, are read
  // without further checks.
  ASSERT_EQ(directives.size(), std::size(kOrder));
  for (std::size_t i = 0; i < directives.size(); ++i) {
    EXPECT_EQ(split(directives[i], " ")[0], kOrder[i]);
  }
  EXPECT_EQ(directives[0], "default-src 'self'");
  EXPECT_EQ(directives[2], "style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(directives[3], "img-src 'self' data:");
  EXPECT_EQ(directives[4], "font-src 'self'");
  // Indexes 6 to 10 are object-src through worker-src; only the first source after the name is
  // compared.
  for (std::size_t i = 6; i < directives.size(); ++i) EXPECT_EQ(split(directives[i], " ")[1], "'none'");
  // Compares a prefix, so further sources may follow the listed ones.
  EXPECT_TRUE(
      directives[5].starts_with("connect-src 'self' https://*.workers.dev wss://*.workers.dev https://*.supabase.co "
                                "https://api.open-meteo.com https://geocoding-api.open-meteo.com"))
      << directives[5];

  // script-src lists exactly the SHA-256 of every script's plain bytes.
  std::vector<std::string> expected{"script-src", "'self'"};
  for (const auto& e : t.entries) {
    // Hashes are collected in table order and compared as a list, so the policy must name them in
    // that same order, with none extra and none absent.
    if (e.path.ends_with(".js")) expected.push_back(sha256Source(*decompress(e)));
  }
  EXPECT_EQ(split(directives[1], " "), expected);
  // The first two expected items are the directive name and 'self', not hashes.
  EXPECT_EQ(t.scriptHashes.size(), expected.size() - 2);
}

TEST(BuiltinAssets, PetPageServedWithAFreshNonceItsPolicyLists) {
  AssetServer server(builtinAssets(), [n = 0]() mutable { return "nonce" + std::to_string(++n); });
  auto page = server.servePage("/index.html");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find(kStyleNoncePlaceholder), std::string::npos);
  EXPECT_NE(page.body.find("nonce=\"nonce1\""), std::string::npos);
  ASSERT_TRUE(page.policy);
  // The callback's text is "nonce1" and the policy adds its own "nonce-" prefix, hence
  // 'nonce-nonce1'. The ";" shows that the source was put inside style-src, ahead of the next
  // directive.
  EXPECT_NE(page.policy->find("style-src 'self' 'unsafe-inline' 'nonce-nonce1';"), std::string::npos);
}

}  // namespace
}  // namespace pomu::assets
