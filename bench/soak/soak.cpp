// Long runs of the whole program with random keys from a fixed seed, to see
// that memory and descriptors stay flat: the built-in demo and a generated
// movie of 40 slots of large pictures, headless for a span of virtual time
// or in the window (SDL's offscreen driver without a display) for a span of
// real time. Prints, per run, virtual hours per real second (headless),
// resident and peak memory and open descriptors at the start and the end.
//
//   soak headless [HOURS] [SEED]    (default 24 virtual hours, seed 1)
//   soak window [SECONDS] [SEED]    (default 120 real seconds, seed 1)
//
// Everything is written below a fresh temporary folder, which goes at the end.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "frame/main.h"
#include "host/cli/demo_drives.h"
#include "host/frontend/input.h"
#include "host/machine/machine.h"
#include "host/platform/handheld_platform.h"
#include "state/state.h"
#ifdef VISTRELL_SOAK_WINDOW
#include <SDL.h>

#include "host/window/window_frontend.h"
#endif

namespace {

namespace fs = std::filesystem;
using namespace vistrell::host;

constexpr int movie_slots = 40;
const std::string software_folder = "登録ｿﾌﾄ"; // holds the memory file

// Resident and peak resident memory in KiB (/proc/self/status).
struct Memory {
  long rss_kb = -1;
  long peak_kb = -1;
};
Memory memory_now() {
  Memory m;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peak_kb = std::atol(line.c_str() + 6);
  }
  return m;
}

// Open descriptors of the process, the one that counts them not included.
int open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n - 1;
}

struct Sample {
  Memory memory;
  int descriptors = 0;
};
Sample sample() { return {memory_now(), open_descriptors()}; }

// The run's temporary folder, removed when it goes.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vistrell-soak-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "soak: no temporary folder\n");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "soak: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

// A raw MGB picture of noise (four levels), seeded so that each differs.
std::string noisy_mgb(uint32_t width, uint32_t height, uint32_t seed) {
  std::string bytes;
  for (const uint32_t field : {uint32_t{0}, width, height})
    for (int b = 0; b < 4; ++b)
      bytes.push_back(static_cast<char>((field >> (8 * b)) & 0xFF));
  std::minstd_rand noise(seed);
  const std::size_t size = static_cast<std::size_t>((width + 3) / 4) * height;
  for (std::size_t i = 0; i < size; ++i)
    bytes.push_back(static_cast<char>(noise() & 0xFF));
  return bytes;
}

// prefix, the number, suffix: "P7.MGB".
std::string numbered(const char* prefix, int n, const char* suffix) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d%s", prefix, n, suffix);
  return name;
}

// Drive D: of the generated movie: a list of 40 slots, each a script that
// shows two of ten large pictures, scrolls, waits and sounds a short tone.
void write_movie(const fs::path& d) {
  const uint32_t sizes[][2] = {{4096, 240}, {1600, 1008}, {640, 480}, {4000, 252}, {2048, 600}};
  for (uint32_t p = 0; p < 10; ++p) {
    const auto& s = sizes[p % 5];
    write_file(d / "M" / numbered("P", static_cast<int>(p), ".MGB"), noisy_mgb(s[0], s[1], p + 1));
  }
  std::string list;
  for (int slot = 0; slot < movie_slots; ++slot) {
    const std::string name = numbered("S", slot, ".TXT");
    list += "D:\\M\\";
    list += name;
    list += "\r\n";
    const std::string a = numbered("P", slot % 10, ".MGB");
    const std::string b = numbered("P", (slot * 7 + 3) % 10, ".MGB");
    std::string script = a;
    script += " x:c y:c\r\n-2\r\n-x x:4,3 y2,2 1\r\n-3\r\n";
    script += b;
    script += " x=0 y=0\r\n-b 440,1\r\n-4\r\n";
    write_file(d / "M" / name, script);
  }
  write_file(d / "DATA" / "VISTRELL" / "VISTRELL.TXT", list);
}

struct Scenario {
  const char* name;
  std::map<char, fs::path> drives;
  std::string program;
};

// The two scenarios, their drives made below `base`.
std::vector<Scenario> scenarios(const fs::path& base) {
  std::vector<Scenario> out;
  const fs::path demo_d = base / "demo-D";
  fs::create_directories(demo_d / software_folder);
  const fs::path demo_a = demo_drive_a_folder();
  std::error_code ec;
  if (fs::is_directory(demo_a, ec)) {
    out.push_back({"demo", {{'A', demo_a}, {'D', demo_d}}, "A:\\VISTR10.EXE"});
  } else {
    std::fprintf(stderr, "soak: no built-in demo at %s (build the vistrell_demo target); skipped\n",
                 demo_a.c_str());
  }
  const fs::path movie_d = base / "movie-D";
  fs::create_directories(movie_d / software_folder);
  write_movie(movie_d);
  out.push_back({"movie40", {{'D', movie_d}}, "D:\\VISTR10.EXE"});
  return out;
}

// Program keys the random presses choose from; hand-overs (ESC, HOME) come
// back by themselves headless, and by the next key in the window.
const uint16_t program_keys[] = {KEY_ENTER,  KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_LEFT,   KEY_RIGHT,
                                 KEY_UP,     KEY_DOWN,    KEY_ESC,       KEY_HOME,   KEY_TITLE,
                                 KEY_F1,     KEY_F1 + 1,  KEY_F1 + 2,    KEY_F1 + 3, KEY_F1 + 4,
                                 KEY_F1 + 5, KEY_F1 + 6,  KEY_F1 + 7,    KEY_F1 + 8, KEY_F10};

void print_sample(const char* when, const Sample& s) {
  std::printf("  %-5s rss %7ld KiB  peak %7ld KiB  descriptors %d\n", when, s.memory.rss_kb,
              s.memory.peak_kb, s.descriptors);
}

