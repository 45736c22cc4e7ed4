/*
 * Turns arguments into a CommandLine, event text into InputEvents, and one table of options into
 * both the parser and the help. parse_command_line walks the arguments with ArgumentReader, looks
 * each option up in option_table and lets that entry's apply function check and store the value,
 * stopping at the first error. Apart from a drive letter mapped twice, values are judged one at a
 * time here; which options go together is left to the launcher. Event files take a path of their
 * own, from read_events through parse_events, and share only parse_seconds with the options.
 */
#include "host/cli/options.h"

#include <charconv>
#include <sstream>
#include <unistd.h>

#include "host/common/ascii.h"
#include "host/common/small_file.h"
#include "host/frontend/key_guide.h"

namespace vistrell::host {
namespace {

// Returns a view into the same text, so nothing is copied. Carriage returns count as blank, which
// lets event files with CRLF line ends parse like the others.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Accepts plain digits only, and the whole text must be used up: "12" passes, while "12x", "",
// "+5" and "-0" do not. A number too large for T comes back as an error from from_chars. As a
// minus sign is refused even for signed types, callers need no test for negative values.
template <typename T> std::optional<T> parse_whole(std::string_view text) {
  T value{};
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string upper(std::string_view s) { return ascii_upper(s); }

// One event word: a key name with +SHIFT / +CTRL, BACK or CLOSE.
std::optional<InputEvent> parse_event_word(std::string_view word, std::string* why) {
  // Only the kind, the key and the modifiers are set here; parse_events fills in the time. BACK
  // and CLOSE must be the whole word, so with a modifier attached they are looked up as key names
  // instead.
  InputEvent event;
  const std::string name = upper(word);
  if (name == "BACK") {
    event.kind = InputEvent::Back;
    return event;
  }
  if (name == "CLOSE") {
    event.kind = InputEvent::Close;
    return event;
  }
  // rest is a view into name, the upper-case copy, so case does not matter in the input and name
  // must stay alive until the end.
  std::string_view rest = name;
  const auto plus = rest.find('+');
  // Without a plus sign, plus is npos and substr yields the whole word.
  const auto code = key_code_of(rest.substr(0, plus));
  if (!code) {
    *why = "unknown event \"" + std::string(word) + "\"";
    return std::nullopt;
  }
  event.key = *code;
  // Each turn drops the part up to the next plus sign and reads one modifier. F1+SHIFT+CTRL leaves
  // SHIFT+CTRL, then CTRL, where no plus remains and the loop ends. A trailing plus, as in F1+,
  // leaves an empty modifier, which is refused.
  while (plus != std::string_view::npos && !rest.empty()) {
    rest = rest.substr(rest.find('+') + 1);
    const auto next = rest.find('+');
    const std::string_view modifier = rest.substr(0, next);
    // A modifier that is already set fails this test and the next, and so ends in the same error
    // as an unknown one.
    if (modifier == "SHIFT" && !event.shift) {
      event.shift = true;
    } else if (modifier == "CTRL" && !event.ctrl) {
      event.ctrl = true;
    } else {
      *why = "bad modifier \"" + std::string(modifier) + "\" (SHIFT or CTRL, each once)";
      return std::nullopt;
    }
    if (next == std::string_view::npos) break;
  }
  return event;
}

// Walks the arguments once from front to back. It keeps a reference to the caller's vector and
// hands out views of its strings, so both must outlive it.
class ArgumentReader {
public:
  explicit ArgumentReader(const std::vector<std::string_view>& args) : args_(args) {}
  bool done() const { return index_ >= args_.size(); }
  // The next option's name and, with "--name=value", its inline value.
  std::string_view next(std::optional<std::string_view>* inline_value) {
    // Reads without a bounds check, so done() must have returned false just before.
    std::string_view arg = args_[index_++];
    inline_value->reset();
    if (arg.starts_with("--")) {
      // Only the first equals sign splits: --drive=C=/x gives the name --drive and the value C=/x.
      // Arguments without two leading dashes stay whole, so a path may contain an equals sign.
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        *inline_value = arg.substr(eq + 1);
        return arg.substr(0, eq);
      }
    }
    return arg;
  }
  // Takes the following argument whatever it looks like, even one that starts with a dash. That is
  // what lets "--events -" mean standard input.
  std::optional<std::string_view> value() {
    if (done()) return std::nullopt;
    return args_[index_++];
  }

private:
  const std::vector<std::string_view>& args_;
  std::size_t index_ = 0;
};

bool parent_exists(const std::filesystem::path& file) {
  std::error_code ec;
  const auto parent = file.parent_path();
  // A bare file name has an empty parent, meaning the current folder, and passes. An error while
  // looking counts as no folder.
  return parent.empty() || std::filesystem::is_directory(parent, ec);
}

std::optional<SnapshotRequest> parse_snapshot(std::string_view text, std::string* error) {
  // The first equals sign separates time from file, so the file name may contain more of them.
  // "12.5=a.png" becomes 12500 ms and a.png.
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq + 1 == text.size()) {
    *error = "--snapshot wants T=FILE, got \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  SnapshotRequest request;
  const std::string_view when = text.substr(0, eq);
  // For "end", t_ms stays empty, which is how the launcher recognises a snapshot to save after the
  // run.
  if (when != "end") {
    request.t_ms = parse_seconds(when);
    if (!request.t_ms) {
      *error = "--snapshot: bad time \"" + std::string(when) + "\" (seconds or \"end\")";
      return std::nullopt;
    }
  }
  request.file = std::string(text.substr(eq + 1));
  // Compared in upper case, so .png and .PNG are the same. The extension alone chooses the format.
  const std::string ext = upper(request.file.extension().string());
  if (ext == ".PNG") {
    request.format = SnapshotFormat::png;
  } else if (ext == ".BIN") {
    request.format = SnapshotFormat::bin;
  } else {
    *error = "--snapshot: \"" + request.file.string() + "\" must end in .png or .bin";
    return std::nullopt;
  }
  return request;
}

} // namespace

std::optional<uint64_t> parse_seconds(std::string_view text) {
  // Works in whole numbers, so no rounding of floating point creeps in. "1.25" splits into 1 and
  // 25, and the digits add 2 * 100 and 5 * 10 to give 1250 ms. ".5" is 500 ms, but "5." and "."
  // are refused.
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  uint64_t seconds = 0;
  if (!whole.empty()) {
    const auto w = parse_whole<uint64_t>(whole);
    // The cap keeps the multiplication by 1000 below far from the limit of 64 bits.
    if (!w || *w > 100'000'000) return std::nullopt;
    seconds = *w;
  }
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  uint64_t ms = 0;
  // The weight runs 100, 10, 1 and then 0, so digits after the third are cut off, not rounded:
  // "0.0019" is 1 ms. They must still be digits.
  uint64_t scale = 100;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    ms += static_cast<uint64_t>(c - '0') * scale;
    scale /= 10;
  }
  return seconds * 1000 + ms;
}

