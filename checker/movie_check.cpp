// The checker walks a movie as the player would: the movie list through
// the program's own search and slot reading, each script a line at a time
// in the player's line buffer, each picture through the program's loader,
// each hotspot file through the program's number and word readers. Where
// the player's own procedures carry out a line (and so cannot be asked
// what they would do), the analysis below follows them step by step and
// says so in each procedure's comment; tests/checker runs the real player
// on the same files to pin the two together.
#include "checker/movie_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "device/arith.h"
#include "device/platform.h"
#include "host/cli/demo_drives.h"
#include "host/common/ascii.h"
#include "host/common/cp932.h"
#include "host/common/seconds_text.h"
#include "host/convert/decode.h"
#include "host/library/bitmap_library.h"
#include "host/platform/handheld_platform.h"
#include "host/tools/bmp_diagnosis.h"
#include "images/bmp.h"
#include "images/image_store.h"
#include "player/movie_list.h"
#include "player/scan.h"
#include "player/script.h"
#include "state/state.h"

namespace vistrell::checker {
namespace {

namespace fs = std::filesystem;

constexpr int LIST_SLOTS = 40;         // F1-F10 with Shift and Ctrl: slots 0-39
constexpr int HOTSPOT_NAME_BYTES = 80; // the player's hotspot entry name buffer
constexpr int HOTSPOT_NESTING = 8;     // hotspot files the player follows from one -h
constexpr int PATH_LIMIT = PATH_BYTES - 1;
constexpr int16_t SCREEN_W = 640;
constexpr int16_t SCREEN_H = 240;
// The registered-software folder of the memory file, in code page 932.
const char software_dos[] = "D:\\\x93\x6F\x98\x5E\xBF\xCC\xC4";
const char software_host[] = "登録ｿﾌﾄ";

// The letter of a directive or option byte, case folded, as the player folds it.
uint8_t folded(char byte) { return static_cast<uint8_t>(static_cast<uint8_t>(byte) | 0x20u); }
bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// The value "%d" would read from text without the 16-bit wrap (capped far
// beyond 16 bits), to tell when the player's number wraps.
std::optional<int64_t> wide_number(const char* text) {
  size_t i = 0;
  while (is_scan_space(static_cast<uint8_t>(text[i])))
    ++i;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (text[i] < '0' || text[i] > '9') return std::nullopt;
  int64_t v = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), 1'000'000'000'000);
  return negative ? -v : v;
}

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

bool all_ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Text in code page 932 as the device shows it (bytes that do not convert as U+FFFD).
std::string shown_cp932(const std::string& s) { return host::cp932_text_to_utf8(s); }

