// DOS file streams over POSIX descriptors with one buffer each. Reads and
// writes use pread/pwrite at the stream's own position, so the descriptor's
// offset never matters (except in append mode, where the kernel appends).
#include "host/platform/dos_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct dos_file {
  int fd = -1;
  bool text = false; // CR LF on disk, LF in memory
  bool readable = false;
  bool writable = false;
  bool append = false;               // every write goes to the end
  bool eof = false;                  // a read met the end of the file
  bool error = false;                // a read or write failed
  std::unique_ptr<uint8_t[]> buffer; // read buffer, or pending output while writing
  bool writing = false;              // buffer holds output for offset base
  int64_t base = 0;                  // file offset of buffer[0]
  std::size_t next = 0;              // reading: index of the next byte; writing: bytes pending
  std::size_t filled = 0;            // reading: bytes valid in the buffer
  int pushed = -1;                   // pushed-back byte, -1 when none
  int pushed_raw = 0;                // file bytes the pushed-back byte stands for
  int last_char = -1;                // the last character handed out
  int last_raw = 1;                  // file bytes it took (2 for a CR LF read as LF)
};

namespace vistrell::host {
namespace {

constexpr std::size_t buffer_size = 64 * 1024;

// Raw file offset of the stream, push-back not counted.
int64_t raw_position(const dos_file& f) { return f.base + static_cast<int64_t>(f.next); }

std::optional<int64_t> file_size(const dos_file& f) {
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool write_all(dos_file& f, const uint8_t* bytes, std::size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = f.append ? ::write(f.fd, bytes, count)
                               : ::pwrite(f.fd, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Writes pending output and leaves the stream reading at its position,
// with an empty buffer; false when the output could not be written.
bool flush(dos_file& f) {
  if (!f.writing) return true;
  bool ok = write_all(f, f.buffer.get(), f.next, f.base);
  int64_t end = f.base + static_cast<int64_t>(f.next);
  if (f.append) {
    const std::optional<int64_t> size = file_size(f);
    if (size) end = *size;
  }
  f.writing = false;
  f.base = end;
  f.next = 0;
  f.filled = 0;
  if (!ok) f.error = true;
  return ok;
}

// Makes `need` unread bytes available if the file has them; false when
// fewer remain. Unread bytes move to the front of the buffer.
bool ensure(dos_file& f, std::size_t need) {
  if (f.filled - f.next >= need) return true;
  if (f.next > 0) {
    std::memmove(f.buffer.get(), f.buffer.get() + f.next, f.filled - f.next);
    f.base += static_cast<int64_t>(f.next);
    f.filled -= f.next;
    f.next = 0;
  }
  while (f.filled < need) {
    const ssize_t n = ::pread(f.fd, f.buffer.get() + f.filled, buffer_size - f.filled,
                              static_cast<off_t>(f.base + static_cast<int64_t>(f.filled)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) f.error = true;
    if (n <= 0) return false;
    f.filled += static_cast<std::size_t>(n);
  }
  return true;
}

// The next character: a byte, or in text mode LF for a CR LF pair; -1 at
// the end of the file. The push-back byte is not looked at here.
int next_char(dos_file& f) {
  if (!ensure(f, 1)) {
    f.eof = true;
    return -1;
  }
  const uint8_t c = f.buffer[f.next];
  if (c == '\r' && f.text && ensure(f, 2) && f.buffer[f.next + 1] == '\n') {
    f.next += 2;
    f.last_char = '\n';
    f.last_raw = 2;
    return '\n';
  }
  ++f.next;
  f.last_char = c;
  f.last_raw = 1;
  return c;
}

// Readies the stream for reading; false when it cannot read.
bool begin_read(dos_file& f) {
  if (!f.readable) return false;
  return flush(f);
}

// Readies the stream for writing at its told position.
bool begin_write(dos_file& f) {
  if (!f.writable) return false;
  if (f.writing) return true;
  int64_t at = raw_position(f);
  if (f.pushed >= 0) at = at > f.pushed_raw ? at - f.pushed_raw : 0;
  f.pushed = -1;
  if (f.append) {
    const std::optional<int64_t> size = file_size(f);
    if (size) at = *size;
  }
  f.writing = true;
  f.base = at;
  f.next = 0;
  f.filled = 0;
  return true;
}

// Makes room for `need` more bytes of output, writing the buffer when it
// has less; false when that write failed (the stream then has an empty
// buffer and carries on after the lost bytes).
bool make_room(dos_file& f, std::size_t need) {
  if (buffer_size - f.next >= need) return true;
  const int64_t at = f.base + static_cast<int64_t>(f.next);
  const bool ok = flush(f);
  begin_write(f);
  if (!f.append) f.base = at;
  return ok;
}

struct OpenMode {
  bool read = false, write = false, create = false, truncate = false, append = false, text = true;
};

std::optional<OpenMode> parse_mode(std::string_view mode) {
  if (mode.empty()) return std::nullopt;
  OpenMode m;
  switch (mode[0]) {
  case 'r':
    m.read = true;
    break;
  case 'w':
    m.write = m.create = m.truncate = true;
    break;
  case 'a':
    m.write = m.create = m.append = true;
    break;
  default:
    return std::nullopt;
  }
  bool plus = false, binary = false, textual = false;
  for (const char c : mode.substr(1)) {
    bool* flag = c == '+' ? &plus : c == 'b' ? &binary : c == 't' ? &textual : nullptr;
    if (flag == nullptr || *flag) return std::nullopt;
    *flag = true;
  }
  if (binary && textual) return std::nullopt;
  if (plus) m.read = m.write = true;
  m.text = !binary;
  return m;
}

// The status of the entry at `place` when it is a regular file (a link is
// not followed here).
std::optional<struct stat> regular_entry(const Place& place) {
  struct stat st {};
  if (::fstatat(place.folder(), place.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return st;
}

// Opens the entry at `place`, seen as the regular file `seen`, with
// `flags` (no O_CREAT); -1 unless what opened is that same file. The entry
// was looked at first, so a device, FIFO or socket is never opened; an
// entry swapped in between is caught here (and O_NONBLOCK keeps its open
// from waiting).
int open_checked(const Place& place, int flags, const struct stat& seen) {
  const int fd = ::openat(place.folder(), place.name().c_str(), flags | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != seen.st_dev ||
      st.st_ino != seen.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when two descriptors are the same folder.
bool same_entry(int a, int b) {
  struct stat sa {
  }, sb{};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Opens the regular file at `place` for mode `m`, -1 when it cannot. An
// existing file opens as it is, except for "w": it is removed and a new
// one made in its place, so a file that is a hard link to another is
// never written through. New files are made with O_EXCL, never through a
// link; an entry that appears or goes meanwhile is looked at again.
int open_regular(const Place& place, int flags, const OpenMode& m) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st {};
    if (::fstatat(place.folder(), place.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode)) return -1;
      if (!m.truncate) return open_checked(place, flags, st);
      if (::unlinkat(place.folder(), place.name().c_str(), 0) != 0 && errno != ENOENT) return -1;
    } else if (errno != ENOENT || !m.create) {
      return -1;
    }
    const int fd =
        ::openat(place.folder(), place.name().c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

} // namespace

FileLayer::~FileLayer() {
  while (!open_.empty())
    close(*open_.begin());
}

dos_file* FileLayer::open(std::string_view dos_path, std::string_view mode) {
  ++open_calls_;
  if (fail_opens_ > 0) {
    --fail_opens_;
    return nullptr;
  }
  const std::optional<OpenMode> m = parse_mode(mode);
  if (!m) return nullptr;
  std::optional<Place> located = drives_.locate(dos_path, m->create);
  if (!located) return nullptr;
  const std::optional<Place> place = drives_.follow(std::move(*located));
  if (!place || place->name().empty()) return nullptr;
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY; // never wait on a FIFO or device
  flags |= m->read && m->write ? O_RDWR : m->write ? O_WRONLY : O_RDONLY;
  if (m->append) flags |= O_APPEND;
  const int fd = open_regular(*place, flags, *m);
  if (fd < 0) return nullptr;
  if (::fcntl(fd, F_SETFL, m->append ? O_APPEND : 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto file = std::make_unique<dos_file>();
  file->fd = fd;
  file->text = m->text;
  file->readable = m->read;
  file->writable = m->write;
  file->append = m->append;
  file->buffer = std::make_unique_for_overwrite<uint8_t[]>(buffer_size);
  dos_file* raw = file.release();
  open_.insert(raw);
  if (opened_) opened_(dos_path);
  watch_.opened(raw, dos_path, mode);
  return raw;
}

int FileLayer::open_descriptor(std::string_view dos_path) const {
  std::optional<Place> located = drives_.locate(dos_path, false);
  if (!located) return -1;
  const std::optional<Place> place = drives_.follow(std::move(*located));
  if (!place || place->name().empty()) return -1;
  OpenMode m;
  m.read = true;
  return open_regular(*place, O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_RDONLY, m);
}

int16_t FileLayer::close(dos_file* file) {
  if (file == nullptr) return 0;
  if (!owns(file)) return -1;
  const bool flushed = flush(*file);
  const bool closed = ::close(file->fd) == 0;
  const bool written = file->writable;
  watch_.closed(file);
  open_.erase(file);
  delete file;
  if (written && stored_) stored_();
  return flushed && closed ? 0 : -1;
}

int16_t FileLayer::getc(dos_file* file) {
  if (!owns(file) || !begin_read(*file)) return FILE_EOF;
  if (file->pushed >= 0) {
    const int c = file->pushed;
    file->pushed = -1;
    return static_cast<int16_t>(c);
  }
  return static_cast<int16_t>(next_char(*file));
}

int16_t FileLayer::ungetc(int16_t byte, dos_file* file) {
  if (!owns(file) || byte == FILE_EOF || file->pushed >= 0 || !begin_read(*file)) return FILE_EOF;
  const int value = static_cast<int>(static_cast<uint16_t>(byte) & 0xFFu);
  file->pushed = value;
  file->pushed_raw = (value == file->last_char) ? file->last_raw : 1;
  file->eof = false;
  return static_cast<int16_t>(value);
}

uint32_t FileLayer::read(void* buffer, uint32_t bytes, dos_file* file) {
  if (!owns(file) || buffer == nullptr || bytes == 0 || !begin_read(*file)) return 0;
  dos_file& f = *file;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  if (f.pushed >= 0) {
    out[done++] = static_cast<uint8_t>(f.pushed);
    f.pushed = -1;
  }
  if (f.text) {
    while (done < bytes) {
      const int c = next_char(f);
      if (c < 0) break;
      out[done++] = static_cast<uint8_t>(c);
    }
    return done;
  }
  while (done < bytes) {
    const std::size_t left = bytes - done;
    if (f.next < f.filled) {
      const std::size_t n = std::min(left, f.filled - f.next);
      std::memcpy(out + done, f.buffer.get() + f.next, n);
      f.next += n;
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (left >= buffer_size) {
      // A large read goes straight to the caller's memory.
      f.base += static_cast<int64_t>(f.next);
      f.next = f.filled = 0;
      const ssize_t n = ::pread(f.fd, out + done, left, static_cast<off_t>(f.base));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) f.error = true;
      if (n <= 0) {
        f.eof = n == 0;
        break;
      }
      f.base += n;
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (!ensure(f, 1)) {
      f.eof = true;
      break;
    }
  }
  return done;
}

char* FileLayer::gets(char* buffer, int16_t size, dos_file* file) {
  if (!owns(file) || buffer == nullptr || size < 2 || !begin_read(*file)) return nullptr;
  dos_file& f = *file;
  int16_t count = 0;
  while (count < size - 1) {
    int c;
    if (f.pushed >= 0) {
      c = f.pushed;
      f.pushed = -1;
    } else {
      c = next_char(f);
    }
    if (c < 0) break;
    buffer[count++] = static_cast<char>(static_cast<uint8_t>(c));
    if (c == '\n') break;
  }
  if (count == 0) return nullptr;
  buffer[count] = '\0';
  watch_.line_read(file, std::string_view(buffer, static_cast<std::size_t>(count)));
  return buffer;
}

uint32_t FileLayer::write(const void* buffer, uint32_t bytes, dos_file* file) {
  if (!owns(file) || buffer == nullptr || bytes == 0 || !begin_write(*file)) return 0;
  dos_file& f = *file;
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint32_t written = 0; // bytes of this call known to be in the file
  for (uint32_t i = 0; i < bytes; ++i) {
    const bool pair = f.text && in[i] == '\n'; // written as CR LF
    const std::size_t before = f.next;
    if (!make_room(f, pair ? 2 : 1)) return written; // the caller sees a short write
    if (f.next < before) written = i;                // the buffer went out whole
    if (pair) f.buffer[f.next++] = '\r';
    f.buffer[f.next++] = in[i];
  }
  return bytes;
}

int32_t FileLayer::tell(dos_file* file) {
  if (!owns(file)) return -1;
  int64_t at = raw_position(*file);
  if (file->pushed >= 0) at = at > file->pushed_raw ? at - file->pushed_raw : 0;
  if (at > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(at);
}

int16_t FileLayer::seek(dos_file* file, int32_t offset, int16_t whence) {
  if (!owns(file)) return -1;
  dos_file& f = *file;
  const int32_t told = tell(file);
  if (!flush(f)) return -1;
  const std::optional<int64_t> size = file_size(f);
  if (!size) return -1;
  int64_t target = offset;
  switch (whence) {
  case FILE_SEEK_SET:
    break;
  case FILE_SEEK_CUR:
    if (told < 0) return -1;
    target += told;
    break;
  case FILE_SEEK_END:
    target += *size;
    break;
  default:
    return -1;
  }
  if (target < 0) return -1;
  int16_t result = 0;
  if (!f.writable && target > *size) {
    target = *size;
    result = -1;
  }
  f.pushed = -1;
  f.eof = false;
  if (target >= f.base && target <= f.base + static_cast<int64_t>(f.filled)) {
    f.next = static_cast<std::size_t>(target - f.base); // still in the buffer
  } else {
    f.base = target;
    f.next = f.filled = 0;
  }
  return result;
}

int16_t FileLayer::replace(std::string_view from, std::string_view to) {
  const std::optional<Place> source = drives_.locate(from, false);
  const std::optional<Place> target = drives_.locate(to, true);
  if (!source || !target || source->name().empty() || target->name().empty()) return -1;
  const std::optional<struct stat> st = regular_entry(*source);
  if (!st) return -1;
  // The file's bytes reach the disk before its name replaces the old one,
  // and the folder's new entry after.
  const int fd = open_checked(*source, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, *st);
  if (fd < 0) return -1;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return -1;
  if (::renameat(source->folder(), source->name().c_str(), target->folder(),
                 target->name().c_str()) != 0) {
    return -1;
  }
  ::fsync(target->folder());
  if (!same_entry(source->folder(), target->folder())) ::fsync(source->folder());
  if (stored_) stored_();
  return 0;
}

int16_t FileLayer::remove(std::string_view dos_path) {
  const std::optional<Place> place = drives_.locate(dos_path, false);
  if (!place || place->name().empty()) return -1;
  struct stat st {};
  if (::fstatat(place->folder(), place->name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISDIR(st.st_mode)) {
    return -1;
  }
  if (::unlinkat(place->folder(), place->name().c_str(), 0) != 0) return -1;
  if (stored_) stored_();
  return 0;
}

} // namespace vistrell::host