std::optional<std::vector<InputEvent>> parse_events(std::string_view text, std::string_view name,
                                                    std::string* error) {
  // Events stay in the order of the text and are not sorted by time here. A text without any
  // events gives an empty list, not an error.
  std::vector<InputEvent> events;
  std::size_t line_number = 0;
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so the number in an error message
    // matches the file.
    ++line_number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Moves past the line before it is parsed, so the continue below cannot loop for ever. A last
    // line without a newline empties the text.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto fail = [&](const std::string& why) {
      *error = "events " + std::string(name) + ":" + std::to_string(line_number) + ": " + why;
      return std::nullopt;
    };
    // The line is trimmed already, so a blank found here must have a word after it.
    const auto gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos)
      return fail("want \"SECONDS EVENT\", got \"" + std::string(line) + "\"");
    const std::string_view when = line.substr(0, gap);
    const std::string_view word = trim(line.substr(gap));
    // A modifier belongs to its key without blanks: "5 F1 +SHIFT" is refused as two words.
    if (word.find_first_of(" \t") != std::string_view::npos) {
      return fail("one event a line, got \"" + std::string(word) + "\"");
    }
    const auto t_ms = parse_seconds(when);
    if (!t_ms) return fail("bad time \"" + std::string(when) + "\" (seconds, decimals allowed)");
    std::string why;
    auto event = parse_event_word(word, &why);
    if (!event) return fail(why);
    event->t_ms = *t_ms;
    events.push_back(*event);
  }
  return events;
}

