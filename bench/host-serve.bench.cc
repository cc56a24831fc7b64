// Serving the largest entry of the built-in asset table (the three.js
// library): prints the path, its plain size and the median time in ms over
// repeated requests. Run by bench/host-serve.bench.ts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "assets/asset_server.h"
#include "assets/asset_table.h"

int main() {
  using namespace pomu::assets;
  const AssetTable& table = builtinAssets();
  const AssetEntry* largest = nullptr;
  for (const auto& e : table.entries) {
    if (!largest || e.plainSize > largest->plainSize) largest = &e;
  }
  if (!largest) return 1;
  AssetServer server(table, [] { return std::string("bench"); });
  std::vector<double> ms;
  std::size_t served = 0;
  for (int i = 0; i < 200; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto r = server.servePage(largest->path);
    auto t1 = std::chrono::steady_clock::now();
    served += r.body.size();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.*s %zu %.4f\n", static_cast<int>(largest->path.size()), largest->path.data(), served / ms.size(),
              ms[ms.size() / 2]);
  return 0;
}
