#include "host/services/library_service.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "host/common/ascii.h"
#include "host/library/bitmap_library.h"
#include "host/services/bitmaps.h"

namespace vistrell::host {

namespace {

// The key of a library's bitmap: both names, ASCII case ignored.
std::string told_key(std::string_view library, std::string_view name) {
  return ascii_upper(library) + '|' + ascii_upper(name);
}

} // namespace

// The library file last read, kept while its size and time stay the same.
struct LibraryService::CachedLibrary {
  std::filesystem::path path;
  std::filesystem::file_time_type stamp;
  std::uintmax_t size = 0;
  std::optional<Library> library;
};

LibraryService::LibraryService(DosPathResolver resolve, Bitmaps& bitmaps)
    : resolve_(std::move(resolve)), bitmaps_(bitmaps) {}

LibraryService::~LibraryService() = default;

const LibraryBitmap* LibraryService::find(std::string_view library, std::string_view name) {
  if (!resolve_ || library.empty() || name.empty()) return nullptr;
  const auto path = resolve_(library);
  if (!path) return nullptr;
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(*path, ec);
  if (ec) return nullptr;
  const auto size = std::filesystem::file_size(*path, ec);
  if (ec) return nullptr;
  if (!cache_ || cache_->path != *path || cache_->stamp != stamp || cache_->size != size) {
    cache_ = std::make_unique<CachedLibrary>();
    cache_->path = *path;
    cache_->stamp = stamp;
    cache_->size = size;
    std::string error;
    cache_->library = Library::load(*path, &error);
  }
  if (!cache_->library) return nullptr;
  return cache_->library->find(name);
}

int32_t LibraryService::info(const ServiceArgs& a) {
  if (a.count < 6) return 0;
  const std::string key = told_key(a.text(0), a.text(1));
  told_.erase(key);
  const LibraryBitmap* bitmap = find(a.text(0), a.text(1));
  if (bitmap == nullptr) return 0;
  const std::size_t size = bitmap->data_size();
  if (size == 0 || size >= size_limit) return 0;
  if (auto* p = a.record<uint32_t>(2)) *p = static_cast<uint32_t>(size);
  if (auto* p = a.record<uint16_t>(3)) *p = bitmap->width;
  if (auto* p = a.record<uint16_t>(4)) *p = bitmap->height;
  if (auto* p = a.record<uint16_t>(5)) *p = bitmap->format;
  told_[key] = static_cast<uint32_t>(size);
  latest_told_ = static_cast<uint32_t>(size);
  return 1;
}

int32_t LibraryService::load_bits(const ServiceArgs& a) {
  auto* buffer = a.record<uint8_t>(2);
  if (a.count < 3 || buffer == nullptr || !latest_told_) return 0;
  // The buffer is as large as service 108 said; without that answer the
  // shell does not know how much it may write, and writes nothing.
  const auto told = told_.find(told_key(a.text(0), a.text(1)));
  if (told == told_.end()) return 0;
  const LibraryBitmap* bitmap = find(a.text(0), a.text(1));
  if (bitmap == nullptr || bitmap->bits.size() != bitmap->data_size()) return 0;
  const std::size_t n = std::min<std::size_t>({told->second, *latest_told_, bitmap->bits.size()});
  std::memcpy(buffer, bitmap->bits.data(), n);
  return bitmaps_.keep_loaded(
      bitmap->width, bitmap->height, bitmap->format,
      std::vector<uint8_t>(bitmap->bits.begin(),
                           bitmap->bits.begin() + static_cast<std::ptrdiff_t>(n)));
}

} // namespace vistrell::host
