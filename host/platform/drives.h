// Drive letters of the emulated handheld mapped to host folders, and DOS
// paths (code page 932, "X:" drive, "\" separators) resolved to host paths
// that never leave their drive's folder.
#pragma once
#include "host/host_only.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vistrell::host {

class Drives {
 public:
  // Maps drive `letter` (A-Z, either case) to an existing folder; false with
  // a message in *error (when given) for a bad letter or a folder that is
  // missing or not a directory. A new mapping replaces the old one.
  bool map(char letter, const std::filesystem::path& folder, std::string* error);
  // Forgets a drive; unknown letters are ignored.
  void unmap(char letter);
  // The folder of a mapped drive (canonical form), std::nullopt otherwise.
  std::optional<std::filesystem::path> folder(char letter) const;

  // The drive that paths without a drive letter refer to. Until set it is
  // the first mapped drive in letter order, or 'A' when none is mapped.
  void set_current_drive(char letter);
  char current_drive() const;

  // The host path for a DOS path, std::nullopt when the drive is not mapped,
  // a name does not convert from code page 932, a component is missing, or
  // the path would lead outside the drive's folder. Components are matched
  // without regard to ASCII case, an exact match first. With `for_writing`
  // the last component may name a file that does not exist yet; its parent
  // folder must exist.
  std::optional<std::filesystem::path> resolve(std::string_view dos_path, bool for_writing) const;

 private:
  static int index_of(char letter);  // 0-25, or -1 for a non-letter
  std::array<std::optional<std::filesystem::path>, 26> roots_;  // canonical folders
  int current_ = -1;  // set drive, -1 while not set
};

}  // namespace vistrell::host
