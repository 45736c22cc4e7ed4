/*
 * Loads a bounded amount of text into memory, from a path or from a descriptor that is already
 * open. The path route opens the file, checks it through the descriptor and then uses the same
 * reading loop as the stream route, so the file checked is the file read. Descriptors opened here
 * are closed on every return, while one passed in by a caller stays open. Failures write to *why
 * without a null test, so callers must pass a real string.
 */
#include "host/common/small_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrell::host {
namespace {

// An open descriptor, closed when dropped.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Two copies would close the same number twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

std::string size_text(std::size_t bytes) {
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                    : std::to_string(bytes) + " bytes";
}

// Opens path for reading without blocking and checks that it is a regular
// file; -1 (and *why) otherwise. st receives its status.
int open_regular(const std::filesystem::path& path, struct stat& st, std::string* why) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace

bool is_readable_regular_file(const std::filesystem::path& path, std::string* why) {
  struct stat st {};
  const Descriptor fd(open_regular(path, st, why));
  return fd.get() >= 0;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string* why) {
  struct stat st {};
  const Descriptor fd(open_regular(path, st, why));
  if (fd.get() < 0) return std::nullopt;
  // Refuses by the stated size before reading; the loop still counts, since a file can grow
  // meanwhile.
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    *why = "larger than " + size_text(max_bytes);
    return std::nullopt;
  }
  return read_small_stream(fd.get(), max_bytes, why);
}

std::optional<std::string> read_small_stream(int fd, std::size_t max_bytes, std::string* why) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = std::strerror(errno);
      return std::nullopt;
    }
    // Tested before the append, so text never passes the bound. Exactly max_bytes is accepted.
    if (text.size() + static_cast<std::size_t>(n) > max_bytes) {
      *why = "larger than " + size_text(max_bytes);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

} // namespace vistrell::host
