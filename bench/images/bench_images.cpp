// Speed of the picture path: load_picture of 640 x 240 and 4096 x 1008
// pictures (BMP at 1, 4, 8 and 24 bits, MGB raw and run-length) beside the
// floor of reading the bytes the load needs, the 24-bit load beside a
// hand-written AVX2 peer, the run-length MGB load beside a peer that
// decodes straight into the store (and that peer's reading and walk of
// the row lengths alone), and draw_viewport of a 4096-wide
// picture beside a plain copy of the same 240 rows of 160 bytes. Prints
// the build type, the CPU and the median ratios last.
#include <algorithm>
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

#include "bench/images/peer_avx2.h"
#include "bench/images/peer_runs.h"
#include "device/platform.h"
#include "display/screen.h"
#include "host/platform/handheld_platform.h"
#include "images/bmp.h"
#include "images/convert.h"
#include "images/image_store.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The two sizes: one the loader reads whole, one of which the store
// keeps the top 252 rows.
struct Size {
  const char* tag;
  int width;
  int height;
};
constexpr Size SIZES[] = {{"640", 640, 240}, {"4096", 4096, 1008}};
constexpr int WIDTH = 4096; // of the viewport's picture

void put_le(Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP file of width x height at `bits`, with noisy gradient content.
Bytes make_bmp(uint16_t bits, int width, int height) {
  const uint32_t colours = bits == 24 ? 0 : 1u << bits;
  const uint32_t stride = static_cast<uint32_t>(width * bits + 31) / 32 * 4;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  put_le(b, 54 + colours * 4 + stride * static_cast<uint32_t>(height), 4);
  put_le(b, 0, 4);
  put_le(b, 54 + colours * 4, 4);
  put_le(b, 40, 4);
  put_le(b, static_cast<uint32_t>(width), 4);
  put_le(b, static_cast<uint32_t>(height), 4);
  put_le(b, 1, 2);
  put_le(b, bits, 2);
  for (int i = 0; i < 6; ++i)
    put_le(b, 0, 4);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 255 / (colours - 1));
    b.insert(b.end(), {v, v, v, 0});
  }
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y) {
    for (uint32_t i = 0; i < stride; ++i)
      b.push_back(static_cast<uint8_t>(i + static_cast<uint32_t>(y) + (random() & 31u)));
  }
  return b;
}

