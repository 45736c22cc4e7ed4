// Drive mapping and DOS path resolution. Every step of a path is taken
// from an open folder with openat/fstatat and O_NOFOLLOW, never by a path
// string, so a folder or file swapped for a link while a path is resolved
// cannot lead off the drive. Links on the drive are followed by reading
// them and walking their targets the same way.
#include "host/platform/drives.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "host/common/cp932.h"

namespace fs = std::filesystem;

namespace vistrell::host {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

fs::path Place::path() const {
  fs::path result = root_;
  for (std::size_t i = 1; i < chain_.size(); ++i)
    result /= chain_[i].name;
  if (!name_.empty()) result /= name_;
  return result;
}

namespace {

using Chain = std::vector<Place::Folder>;

// Links followed in one resolution at most, as the kernel allows.
constexpr int max_links = 40;

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The DOS device names: a name with one of them as its base, whatever its
// extension, is the device and no file.
constexpr std::string_view device_names[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                             "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

bool is_device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  return std::any_of(std::begin(device_names), std::end(device_names),
                     [&](std::string_view d) { return same_ignoring_ascii_case(base, d); });
}

// The host (UTF-8) name of one DOS name: trailing dots and blanks dropped
// as DOS drops them; nothing for a name that is empty then, a device, or
// bytes that do not convert.
std::optional<std::string> host_name(std::string_view part) {
  while (!part.empty() && (part.back() == '.' || part.back() == ' '))
    part.remove_suffix(1);
  if (part.empty() || is_device_name(part)) return std::nullopt;
  std::optional<std::string> utf8 = cp932_to_utf8(part);
  if (!utf8 || utf8->empty() || utf8->find('\0') != std::string::npos) return std::nullopt;
  return utf8;
}

// The components of a DOS path: split at "\" and "/" bytes that are not
// the second byte of a double-byte character; empty ones dropped.
std::vector<std::string_view> split_dos_path(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    } else if (cp932_lead_byte(static_cast<uint8_t>(path[i])) && i + 1 < path.size()) {
      ++i; // its trail byte is part of the name, whatever it is
    }
  }
  return parts;
}

std::optional<struct stat> entry_status(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return st;
}

// The name of an entry of `folder` for the UTF-8 name `name`: the entry of
// exactly that name, else the first (in byte order) that differs only in
// ASCII case; empty when none. The folder is listed through its own
// descriptor.
std::string match_entry(int folder, const std::string& name) {
  if (entry_status(folder, name)) return name;
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {};
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return {};
  }
  ::rewinddir(dir); // the copy shares the folder's offset
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (same_ignoring_ascii_case(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  ::closedir(dir);
  return best;
}

// Walks folders and links within one drive, counting the links followed.
class Walker {
public:
  explicit Walker(const fs::path& root) : root_(root) {}

  // Steps from chain.back() into its entry `name` (an exact host name): a
  // folder, or a link that leads to one on the drive.
  bool enter(Chain& chain, const std::string& name) {
    const std::optional<struct stat> st = entry_status(chain.back().fd->get(), name);
    if (!st) return false;
    if (S_ISLNK(st->st_mode)) {
      std::string leaf = name;
      if (!follow_link(chain, leaf)) return false;
      return leaf.empty() || enter(chain, leaf);
    }
    if (!S_ISDIR(st->st_mode)) return false;
    const int fd = ::openat(chain.back().fd->get(), name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    chain.push_back({std::make_shared<const UniqueFd>(fd), name});
    return true;
  }

  // Reads the link `name` of chain.back() and walks its target: chain
  // becomes the folder that holds the target's last name, `name` that
  // name (empty when the target ends in a folder: ".", ".." or "/").
  // False when the target climbs above the drive's folder, names a place
  // outside it, or a folder on its way is missing.
  bool follow_link(Chain& chain, std::string& name) {
    if (++links_ > max_links) return false;
    std::string target(256, '\0');
    for (;;) {
      const ssize_t n =
          ::readlinkat(chain.back().fd->get(), name.c_str(), target.data(), target.size());
      if (n < 0) return false;
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      if (target.size() >= 65536) return false;
      target.resize(target.size() * 2);
    }
    if (target.empty()) return false;
    std::string_view rest = target;
    if (rest.front() == '/') {
      // An absolute target must name the drive's folder or lie below it.
      const std::string root = root_.string();
      if (root != "/") {
        if (rest.substr(0, root.size()) != root) return false;
        rest.remove_prefix(root.size());
        if (!rest.empty() && rest.front() != '/') return false;
      }
      chain.resize(1);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
      if (i == rest.size() || rest[i] == '/') {
        if (i > start) parts.emplace_back(rest.substr(start, i - start));
        start = i + 1;
      }
    }
    name.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string& part = parts[i];
      if (part == ".") continue;
      if (part == "..") {
        if (chain.size() == 1) return false;
        chain.pop_back();
        continue;
      }
      if (i + 1 == parts.size()) {
        name = part;
      } else if (!enter(chain, part)) {
        return false;
      }
    }
    return true;
  }

private:
  const fs::path& root_;
  int links_ = 0;
};

} // namespace

