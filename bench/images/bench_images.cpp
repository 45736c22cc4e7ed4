// Speed of the picture path: load_picture of 4096 x 1008 pictures (BMP at
// 1, 4, 8 and 24 bits, MGB raw and run-length) beside the time to read the
// same file's bytes, and draw_viewport of a 4096-wide picture beside a
// plain copy of the same 240 rows of 160 bytes. Prints the ratios last.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/platform.h"
#include "display/screen.h"
#include "host/platform/handheld_platform.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int WIDTH = 4096;
constexpr int HEIGHT = 1008;

void put_le(Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP file of WIDTH x HEIGHT at `bits`, with noisy gradient content.
Bytes make_bmp(uint16_t bits) {
  const uint32_t colours = bits == 24 ? 0 : 1u << bits;
  const uint32_t stride = (WIDTH * bits + 31) / 32 * 4;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  put_le(b, 54 + colours * 4 + stride * HEIGHT, 4);
  put_le(b, 0, 4);
  put_le(b, 54 + colours * 4, 4);
  put_le(b, 40, 4);
  put_le(b, WIDTH, 4);
  put_le(b, HEIGHT, 4);
  put_le(b, 1, 2);
  put_le(b, bits, 2);
  for (int i = 0; i < 6; ++i)
    put_le(b, 0, 4);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 255 / (colours - 1));
    b.insert(b.end(), {v, v, v, 0});
  }
  std::mt19937 random(1);
  for (int y = 0; y < HEIGHT; ++y) {
    for (uint32_t i = 0; i < stride; ++i)
      b.push_back(static_cast<uint8_t>(i + static_cast<uint32_t>(y) + (random() & 31u)));
  }
  return b;
}

