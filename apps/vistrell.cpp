// vistrell: the program on the emulated handheld (see docs/command-line.md).
#include <iostream>
#include <string_view>
#include <vector>

#include "frame/main.h"
#include "host/cli/launcher.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return vistrell::host::run_launcher(args, &vistrell_main, std::cout, std::cerr);
}
