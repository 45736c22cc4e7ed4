// Drive letters of the emulated handheld mapped to host folders, and DOS
// paths (code page 932, "X:" drive, "\" separators) resolved, folder by
// folder through open descriptors, to places that never leave their
// drive's folder.
#pragma once
#include "host/host_only.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrell::host {

// An open file descriptor, closed when it goes.
class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();

private:
  int fd_ = -1;
};

// Where a DOS path leads on its drive: the folder holding its last name,
// open, with the folders above it up to the drive's root, and that name as
// the folder lists it. A link there is the link itself, not yet followed.
class Place {
public:
  // The open folder that holds name().
  int folder() const { return chain_.back().fd->get(); }
  // The entry's host name; empty when the path names the drive's root.
  const std::string& name() const { return name_; }
  // False for a new name (only when resolving for writing).
  bool exists() const { return exists_; }
  // The host path of the entry, for messages and callers that need a path.
  std::filesystem::path path() const;

  // One open folder of the way down, shared between places.
  struct Folder {
    std::shared_ptr<const UniqueFd> fd;
    std::string name; // host name in the folder above; empty for the root
  };

private:
  friend class Drives;
  std::filesystem::path root_; // the drive's folder (canonical)
  std::vector<Folder> chain_;  // [0] is the drive's root
  std::string name_;
  bool exists_ = false;
};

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

  // The place of a DOS path, std::nullopt when the drive is not mapped, a
  // name does not convert from code page 932 or is a DOS device name, a
  // folder on the way is missing, or a link on the way leads off the
  // drive. Components are matched without regard to ASCII case, an exact
  // match first. With `for_writing` the last component may name a file
  // that does not exist yet.
  std::optional<Place> locate(std::string_view dos_path, bool for_writing) const;
  // The place a link at `place` leads to, through further links, while
  // they stay on the drive; the place itself when it is no link or a new
  // name. nullopt for a link that leads off the drive or to nothing. A
  // target ending in ".", ".." or "/" gives that folder, with an empty
  // name.
  std::optional<Place> follow(Place place) const;

  // The host path for a DOS path: locate(), with a link at the end refused
  // when it leads off the drive or to nothing. The path is only a name:
  // what the program opens goes through locate().
  std::optional<std::filesystem::path> resolve(std::string_view dos_path, bool for_writing) const;

private:
  static int index_of(char letter);                            // 0-25, or -1 for a non-letter
  std::array<std::optional<std::filesystem::path>, 26> roots_; // canonical folders
  int current_ = -1;                                           // set drive, -1 while not set
};

} // namespace vistrell::host