int Drives::index_of(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

bool Drives::map(char letter, const fs::path& folder, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  const int index = index_of(letter);
  if (index < 0) return fail(std::string("bad drive letter '") + letter + "'");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return fail("drive " + std::string(1, static_cast<char>('A' + index)) + ": folder " +
                folder.string() + " is missing or not a folder");
  }
  fs::path root = fs::canonical(folder, ec);
  if (ec) {
    return fail("drive " + std::string(1, static_cast<char>('A' + index)) + ": folder " +
                folder.string() + ": " + ec.message());
  }
  roots_[static_cast<std::size_t>(index)] = std::move(root);
  return true;
}

void Drives::unmap(char letter) {
  const int index = index_of(letter);
  if (index >= 0) roots_[static_cast<std::size_t>(index)].reset();
}

std::optional<fs::path> Drives::folder(char letter) const {
  const int index = index_of(letter);
  if (index < 0) return std::nullopt;
  return roots_[static_cast<std::size_t>(index)];
}

void Drives::set_current_drive(char letter) {
  const int index = index_of(letter);
  if (index >= 0) current_ = index;
}

char Drives::current_drive() const {
  if (current_ >= 0) return static_cast<char>('A' + current_);
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i]) return static_cast<char>('A' + i);
  }
  return 'A';
}

std::optional<Place> Drives::locate(std::string_view dos_path, bool for_writing) const {
  char drive = current_drive();
  if (dos_path.size() >= 2 && dos_path[1] == ':' && index_of(dos_path[0]) >= 0) {
    drive = dos_path[0];
    dos_path.remove_prefix(2);
  }
  const std::optional<fs::path>& root = roots_[static_cast<std::size_t>(index_of(drive))];
  if (!root) return std::nullopt;
  const int root_fd = ::open(root->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root_fd < 0) return std::nullopt;

  Place place;
  place.root_ = *root;
  place.exists_ = true;
  // One chain of open folders per DOS folder entered: ".." steps back to
  // the one before, as DOS takes it, wherever links led in between.
  std::vector<Chain> levels{Chain{{std::make_shared<const UniqueFd>(root_fd), std::string()}}};
  Walker walker(*root);
  const std::vector<std::string_view> parts = split_dos_path(dos_path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    const std::optional<std::string> utf8 = host_name(part);
    if (!utf8) return std::nullopt;
    std::string found = match_entry(levels.back().back().fd->get(), *utf8);
    if (i + 1 == parts.size()) {
      // The last name: an entry, or for writing a new name.
      if (found.empty() && !for_writing) return std::nullopt;
      place.exists_ = !found.empty();
      place.name_ = found.empty() ? *utf8 : std::move(found);
      break;
    }
    if (found.empty()) return std::nullopt;
    Chain next = levels.back();
    if (!walker.enter(next, found)) return std::nullopt;
    levels.push_back(std::move(next));
  }
  place.chain_ = std::move(levels.back());
  return place;
}

std::optional<Place> Drives::follow(Place place) const {
  Walker walker(place.root_);
  while (place.exists_ && !place.name_.empty()) {
    const std::optional<struct stat> st = entry_status(place.folder(), place.name_);
    if (!st) return std::nullopt;
    if (!S_ISLNK(st->st_mode)) break;
    if (!walker.follow_link(place.chain_, place.name_)) return std::nullopt;
  }
  return place;
}

std::optional<fs::path> Drives::resolve(std::string_view dos_path, bool for_writing) const {
  std::optional<Place> place = locate(dos_path, for_writing);
  if (!place) return std::nullopt;
  fs::path path = place->path();
  if (!follow(std::move(*place))) return std::nullopt;
  return path;
}

} // namespace vistrell::host