std::optional<std::vector<InputEvent>> read_events(const std::string& file, std::string* error) {
  std::string why;
  // Both readers are given max_events_bytes as their limit. The dash is also used as the name in
  // messages, so an error in the third line of standard input starts with "events -:3:".
  const auto text = file == "-" ? read_small_stream(STDIN_FILENO, max_events_bytes, &why)
                                : read_small_file(file, max_events_bytes, &why);
  if (!text) {
    *error = "events " + file + ": cannot be read (" + why + ")";
    return std::nullopt;
  }
  return parse_events(*text, file, error);
}

namespace {

// One option of the command line: its name, what its value looks like ("" for
// a flag), its help (lines of at most 56 columns, joined by '\n') and what it
// does. `apply` gets the option's name and value and returns "" or the whole
// error line. The table is the one list: parsing and --help both come from it.
struct OptionSpec {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  // A plain function pointer, so the lambdas in the table cannot capture anything and must reach
  // all state through cl.
  std::string (*apply)(CommandLine& cl, std::string_view option, std::string_view value);
  // A hidden option parses like the others but is left out of usage_text and option_names.
  bool hidden = false;
};

std::string bad(std::string_view option, const std::string& why) {
  return std::string(option) + ": " + why;
}

// The value as an output file whose folder exists.
std::string output_file(std::string_view option, std::string_view value,
                        std::optional<std::filesystem::path>* out) {
  // Only the folder is checked; the file is neither opened nor created yet. On failure *out keeps
  // its old value.
  const std::filesystem::path file = std::string(value);
  if (value.empty() || !parent_exists(file))
    return bad(option, "no folder for \"" + std::string(value) + "\"");
  *out = file;
  return "";
}

std::string apply_drive(CommandLine& cl, std::string_view option, std::string_view value) {
  const std::string why = add_drive_mapping(cl.drives, value);
  return why.empty() ? "" : bad(option, why);
}

std::string apply_snapshot(CommandLine& cl, std::string_view option, std::string_view value) {
  std::string error;
  auto request = parse_snapshot(value, &error);
  // parse_snapshot has put the option's name into its messages already, so they are passed on
  // without another prefix.
  if (!request) return error;
  if (!parent_exists(request->file))
    return bad(option, "no folder for \"" + request->file.string() + "\"");
  cl.snapshots.push_back(std::move(*request));
  return "";
}

template <typename Enum, std::size_t N>
std::string choose(std::string_view option, std::string_view value,
                   const std::pair<std::string_view, Enum> (&choices)[N],
                   std::optional<Enum>* out) {
  // Names are gathered while searching, so the list is complete exactly when no choice matched.
  // Two choices a and b give "wants a or b". The comparison is case-sensitive.
  std::string names;
  for (const auto& [name, e] : choices) {
    if (value == name) {
      *out = e;
      return "";
    }
    names += names.empty() ? std::string(name) : " or " + std::string(name);
  }
  return bad(option, "wants " + names + ", got \"" + std::string(value) + "\"");
}

// The order here is the order in --help. An entry whose value text is empty is a flag; any other
// text makes the parser demand a value, so this field is more than help.
const OptionSpec option_table[] = {
    {"--drive", "L=DIR",
     "map drive L: to folder DIR (repeatable); without any, the\n"
     "demo: A: the demo folder, D: a folder of your own state",
     apply_drive},
    {"--program", "PATH",
     "the program's DOS path, first in its argument vector\n"
     "(default A:\\VISTR10.EXE)",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       if (value.empty()) return bad(option, "the program path is empty");
       // Kept as typed; whether it can be written in code page 932 is found out by the launcher.
       cl.program = std::string(value);
       return "";
     }},
    {"--headless", "", "no window; a virtual clock that never waits",
     [](CommandLine& cl, std::string_view, std::string_view) -> std::string {
       cl.headless = true;
       return "";
     }},
    {"--events", "FILE|-",
     "timed input, one \"SECONDS EVENT\" a line: a key (ENTER ESC\n"
     "HOME PGUP PGDN LEFT RIGHT UP DOWN F1..F10 TITLE) with\n"
     "+SHIFT and/or +CTRL, or BACK or CLOSE; # starts a comment",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       if (value.empty()) return bad(option, "wants a file or \"-\"");
       cl.events = std::string(value);
       return "";
     }},
    {"--until", "SECONDS", "send close at that time",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       // The result is stored before it is tested, which does no harm because an error ends the
       // parsing and cl is dropped. The test asks whether there is a value, so a time of 0 is
       // accepted.
       cl.until_ms = parse_seconds(value);
       if (!cl.until_ms) return bad(option, "bad time \"" + std::string(value) + "\" (seconds)");
       return "";
     }},
    {"--snapshot", "T=FILE",
     "save the panel at T seconds or at \"end\": FILE.png as a\n"
     "picture, FILE.bin as the raw 61440 screen bytes (repeatable)",
     apply_snapshot},
    {"--trace", "FILE", "every shell service call as a JSON line",
     [](CommandLine& cl, std::string_view option, std::string_view value) {
       return output_file(option, value, &cl.trace);
     }},
    {"--wav", "FILE", "the tones that sounded, as a WAV file",
     [](CommandLine& cl, std::string_view option, std::string_view value) {
       return output_file(option, value, &cl.wav);
     }},
    {"--contact-sheet", "FILE",
     "snapshots every --sheet-every seconds in one PNG (headless;\n"
     "in a window used only when no window can be opened, in\n"
     "which case the run falls back to headless); default end\n"
     "60 seconds",
     [](CommandLine& cl, std::string_view option, std::string_view value) {
       return output_file(option, value, &cl.contact_sheet);
     }},
    {"--sheet-every", "SECS", "interval of the contact sheet (default 2)",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       const auto every = parse_seconds(value);
       // The lower bound also keeps the interval from being zero, which schedule_sheet divides by.
       if (!every || *every < 100)
         return bad(option, "wants seconds, at least 0.1, got \"" + std::string(value) + "\"");
       cl.sheet_every_ms = *every;
       return "";
     }},
    {"--record", "FILE.gif|DIR/",
     "headless: the panel as an animated GIF, or into folder DIR\n"
     "as numbered PNG frames, frames.ffconcat (their timing for\n"
     "ffmpeg) and tones.wav; with the --tint of the window",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       if (value.empty()) return bad(option, "wants FILE.gif or a folder DIR/");
       std::filesystem::path path = std::string(value);
       std::error_code ec;
       // A path ending in a slash has no file name, which marks a folder even if it is not there
       // yet. A folder that exists is recognised without the slash. For "out/" the test further
       // down therefore looks at the parent of "out", not at "out" itself.
       const bool folder = !path.has_filename() || std::filesystem::is_directory(path, ec);
       if (!folder && upper(path.extension().string()) != ".GIF")
         return bad(option, "\"" + std::string(value) +
                                "\" must end in .gif, or in / for a folder of frames");
       // A folder of frames is made when missing, in a folder that exists.
       if (!parent_exists(path.has_filename() ? path : path.parent_path()))
         return bad(option, "no folder for \"" + std::string(value) + "\"");
       cl.record = std::move(path);
       return "";
     }},
    {"--record-scale", "N", "each panel pixel as N x N pixels in the recording, 1-16",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       const auto n = parse_whole<int>(value);
       if (!n || *n < 1 || *n > 16)
         return bad(option, "wants 1-16, got \"" + std::string(value) + "\"");
       cl.record_scale = *n;
       return "";
     }},
    {"--delay", "SECONDS",
     "with PATH of pictures: go on to the next one after that\n"
     "long (0.1-600) instead of waiting for Enter",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       const auto ms = parse_seconds(value);
       // Both bounds are in milliseconds and inclusive, so 0.1 and 600 seconds are accepted.
       if (!ms || *ms < 100 || *ms > 600'000)
         return bad(option, "wants 0.1-600 seconds, got \"" + std::string(value) + "\"");
       cl.delay_ms = *ms;
       return "";
     }},
    {"--battery", "N", "battery state: 0-3 levels, 4 mains (default: the host's)",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       const auto n = parse_whole<int>(value);
       // No lower bound is needed, because parse_whole refuses a minus sign.
       if (!n || *n > 4)
         return bad(option, "wants 0-3 (levels) or 4 (mains), got \"" + std::string(value) + "\"");
       cl.battery = *n;
       return "";
     }},
    {"--far-heap", "BYTES", "budget of the far heap",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       const auto n = parse_whole<uint64_t>(value);
       if (!n) return bad(option, "wants a number of bytes, got \"" + std::string(value) + "\"");
       cl.far_heap = *n;
       return "";
     }},
    {"--scale", "N", "window scale, 1-16 (default: fit the desktop)",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       const auto n = parse_whole<int>(value);
       if (!n || *n < 1 || *n > 16)
         return bad(option, "wants 1-16, got \"" + std::string(value) + "\"");
       cl.window.scale = *n;
       return "";
     }},
    {"--aspect", "square|tall", "show each panel row once or twice",
     [](CommandLine& cl, std::string_view option, std::string_view value) {
       return choose(option, value, aspect_names, &cl.window.aspect);
     }},
    {"--tint", "grey|lcd", "plain greys or a greenish panel",
     [](CommandLine& cl, std::string_view option, std::string_view value) {
       return choose(option, value, tint_names, &cl.window.tint);
     }},
    {"--keymap", "FILE", "key map of the window",
     [](CommandLine& cl, std::string_view option, std::string_view value) -> std::string {
       // Checked without reading or blocking: the window reads it, later.
       std::string why;
       if (!is_readable_regular_file(std::string(value), &why))
         return bad(option, "cannot read \"" + std::string(value) + "\" (" + why + ")");
       cl.window.keymap = std::string(value);
       return "";
     }},
    {"--remember", "",
     "make the folder 登録ｿﾌﾄ on drive D: first, so that\n"
     "the last movie is remembered (the demo's D: has it)",
     [](CommandLine& cl, std::string_view, std::string_view) -> std::string {
       cl.remember = true;
       return "";
     }},
    {"--version", "", "the version and the data folder",
     [](CommandLine& cl, std::string_view, std::string_view) -> std::string {
       cl.version = true;
       return "";
     }},
    {"--help", "", "this text",
     [](CommandLine& cl, std::string_view, std::string_view) -> std::string {
       cl.help = true;
       return "";
     }},
    {"--fail-window", "", "window creation fails (tests of exit 255)",
     [](CommandLine& cl, std::string_view, std::string_view) -> std::string {
       cl.fail_window = true;
       return "";
     },
     true},
};

