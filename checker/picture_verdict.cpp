/*
 * Runs one picture through load_picture under a temporary platform, then compares the size left in
 * the loader's globals with the size read from the file itself.
 */
#include "checker/picture_verdict.h"

#include "host/common/cp932.h"
#include "host/platform/handheld_platform.h"
#include "host/tools/bmp_diagnosis.h"
#include "images/bmp.h"
#include "images/image_store.h"

namespace vistrell::checker {

host::PictureVerdict loader_verdict(const std::filesystem::path& file) {
  host::PictureVerdict verdict;
  const auto name = host::utf8_to_cp932(file.filename().string());
  // A name without a code page 932 form cannot be given to the loader, so the verdict keeps its
  // defaults.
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
    // Result 0 alone is not enough: a 700-pixel-wide file left at image_width 640 is not whole.
    verdict.loads_whole =
        result == 0 && size && size->width == image_width && size->height == image_height;
  }
  release_image_store();
  image_width = image_height = 0;
  load_refusal = REFUSED_NOTHING;
  return verdict;
}

} // namespace vistrell::checker
