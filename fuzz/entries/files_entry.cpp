// Sequences of opens, writes, reads, seeks, closes, replaces and removes
// through the file layer, on a drive whose host files may grow only so far:
// beyond that limit a write fails as on a full disk, so the layer's answers
// to failed flushes are reached too.
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "fuzz/entries/entries.h"
#include "fuzz/entries/temp_folder.h"
#include "host/platform/dos_files.h"
#include "host/platform/drives.h"

namespace vistrell::fuzz {

namespace fs = std::filesystem;

namespace {

// No host file of the process grows past this; writes beyond it fail.
constexpr rlim_t file_size_limit = 192 * 1024;
// Operations per input, so that one input stays quick.
constexpr std::size_t max_operations = 64;

const std::array<std::string_view, 5> names = {"C:\\A.TXT", "C:\\B.BIN", "C:\\SUB\\C.TXT",
                                               "C:\\A.TM$", "C:\\SUB"};
const std::array<std::string_view, 16> modes = {"r",   "w",   "a",   "rb",  "wb",  "ab",
                                                "r+",  "w+",  "a+",  "rb+", "wb+", "ab+",
                                                "r+b", "w+b", "a+b", "x"};

// A drive folder with a sub-folder, and beside it a folder the layer must
// never write into.
class FilesDrive {
public:
  FilesDrive() {
    fs::create_directories(base_ / "drive" / "SUB");
    fs::create_directories(base_ / "outside");
    if (!drives_.map('C', base_ / "drive", nullptr)) std::abort();
    // A failed write must come back as an error, not as a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > file_size_limit)) {
      limit.rlim_cur = file_size_limit;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  host::Drives& drives() { return drives_; }
  const fs::path& base() const { return folder_.path(); }

  // Removes what the last input left on the drive.
  void clear() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base_ / "drive", ec)) {
      if (e.path().filename() != "SUB") fs::remove_all(e.path(), ec);
    }
    for (const auto& e : fs::directory_iterator(base_ / "drive" / "SUB", ec))
      fs::remove_all(e.path(), ec);
    fs::create_directories(base_ / "drive" / "SUB", ec);
  }

private:
  TempFolder folder_{"vistrell-fuzz-files"};
  const fs::path& base_ = folder_.path();
  host::Drives drives_;
};

// Reads the input a byte at a time; zeros once it is used up.
class Cursor {
public:
  Cursor(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t word() { return static_cast<uint32_t>(byte()) | static_cast<uint32_t>(byte()) << 8; }

private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Slot {
  dos_file* file = nullptr;
  bool binary_in_place = false; // binary, not appending: tell follows writes exactly
};

} // namespace

int files_entry(const uint8_t* data, std::size_t size) {
  static FilesDrive drive;
  drive.clear();
  host::FileLayer layer(drive.drives());
  std::array<Slot, 4> slots{};
  std::vector<uint8_t> buffer;
  Cursor in(data, size);

  int bad = 0;
  for (std::size_t op = 0; op < max_operations && !in.done() && bad == 0; ++op) {
    const uint8_t code = in.byte();
    Slot& slot = slots[code >> 6];
    switch (code % 10) {
    case 0: { // open
      const uint8_t which = in.byte();
      if (slot.file != nullptr) layer.close(slot.file);
      const std::string_view mode = modes[which >> 4];
      slot.file = layer.open(names[(which & 0x0F) % names.size()], mode);
      slot.binary_in_place = mode.find('b') != std::string_view::npos && mode[0] != 'a';
      if (mode == "x" && slot.file != nullptr) bad = 1;
      break;
    }
    case 1: { // write up to 4 x 64 KiB: past the buffer and past the size limit
      const uint32_t length = in.word();
      const uint32_t count = length * (1u + in.byte() % 4u);
      const uint8_t fill = in.byte();
      buffer.resize(count);
      for (uint32_t i = 0; i < count; ++i)
        buffer[i] = (i % 61 == 60) ? '\n' : static_cast<uint8_t>(fill + i);
      const int32_t before = layer.tell(slot.file);
      const uint32_t written = layer.write(buffer.data(), count, slot.file);
      if (written > count) bad = 2;
      if (slot.file != nullptr && slot.binary_in_place && written == count && before >= 0 &&
          layer.tell(slot.file) != before + static_cast<int32_t>(count))
        bad = 3;
      break;
    }
    case 2: { // read
      const uint32_t length = in.word();
      const uint32_t count = length * (1u + in.byte() % 2u);
      buffer.assign(count, 0);
      if (layer.read(buffer.data(), count, slot.file) > count) bad = 4;
      break;
    }
    case 3: { // seek
      const int16_t whence = static_cast<int16_t>(in.byte() % 4);
      const uint32_t low = in.word();
      const int32_t offset = static_cast<int32_t>(low | in.word() << 16);
      const int16_t result = layer.seek(slot.file, offset, whence);
      if (result == 0 && whence == FILE_SEEK_SET && layer.tell(slot.file) != offset) bad = 5;
      break;
    }
    case 4:
      if (layer.tell(slot.file) < -1) bad = 6;
      break;
    case 5: { // a byte out and back
      const int16_t c = layer.getc(slot.file);
      if (c < FILE_EOF || c > 255) bad = 7;
      if (c != FILE_EOF && layer.ungetc(c, slot.file) != c) bad = 8;
      if (c != FILE_EOF && layer.getc(slot.file) != c) bad = 9;
      break;
    }
    case 6: { // a line into a buffer of any size the program may give
      const int16_t room = static_cast<int16_t>(static_cast<int8_t>(in.byte()));
      std::array<char, 130> line{};
      line.fill('\x7F');
      if (room > 0 && layer.gets(line.data(), room, slot.file) != nullptr) {
        bool ended = false;
        for (int16_t i = 0; i < room && !ended; ++i)
          ended = line[static_cast<std::size_t>(i)] == '\0';
        if (!ended) bad = 10;
        if (line[static_cast<std::size_t>(room)] != '\x7F') bad = 11;
      }
      break;
    }
    case 7:
      layer.close(slot.file);
      slot.file = nullptr;
      break;
    case 8: {
      const uint8_t which = in.byte();
      layer.replace(names[(which & 0x0F) % names.size()], names[(which >> 4) % names.size()]);
      break;
    }
    default:
      layer.remove(names[in.byte() % names.size()]);
      break;
    }
  }
  for (Slot& s : slots) {
    layer.close(s.file);
    s.file = nullptr;
  }
  if (bad == 0 && layer.open_files() != 0) bad = 12;
  std::error_code ec;
  if (bad == 0 && !fs::is_empty(drive.base() / "outside", ec)) bad = 13;
  return bad;
}

} // namespace vistrell::fuzz
