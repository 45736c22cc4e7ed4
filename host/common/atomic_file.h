// Output files written whole or not at all: the bytes go to a temporary
// file beside the target, which takes the target's name only once every
// byte is written, so a failed write never leaves a short or empty file.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace vistrell::host {

// Calls `write` with a temporary file in the folder of `path` and, when it
// returns true and the bytes are flushed and synced, renames that file to
// `path` (replacing what was there). Otherwise the temporary file is
// removed and `path` is left as it was. A link is followed to its target;
// a path that is neither missing nor a regular file (a device such as
// /dev/null) is written in place. false with one line "PATH: why" in
// *error (`write` may set *error itself; errno is used otherwise).
bool write_file_atomically(const std::filesystem::path& path,
                           const std::function<bool(std::FILE*, std::string*)>& write,
                           std::string* error);

// A file written a piece at a time over a longer while (a recording), with
// the same promise: until commit() the bytes go to a temporary file beside
// `path` (or straight to a device such as /dev/null), and a file dropped
// without commit() is removed, leaving `path` as it was.
class AtomicFile {
public:
  // Opens the temporary file; file() is nullptr and *error says why when
  // it cannot be made.
  AtomicFile(const std::filesystem::path& path, std::string* error);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  std::FILE* file() const { return out_; }
  // Flushes, syncs and renames the file to its path; false with one line
  // "PATH: why" in *error (`why`, when given, is the writer's own reason).
  // The file is closed either way.
  bool commit(std::string* error, const std::string& why = "");
  // Closes and removes the temporary file without touching `path`.
  void discard();

private:
  std::filesystem::path path_;   // as given, for messages
  std::filesystem::path target_; // what the rename replaces
  std::string temporary_;        // empty when written in place
  std::FILE* out_ = nullptr;
  int fd_ = -1;
};

// The same for bytes held in memory.
bool write_bytes_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* error);

} // namespace vistrell::host
