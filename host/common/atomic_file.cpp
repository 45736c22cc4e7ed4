/*
 * Runs a caller's write callback on a temporary file, then flushes, syncs, closes and renames, in
 * that order. The first failure skips the later steps except the close, and the temporary file is
 * unlinked. Devices and pipes take a separate path without a temporary file. Each failing step
 * saves errno at once, because the cleanup calls after it may overwrite it.
 */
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
  // umask can only be read by setting it, hence the second call that puts it back. A mask of 022
  // gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

bool write_file_atomically(const std::filesystem::path& path,
                           const std::function<bool(std::FILE*, std::string*)>& write,
                           std::string* error) {
  std::string why;
  // A reason left by the callback in why wins over the errno text.
  const auto fail = [&](std::string message) {
    if (error) *error = path.string() + ": " + (why.empty() ? std::move(message) : why);
    return false;
  };
  std::error_code ec;
  std::filesystem::path target = path;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe: nothing to replace, the bytes go straight to it.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return fail(std::strerror(errno));
    errno = 0;
    bool ok = write(out, &why);
    int saved = errno;
    if (std::fclose(out) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    if (!ok) return fail(saved != 0 ? std::strerror(saved) : "cannot write the file");
    return true;
  }
  // rename would replace the link itself, so the file it points to becomes the target.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  // The temporary file must share the target's folder, as rename cannot cross file systems. A bare
  // file name has no parent and uses ".".
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // mkostemp makes the file private; give it the mode of a fresh file, or
  // the mode of the file it replaces.
  struct stat old {};
  ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : new_file_mode());
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    const int saved = errno;
    ::close(fd);
    ::unlink(name.c_str());
    return fail(std::strerror(saved));
  }
  // Cleared so that a callback failing without setting errno gets the general message, not a stale
  // reason.
  errno = 0;
  bool ok = write(out, &why);
  int saved = errno;
  // Synced before the rename, so the name does not come to stand for data that has not reached the
  // disk.
  if (ok && (std::fflush(out) != 0 || ::fsync(fd) != 0)) {
    ok = false;
    saved = errno;
  }
  // Closes fd too, and runs even after a failure; an earlier error is kept.
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(name.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(name.c_str());
    return fail(saved != 0 ? std::strerror(saved) : "cannot write the file");
  }
  return true;
}

bool write_bytes_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* error) {
  // An empty span writes 0 of 0 bytes, which counts as success and gives an empty file.
  return write_file_atomically(
      path,
      [bytes](std::FILE* out, std::string*) {
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      },
      error);
}

} // namespace vistrell::host
