// vistrell: the program on the emulated handheld (see docs/command-line.md).
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "device/picture_refusal.h"
#include "frame/main.h"
#include "host/cli/launcher.h"
#include "host/common/cp932.h"
#include "host/platform/handheld_platform.h"
#include "host/tools/bmp_diagnosis.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace {

// How the program's own loader takes a picture file: on a platform of its
// own, the file's folder as drive C:, into a store reserved for it. The
// loader's globals are put back as a fresh program finds them.
vistrell::host::PictureVerdict check_picture(const std::filesystem::path& file) {
  namespace host = vistrell::host;
  host::PictureVerdict verdict;
  const auto name = host::utf8_to_cp932(file.filename().string());
  if (!name) return verdict;
  host::Platform platform;
  host::PlatformScope scope(platform);
  std::error_code ec;
  if (!platform.drives().map('C', std::filesystem::absolute(file, ec).parent_path(), nullptr))
    return verdict;
  if (reserve_image_store() == 0) {
    const int32_t result = load_picture(("C:\\" + *name).c_str());
    const auto size = host::picture_file_size(file);
    verdict.width = image_width;
    verdict.height = image_height;
    verdict.loads_whole =
        result == 0 && size && size->width == image_width && size->height == image_height;
  }
  release_image_store();
  image_width = image_height = 0;
  load_refusal = REFUSED_NOTHING;
  return verdict;
}

} // namespace

int main(int argc, char** argv) {
  // The host's own failures (no memory left, a library's exception) end the
  // run with one line instead of an abort.
  constexpr int host_failure = 3;
  try {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return vistrell::host::run_launcher(args, &vistrell_main, std::cout, std::cerr, &check_picture);
  } catch (const std::bad_alloc&) {
    std::cerr << "vistrell: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "vistrell: " << e.what() << '\n';
  }
  return host_failure;
}
