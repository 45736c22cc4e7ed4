// The shell's bitmap library: service 108 tells the size, width, height and
// format of a named bitmap of a library file; service 92 copies its bits
// into the program's buffer and keeps a copy for a bitmap object.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/services/service_args.h"

namespace vistrell::host {

class Bitmaps;
struct LibraryBitmap;

// Opens the file a DOS path (code page 932) names for reading, confined to
// its drive: a descriptor the caller closes, or -1.
using DosFileOpener = std::function<int(std::string_view)>;

class LibraryService {
public:
  // Bitmaps of this many bytes or more are refused: the program's buffers
  // are smaller.
  static constexpr uint32_t size_limit = 0x10000;

  // `open` opens the library file (empty: none is found); loaded bits go
  // to `bitmaps`.
  LibraryService(DosFileOpener open, Bitmaps& bitmaps);
  ~LibraryService();
  LibraryService(const LibraryService&) = delete;
  LibraryService& operator=(const LibraryService&) = delete;

  // Service 108 (library, name, &size, &width, &height, &format): 1 with the
  // four filled, or 0. A failed answer forgets the size told before for
  // that library and name.
  int32_t info(const ServiceArgs& args);
  // Service 92 (library, name, buffer): copies the bitmap's bits into the
  // buffer and answers a token for them, or 0. It writes at most the size
  // that service 108 last told for this library and name (nothing when it
  // told none), and at most the size of its latest answer for any library:
  // the program makes its buffer from that one and may copy from another
  // drive.
  int32_t load_bits(const ServiceArgs& args);

private:
  struct CachedLibrary;
  const LibraryBitmap* find(std::string_view library, std::string_view name);

  DosFileOpener open_;
  Bitmaps& bitmaps_;
  std::unique_ptr<CachedLibrary> cache_; // the library file last read
  std::map<std::string, uint32_t> told_; // "LIBRARY|NAME" -> size told by 108
  std::optional<uint32_t> latest_told_;  // size of the latest answer that told one
};

} // namespace vistrell::host