std::string quoted_for_shell(const std::string& s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The key that plays slot n.
std::string slot_key(int n) {
  static const char* const mods[4] = {"", "Shift+", "Ctrl+", "Shift+Ctrl+"};
  return std::string(mods[n / 10]) + "F" + std::to_string(n % 10 + 1);
}

// The milliseconds the player gives a wait or interval of n tenths after its 600 cap.
uint16_t capped_ms(int16_t tenths) {
  return low16u(int32_t{tenths > 600 ? int16_t{600} : tenths} * 100);
}

std::string seconds_text(uint16_t ms) {
  return host::seconds_text(ms) + (ms == 1000 ? " second" : " seconds");
}

// One read of the player's line buffer: the text, where it starts, and
// whether the line goes on beyond it.
struct Piece {
  std::string text;
  int line = 1;
  int column = 1;
  bool cut = false;
};

// Reads an open text file as file_gets with `size` bytes reads it.
class PieceReader {
public:
  PieceReader(dos_file* file, int size) : file_(file), buffer_(static_cast<size_t>(size)) {}

  std::optional<Piece> next() {
    if (file_gets(buffer_.data(), static_cast<int16_t>(buffer_.size()), file_) == nullptr)
      return std::nullopt;
    Piece p;
    p.text = buffer_.data();
    p.line = line_;
    p.column = column_;
    const bool ended = !p.text.empty() && p.text.back() == '\n';
    if (ended) {
      ++line_;
      column_ = 1;
    } else {
      column_ += static_cast<int>(p.text.size());
      const int16_t c = file_getc(file_);
      p.cut = c != FILE_EOF;
      if (p.cut) file_ungetc(c, file_);
    }
    return p;
  }

private:
  dos_file* file_;
  std::vector<char> buffer_;
  int line_ = 1;
  int column_ = 1;
};

// The view state a picture line leaves (the player's view_x ... wrap_flags).
struct View {
  int16_t x = 0, y = 0, span_w = 0, span_h = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t wrap = 0;
  bool picture = false; // a picture is on the screen
};

struct Where {
  std::string file;
  int line = 0;
  int column = 0;
};

// A finding that waits for the line after it to be decided.
struct Pending {
  Where at;
  std::string message;
};

// What a script line does to the movie's time (clears: a -c fill, which
// takes none).
enum class LineKind { nothing, clears, picture, takes_time };

struct HotspotEntry {
  int16_t x, y;
  std::string name;
  int line, column;
};

class Checker {
public:
  Checker(host::Platform& platform, std::map<char, fs::path> shown_roots, std::vector<Finding>& out)
      : platform_(platform), roots_(std::move(shown_roots)), out_(out) {}

  // The host path of a DOS path as the user knows it (under the folder the
  // user gave for the drive); the DOS path in UTF-8 when it is on no drive.
  std::string shown(const std::string& dos) const {
    const char letter = dos.size() >= 2 && dos[1] == ':' ? static_cast<char>(dos[0] & ~0x20)
                                                         : platform_.drives().current_drive();
    const auto root = platform_.drives().folder(letter);
    const auto given = roots_.find(letter);
    if (!root || given == roots_.end()) return shown_cp932(dos);
    if (const auto host = platform_.drives().resolve(dos, false)) {
      const fs::path relative = host->lexically_relative(*root);
      if (!relative.empty() && *relative.begin() != "..")
        return (given->second / relative).string();
    }
    std::string rest = shown_cp932(dos.size() >= 2 && dos[1] == ':' ? dos.substr(2) : dos);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/')
      rest.erase(0, 1);
    return (given->second / rest).string();
  }

  // Records a finding; its code.
  std::string add(const Where& w, Severity s, std::string code, std::string message) {
    out_.push_back({w.file, w.line, w.column, s, code, std::move(message)});
    return code;
  }

  bool opens(const std::string& dos) const {
    dos_file* f = file_open(dos.c_str(), "rb");
    if (f == nullptr) return false;
    file_close(f);
    return true;
  }

  // The movie list at dos: every slot's line and the script it names.
  void check_list(const std::string& dos) {
    const Where file{shown(dos), 0, 0};
    dos_file* list = file_open(dos.c_str(), "r");
    if (list == nullptr) {
      add(file, Severity::error, "list-missing",
          "the movie list " + shown_cp932(dos) + " cannot be opened");
      return;
    }
    // Each slot is one read of PATH_BYTES, as read_list_entry takes it.
    PieceReader reader(list, PATH_BYTES);
    std::vector<Piece> slots;
    while (auto p = reader.next())
      slots.push_back(std::move(*p));
    file_close(list);
    int cut_line = 0;
    for (size_t n = 0; n < slots.size(); ++n) {
      Piece& p = slots[n];
      const Where at{file.file, p.line, p.column};
      if (p.cut && p.line != cut_line) {
        cut_line = p.line;
        add(at, Severity::warning, "list-line-too-long",
            "the line is longer than a slot holds (" + std::to_string(PATH_LIMIT - 1) +
                " bytes and the line end): the player reads " + std::to_string(PATH_LIMIT) +
                " bytes a slot, so the rest of the line (at least its end, which plays the first "
                "movie) takes " +
                (n + 1 < LIST_SLOTS ? slot_key(static_cast<int>(n + 1)) : std::string("no key")) +
                " and every later line moves to the next key; use a shorter path");
      }
      std::vector<char> text(p.text.begin(), p.text.end());
      text.push_back('\0');
      strip_line_end(text.data());
      const std::string path = text.data();
      if (path.empty()) {
        // The piece after a cut line is the line's own end; a missing or
        // empty slot plays the first movie.
        if (n > 0 && n < LIST_SLOTS && p.line != cut_line)
          add(at, Severity::warning, "list-line-empty",
              "the line is empty: " + slot_key(static_cast<int>(n)) +
                  " plays the first movie (line 1) instead; remove the line, or name a script "
                  "(every later line moves up a key)");
        continue;
      }
      if (n >= LIST_SLOTS) {
        add(at, Severity::warning, "list-beyond-40",
            "slot " + std::to_string(n + 1) +
                ": the player has 40 slots (F1 to Shift+Ctrl+F10); this line is never played");
        continue;
      }
      if (is_blank(path[0])) {
        add(at, Severity::error, "blank-start",
            "the line starts with a blank, which is part of the path: " +
                slot_key(static_cast<int>(n)) +
                " shows the not-found screen (remove the blank; do not indent list lines)");
        continue;
      }
      list_scripts_.insert(path);
    }
    for (size_t n = 0; n < slots.size() && n < LIST_SLOTS; ++n) {
      std::vector<char> text(slots[n].text.begin(), slots[n].text.end());
      text.push_back('\0');
      strip_line_end(text.data());
      const std::string path = text.data();
      if (path.empty() || is_blank(path[0])) continue;
      check_script(path, {file.file, slots[n].line, slots[n].column},
                   slot_key(static_cast<int>(n)));
    }
  }

  // A script as the slot's movie (from_list: the list line that names it).
  void check_script(const std::string& dos, const Where& from_list, const std::string& key) {
    if (!checked_scripts_.insert(dos).second) return;
    std::snprintf(script_path, sizeof script_path, "%s", dos.c_str());
    script_dir_end = last_separator(script_path);
    dos_file* script = file_open(dos.c_str(), "r");
    if (script == nullptr) {
      std::string why = " (" + key + " shows the not-found screen)";
      if (dos.size() < 2 || dos[1] != ':')
        why += "; a path without a drive letter starts at the root of drive " +
               std::string(1, platform_.drives().current_drive()) + ":";
      report_missing(from_list, "script-missing", "the script", dos, dos, "", why);
      return;
    }
    const std::string file = shown(dos);
    PieceReader reader(script, LINE_BUFFER_BYTES);
    View view;
    std::vector<std::pair<LineKind, int>> timeline; // what each line does, and its line
    std::map<size_t, std::string> uncovered;        // small pictures: timeline index, their size
    std::optional<Pending> off_screen; // a picture line's view beyond it, until a line takes time
    int cut_line = 0;
    while (auto p = reader.next()) {
      const Where at{file, p->line, p->column};
      if (p->cut && p->line != cut_line) {
        cut_line = p->line;
        add(at, Severity::warning, "line-too-long",
            "the line is longer than the player reads at once (" +
                std::to_string(LINE_BUFFER_BYTES - 1) +
                " bytes): the rest is taken as a line of its own");
      }
      uncovered_.clear();
      scrolled_ = false;
      const LineKind kind = check_line(p->text, at, view, 0, {});
      if (kind == LineKind::picture && !uncovered_.empty()) uncovered[timeline.size()] = uncovered_;
      timeline.emplace_back(kind, p->line);
      // The next line that takes time decides about a picture whose view
      // starts beyond it: an automatic scroll may be there to bring it in.
      if (off_screen && (kind == LineKind::picture || kind == LineKind::takes_time)) {
        if (!scrolled_) add_off_screen(*off_screen);
        off_screen.reset();
      }
      if (off_screen_) off_screen = std::exchange(off_screen_, std::nullopt);
    }
    if (off_screen) add_off_screen(*off_screen);
    file_close(script);
    if (timeline.empty()) {
      add({file, 0, 0}, Severity::warning, "script-empty",
          "the script has no lines: " + key + " shows nothing");
    }
    report_pictures_without_time(file, timeline);
    report_old_screen_around(file, timeline, uncovered);
  }

  // One line as run_script_line carries it out; what it does to time.
  LineKind check_line(const std::string& piece, const Where& at, View& view, int depth,
                      std::vector<std::string> chain) {
    std::vector<char> text(piece.begin(), piece.end());
    text.push_back('\0');
    const int length = strip_line_end(text.data()) + 1;
    if (text[0] == '-') return check_directive(text.data(), at, view, depth, std::move(chain));
    if (length == 0) return LineKind::nothing;
    return check_picture_line(text, at, view);
  }

  // A picture line (the steps of the player's run_picture_line).
  LineKind check_picture_line(std::vector<char>& line, const Where& at, View& view) {
    view = View{};
    if (is_blank(line[0])) {
      add(at, Severity::error, "blank-start",
          "the line starts with a blank: the player takes it as a picture with no name and shows "
          "the not-found "
          "screen for the script's folder (remove the blank; an empty line must be quite empty)");
      return LineKind::takes_time;
    }
    const int name_end = word_end(line.data());
    const bool has_options = line[static_cast<size_t>(name_end)] != '\0';
    const std::string name(line.data(), static_cast<size_t>(name_end));
    std::string next_word;
    if (has_options) {
      const char* rest = line.data() + name_end + 1;
      rest += skip_blanks(rest);
      next_word.assign(rest, static_cast<size_t>(word_end(rest)));
    }
    line[static_cast<size_t>(name_end)] = '\0';
    const std::string full = resolved(name);
    int32_t result = 2;
    char dos[PATH_BYTES];
    if (full.size() <= PATH_LIMIT) {
      resolve_script_path(dos, name.c_str());
      result = load_picture(dos);
    }
    if (result != 0) {
      const bool name_goes_on =
          report_load_failure(at, result, name, full, next_word) == "name-has-blank";
      View unused; // the player skips the options; their mistakes are still there to fix
      if (has_options && !name_goes_on) check_options(line, name_end, at, unused);
      return LineKind::takes_time; // the status screen pauses the movie
    }
    uint16_t width = 0;
    uint16_t height = 0;
    get_image_size(&width, &height);
    report_store_cut(at, dos, width, height);
    view.picture = true;
    view.span_w = low16s(width);
    view.span_h = low16s(height);
    view.right = view.span_w;
    view.bottom = view.span_h;
    if (has_options) check_options(line, name_end, at, view);
    const int16_t half_w = div16(view.right, 2);
    const int16_t half_h = div16(view.bottom, 2);
    view.left = sub16(half_w, div16(view.span_w, 2));
    view.right = add16(half_w, div16(view.span_w, 2));
    view.top = sub16(half_h, div16(view.span_h, 2));
    view.bottom = add16(half_h, div16(view.span_h, 2));
    report_off_screen(at, view, width, height);
    // A wrapping axis repeats the picture across the screen.
    if ((width < SCREEN_W && (view.wrap & 1) == 0) || (height < SCREEN_H && (view.wrap & 2) == 0))
      uncovered_ = std::to_string(width) + " x " + std::to_string(height);
    report_bands(at, dos);
    return LineKind::picture;
  }

  // The option words after the name, one by one, as the player walks them.
  void check_options(const std::vector<char>& line, int name_end, const Where& at, View& view) {
    int p = name_end + 1;
    for (;;) {
      p += skip_blanks(line.data() + p);
      if (line[static_cast<size_t>(p)] == '\0') break;
      check_option(line.data() + p, {at.file, at.line, at.column + p}, view);
      p += word_end(line.data() + p);
    }
  }

  // One option word (the steps of the player's apply_picture_option); word
  // points into the line, which goes on after the word.
  void check_option(const char* word, const Where& at, View& view) {
    const std::string written(word, static_cast<size_t>(word_end(word)));
    const std::string quoted = "`" + written + "`";
    const uint8_t letter = folded(word[0]);
    const bool horizontal = letter == 'x' || letter == 'h';
    if (!horizontal && letter != 'y' && letter != 'v') {
      add(at, Severity::warning, "option-unknown",
          quoted + " is no option the player knows (x= y= x: y: xc yc h= v= hc vc): it is ignored");
      return;
    }
    const uint16_t wrap_bit = horizontal ? 1 : 2;
    const char name = static_cast<char>(letter);
    if (folded(word[1]) == 'c') {
      // Centring takes the span as the options so far left it (the
      // picture's size until an h= or v= changes it).
      const int16_t span = horizontal ? view.span_w : view.span_h;
      const int16_t size = horizontal ? view.right : view.bottom;
      const int16_t half_screen = horizontal ? 320 : 120;
      if (horizontal)
        view.x = sub16(div16(view.span_w, 2), 320);
      else
        view.y = sub16(div16(view.span_h, 2), 120);
      const char axis = horizontal ? 'x' : 'y';
      const char span_letter = horizontal ? 'h' : 'v';
      if (view.picture && span != size) {
        const int16_t starts = horizontal ? view.x : view.y;
        const int16_t middle = sub16(div16(size, 2), half_screen);
        add(at, Severity::note, "centre-uses-span",
            quoted + " comes after `" + std::string(1, span_letter) + "=" + std::to_string(span) +
                "`, so it centres the span, not the picture: the view starts at " +
                std::to_string(letter == 'x' ? trunc4_16(starts) : starts) + " instead of " +
                std::to_string(letter == 'x' ? trunc4_16(middle) : middle) + " (put `" +
                std::string(1, axis) + "c` before `" + std::string(1, span_letter) +
                "=`, or write " + std::string(1, axis) + "=" +
                std::to_string(horizontal ? trunc4_16(middle) : middle) + ")");
      } else if (letter == 'h' || letter == 'v') {
        add(at, Severity::note, "option-same-as",
            quoted + " is the same as `" + std::string(1, axis) + written.substr(1) +
                "`: it places the view; it does not change the span");
      }
      if (word[2] == ':') view.wrap = static_cast<uint16_t>(view.wrap | wrap_bit);
      const size_t meant = word[2] == ':' ? 3 : 2;
      if (written.size() > meant)
        add(at, Severity::warning, "option-misread",
            quoted + " is read as `" + written.substr(0, meant) +
                "`: the rest of the word is ignored");
    } else if (word[1] != '\0') {
      if (word[1] == ':') view.wrap = static_cast<uint16_t>(view.wrap | wrap_bit);
      int16_t value = 0;
      const int16_t after = scan_number(word + 2, &value);
      if (after < 0) {
        add(at, Severity::warning, "option-no-number",
            quoted + ": no number follows `" + std::string(word, 2) +
                "`, so the option is ignored");
      } else {
        if (letter == 'x') view.x = value;
        if (letter == 'y') view.y = value;
        if (letter == 'h') view.span_w = value;
        if (letter == 'v') view.span_h = value;
        const char sep = word[1] == ':' ? ':' : '=';
        const std::string read_as = std::string(1, name) + sep + std::to_string(value);
        const int64_t wide = wide_number(word + 2).value_or(value);
        if (word[1] != '=' && word[1] != ':' && !is_blank(word[1])) {
          add(at, Severity::warning, "option-misread",
              quoted + " is read as " + read_as +
                  ": the byte after the letter is always taken as the separator " + "(write " +
                  std::string(1, name) + "=" +
                  std::to_string(wide_number(word + 1).value_or(value)) + ")");
        } else if (wide != value) {
          add(at, Severity::warning, "number-wraps",
              quoted + " is read as " + read_as + ": numbers are taken in 16 bits");
        } else if (!is_blank(word[1]) && 2 + after < static_cast<int>(written.size())) {
          add(at, Severity::warning, "option-misread",
              quoted + " is read as " + read_as + ": `" +
                  written.substr(static_cast<size_t>(2 + after)) + "` after the number is ignored");
        } else if ((letter == 'x' || letter == 'h') && rem16(value, 4) != 0) {
          add(at, Severity::note, "option-rounded",
              quoted + " is taken as " + std::string(1, name) + sep +
                  std::to_string(trunc4_16(value)) +
                  ": across, the player counts in steps of 4 pixels");
        }
      }
    } else {
      add(at, Severity::warning, "option-no-number",
          quoted + " alone does nothing: it needs a number or c");
    }
    if (letter == 'x') view.x = trunc4_16(view.x);
    if (letter == 'h') view.span_w = trunc4_16(view.span_w);
  }

  // A directive line (the cases of the player's run_directive).
  LineKind check_directive(const char* line, const Where& at, View& view, int depth,
                           std::vector<std::string> chain) {
    const uint8_t letter = line[1] == '\0' ? uint8_t{0} : folded(line[1]);
    const char* args = line[1] == '\0' ? line + 1 : line + 2;
    const std::string quoted = "`" + std::string(line) + "`";
    int16_t n = 0;
    switch (letter) {
    case 'k': {
      const char mark = args[skip_blanks(args)];
      view.wrap = mark == '-' ? 1 : mark == '|' ? 2 : mark == '+' ? 3 : 0;
      if (mark != '\0' && view.wrap == 0)
        add(at, Severity::warning, "directive-misread",
            quoted + ": `" + std::string(1, mark) +
                "` is no wrap mark (- | +): the pause lets the arrows stop at the edges");
      return LineKind::takes_time;
    }
    case 'c': {
      const bool read = scan_number(args, &n) >= 0;
      if ((!read && args[skip_blanks(args)] != '\0') || (read && (n < 0 || n > 3)))
        add(at, Severity::warning, "directive-misread",
            quoted + ": the level is 0 to 3; the screen is filled with light grey (1)");
      return LineKind::clears;
    }
    case 'b':
      check_tones(line, at);
      return LineKind::nothing;
    case 'a':
      return LineKind::nothing;
    case 'x':
    case 'y':
      check_scroll(line, at, view);
      return LineKind::takes_time;
    case 'p':
      if (scan_number(args, &n) < 0)
        add(at, Severity::warning, "directive-no-number",
            quoted + " without a number does nothing");
      return LineKind::nothing;
    case 'h':
      check_hotspot(line, at, view, depth, std::move(chain));
      return LineKind::takes_time;
    default:
      break;
    }
    if (scan_number(line + 1, &n) < 0) {
      const char* rest = line + 1;
      if (rest[skip_blanks(rest)] != '\0')
        add(at, Severity::warning, "directive-unknown",
            quoted + " is no directive the player knows: it waits one second");
      return LineKind::takes_time;
    }
    report_tenths(at, quoted, "wait", line + 1, n);
    return LineKind::takes_time;
  }

  // A number of tenths (a wait or a scroll interval) that wraps, is capped or is negative.
  void report_tenths(const Where& at, const std::string& quoted, const std::string& what,
                     const char* text, int16_t n) {
    const int64_t wide = wide_number(text).value_or(n);
    const uint16_t ms = capped_ms(n);
    const std::string effect = "the " + what + " is " + seconds_text(ms);
    if (wide != n) {
      add(at, Severity::warning, what + "-wraps",
          quoted + ": " + std::to_string(wide) + " is read as " + std::to_string(n) +
              " (16 bits), so " + effect);
    } else if (n > 600) {
      add(at, Severity::warning, what + "-clamped",
          quoted + ": " + effect + ", the longest (600 tenths)");
    } else if (n < 0) {
      add(at, Severity::warning, what + "-negative",
          quoted + ": a negative number of tenths is taken in 16 bits, so " + effect);
    }
  }

  // "-b" pairs (the steps of the player's run_tones).
  void check_tones(const char* line, const Where& at) {
    bool sounded = false;
    int p = 2;
    for (;;) {
      p += skip_blanks(line + p);
      if (line[p] == '\0') return;
      int16_t pitch = 0;
      int16_t length = 0;
      if (scan_pair(line + p, &pitch, &length) != 2) break;
      sounded = true;
      p += word_end(line + p);
    }
    add({at.file, at.line, at.column + p}, Severity::warning, "tone-misread",
        "`" + std::string(line + p, static_cast<size_t>(word_end(line + p))) +
            "` is no PITCH,LENGTH pair (no blank at the comma): the tones from here are not "
            "played" +
            (sounded ? "" : "; the line sounds the default beep instead"));
  }

  // "-x" / "-y" (the steps of the player's run_auto_scroll).
  void check_scroll(const char* line, const Where& at, View& view) {
    scrolled_ = true;
    int16_t x_steps = 0;
    int16_t y_steps = 0;
    uint16_t interval = 0;
    bool pair_read = false;
    bool interval_given = false;
    int p = 1;
    for (;;) {
      p += skip_blanks(line + p);
      if (line[p] == '\0') break;
      const char* word = line + p;
      const Where here{at.file, at.line, at.column + p};
      const std::string quoted = "`" + std::string(word, static_cast<size_t>(word_end(word))) + "`";
      const uint8_t letter = folded(word[0]);
      if (letter == 'x' || letter == 'y') {
        const uint16_t wrap_bit = letter == 'x' ? 1 : 2;
        if (word[1] == ':') view.wrap = static_cast<uint16_t>(view.wrap | wrap_bit);
        int16_t step = 0;
        int16_t count = 0;
        if (word[1] != '\0' && scan_pair(word + 2, &step, &count) == 2) {
          pair_read = true;
          (letter == 'x' ? x_steps : y_steps) = count;
          const std::string read_as = std::string(1, static_cast<char>(letter)) +
                                      (word[1] == ':' ? ":" : "=") + std::to_string(step) + "," +
                                      std::to_string(count);
          if (word[1] != '=' && word[1] != ':' && !is_blank(word[1]))
            add(here, Severity::warning, "option-misread",
                quoted + " is read as " + read_as +
                    ": the byte after the letter is always taken as the separator");
          else if (count <= 0)
            add(here, Severity::warning, "scroll-no-steps",
                quoted + ": a count of " + std::to_string(count) + " makes no steps");
          else if (letter == 'x' && rem16(step, 4) != 0)
            add(here, Severity::note, "scroll-step",
                quoted + ": steps across should be multiples of 4 pixels");
        } else {
          add(here, Severity::warning, "scroll-no-numbers",
              quoted + " has no STEP,COUNT pair (such as " +
                  std::string(1, static_cast<char>(letter)) +
                  ":8,100, with no blank before the comma)");
        }
      } else {
        int16_t tenths = 0;
        if (scan_number(word, &tenths) >= 0) {
          interval_given = true;
          report_tenths(here, quoted, "interval", word, tenths);
          interval = capped_ms(tenths);
        } else {
          add(here, Severity::warning, "scroll-word-ignored",
              quoted + " is neither x, y nor an interval: it is ignored");
        }
      }
      p += word_end(word);
    }
    if ((x_steps > 0 || y_steps > 0) && interval != 0) return;
    const std::string why = !pair_read ? "it has no STEP,COUNT pair"
                            : !interval_given
                                ? "it has no interval (write it after the pairs: -x:8,100 1)"
                            : interval == 0 ? "its interval is 0"
                                            : "no axis has a count above 0";
    add(at, Severity::error, "scroll-refused",
        "the scroll does not run: " + why +
            "; the movie stops here silently, as at a pause, until Enter");
  }

  // "-h" (the steps of the player's run_hotspot); chain: the hotspot files
  // being followed, depth how many.
  void check_hotspot(const char* line, const Where& at, const View& view, int depth,
                     std::vector<std::string> chain) {
    const char* name = line + 2;
    name += skip_blanks(name);
    if (*name == '\0') {
      add(at, Severity::error, "hotspot-no-name",
          "`-h` without a hotspot file: the movie stops here");
      return;
    }
    const std::string full = resolved(name);
    if (depth >= HOTSPOT_NESTING || std::find(chain.begin(), chain.end(), full) != chain.end()) {
      add(at, Severity::error,
          std::find(chain.begin(), chain.end(), full) != chain.end() ? "hotspot-loop"
                                                                     : "hotspot-deep",
          "the hotspot chain " + chain_text(chain, full) + " is followed " +
              std::to_string(HOTSPOT_NESTING) + " deep and no further: the movie stops there");
      return;
    }
    if (full.size() > PATH_LIMIT || !opens(full)) {
      report_missing(at, "hotspot-missing", "the hotspot file", name, full, "", "");
      return;
    }
    chain.push_back(full);
    const auto entries = read_hotspots(full);
    if (!entries) return;
    const Where file{shown(full), 0, 0};
    if (entries->empty()) {
      add(at, Severity::warning, "hotspot-empty",
          "the hotspot file " + file.file + " has no entry the player can read: `-h` does nothing");
      return;
    }
    report_unreachable(*entries, file.file, view);
    for (const HotspotEntry& e : *entries) {
      const Where entry_at{file.file, e.line, e.column};
      const std::string target = resolved(e.name);
      if (!checked_targets_.insert(target + '\n' + std::to_string(depth)).second) continue;
      if (target.size() > PATH_LIMIT || !opens(target)) {
        report_missing(entry_at, "hotspot-target-missing", "the entry's script", e.name, target, "",
                       " (names in a hotspot file start from the main script's folder)");
        continue;
      }
      dos_file* chosen = file_open(target.c_str(), "r");
      PieceReader reader(chosen, LINE_BUFFER_BYTES);
      const auto first = reader.next();
      std::optional<Piece> more;
      while (first && !first->cut && (more = reader.next()) &&
             more->text.find_first_not_of("\r\n") == std::string::npos)
        more.reset();
      file_close(chosen);
      if (!first) continue;
      if (more && !list_scripts_.contains(target))
        add({shown(target), more->line, 1}, Severity::warning, "hotspot-target-lines",
            "only the first line of this script is carried out when its hotspot entry is "
            "chosen: line " +
                std::to_string(more->line) + " and the rest never run");
      View copy = view; // what is chosen depends on the run: the main view goes on as it was
      check_line(first->text, {shown(target), 1, 1}, copy, depth + 1, chain);
      // What comes after a chosen line is not known here.
      if (off_screen_) add_off_screen(*std::exchange(off_screen_, std::nullopt));
    }
  }

  std::string chain_text(const std::vector<std::string>& chain, const std::string& last) const {
    std::string s;
    for (const auto& c : chain)
      s += shown_cp932(c) + " -> ";
    return s + shown_cp932(last);
  }

  // The entries of a hotspot file as the player reads them (the steps of
  // its read_hotspot_entry); where reading stops early, a finding.
  std::optional<std::vector<HotspotEntry>> read_hotspots(const std::string& dos) {
    std::string raw;
    if (dos_file* f = file_open(dos.c_str(), "rb")) {
      char chunk[4096];
      uint32_t got = 0;
      while ((got = file_read(chunk, sizeof chunk, f)) > 0)
        raw.append(chunk, got);
      file_close(f);
    }
    const std::string shown_file = shown(dos);
    const auto where_at = [&](int32_t offset) {
      const size_t off = std::min(raw.size(), static_cast<size_t>(std::max(offset, int32_t{0})));
      const size_t nl = off == 0 ? std::string::npos : raw.rfind('\n', off - 1);
      const int line = 1 + static_cast<int>(std::count(
                               raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(off), '\n'));
      const int col = static_cast<int>(nl == std::string::npos ? off + 1 : off - nl);
      return Where{shown_file, line, col};
    };
    dos_file* spots = file_open(dos.c_str(), "r");
    if (spots == nullptr) return std::nullopt;
    std::vector<HotspotEntry> entries;
    for (;;) {
      // The entry starts at its first byte that is not whitespace.
      int16_t c = file_getc(spots);
      while (c != FILE_EOF && is_scan_space(c))
        c = file_getc(spots);
      if (c == FILE_EOF) break;
      file_ungetc(c, spots);
      const Where at = where_at(file_tell(spots));
      int16_t x = 0;
      int16_t y = 0;
      char name[HOTSPOT_NAME_BYTES];
      std::string why;
      if (!read_file_number(spots, &x)) {
        why = "it does not start with a number";
      } else if (const int16_t comma = file_getc(spots); comma != ',') {
        why = comma == ' ' || comma == '\t' ? "there is a blank before the comma"
                                            : "the comma does not follow X directly";
      } else if (!read_file_number(spots, &y)) {
        why = "no number Y follows the comma";
      } else if (const int16_t word = read_file_word(spots, name, HOTSPOT_NAME_BYTES); word != 1) {
        why = word == 0 ? "it has no name" : "its name is longer than 79 bytes";
      } else {
        entries.push_back({x, y, name, at.line, at.column});
        continue;
      }
      add(at, Severity::warning, "hotspot-stops",
          "the player stops reading the hotspot file here, as the entry is not `X,Y NAME`: " + why +
              "; this entry and all after it are never chosen");
      break;
    }
    file_close(spots);
    return entries;
  }

  // Entries never the nearest to the screen's middle (the player's choice:
  // smallest squared distance, the first on a tie) wherever the view can be
  // panned; with no picture known only entries that repeat a point.
  void report_unreachable(const std::vector<HotspotEntry>& entries, const std::string& file,
                          const View& view) {
    std::vector<bool> reached(entries.size(), false);
    const auto winner = [&](int16_t vx, int16_t vy) {
      int32_t best = 2048000000;
      size_t chosen = entries.size();
      for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t dx = abs16(sub16(sub16(entries[i].x, vx), 320));
        const int32_t dy = abs16(sub16(sub16(entries[i].y, vy), 120));
        const int32_t d = add32(mul32(dy, dy), mul32(dx, dx));
        if (d < best) {
          best = d;
          chosen = i;
        }
      }
      return chosen;
    };
    if (view.picture) {
      const auto positions = [](int16_t at, int16_t low, int16_t high, int16_t screen, bool wrap,
                                int unit) {
        const int top = wrap ? high - 1 : std::max<int>(low, high - screen);
        std::vector<int16_t> v{at};
        const int step = std::max(unit, (top - low) / 1024 + 1);
        for (int p = low; p <= top; p += step)
          v.push_back(static_cast<int16_t>(p));
        v.push_back(static_cast<int16_t>(top));
        return v;
      };
      for (const int16_t vx : positions(view.x, view.left, view.right, SCREEN_W, view.wrap & 1, 4))
        for (const int16_t vy :
             positions(view.y, view.top, view.bottom, SCREEN_H, view.wrap & 2, 1)) {
          const size_t w = winner(vx, vy);
          if (w < entries.size()) reached[w] = true;
        }
    } else {
      for (size_t i = 0; i < entries.size(); ++i) {
        reached[i] = true;
        for (size_t k = 0; k < i; ++k)
          if (entries[k].x == entries[i].x && entries[k].y == entries[i].y) reached[i] = false;
      }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      if (reached[i]) continue;
      add({file, entries[i].line, entries[i].column}, Severity::warning, "hotspot-unreachable",
          "the entry " + std::to_string(entries[i].x) + "," + std::to_string(entries[i].y) + " " +
              shown_cp932(entries[i].name) +
              " is never chosen: wherever the view is panned, another entry is as near to the "
              "screen's middle or nearer");
    }
  }

  // A picture line's load that failed, in the loader's words.
  std::string report_load_failure(const Where& at, int32_t result, const std::string& name,
                                  const std::string& full, const std::string& next_word) {
    const std::string what = "the picture " + shown_cp932(full);
    if (result == 2)
      return report_missing(at, "picture-missing", "the picture", name, full, next_word, "");
    if (load_refusal == REFUSED_NO_STORE || load_refusal == REFUSED_NO_SCRATCH) {
      return add(at, Severity::error, "picture-no-memory",
                 what + " does not fit in memory: " + host::refusal_sentence(load_refusal));
    } else if (result == 1) {
      return add(at, Severity::error, "picture-refused",
                 what + " is refused (the screen says the format is wrong): " +
                     host::refusal_sentence(load_refusal));
    }
    return add(at, Severity::error, "picture-broken",
               what + " breaks off at byte " + std::to_string(-(int64_t{result} + 1)) + ": " +
                   host::refusal_sentence(load_refusal));
  }

  // A loaded picture the store holds only in part.
  void report_store_cut(const Where& at, const char* dos, uint16_t width, uint16_t height) {
    const auto host = platform_.drives().resolve(dos, false);
    if (!host) return;
    const auto size = host::picture_file_size(*host);
    if (!size || (size->width == width && size->height == height)) return;
    add(at, Severity::warning, "picture-cut",
        "the store keeps " + std::to_string(width) + " x " + std::to_string(height) +
            " of the picture's " + std::to_string(size->width) + " x " +
            std::to_string(size->height) +
            " pixels (at most 4096 across, and fewer rows the wider it is); convert it with "
            "'vistrell-mgb IN OUT.MGB "
            "--fit WxH'");
  }

  // A view that starts where none of the picture is, on an axis that does
  // not wrap: the viewport copy draws only the picture's own pixels, so the
  // screen shows none of it.
  void report_off_screen(const Where& at, const View& view, uint16_t width, uint16_t height) {
    const auto off = [](int32_t start, int32_t size, int32_t screen) {
      return size > 0 && (start >= size || start + screen <= 0);
    };
    std::string where;
    if ((view.wrap & 1) == 0 && off(view.x, width, SCREEN_W))
      where = "x=" + std::to_string(view.x) + " (it is " + std::to_string(width) + " wide)";
    else if ((view.wrap & 2) == 0 && off(view.y, height, SCREEN_H))
      where = "y=" + std::to_string(view.y) + " (it is " + std::to_string(height) + " tall)";
    if (where.empty()) return;
    off_screen_ = {at, "the view starts at " + where +
                           ", beyond the picture: none of it shows and the screen keeps what was "
                           "on it; give a position inside the picture, or wrap the axis (x: or "
                           "y:)"};
  }

  // Reports a view beyond its picture that report_off_screen found.
  void add_off_screen(const Pending& found) {
    add(found.at, Severity::warning, "picture-off-screen", found.message);
  }

  // A name the player cannot open, and why: the first cause that explains it.
  std::string report_missing(const Where& at, const std::string& code, const std::string& what,
                             const std::string& name, const std::string& full,
                             const std::string& next_word, const std::string& hint) {
    const std::string looked = shown_cp932(full);
    const std::string prefix =
        full.substr(0, full.size() >= name.size() ? full.size() - name.size() : 0);
    if (full.size() > PATH_LIMIT) {
      return add(at, Severity::error, "name-too-long",
                 what + " " + looked + " makes a path of " + std::to_string(full.size()) +
                     " bytes; the player holds " + std::to_string(PATH_LIMIT) +
                     ", so it is never found: use a shorter folder or name");
    }
    if (!all_ascii(name)) {
      if (valid_utf8(name)) {
        const auto cp = host::utf8_to_cp932(name);
        const bool there = cp && opens(prefix + *cp);
        return add(at, Severity::error, "name-utf8",
                   what + " name is written in UTF-8 (" + name +
                       "); the device reads it as code page 932, \"" + shown_cp932(name) +
                       "\", and " +
                       (there ? "does not find the file that is there" : "finds nothing") +
                       ": save the text in code page 932 (iconv -f utf-8 -t cp932)");
      }
      if (!host::cp932_to_utf8(name)) {
        return add(at, Severity::error, "name-not-cp932",
                   what + " name has bytes that are not code page 932; the device shows it as \"" +
                       looked + "\" and finds nothing");
      }
    }
    std::string trimmed = name;
    while (!trimmed.empty() && is_blank(trimmed.back()))
      trimmed.pop_back();
    if (trimmed != name && !trimmed.empty() && opens(prefix + trimmed)) {
      return add(
          at, Severity::error, "name-trailing-blank",
          what + " name \"" + shown_cp932(name) +
              "\" ends in a blank or tab, which is part of the name: nothing is found; remove it");
    }
    if (!next_word.empty() && opens(full + " " + next_word)) {
      return add(at, Severity::error, "name-has-blank",
                 "the name ends at the first blank: the player looks for " + looked + ", not \"" +
                     shown_cp932(name + " " + next_word) + "\"; rename the file without blanks");
    }
    return add(at, Severity::error, code, what + " " + looked + " is not found" + hint);
  }

  // Pictures smaller than the screen with nothing clearing it before them
  // (uncovered: timeline index, picture size): the player draws only the
  // picture's own pixels, so the rest of the screen keeps what was there.
  void report_old_screen_around(const std::string& file,
                                const std::vector<std::pair<LineKind, int>>& timeline,
                                const std::map<size_t, std::string>& uncovered) {
    const size_t n = timeline.size();
    for (const auto& [i, size] : uncovered) {
      bool cleared = false;
      for (size_t k = 1; k <= n; ++k) {
        const LineKind kind = timeline[(i + n - k) % n].first;
        if (kind == LineKind::clears) cleared = true;
        if (kind == LineKind::clears || kind == LineKind::picture) break;
      }
      if (cleared) continue;
      add({file, timeline[i].second, 1}, Severity::warning, "picture-small",
          "the picture is " + size +
              ", smaller than the screen (640 x 240): the rest of the screen keeps what was on "
              "it before (the last picture, or the screen before the movie); put -c (or -c0 to "
              "-c3) before this line for a clean background");
    }
  }

  // A BMP of many colours: the loader gives each pixel one of the four
  // greys without dithering, so its shades fall into flat bands.
  void report_bands(const Where& at, const char* dos) {
    if (!checked_pictures_.insert(dos).second) return;
    const auto host = platform_.drives().resolve(dos, false);
    if (!host) return;
    std::ifstream in(*host, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (convert::format_of(bytes) != convert::PictureFormat::bmp) return;
    const auto decoded = convert::decode_picture(bytes);
    if (!decoded.image) return;
    constexpr size_t many = 16; // more than a drawing in a few flat colours has
    std::set<uint32_t> colours;
    const auto& px = decoded.image->pixels;
    for (size_t i = 0; i + 3 < px.size() && colours.size() <= many; i += 4)
      colours.insert(uint32_t{px[i]} << 16 | uint32_t{px[i + 1]} << 8 | px[i + 2]);
    if (colours.size() <= many) return;
    add(at, Severity::note, "picture-bands",
        "the picture has more than " + std::to_string(many) +
            " colours and the device shows each pixel as the nearest of four greys, without "
            "dithering: shades fall into flat bands; for a photo or a gradient, convert it with "
            "dithering: vistrell-mgb IN OUT.MGB (Floyd-Steinberg by default)");
  }

  // Pictures that the next picture replaces at once, nothing between them taking time.
  void report_pictures_without_time(const std::string& file,
                                    const std::vector<std::pair<LineKind, int>>& timeline) {
    const size_t n = timeline.size();
    for (size_t i = 0; i < n; ++i) {
      if (timeline[i].first != LineKind::picture) continue;
      for (size_t k = 1; k < n; ++k) {
        const auto& [kind, line] = timeline[(i + k) % n];
        if (kind == LineKind::takes_time) break;
        if (kind == LineKind::picture) {
          add({file, timeline[i].second, 1}, Severity::warning, "picture-no-time",
              "nothing waits after this picture: the picture of line " + std::to_string(line) +
                  " replaces it at once (add a wait such as -20, or -k)");
          break;
        }
      }
    }
  }

  // The name as the player resolves it against the script's folder, uncut
  // (the steps of the player's resolve_fits).
  std::string resolved(const std::string& name) const {
    size_t prefix = 0;
    const bool names_drive = name.size() >= 2 && name[1] == ':';
    if (!names_drive && (name.empty() || name[0] != '\\') && script_dir_end >= 0) {
      prefix = std::min(static_cast<size_t>(script_dir_end) + 1, strnlen(script_path, PATH_LIMIT));
    }
    return std::string(script_path, prefix) + name;
  }

private:
  host::Platform& platform_;
  std::map<char, fs::path> roots_;
  std::vector<Finding>& out_;
  std::set<std::string> checked_scripts_;
  std::set<std::string> list_scripts_;     // the scripts the list's slots name
  std::set<std::string> checked_pictures_; // pictures looked at for banding
  std::string uncovered_; // the size of the picture line just checked, when it leaves screen bare
  std::optional<Pending> off_screen_; // the picture line just checked starts beyond its picture
  bool scrolled_ = false;             // the line just checked was an automatic scroll
  std::set<std::string> checked_targets_;
};

// --- Setting up the drives -------------------------------------------------

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return host::ascii_iequal(a, b);
}

