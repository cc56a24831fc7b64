// Addresses the web view asks the app's scheme for, from the whole address to
// the answer: the scheme's path, then the asset server's lookup on a small
// table in the shape of the program's own. An answer is the exact entry the
// decoded path names, or not found; nothing else of the table ever shows.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/asset_server.h"
#include "assets/request_path.h"
#include "assets/testing/fixture_assets.h"
#include "shell/app_origin.h"

namespace {

using namespace pomu;

void require(bool holds) {
  if (!holds) std::abort();
}

void checkAnswer(const assets::FixtureAssets& fixture, std::string_view path, const assets::PageResponse& page) {
  if (page.status == 404) {
    require(page.body == "Not found" && page.contentType == "text/plain" && !page.policy);
    return;
  }
  require(page.status == 200);
  auto key = assets::requestPath(path);
  require(key.has_value() && key->find('\0') == std::string::npos);
  const assets::AssetEntry* entry = fixture.server.find(*key);
  require(entry != nullptr);
  require(page.contentType == assets::contentTypeFor(entry->path));
  auto plain = assets::decompress(*entry);
  require(plain.has_value());
  const bool html = entry->path.ends_with(".html");
  require(page.policy.has_value() == html);
  if (plain->find(assets::kStyleNoncePlaceholder) == std::string::npos) {
    require(page.body == *plain);
    if (html) require(*page.policy == fixture.table.policy);
  } else {
    // The nonce of this answer is the fixture's counter.
    const std::string nonce = "n" + std::to_string(fixture.counter);
    require(page.body.find(assets::kStyleNoncePlaceholder) == std::string::npos);
    require(page.body.find(nonce) != std::string::npos);
    require(page.policy->find("'nonce-" + nonce + "'") != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const assets::FixtureAssets& fixture = *new assets::FixtureAssets;
  const std::string_view uri(reinterpret_cast<const char*>(data), size);
  auto path = shell::appSchemePath(uri);
  if (!path) return 0;
  require(path->starts_with("/"));
  checkAnswer(fixture, *path, fixture.server.servePage(*path));
  return 0;
}