// The table's entry for a name ("-h" is --help), nullptr when none.
const OptionSpec* find_option(std::string_view name) {
  // The one short form, mapped before the search so that the table needs no second entry. Names
  // must match in full and in case, so an abbreviation such as --head is unknown. The pointer
  // returned leads into the static table and stays valid.
  if (name == "-h") name = "--help";
  for (const OptionSpec& o : option_table)
    if (o.name == name) return &o;
  return nullptr;
}

} // namespace

std::string add_drive_mapping(DriveList& drives, std::string_view value) {
  // Returns "" on success, otherwise the reason without the option's name, which apply_drive puts
  // in front. The shortest valid value has three characters, such as D=x. Whether the folder
  // exists is not checked here.
  const char letter = value.empty() ? '\0' : value[0];
  const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (value.size() < 3 || !is_letter || value[1] != '=')
    return "wants L=DIR with a drive letter, got \"" + std::string(value) + "\"";
  // Clearing this bit makes an ASCII letter upper case: d is 0x64 and becomes 0x44, while D stays
  // as it is. It works only for letters, which the test above guarantees.
  const char up = static_cast<char>(letter & ~0x20);
  // Compared after the change to upper case, so c=one and C=two clash.
  for (const auto& [l, dir] : drives)
    if (l == up) return std::string("drive ") + up + ": is mapped twice";
  drives.emplace_back(up, std::string(value.substr(2)));
  return "";
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& args,
                                              std::string* error) {
  CommandLine cl;
  ArgumentReader reader(args);
  while (!reader.done()) {
    std::optional<std::string_view> inline_value;
    const std::string_view option = reader.next(&inline_value);
    // Anything without a leading dash is a path, and paths and options may be mixed in any order.
    // A dash on its own is not a path: it goes on to the lookup and fails there as an unknown
    // option.
    if (!option.starts_with("-")) {
      // What to play: a drive folder, a script, pictures.
      cl.paths.emplace_back(std::string(option));
      continue;
    }
    const OptionSpec* spec = find_option(option);
    if (spec == nullptr) {
      *error = "unknown option " + std::string(option) + " (see --help)";
      return std::nullopt;
    }
    std::string_view value;
    // A flag refuses any inline value, even the empty one of "--headless=". For the other options
    // an empty inline value counts as given, and the apply function decides about it.
    if (spec->value.empty()) {
      if (inline_value) {
        *error = std::string(option) + " takes no value";
        return std::nullopt;
      }
    } else if (inline_value) {
      value = *inline_value;
    } else if (const auto next = reader.value()) {
      value = *next;
    } else {
      *error = std::string(option) + " needs a value";
      return std::nullopt;
    }
    // An empty string means success. Values stored by earlier options are lost with cl when this
    // one fails.
    if (std::string why = spec->apply(cl, option, value); !why.empty()) {
      *error = std::move(why);
      return std::nullopt;
    }
  }
  return cl;
}

