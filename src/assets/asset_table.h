// The page files compiled into the program (generated from the page build by
// tools/assets/generate.ts). Entries are read in place from the program image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pomu::assets {

struct AssetEntry {
  // Begins with "/", exactly as the pages request it.
  std::string_view path;
  // The file's bytes, Brotli-compressed.
  std::span<const std::uint8_t> data;
  // Size of the plain file, the upper bound for decompression.
  std::size_t plainSize;
};

struct AssetTable {
  // Sorted by path.
  std::span<const AssetEntry> entries;
  // The content security policy of every HTML page.
  std::string_view policy;
  // 'sha256-…' of every script entry, as listed in the policy.
  std::span<const std::string_view> scriptHashes;
};

// The table built into this program.
const AssetTable& builtinAssets();

// The program icon as PNG images, smallest first.
std::span<const std::span<const std::uint8_t>> builtinIcons();

}  // namespace pomu::assets
