// vistrell: the program on the emulated handheld (see docs/command-line.md).
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "checker/picture_verdict.h"
#include "frame/main.h"
#include "host/cli/launcher.h"

int main(int argc, char** argv) {
  // The host's own failures (no memory left, a library's exception) end the
  // run with one line instead of an abort.
  constexpr int host_failure = 3;
  try {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return vistrell::host::run_launcher(args, &vistrell_main, std::cout, std::cerr,
                                        &vistrell::checker::loader_verdict);
  } catch (const std::bad_alloc&) {
    std::cerr << "vistrell: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "vistrell: " << e.what() << '\n';
  }
  return host_failure;
}
