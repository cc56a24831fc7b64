// A small asset table in the shape of the program's own, for tests: pages,
// a script, a style sheet, images, a name with a space and one damaged entry.
#pragma once

#include <brotli/encode.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_server.h"

namespace pomu::assets {

inline std::vector<std::uint8_t> compress(std::string_view plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data()))
    std::abort();
  out.resize(size);
  return out;
}

inline constexpr std::string_view kPet =
    "<style nonce=\"__POMU_STYLE_NONCE__\"></style><style nonce=\"__POMU_STYLE_NONCE__\"></style>";
inline constexpr std::string_view kEditor = "<title>Customize your pet</title>";
inline constexpr std::string_view kScript = "export const a = 1;";
inline constexpr std::string_view kPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";

// A small table with one damaged entry, kept in path order.
struct FixtureAssets {
  std::vector<std::uint8_t> pet = compress(kPet), editor = compress(kEditor), script = compress(kScript),
                            css = compress("a{}"), png = compress("png"), svg = compress("<svg/>"),
                            space = compress("spaced");
  std::vector<std::uint8_t> broken{1, 2, 3, 4, 5};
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

}  // namespace pomu::assets