int run_headless(const Scenario& scenario, double hours, uint32_t seed) {
  const uint64_t span_ms = static_cast<uint64_t>(hours * 3600.0 * 1000.0);
  MachineOptions options;
  options.drives = scenario.drives;
  options.text = false;
  options.builtin_library = true;
  options.trace_in_memory = false;
  options.until_ms = span_ms;
  options.limit_ms = span_ms + 1000;
  std::mt19937 random(seed);
  std::uniform_int_distribution<uint64_t> pause(1000, 20000);
  std::uniform_int_distribution<std::size_t> which(0, std::size(program_keys) - 1);
  std::uniform_int_distribution<int> modifier(0, 3);
  for (uint64_t t = pause(random); t < span_ms; t += pause(random)) {
    InputEvent e;
    e.t_ms = t;
    e.key = program_keys[which(random)];
    const int m = modifier(random);
    e.shift = m == 1 || m == 3;
    e.ctrl = m == 2 || m == 3;
    options.events.push_back(e);
  }
  const std::size_t presses = options.events.size();

  reset_program_state();
  const Sample start = sample();
  std::string error;
  auto machine = Machine::create(std::move(options), &error);
  if (!machine) {
    std::fprintf(stderr, "soak: %s\n", error.c_str());
    return 1;
  }
  const auto begun = std::chrono::steady_clock::now();
  const int status = machine->run(vistrell_main, {scenario.program});
  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  const double virtual_h = static_cast<double>(machine->frontend().now_ms()) / 3.6e6;
  const Sample end = sample();
  const std::size_t left_open = machine->platform().files().open_files();
  const uint64_t opens = machine->platform().files().open_calls();
  machine.reset();
  std::printf("%s headless: %.2f virtual hours, %zu key presses, %llu file opens, in %.1f real s: "
              "%.2f virtual h/s, exit %d, files left open %zu\n",
              scenario.name, virtual_h, presses, static_cast<unsigned long long>(opens), real_s,
              virtual_h / real_s, status, left_open);
  print_sample("start", start);
  print_sample("end", end);
  return status == 0 && left_open == 0 ? 0 : 1;
}

#ifdef VISTRELL_SOAK_WINDOW
// Presses random desktop keys into SDL's queue until told to stop.
void press_keys(std::atomic<bool>& stop, uint32_t seed, std::atomic<uint64_t>& presses) {
  const SDL_Keycode desktop_keys[] = {
      SDLK_RETURN, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN,
      SDLK_ESCAPE, SDLK_HOME,   SDLK_t,        SDLK_F1,   SDLK_F2,    SDLK_F3, SDLK_F4,
      SDLK_F5,     SDLK_F6,     SDLK_F7,       SDLK_F8,   SDLK_F9,    SDLK_F10};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pause_ms(50, 600);
  std::uniform_int_distribution<std::size_t> which(0, std::size(desktop_keys) - 1);
  while (!stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    const SDL_Keycode key = desktop_keys[which(random)];
    for (const Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
      SDL_Event e{};
      e.type = type;
      e.key.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      SDL_PushEvent(&e);
    }
    ++presses;
  }
}

int run_window(const Scenario& scenario, double seconds, uint32_t seed, const fs::path& base) {
  WindowOptions window;
  window.scale = 1;
  window.snapshot_folder = base;
  std::string error;
  MachineOptions options;
  options.frontend = make_window_frontend(window, &error);
  if (!options.frontend) {
    std::fprintf(stderr, "soak: no window: %s\n", error.c_str());
    return 1;
  }
  options.drives = scenario.drives;
  options.text = false;
  options.trace_in_memory = false;
  reset_program_state();
  auto machine = Machine::create(std::move(options), &error);
  if (!machine) {
    std::fprintf(stderr, "soak: %s\n", error.c_str());
    return 1;
  }
  machine->shell().close_at(static_cast<uint64_t>(seconds * 1000.0));
  const Sample start = sample();
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> presses{0};
  std::thread keys(press_keys, std::ref(stop), seed, std::ref(presses));
  const auto begun = std::chrono::steady_clock::now();
  const int status = machine->run(vistrell_main, {scenario.program});
  const double real_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  stop = true;
  keys.join();
  const Sample end = sample();
  const std::size_t left_open = machine->platform().files().open_files();
  const uint64_t opens = machine->platform().files().open_calls();
  machine.reset();
  std::printf(
      "%s window: %.1f real s, %llu key presses, %llu file opens, exit %d, files left open %zu\n",
      scenario.name, real_s, static_cast<unsigned long long>(presses.load()),
      static_cast<unsigned long long>(opens), status, left_open);
  print_sample("start", start);
  print_sample("end", end);
  return status == 0 && left_open == 0 ? 0 : 1;
}
#endif

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "headless" && mode != "window") {
    std::fprintf(stderr, "usage: soak headless [HOURS] [SEED] | soak window [SECONDS] [SEED]\n");
    return 2;
  }
  const double span = argc > 2 ? std::atof(argv[2]) : (mode == "headless" ? 24.0 : 120.0);
  const uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1u;
  if (span <= 0) {
    std::fprintf(stderr, "soak: the span must be positive\n");
    return 2;
  }
  const TempFolder temp;
  int bad = 0;
  for (const Scenario& s : scenarios(temp.path())) {
    if (mode == "headless") {
      bad |= run_headless(s, span, seed);
    } else {
#ifdef VISTRELL_SOAK_WINDOW
      bad |= run_window(s, span, seed, temp.path());
#else
      std::fprintf(stderr, "soak: this build has no window frontend\n");
      return 2;
#endif
    }
    std::fflush(stdout);
  }
  return bad;
}
