// vistrell-library: builds and inspects UNISHELL.DLL, the shell's bitmap library.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/library/bitmap_library.h"

namespace {

// Runs one command on a bitmap library: write the built-in bitmaps to a file, or load a file and
// list what it holds, with the pixels drawn as text when asked. Status 2 means the arguments were
// wrong, and 1 that writing or loading failed, with the library code's reason on stderr.
constexpr const char* kUsage = "usage: vistrell-library --builtin OUT | --list FILE";

int bad_arguments(const std::string& why) {
  std::fprintf(stderr, "vistrell-library: %s (%s)\n", why.c_str(), kUsage);
  return 2;
}

// One character a pixel: ' ' white, '.' light grey, '+' dark grey, '#' black.
void print_bitmap(const vistrell::host::LibraryBitmap& b) {
  // A pixel's value is used directly as the index, so it must lie between 0 and 3.
  static constexpr char kShades[] = " .+#";
  for (int y = 0; y < b.height; ++y) {
    std::string line;
    for (int x = 0; x < b.width; ++x)
      line += kShades[b.pixel(x, y)];
    std::printf("  |%s|\n", line.c_str());
  }
}

} // namespace

int main(int argc, char** argv) {
  using namespace vistrell::host;
  // The views point into argv, which lasts for the whole run.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf(
        "%s\n"
        "  --builtin OUT   write the built-in battery and mains bitmaps to OUT\n"
        "  --list FILE     print the bitmaps of a library (--list FILE --draw: with pixels)\n",
        kUsage);
    return 0;
  }
  if (args.empty()) return bad_arguments("no command given");
  if (args[0] == "--builtin") {
    if (args.size() != 2) return bad_arguments("--builtin takes one output file");
    std::string error;
    if (!write_library(std::string(args[1]), builtin_bitmaps(), &error)) {
      std::fprintf(stderr, "vistrell-library: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (args[0] == "--list") {
    // --draw counts only as the third argument; anything else there is refused below.
    const bool draw = args.size() == 3 && args[2] == "--draw";
    if (args.size() != 2 && !draw) return bad_arguments("--list takes one library file");
    std::string error;
    auto lib = Library::load(std::string(args[1]), &error);
    if (!lib) {
      std::fprintf(stderr, "vistrell-library: %s\n", error.c_str());
      return 1;
    }
    for (const auto& b : lib->bitmaps()) {
      // The braces widen each number to the unsigned int that %u expects, and would not compile
      // for a type that could lose values.
      std::printf("%-8s %5u x %-5u format %u, %zu bytes\n", b.name.c_str(), unsigned{b.width},
                  unsigned{b.height}, unsigned{b.format}, b.bits.size());
      if (draw) print_bitmap(b);
    }
    return 0;
  }
  return bad_arguments("unknown command " + std::string(args[0]));
}