// A list (not a script): named as the program's lists, or every line a path to a .TXT file.
bool looks_like_list(const fs::path& file) {
  const std::string name = file.filename().string();
  if (same_ignoring_case(name, "VISTRELL.TXT") || same_ignoring_case(name, "ZEMRA.TXT"))
    return true;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  int paths = 0;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '-' || line.size() < 4 ||
        !same_ignoring_case(line.substr(line.size() - 4), ".TXT"))
      return false;
    ++paths;
  }
  return paths > 0;
}

// The DOS path of a host file under a drive's folder; nullopt when a name has no code page 932
// form.
std::optional<std::string> dos_path_under(char letter, const fs::path& root, const fs::path& file) {
  std::string dos = std::string(1, letter) + ":";
  for (const fs::path& part : file.lexically_relative(root)) {
    const auto cp = host::utf8_to_cp932(part.string());
    if (!cp) return std::nullopt;
    dos += "\\" + *cp;
  }
  return dos;
}

// Puts the findings in the order a reader goes through them: the files in
// the order the checker first reports on them (the list before its
// scripts, each script before what it leads to), and each file's findings
// by line and column, those about the whole file first. The passes that
// find them go over a script more than once (its lines, then the timeline
// of its pictures), so they come in another order.
void in_reading_order(std::vector<Finding>* findings) {
  std::map<std::string, size_t> first_seen;
  for (const Finding& f : *findings)
    first_seen.emplace(f.file, first_seen.size());
  std::stable_sort(findings->begin(), findings->end(), [&](const Finding& a, const Finding& b) {
    const size_t fa = first_seen.at(a.file);
    const size_t fb = first_seen.at(b.file);
    if (fa != fb) return fa < fb;
    if (a.line != b.line) return a.line < b.line;
    return a.column < b.column;
  });
}

} // namespace

