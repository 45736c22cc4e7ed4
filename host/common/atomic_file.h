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

// The same for bytes held in memory.
bool write_bytes_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* error);

} // namespace vistrell::host