std::string usage_text() {
  constexpr std::size_t help_column = 23; // where each option's help starts
  std::string out =
      "usage: vistrell [options] [PATH...]\n"
      "Plays VISTRELL movies on an emulated handheld; without --drive, the built-in demo.\n"
      "PATH plays what it names: a folder laid out as a drive (DATA\\VISTRELL\\VISTRELL.TXT),\n"
      "a movie script (.TXT), or pictures (files or a folder of them) as a slideshow.\n\n";
  for (const OptionSpec& o : option_table) {
    if (o.hidden) continue;
    std::string head = "  " + std::string(o.name);
    if (!o.value.empty()) head += " " + std::string(o.value);
    // Pads the name to the help column, or adds a single blank when it is too long. "  --scale N"
    // has 11 characters and gets 12 blanks; "  --record FILE.gif|DIR/" has 24 and gets one.
    // Without the test, 23 - 24 would wrap around to a huge unsigned length.
    head += head.size() + 1 > help_column ? " " : std::string(help_column - head.size(), ' ');
    std::string_view help = o.help;
    // Only the first help line carries the option's name; later ones are indented to the same
    // column. An entry with empty help text would not be printed at all.
    for (bool first = true; !help.empty(); first = false) {
      const auto end = help.find('\n');
      out +=
          (first ? head : std::string(help_column, ' ')) + std::string(help.substr(0, end)) + "\n";
      help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
    }
  }
  out += "\nKeys in the window (a key-map file rebinds them, see --keymap):\n";
  for (const std::string& line : key_guide_text(30, 80))
    out += line + "\n";
  out += "\nExit status: the program's exit value; 1 when it ended but an output could not\n"
         "be made (a snapshot, the trace, the WAV file or the contact sheet); 2 for bad\n"
         "options or input files; 3 when the host itself failed.\n";
  return out;
}

std::vector<std::string_view> option_names() {
  // The views point at string literals in the static table, so they stay valid after the call. The
  // short form -h is not in the table and so not in the list.
  std::vector<std::string_view> names;
  for (const OptionSpec& o : option_table)
    if (!o.hidden) names.push_back(o.name);
  return names;
}

} // namespace vistrell::host