// An MGB file of WIDTH x HEIGHT: rows of runs and literals.
Bytes make_mgb(bool rle) {
  Bytes b;
  put_le(b, rle ? 1 : 0, 4);
  put_le(b, WIDTH, 4);
  put_le(b, HEIGHT, 4);
  std::mt19937 random(2);
  for (int y = 0; y < HEIGHT; ++y) {
    Bytes row;
    Bytes packets;
    while (row.size() < WIDTH / 4) {
      const size_t left = WIDTH / 4 - row.size();
      const size_t run = std::min<size_t>(left, 8 + random() % 40);
      const uint8_t v = static_cast<uint8_t>(random());
      row.insert(row.end(), run, v);
      packets.insert(packets.end(), {static_cast<uint8_t>(0x80 | run), v});
      const size_t literal = std::min<size_t>(WIDTH / 4 - row.size(), 1 + random() % 16);
      if (literal == 0) continue;
      packets.push_back(static_cast<uint8_t>(literal));
      for (size_t i = 0; i < literal; ++i) {
        const uint8_t p = static_cast<uint8_t>(random());
        row.push_back(p);
        packets.push_back(p);
      }
    }
    if (rle) {
      put_le(b, static_cast<uint32_t>(packets.size()), 2);
      b.insert(b.end(), packets.begin(), packets.end());
    } else {
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  return b;
}

// The platform, the store and the picture files for the whole run.
struct World {
  fs::path folder;
  vistrell::host::Platform platform;
  std::unique_ptr<vistrell::host::PlatformScope> scope;
  std::map<std::string, std::string> paths; // case -> DOS path

  World() {
    folder = fs::temp_directory_path() / ("vistrell-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string error;
    if (!platform.drives().map('C', folder, &error)) {
      std::fprintf(stderr, "bench_images: %s\n", error.c_str());
      std::exit(2);
    }
    scope = std::make_unique<vistrell::host::PlatformScope>(platform);
    if (reserve_image_store() != 0) std::exit(2);
    const auto write = [&](const std::string& name, const Bytes& bytes) {
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      paths[name] = "C:\\" + name;
    };
    for (int bits : {1, 4, 8, 24})
      write("BMP" + std::to_string(bits) + ".BMP", make_bmp(static_cast<uint16_t>(bits)));
    write("RAW.MGB", make_mgb(false));
    write("RLE.MGB", make_mgb(true));
  }
  ~World() {
    release_image_store();
    scope.reset();
    fs::remove_all(folder);
  }
};

World& world() {
  static World w;
  return w;
}

// A 64-byte-aligned buffer reused by every read of the floor.
uint8_t* floor_buffer() {
  static std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
      static_cast<uint8_t*>(std::aligned_alloc(64, 16 << 20)), &std::free);
  return buffer.get();
}

void load(benchmark::State& state, const std::string& name) {
  const std::string& path = world().paths.at(name);
  for (auto _ : state) {
    const int32_t result = load_picture(path.c_str());
    if (result != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(banks[0][0]);
  }
}

void read_floor(benchmark::State& state, const std::string& name) {
  const std::string& path = world().paths.at(name);
  uint8_t* buffer = floor_buffer();
  for (auto _ : state) {
    dos_file* file = file_open(path.c_str(), "rb");
    const uint32_t got = file_read(buffer, 16u << 20, file);
    file_close(file);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer[0]);
  }
}

// The bytes the raw MGB load needs: the 12-byte header, then a seek past
// the bottom rows the store has no room for and the stored rows' bytes in
// one request (the whole-file floor reads four times as much).
void stored_floor(benchmark::State& state, const std::string& name) {
  const std::string& path = world().paths.at(name);
  uint8_t* buffer = floor_buffer();
  const uint32_t row_bytes = WIDTH / 4;
  const uint32_t stored_rows = static_cast<uint32_t>(bank_rows); // four banks of bank_rows / 4 rows
  const int32_t passed = static_cast<int32_t>((HEIGHT - stored_rows) * row_bytes);
  for (auto _ : state) {
    dos_file* file = file_open(path.c_str(), "rb");
    uint32_t got = file_read(buffer, 12, file);
    file_seek(file, passed, FILE_SEEK_CUR);
    got += file_read(buffer + 64, stored_rows * row_bytes, file);
    file_close(file);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer[64]);
  }
}

// A 4096-wide picture of 1008 rows, already in the store.
void viewport(benchmark::State& state, uint16_t flags) {
  if (load_picture(world().paths.at("RAW.MGB").c_str()) != 0) state.SkipWithError("load failed");
  // Right edge: the plain copy moves 80 bytes a row, the wrapped one two
  // pieces of 80; rows 10-249 cross from bank 0 into bank 3.
  const int16_t x = WIDTH - 320;
  for (auto _ : state) {
    draw_viewport(x, 10, flags);
    benchmark::DoNotOptimize(screen_memory()[0]);
  }
}

// 240 rows of 160 bytes from a store bank into screen memory, one move a
// row; the length is not known to the compiler, as in the program.
void copy_floor(benchmark::State& state) {
  world();
  const uint8_t* source = banks[0];
  size_t length = 160;
  benchmark::DoNotOptimize(length);
  for (auto _ : state) {
    uint8_t* screen = screen_memory();
    for (int r = 0; r < 240; ++r)
      std::memcpy(screen + r * 256, source + (r % 60) * 1024 + 864, length);
    benchmark::DoNotOptimize(screen[0]);
  }
}

struct Pair {
  const char* label;
  const char* work;
  const char* floor;
  double goal;
};

const Pair pairs[] = {
    {"BMP 1-bit", "load/BMP1.BMP", "read/BMP1.BMP", 8},
    {"BMP 4-bit", "load/BMP4.BMP", "read/BMP4.BMP", 8},
    {"BMP 8-bit", "load/BMP8.BMP", "read/BMP8.BMP", 8},
    {"BMP 24-bit", "load/BMP24.BMP", "read/BMP24.BMP", 3},
    {"MGB raw", "load/RAW.MGB", "read/RAW.MGB", 2},
    {"MGB raw (stored)", "load/RAW.MGB", "stored/RAW.MGB", 2},
    {"MGB run-length", "load/RLE.MGB", "read/RLE.MGB", 2},
    {"viewport", "viewport/plain", "viewport/memcpy", 2},
    {"viewport wrapped", "viewport/wrap", "viewport/memcpy", 2},
};

// Keeps each run's time per iteration, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
  for (const char* name : {"BMP1.BMP", "BMP4.BMP", "BMP8.BMP", "BMP24.BMP", "RAW.MGB", "RLE.MGB"}) {
    const std::string n = name;
    benchmark::RegisterBenchmark(("load/" + n).c_str(), [n](benchmark::State& s) { load(s, n); });
    benchmark::RegisterBenchmark(("read/" + n).c_str(),
                                 [n](benchmark::State& s) { read_floor(s, n); });
  }
  benchmark::RegisterBenchmark("stored/RAW.MGB",
                               [](benchmark::State& s) { stored_floor(s, "RAW.MGB"); });
  benchmark::RegisterBenchmark("viewport/plain", [](benchmark::State& s) { viewport(s, 0); });
  benchmark::RegisterBenchmark("viewport/wrap", [](benchmark::State& s) { viewport(s, 3); });
  benchmark::RegisterBenchmark("viewport/memcpy", copy_floor);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio to floor (goal)\n");
  for (const Pair& p : pairs) {
    const auto work = reporter.times.find(p.work);
    const auto floor = reporter.times.find(p.floor);
    if (work == reporter.times.end() || floor == reporter.times.end() || floor->second <= 0)
      continue;
    const double ratio = work->second / floor->second;
    std::printf("%-18s %6.2fx  (goal %.0fx) %s\n", p.label, ratio, p.goal,
                ratio <= p.goal ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}
