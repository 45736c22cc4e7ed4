// Drive mapping and DOS path resolution.
#include "host/platform/drives.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "host/common/cp932.h"

namespace fs = std::filesystem;

namespace vistrell::host {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// True when `path` (canonical) is `root` (canonical) or lies below it.
bool inside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// True when the entry at `path` (which exists as an entry) stays within
// `root` once every link on the way is followed. A link whose target is
// missing is refused: a later create would follow it blindly.
bool stays_inside(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(path, ec);
  if (ec) return false;
  if (!fs::is_symlink(link)) return true;  // parents were checked on the way down
  const fs::path target = fs::canonical(path, ec);
  if (ec) return false;
  return inside(target, root);
}

// The name of an entry of `dir` for the UTF-8 name `name`: the entry of
// exactly that name, else the first (in byte order) that differs only in
// ASCII case; empty when none.
std::string match_entry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  const fs::file_status exact = fs::symlink_status(dir / name, ec);
  if (!ec && exact.type() != fs::file_type::not_found) return name;
  std::string best;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (same_ignoring_ascii_case(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

}  // namespace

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

std::optional<fs::path> Drives::resolve(std::string_view dos_path, bool for_writing) const {
  char drive = current_drive();
  if (dos_path.size() >= 2 && dos_path[1] == ':' && index_of(dos_path[0]) >= 0) {
    drive = dos_path[0];
    dos_path.remove_prefix(2);
  }
  const std::optional<fs::path>& root = roots_[static_cast<std::size_t>(index_of(drive))];
  if (!root) return std::nullopt;

  // Split into components; empty ones (leading, doubled or trailing
  // separators) carry no name.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_path.size(); ++i) {
    if (i == dos_path.size() || dos_path[i] == '\\' || dos_path[i] == '/') {
      if (i > start) parts.push_back(dos_path.substr(start, i - start));
      start = i + 1;
    }
  }
  std::size_t last_name = parts.size();  // index of the last real name
  for (std::size_t i = parts.size(); i-- > 0;) {
    if (parts[i] != "." && parts[i] != "..") {
      last_name = i;
      break;
    }
  }

  std::vector<std::string> names;  // host names below the root
  bool created = false;            // the last name does not exist yet
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (!names.empty()) names.pop_back();
      created = false;
      continue;
    }
    if (created) return std::nullopt;  // a new name can only be the last one
    std::optional<std::string> utf8 = cp932_to_utf8(part);
    if (!utf8 || utf8->empty() || utf8->find('\0') != std::string::npos) return std::nullopt;
    fs::path dir = *root;
    for (const std::string& n : names) dir /= n;
    std::string found = match_entry(dir, *utf8);
    if (found.empty()) {
      // Only a file to be written may be new, and only as the last name.
      if (!for_writing || i != last_name) return std::nullopt;
      std::error_code ec;
      if (!fs::is_directory(dir, ec)) return std::nullopt;
      names.push_back(*utf8);
      created = true;
      continue;
    }
    if (!stays_inside(dir / found, *root)) return std::nullopt;
    names.push_back(std::move(found));
  }
  fs::path result = *root;
  for (const std::string& n : names) result /= n;
  return result;
}

}  // namespace vistrell::host
