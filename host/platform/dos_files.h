// The DOS file streams of the emulated handheld: files on mapped drives,
// text mode with CR LF line ends on disk and LF in memory, positions that
// are byte offsets of the file in both modes.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "device/platform.h" // dos_file, FILE_SEEK_*, FILE_EOF
#include "host/platform/drives.h"
#include "host/platform/script_watch.h"

namespace vistrell::host {

class FileLayer {
public:
  explicit FileLayer(const Drives& drives) : drives_(drives) {}
  ~FileLayer(); // closes every file still open
  FileLayer(const FileLayer&) = delete;
  FileLayer& operator=(const FileLayer&) = delete;

  // Opens a DOS path. Modes: "r", "w", "a" (text) and "rb", "wb", "ab"
  // (bytes), each also with "+" ("r+", "rb+", "r+b", ...). nullptr when the
  // mode is unknown, the path does not resolve, the file cannot be opened,
  // or a failure was asked for with fail_next_opens().
  dos_file* open(std::string_view dos_path, std::string_view mode);
  // Closes a file of this layer; 0, or -1 when writing the buffer failed or
  // the file is not one of this layer's (then nothing is done). nullptr is
  // ignored and gives 0.
  int16_t close(dos_file* file);
  // A read-only descriptor of the regular file a DOS path names, opened in
  // the same walk that keeps open() on the drive (no link leads off it, no
  // device or FIFO is opened); -1 when there is none. The caller closes it.
  int open_descriptor(std::string_view dos_path) const;

  uint32_t read(void* buffer, uint32_t bytes, dos_file* file);
  uint32_t write(const void* buffer, uint32_t bytes, dos_file* file);
  int16_t getc(dos_file* file);
  int16_t ungetc(int16_t byte, dos_file* file);
  char* gets(char* buffer, int16_t size, dos_file* file);
  int16_t seek(dos_file* file, int32_t offset, int16_t whence);
  int32_t tell(dos_file* file);

  // Gives file `from` the name `to` (replacing `to` in one step): the
  // file's bytes are synced to the disk first and the folder after.
  int16_t replace(std::string_view from, std::string_view to);
  int16_t remove(std::string_view dos_path);

  // The next `count` opens fail as if the files were missing.
  void fail_next_opens(int count) { fail_opens_ = count > 0 ? count : 0; }
  // Files opened and not yet closed.
  std::size_t open_files() const { return open_.size(); }
  // Opens asked for since construction, failed ones included.
  uint64_t open_calls() const { return open_calls_; }
  // Called with the DOS path of every file opened from now on (empty: none).
  void watch_opens(std::function<void(std::string_view dos_path)> observer) {
    opened_ = std::move(observer);
  }
  // Called whenever what a drive holds may have changed: after a file
  // opened for writing is closed, and after a replace or remove that was
  // carried out (empty: nobody). A frontend that keeps files elsewhere
  // (the browser's storage) stores them then.
  void watch_stores(std::function<void()> observer) { stored_ = std::move(observer); }
  // The script the program plays, as far as its opens and reads show it.
  const PlayingScript& playing() const { return watch_.playing(); }

private:
  bool owns(dos_file* file) const { return file != nullptr && open_.count(file) != 0; }

  const Drives& drives_;
  std::unordered_set<dos_file*> open_; // files of this layer not yet closed
  int fail_opens_ = 0;                 // opens left to fail on purpose
  uint64_t open_calls_ = 0;
  std::function<void(std::string_view)> opened_;
  std::function<void()> stored_;
  ScriptWatch watch_;
};

} // namespace vistrell::host
