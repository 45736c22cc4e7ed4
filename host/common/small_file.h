// Reading the small text files a user names on the command line (events,
// key maps) without trusting them: only regular files, opened without
// blocking (a FIFO never hangs the start), and never more than a bound.
#pragma once
#include "host/host_only.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vistrell::host {

// Whether `path` names a regular file that can be opened for reading.
// Opens without blocking and reads nothing. false with the reason in *why
// ("not a regular file", "no such file or directory", ...).
bool is_readable_regular_file(const std::filesystem::path& path, std::string* why);

// The whole of a regular file of at most max_bytes. std::nullopt with the
// reason in *why for anything else: a device, a FIFO, a folder, a larger
// file, a read error.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string* why);

// All of an already open descriptor (standard input, a pipe), refused once
// it passes max_bytes.
std::optional<std::string> read_small_stream(int fd, std::size_t max_bytes, std::string* why);

} // namespace vistrell::host
