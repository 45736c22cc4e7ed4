// DOS paths of any content through the drive mapping.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "fuzz/entries/entries.h"
#include "host/platform/drives.h"

namespace vistrell::fuzz {

namespace fs = std::filesystem;

namespace {

// A drive folder with files, folders of both cases, a code page 932 name
// (the inbox folder) and links that stay inside, lead outside or lead
// nowhere; beside it a folder the drive must never reach.
class PathDrive {
public:
  PathDrive() {
    std::string pattern = (fs::temp_directory_path() / "vistrell-fuzz-paths-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    base_ = pattern;
    const fs::path drive = base_ / "drive";
    const fs::path outside = base_ / "outside";
    fs::create_directories(drive / "SUB" / "deep");
    fs::create_directories(drive / "sub2");
    fs::create_directories(drive / "\xE5\x8F\x97\xE4\xBF\xA1"
                                   "BOX");
    fs::create_directories(outside);
    touch(drive / "SUB" / "FILE.TXT");
    touch(drive / "SUB" / "deep" / "X.MGB");
    touch(drive / "Mixed.Txt");
    touch(drive / "MIXED.TXT");
    touch(outside / "SECRET.TXT");
    std::error_code ec;
    fs::create_directory_symlink(outside, drive / "OUT", ec);
    fs::create_directory_symlink(drive / "SUB", drive / "IN", ec);
    fs::create_symlink(base_ / "missing", drive / "DANGLE", ec);
    fs::create_symlink(outside / "SECRET.TXT", drive / "SUB" / "LEAK.TXT", ec);
    if (!drives_.map('C', drive, nullptr) || !drives_.map('d', drive / "SUB", nullptr))
      std::abort();
    root_c_ = *drives_.folder('C');
    root_d_ = *drives_.folder('D');
  }
  ~PathDrive() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  vistrell::host::Drives& drives() { return drives_; }
  const fs::path& root_c() const { return root_c_; }
  const fs::path& root_d() const { return root_d_; }

private:
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path base_;
  fs::path root_c_;
  fs::path root_d_;
  vistrell::host::Drives drives_;
};

bool below(const fs::path& p, const fs::path& root) {
  const std::string s = p.string();
  const std::string r = root.string();
  return s == r || (s.size() > r.size() && s.compare(0, r.size(), r) == 0 && s[r.size()] == '/');
}

} // namespace

int path_entry(const uint8_t* data, std::size_t size) {
  static PathDrive drive;
  if (size == 0 || size > 4096) return 0;
  const bool for_writing = (data[0] & 1u) != 0;
  drive.drives().set_current_drive((data[0] & 2u) != 0 ? 'D' : 'C');
  const std::string_view dos(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto host = drive.drives().resolve(dos, for_writing);
  if (!host) return 0;
  // Which drive it was resolved on.
  const bool names_d = dos.size() >= 2 && dos[1] == ':' && (dos[0] == 'd' || dos[0] == 'D');
  const bool names_c = dos.size() >= 2 && dos[1] == ':' && (dos[0] == 'c' || dos[0] == 'C');
  const bool on_d = names_d || (!names_c && (data[0] & 2u) != 0);
  const fs::path& root = on_d ? drive.root_d() : drive.root_c();
  if (!below(*host, root)) return 1;
  // Once every link is followed it still lies on the drive. A new name
  // may be one the host cannot hold (longer than 255 bytes in UTF-8); its
  // folder is what must stay on the drive.
  std::error_code ec;
  const bool exists = fs::exists(fs::symlink_status(*host, ec));
  const fs::path real = fs::weakly_canonical(exists ? *host : host->parent_path(), ec);
  if (ec) return 2;
  if (!below(real, root)) return 3;
  // Reading needs an entry that exists; writing at least its folder.
  if (!for_writing && !exists) return 4;
  if (for_writing && !fs::is_directory(host->parent_path(), ec) && *host != root) return 5;
  return 0;
}

} // namespace vistrell::fuzz
