// The vistrell command line: every option parsed into one plain record,
// the timed events file, and decimal seconds.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/frontend/input.h"
#include "host/window/window_options.h"

namespace vistrell::host {

inline constexpr std::string_view default_program_path = "A:\\VISTR10.EXE";
inline constexpr uint64_t default_sheet_every_ms = 2000;
inline constexpr uint64_t default_sheet_until_ms = 60'000;

enum class SnapshotFormat { png, bin };

struct SnapshotRequest {
  std::optional<uint64_t> t_ms; // nullopt: after the program has returned
  std::filesystem::path file;
  SnapshotFormat format = SnapshotFormat::png;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::vector<std::pair<char, std::filesystem::path>> drives; // upper-case letters
  std::string program = std::string(default_program_path);    // UTF-8 as typed
  bool headless = false;
  std::optional<std::string> events; // a file, or "-" for standard input
  std::optional<uint64_t> until_ms;
  std::vector<SnapshotRequest> snapshots;
  std::optional<std::filesystem::path> trace;
  std::optional<int> battery;
  std::optional<uint64_t> far_heap;
  WindowOptions window;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> contact_sheet;
  uint64_t sheet_every_ms = default_sheet_every_ms;
  std::optional<std::filesystem::path> record; // FILE.gif, or a folder of frames
  int record_scale = 1;
  std::optional<uint64_t> delay_ms;         // a slideshow's wait between pictures
  std::vector<std::filesystem::path> paths; // what to play ("vistrell PATH...")
  bool remember = false;                    // make drive D:'s memory folder before the run
  bool fail_window = false;                 // hidden: window creation fails (tests of exit 255)
};

// One drive mapping "L=DIR" (a drive letter in either case, '=', a folder)
// added to drives with its letter upper case. "" when added; otherwise why
// not, as one line without the option's name: the value is no L=DIR, or the
// letter is mapped already.
using DriveList = std::vector<std::pair<char, std::filesystem::path>>;
std::string add_drive_mapping(DriveList& drives, std::string_view value);

// Parses the arguments after the program name. std::nullopt with one line
// (no "vistrell:" prefix, no line end) in *error for a bad option.
std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& args,
                                              std::string* error);

// The usage text for --help, made from the option table.
std::string usage_text();

// Every option --help shows, in its order.
std::vector<std::string_view> option_names();

// "12", "0.5", "1.25" seconds as milliseconds (digits beyond the third
// decimal are cut); std::nullopt for anything else.
std::optional<uint64_t> parse_seconds(std::string_view text);

// One event a line, "SECONDS EVENT"; blank lines and "#" comments are
// allowed. `name` is used in the message: "events NAME:LINE: ...".
std::optional<std::vector<InputEvent>> parse_events(std::string_view text, std::string_view name,
                                                    std::string* error);
// Reads and parses a file ("-": standard input) of at most
// max_events_bytes; anything but a regular file (or standard input) is
// refused without being read.
inline constexpr std::size_t max_events_bytes = 64u << 20;
std::optional<std::vector<InputEvent>> read_events(const std::string& file, std::string* error);

} // namespace vistrell::host