// An MGB file of width x height: rows of runs and literals.
Bytes make_mgb(bool rle, int width, int height) {
  Bytes b;
  put_le(b, rle ? 1 : 0, 4);
  put_le(b, static_cast<uint32_t>(width), 4);
  put_le(b, static_cast<uint32_t>(height), 4);
  std::mt19937 random(2);
  for (int y = 0; y < height; ++y) {
    Bytes row;
    Bytes packets;
    const size_t bytes = static_cast<size_t>(width / 4);
    while (row.size() < bytes) {
      const size_t left = bytes - row.size();
      const size_t run = std::min<size_t>(left, 8 + random() % 40);
      const uint8_t v = static_cast<uint8_t>(random());
      row.insert(row.end(), run, v);
      packets.insert(packets.end(), {static_cast<uint8_t>(0x80 | run), v});
      const size_t literal = std::min<size_t>(bytes - row.size(), 1 + random() % 16);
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
  std::map<std::string, std::string> paths; // file name -> DOS path
  std::map<std::string, int> widths;        // file name -> picture width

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
    const auto write = [&](const std::string& name, int width, const Bytes& bytes) {
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      paths[name] = "C:\\" + name;
      widths[name] = width;
    };
    for (const Size& size : SIZES) {
      const std::string tag = size.tag;
      for (int bits : {1, 4, 8, 24}) {
        write("B" + std::to_string(bits) + "_" + tag + ".BMP", size.width,
              make_bmp(static_cast<uint16_t>(bits), size.width, size.height));
      }
      write("RAW" + tag + ".MGB", size.width, make_mgb(false, size.width, size.height));
      write("RLE" + tag + ".MGB", size.width, make_mgb(true, size.width, size.height));
    }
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

void peer(benchmark::State& state, const std::string& name) {
  const std::string& path = world().paths.at(name);
  const bool runs = name.rfind("RLE", 0) == 0;
  for (auto _ : state) {
    if (!(runs ? peer_load_runs(path.c_str()) : peer_load_bmp24(path.c_str())))
      state.SkipWithError("peer load failed");
    benchmark::DoNotOptimize(banks[0][0]);
  }
}

void walk(benchmark::State& state, const std::string& name) {
  const std::string& path = world().paths.at(name);
  for (auto _ : state) {
    if (!peer_walk_runs(path.c_str())) state.SkipWithError("walk failed");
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

// Where a file's rows start and how long each is in the file.
struct Layout {
  uint32_t header; // bytes before the first row
  uint32_t stride; // bytes of a row
  uint32_t height; // rows in the file
};
Layout layout_of(const std::string& name) {
  const int width = world().widths.at(name);
  const int height = width == 640 ? 240 : 1008;
  if (name.ends_with(".MGB"))
    return {12, static_cast<uint32_t>(width / 4), static_cast<uint32_t>(height)};
  const int bits = std::stoi(name.substr(1));
  const uint32_t colours = bits == 24 ? 0 : 1u << bits;
  return {54 + 4 * colours, static_cast<uint32_t>(width * bits + 31) / 32 * 4,
          static_cast<uint32_t>(height)};
}

// The bytes the load needs when the store keeps only the top rows: the
// header (and table) in one request, a seek past the bottom rows the
// store has no room for, and the kept rows in one request.
void stored_floor(benchmark::State& state, const std::string& name) {
  const std::string& path = world().paths.at(name);
  const Layout layout = layout_of(name);
  uint8_t* buffer = floor_buffer();
  const int16_t units = row_units_of(static_cast<uint16_t>(world().widths.at(name)));
  const uint32_t capacity = 4 * static_cast<uint32_t>(rows_per_bank_of(units));
  const uint32_t kept = std::min(layout.height, capacity);
  const int32_t passed = static_cast<int32_t>((layout.height - kept) * layout.stride);
  for (auto _ : state) {
    dos_file* file = file_open(path.c_str(), "rb");
    uint32_t got = file_read(buffer, layout.header, file);
    file_seek(file, passed, FILE_SEEK_CUR);
    got += file_read(buffer + 4096, kept * layout.stride, file);
    file_close(file);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer[4096]);
  }
}

// A 4096-wide picture of 1008 rows, already in the store.
void viewport(benchmark::State& state, uint16_t flags) {
  if (load_picture(world().paths.at("RAW4096.MGB").c_str()) != 0)
    state.SkipWithError("load failed");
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
  double goal; // 0: shown for comparison, no goal
};

const Pair pairs[] = {
    {"BMP 1-bit 640x240", "load/B1_640.BMP", "read/B1_640.BMP", 3},
    {"BMP 4-bit 640x240", "load/B4_640.BMP", "read/B4_640.BMP", 3},
    {"BMP 8-bit 640x240", "load/B8_640.BMP", "read/B8_640.BMP", 3},
    {"BMP 24-bit 640x240", "load/B24_640.BMP", "read/B24_640.BMP", 4},
    {"  beside AVX2 peer", "load/B24_640.BMP", "peer/B24_640.BMP", 1.2},
    {"MGB raw 640x240", "load/RAW640.MGB", "read/RAW640.MGB", 2},
    {"MGB runs 640x240", "load/RLE640.MGB", "read/RLE640.MGB", 2},
    {"  beside direct peer", "load/RLE640.MGB", "peer/RLE640.MGB", 0},
    {"BMP 1-bit 4096x1008", "load/B1_4096.BMP", "stored/B1_4096.BMP", 3},
    {"BMP 4-bit 4096x1008", "load/B4_4096.BMP", "stored/B4_4096.BMP", 3},
    {"BMP 8-bit 4096x1008", "load/B8_4096.BMP", "stored/B8_4096.BMP", 3},
    {"BMP 24-bit 4096x1008", "load/B24_4096.BMP", "stored/B24_4096.BMP", 4},
    {"  beside AVX2 peer", "load/B24_4096.BMP", "peer/B24_4096.BMP", 1.2},
    {"MGB raw 4096x1008", "load/RAW4096.MGB", "stored/RAW4096.MGB", 2},
    {"MGB runs 4096x1008", "load/RLE4096.MGB", "read/RLE4096.MGB", 2},
    {"  beside direct peer", "load/RLE4096.MGB", "peer/RLE4096.MGB", 0},
    {"  the peer itself", "peer/RLE4096.MGB", "read/RLE4096.MGB", 0},
    {"  read and walk only", "walk/RLE4096.MGB", "read/RLE4096.MGB", 0},
    {"viewport", "viewport/plain", "viewport/memcpy", 1.5},
    {"viewport wrapped", "viewport/wrap", "viewport/memcpy", 1.5},
};

// Keeps each case's median time per iteration, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// The CPU's model name from /proc/cpuinfo, as lscpu shows it.
std::string cpu_model() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

std::string vector_features() {
  std::string list;
  const auto add = [&](bool has, const char* name) {
    if (has) list += std::string(list.empty() ? "" : " ") + name;
  };
  __builtin_cpu_init();
  add(__builtin_cpu_supports("sse4.2"), "sse4.2");
  add(__builtin_cpu_supports("avx"), "avx");
  add(__builtin_cpu_supports("avx2"), "avx2");
  add(__builtin_cpu_supports("avx512f"), "avx512f");
  add(__builtin_cpu_supports("avx512bw"), "avx512bw");
  return list;
}

// The store's bytes after loading `path` with `loader`.
template <typename Loader> Bytes stored_after(Loader loader, const std::string& path) {
  for (uint8_t* bank : banks)
    std::memset(bank, 0x5A, static_cast<size_t>(bank_rows) * ROW_UNIT_BYTES);
  loader(path.c_str());
  Bytes bytes;
  for (uint8_t* bank : banks)
    bytes.insert(bytes.end(), bank, bank + static_cast<size_t>(bank_rows) * ROW_UNIT_BYTES);
  return bytes;
}

// True when `peer` leaves the store as load_picture does for each of the
// files `names`.
bool peer_stores_same(bool (*peer)(const char*), std::initializer_list<const char*> names) {
  for (const char* n : names) {
    const std::string& path = world().paths.at(n);
    if (stored_after([](const char* p) { load_picture(p); }, path) != stored_after(peer, path))
      return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (const Size& size : SIZES) {
    const std::string tag = size.tag;
    for (int bits : {1, 4, 8, 24})
      files.push_back("B" + std::to_string(bits) + "_" + tag + ".BMP");
    files.push_back("RAW" + tag + ".MGB");
    files.push_back("RLE" + tag + ".MGB");
  }
  std::vector<benchmark::internal::Benchmark*> all;
  for (const std::string& n : files) {
    all.push_back(benchmark::RegisterBenchmark(("load/" + n).c_str(),
                                               [n](benchmark::State& s) { load(s, n); }));
    all.push_back(benchmark::RegisterBenchmark(("read/" + n).c_str(),
                                               [n](benchmark::State& s) { read_floor(s, n); }));
    if (n.find("4096") != std::string::npos && n.rfind("RLE", 0) != 0) {
      all.push_back(benchmark::RegisterBenchmark(("stored/" + n).c_str(),
                                                 [n](benchmark::State& s) { stored_floor(s, n); }));
    }
    if (n.rfind("RLE", 0) == 0) {
      all.push_back(benchmark::RegisterBenchmark(("walk/" + n).c_str(),
                                                 [n](benchmark::State& s) { walk(s, n); }));
    }
    if ((n.rfind("B24", 0) == 0 && peer_avx2_available()) || n.rfind("RLE", 0) == 0) {
      all.push_back(benchmark::RegisterBenchmark(("peer/" + n).c_str(),
                                                 [n](benchmark::State& s) { peer(s, n); }));
    }
  }
  all.push_back(
      benchmark::RegisterBenchmark("viewport/plain", [](benchmark::State& s) { viewport(s, 0); }));
  all.push_back(
      benchmark::RegisterBenchmark("viewport/wrap", [](benchmark::State& s) { viewport(s, 3); }));
  all.push_back(benchmark::RegisterBenchmark("viewport/memcpy", copy_floor));
  // Medians of repetitions run in random order, so that a case and its
  // floor see the same moments of a busy machine.
  for (benchmark::internal::Benchmark* b : all)
    b->Repetitions(7)->ReportAggregatesOnly(true)->MinTime(0.05);
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  const bool same =
      !peer_avx2_available() || peer_stores_same(peer_load_bmp24, {"B24_640.BMP", "B24_4096.BMP"});
  const bool same_runs = peer_stores_same(peer_load_runs, {"RLE640.MGB", "RLE4096.MGB"});

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nbuild %s; CPU %s; vector features: %s; rows converted with %s\n",
              VISTRELL_BUILD_TYPE, cpu_model().c_str(), vector_features().c_str(),
              convert_row_target());
  if (!peer_avx2_available())
    std::printf("no AVX2: the peer is not run\n");
  else
    std::printf("AVX2 peer stores the same bytes: %s\n", same ? "yes" : "NO");
  std::printf("run-length peer stores the same bytes: %s\n", same_runs ? "yes" : "NO");
  std::printf("median ratio to floor (goal)\n");
  for (const Pair& p : pairs) {
    const auto work = reporter.times.find(p.work);
    const auto floor = reporter.times.find(p.floor);
    if (work == reporter.times.end() || floor == reporter.times.end() || floor->second <= 0)
      continue;
    const double ratio = work->second / floor->second;
    if (p.goal > 0) {
      std::printf("%-22s %6.2fx  (goal %.1fx) %s\n", p.label, ratio, p.goal,
                  ratio <= p.goal ? "ok" : "OVER");
    } else {
      std::printf("%-22s %6.2fx  (no goal)\n", p.label, ratio);
    }
  }
  benchmark::Shutdown();
  return same && same_runs ? 0 : 1;
}
