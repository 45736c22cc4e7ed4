// The project's picture load timed in process, for bench/compare/run:
//   compare_project FILE [ITERATIONS]
// maps drive C: to FILE's folder, reserves the store and times
// load_picture("C:\NAME"). Prints {"ns":N,"hash":"H"} as compare_peer
// does: the median time of one load and an FNV-1a hash of the kept rows.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/platform/handheld_platform.h"
#include "images/bmp.h"
#include "images/image_store.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: compare_project FILE [ITERATIONS]\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  const int iterations = argc > 2 ? std::atoi(argv[2]) : 1;
  if (iterations < 1 || iterations > 100000) {
    std::fprintf(stderr, "compare_project: iterations must be 1-100000\n");
    return 2;
  }
  vistrell::host::Platform platform;
  std::string error;
  if (!platform.drives().map('C', file.parent_path(), &error)) {
    std::fprintf(stderr, "compare_project: %s\n", error.c_str());
    return 2;
  }
  vistrell::host::PlatformScope scope(platform);
  if (reserve_image_store() != 0) {
    std::fprintf(stderr, "compare_project: no store\n");
    return 2;
  }
  const std::string path = "C:\\" + file.filename().string();
  std::vector<int64_t> times;
  for (int i = 0; i < iterations; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t result = load_picture(path.c_str());
    times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count());
    if (result != 0) {
      std::fprintf(stderr, "compare_project: %s gives %d\n", argv[1], static_cast<int>(result));
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  const int16_t units = row_units_of(image_width);
  uint64_t hash = 1469598103934665603ull;
  for (int32_t r = 0; r < image_height; ++r) {
    const uint8_t* row = stored_row_address(r, units);
    for (int x = 0; x < image_width / 4; ++x)
      hash = (hash ^ row[x]) * 1099511628211ull;
  }
  std::printf("{\"ns\":%lld,\"hash\":\"%016llx\"}\n",
              static_cast<long long>(times[times.size() / 2]),
              static_cast<unsigned long long>(hash));
  release_image_store();
  return 0;
}
