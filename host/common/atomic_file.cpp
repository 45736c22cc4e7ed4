#include "host/common/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vistrell::host {
namespace {

// The file mode a plain fopen would give a new file.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

AtomicFile::AtomicFile(const std::filesystem::path& path, std::string* error)
    : path_(path), target_(path) {
  const auto fail = [&](int saved) {
    if (error) *error = path_.string() + ": " + std::strerror(saved);
  };
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe: nothing to replace, the bytes go straight to it.
    out_ = std::fopen(path.c_str(), "wb");
    if (out_ == nullptr) fail(errno);
    return;
  }
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target_ = resolved;
  }
  const std::filesystem::path folder =
      target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  std::string name = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(errno);
    return;
  }
  // mkostemp makes the file private; give it the mode of a fresh file, or
  // the mode of the file it replaces.
  struct stat old {};
  ::fchmod(fd, ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode());
  out_ = ::fdopen(fd, "wb");
  if (out_ == nullptr) {
    const int saved = errno;
    ::close(fd);
    ::unlink(name.c_str());
    fail(saved);
    return;
  }
  fd_ = fd;
  temporary_ = std::move(name);
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
  if (out_ != nullptr) std::fclose(out_);
  out_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool AtomicFile::commit(std::string* error, const std::string& why) {
  int saved = errno;
  bool ok = out_ != nullptr && why.empty();
  if (ok && (std::ferror(out_) != 0 || std::fflush(out_) != 0 || (fd_ >= 0 && ::fsync(fd_) != 0))) {
    ok = false;
    saved = errno;
  }
  if (out_ != nullptr && std::fclose(out_) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  out_ = nullptr;
  if (ok && !temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (ok) {
    temporary_.clear();
    return true;
  }
  discard();
  if (error) {
    *error = path_.string() + ": " +
             (!why.empty() ? why
              : saved != 0 ? std::strerror(saved)
                           : "cannot write the file");
  }
  return false;
}

bool write_file_atomically(const std::filesystem::path& path,
                           const std::function<bool(std::FILE*, std::string*)>& write,
                           std::string* error) {
  AtomicFile file(path, error);
  if (file.file() == nullptr) return false;
  std::string why;
  errno = 0;
  if (!write(file.file(), &why)) {
    const int saved = errno;
    if (why.empty()) why = saved != 0 ? std::strerror(saved) : "cannot write the file";
  }
  return file.commit(error, why);
}

bool write_bytes_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* error) {
  return write_file_atomically(
      path,
      [bytes](std::FILE* out, std::string*) {
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      },
      error);
}

} // namespace vistrell::host