std::optional<std::vector<Finding>> check_movie(const CheckRequest& request, std::string* error) {
  const auto fail = [&](const std::string& message) {
    *error = message;
    return std::nullopt;
  };
  std::map<char, fs::path> roots(request.drives.begin(), request.drives.end());
  std::error_code ec;
  const bool demo = roots.empty() && !request.target;
  if (demo) {
    const fs::path a = host::demo_drive_a_folder();
    if (!fs::is_directory(a, ec))
      return fail("the built-in demo is missing (looked in " + a.string() +
                  "); name a movie or map drives with --drive");
    roots['A'] = a;
    // The state folder the demo's drive D: lives in (made by vistrell, not here).
    if (const auto d = host::demo_drive_d_path(); d && fs::is_directory(*d, ec)) roots['D'] = *d;
  }
  const auto program = host::utf8_to_cp932(request.program);
  if (!program) return fail("--program: \"" + request.program + "\" has no code page 932 form");

  enum class Kind { search, list, script } kind = Kind::search;
  std::string target_dos;
  // A folder or file of the target not under a mapped drive gets a letter: D: first.
  const auto free_letter = [&]() {
    for (const char c : std::string("DEFGHIJKLMNOPQRSTUVWXYZCB"))
      if (!roots.count(c)) return c;
    return '\0';
  };
  if (request.target) {
    const fs::path target = *request.target;
    if (fs::is_directory(target, ec)) {
      if (roots.count('D'))
        return fail(target.string() + " would be drive D:, which --drive D= maps already");
      roots['D'] = target;
    } else if (fs::is_regular_file(target, ec)) {
      kind = looks_like_list(target) ? Kind::list : Kind::script;
      const fs::path file = fs::weakly_canonical(target, ec);
      for (const auto& [letter, folder] : roots) {
        const fs::path root = fs::weakly_canonical(folder, ec);
        const fs::path rel = file.lexically_relative(root);
        if (!rel.empty() && *rel.begin() != "..") {
          target_dos = dos_path_under(letter, root, file).value_or("");
          if (target_dos.empty())
            return fail(target.string() + ": a name has no code page 932 form");
          break;
        }
      }
      if (target_dos.empty()) {
        fs::path root = file.parent_path();
        const std::string folder = root.filename().string();
        if (kind == Kind::list &&
            same_ignoring_case(root.parent_path().filename().string(), "DATA") &&
            (same_ignoring_case(folder, "VISTRELL") || folder == "受信BOX"))
          root = root.parent_path().parent_path();
        const char letter = free_letter();
        if (letter == '\0') return fail("no drive letter is free for " + target.string());
        roots[letter] = root;
        target_dos = dos_path_under(letter, root, file).value_or("");
        if (target_dos.empty()) return fail(target.string() + ": a name has no code page 932 form");
      }
    } else {
      return fail("no such file or folder: " + target.string());
    }
  }

  host::Platform platform;
  for (const auto& [letter, folder] : roots) {
    std::string why;
    if (!platform.drives().map(letter, folder, &why)) return fail(why);
  }
  host::PlatformScope scope(platform);
  if (request.target && fs::is_directory(*request.target, ec)) {
    dos_file* a = file_open("D:\\DATA\\VISTRELL\\VISTRELL.TXT", "r");
    dos_file* b = file_open("D:\\DATA\\\x8E\xF3\x90\x4D"
                            "BOX\\VISTRELL.TXT",
                            "r");
    const bool laid_out = a != nullptr || b != nullptr;
    file_close(a);
    file_close(b);
    if (!laid_out)
      return fail(request.target->string() +
                  " is not laid out as a drive: it has neither DATA/VISTRELL/VISTRELL.TXT nor "
                  "DATA/受信BOX/VISTRELL.TXT");
  }

  std::vector<Finding> findings;
  Checker checker(platform, roots, findings);
  reset_program_state();
  reserve_image_store();
  if (kind == Kind::script) {
    checker.check_script(target_dos, {checker.shown(target_dos), 0, 0}, "the movie");
  } else {
    // The program's own search, from its path.
    std::vector<char> argv0(program->begin(), program->end());
    argv0.push_back('\0');
    char* argv[2] = {argv0.data(), nullptr};
    open_movie_list(argv);
    std::string found = list_path;
    if (found.empty() || !checker.opens(found)) {
      const std::string first =
          alt_edition ? std::string(list_path) : std::string("D:\\DATA\\VISTRELL\\VISTRELL.TXT");
      if (kind == Kind::search) {
        const std::string places =
            alt_edition
                ? shown_cp932(first)
                : std::string("D:\\DATA\\受信BOX\\VISTRELL.TXT, D:\\DATA\\VISTRELL\\VISTRELL.TXT") +
                      (program->size() >= 2 && (program->at(0) | 0x20) == 'a' &&
                               program->at(1) == ':'
                           ? " and the same on A:"
                           : "");
        checker.add({checker.shown(first), 0, 0}, Severity::error, "list-missing",
                    "no movie list: the program looks for " + places +
                        " and finds none (the not-found screen at start)");
      }
      found.clear();
    }
    if (kind == Kind::list && found != target_dos) {
      checker.add({checker.shown(target_dos), 0, 0}, Severity::warning, "list-not-used",
                  found.empty() ? "the program does not find this list where it looks "
                                  "(D:\\DATA\\VISTRELL\\VISTRELL.TXT and "
                                  "the other places): put it there"
                                : "the program reads another list, " + checker.shown(found) +
                                      ", not this one");
      found = target_dos;
    }
    if (!demo) {
      const auto d = platform.drives().folder('D');
      const auto folder = platform.drives().resolve(software_dos, false);
      if (!d) {
        checker.add({"D:", 0, 0}, Severity::warning, "memory-folder",
                    "drive D: is not mapped: the last movie is never remembered and the title "
                    "screen comes at every "
                    "start (map a folder with --drive D=DIR and make DIR/" +
                        std::string(software_host) + ")");
      } else if (!folder || !fs::is_directory(*folder, ec)) {
        const std::string shown_d = roots['D'].string();
        checker.add({shown_d, 0, 0}, Severity::warning, "memory-folder",
                    "drive D: has no folder " + std::string(software_host) +
                        ": the last movie is never remembered and the title screen comes at every "
                        "start; make it with: "
                        "mkdir -p " +
                        quoted_for_shell((roots['D'] / software_host).string()));
      }
    }
    if (!found.empty()) checker.check_list(found);
  }
  release_image_store();
  reset_program_state();
  in_reading_order(&findings);
  return findings;
}

} // namespace vistrell::checker
