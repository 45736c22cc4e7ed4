#include "host/services/library_service.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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
  dev_t device = 0; // the file read, and its state then
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::optional<Library> library;

  bool same(const struct stat& st) const {
    return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
           modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec;
  }
};

namespace {

// The whole file behind `fd`, up to `limit` bytes; nullopt on a read error
// or a larger file.
std::optional<std::vector<uint8_t>> read_all(int fd, std::size_t limit) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

// A library larger than this is no library the shell reads.
constexpr std::size_t library_file_limit = 64u << 20;

} // namespace

LibraryService::LibraryService(DosFileOpener open, Bitmaps& bitmaps)
    : open_(std::move(open)), bitmaps_(bitmaps) {}

LibraryService::~LibraryService() = default;

const LibraryBitmap* LibraryService::find(std::string_view library, std::string_view name) {
  if (!open_ || library.empty() || name.empty()) return nullptr;
  // The file is read through the descriptor its confined open gave, so
  // nothing swapped in after the walk is read instead.
  const int fd = open_(library);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  if (!cache_ || !cache_->same(st)) {
    cache_ = std::make_unique<CachedLibrary>();
    cache_->device = st.st_dev;
    cache_->inode = st.st_ino;
    cache_->size = st.st_size;
    cache_->modified = st.st_mtim;
    std::string error;
    if (const auto bytes = read_all(fd, library_file_limit))
      cache_->library = Library::parse(*bytes, &error);
  }
  ::close(fd);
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
