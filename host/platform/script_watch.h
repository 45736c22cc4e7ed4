// What the file layer sees of the movie being played, for the window's
// title: the host never reads the program's own state. A movie list is
// read a line at a time up to the wanted entry and closed; the program then
// opens, for reading, the file that last line names. So: the last text
// file opened for reading whose path is the last line read from the file
// closed before it is the script, and the number of lines read from that
// file, less one, is its entry in the list.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct dos_file;

namespace vistrell::host {

struct PlayingScript {
  std::string path;  // the script's DOS path (code page 932); empty: none seen yet
  int entry = -1;    // its entry in the list it was read from, 0 for the first
  uint64_t seen = 0; // counts the scripts seen, so a change can be noticed
};

class ScriptWatch {
public:
  // A file opened with `mode`; only text files opened for reading alone count.
  void opened(dos_file* file, std::string_view dos_path, std::string_view mode);
  // A line handed out by gets (with its line end).
  void line_read(dos_file* file, std::string_view line);
  void closed(dos_file* file);

  const PlayingScript& playing() const { return playing_; }

private:
  struct Reading {
    std::string last_line; // without its line end
    int lines = 0;
  };
  std::unordered_map<dos_file*, Reading> reading_; // text files open for reading
  std::string named_;                              // the last line of the file closed last
  int named_entry_ = -1;
  PlayingScript playing_;
};

} // namespace vistrell::host
