#include "host/cli/options.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace vistrell::host {
namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

template <typename T>
std::optional<T> parse_whole(std::string_view text) {
  T value{};
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// One event word: a key name with +SHIFT / +CTRL, BACK or CLOSE.
std::optional<InputEvent> parse_event_word(std::string_view word, std::string* why) {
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
  std::string_view rest = name;
  const auto plus = rest.find('+');
  const auto code = key_code_of(rest.substr(0, plus));
  if (!code) {
    *why = "unknown event \"" + std::string(word) + "\"";
    return std::nullopt;
  }
  event.key = *code;
  while (plus != std::string_view::npos && !rest.empty()) {
    rest = rest.substr(rest.find('+') + 1);
    const auto next = rest.find('+');
    const std::string_view modifier = rest.substr(0, next);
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

class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string_view>& args) : args_(args) {}
  bool done() const { return index_ >= args_.size(); }
  // The next option's name and, with "--name=value", its inline value.
  std::string_view next(std::optional<std::string_view>* inline_value) {
    std::string_view arg = args_[index_++];
    inline_value->reset();
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        *inline_value = arg.substr(eq + 1);
        return arg.substr(0, eq);
      }
    }
    return arg;
  }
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
  return parent.empty() || std::filesystem::is_directory(parent, ec);
}

std::optional<SnapshotRequest> parse_snapshot(std::string_view text, std::string* error) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos || eq + 1 == text.size()) {
    *error = "--snapshot wants T=FILE, got \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  SnapshotRequest request;
  const std::string_view when = text.substr(0, eq);
  if (when != "end") {
    request.t_ms = parse_seconds(when);
    if (!request.t_ms) {
      *error = "--snapshot: bad time \"" + std::string(when) + "\" (seconds or \"end\")";
      return std::nullopt;
    }
  }
  request.file = std::string(text.substr(eq + 1));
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

}  // namespace

std::optional<uint64_t> parse_seconds(std::string_view text) {
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  uint64_t seconds = 0;
  if (!whole.empty()) {
    const auto w = parse_whole<uint64_t>(whole);
    if (!w || *w > 100'000'000) return std::nullopt;
    seconds = *w;
  }
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  uint64_t ms = 0;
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
  std::vector<InputEvent> events;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    const auto fail = [&](const std::string& why) {
      *error = "events " + std::string(name) + ":" + std::to_string(line_number) + ": " + why;
      return std::nullopt;
    };
    const auto gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) return fail("want \"SECONDS EVENT\", got \"" + std::string(line) + "\"");
    const std::string_view when = line.substr(0, gap);
    const std::string_view word = trim(line.substr(gap));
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
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return parse_events(text, "-", error);
  }
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(file, ec)) {
    *error = "events " + file + ": cannot be read";
    return std::nullopt;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "events " + file + ": cannot be read";
    return std::nullopt;
  }
  return parse_events(text, file, error);
}

std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& args,
                                              std::string* error) {
  CommandLine cl;
  ArgumentReader reader(args);
  while (!reader.done()) {
    std::optional<std::string_view> inline_value;
    const std::string_view option = reader.next(&inline_value);
    const auto flag = [&]() {
      if (inline_value) {
        *error = std::string(option) + " takes no value";
        return false;
      }
      return true;
    };
    // The option's value: inline after "=" or the next argument.
    std::string_view value;
    const auto take = [&]() {
      if (inline_value) {
        value = *inline_value;
        return true;
      }
      const auto next = reader.value();
      if (!next) {
        *error = std::string(option) + " needs a value";
        return false;
      }
      value = *next;
      return true;
    };
    const auto bad = [&](const std::string& why) {
      *error = std::string(option) + ": " + why;
      return std::nullopt;
    };
    const auto output_file = [&](std::filesystem::path* out) {
      *out = std::string(value);
      if (value.empty() || !parent_exists(*out)) {
        *error = std::string(option) + ": no folder for \"" + std::string(value) + "\"";
        return false;
      }
      return true;
    };

    if (option == "--help" || option == "-h") {
      if (!flag()) return std::nullopt;
      cl.help = true;
    } else if (option == "--version") {
      if (!flag()) return std::nullopt;
      cl.version = true;
    } else if (option == "--headless") {
      if (!flag()) return std::nullopt;
      cl.headless = true;
    } else if (option == "--fail-window") {
      if (!flag()) return std::nullopt;
      cl.fail_window = true;
    } else if (option == "--drive") {
      if (!take()) return std::nullopt;
      const char letter = value.empty() ? '\0' : value[0];
      const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
      if (value.size() < 3 || !is_letter || value[1] != '=') {
        return bad("wants L=DIR with a drive letter, got \"" + std::string(value) + "\"");
      }
      const char up = static_cast<char>(letter & ~0x20);
      for (const auto& [l, dir] : cl.drives) {
        if (l == up) return bad(std::string("drive ") + up + ": is mapped twice");
      }
      cl.drives.emplace_back(up, std::string(value.substr(2)));
    } else if (option == "--program") {
      if (!take()) return std::nullopt;
      if (value.empty()) return bad("the program path is empty");
      cl.program = std::string(value);
    } else if (option == "--events") {
      if (!take()) return std::nullopt;
      if (value.empty()) return bad("wants a file or \"-\"");
      cl.events = std::string(value);
    } else if (option == "--until") {
      if (!take()) return std::nullopt;
      cl.until_ms = parse_seconds(value);
      if (!cl.until_ms) return bad("bad time \"" + std::string(value) + "\" (seconds)");
    } else if (option == "--snapshot") {
      if (!take()) return std::nullopt;
      auto request = parse_snapshot(value, error);
      if (!request) return std::nullopt;
      if (!parent_exists(request->file)) {
        return bad("no folder for \"" + request->file.string() + "\"");
      }
      cl.snapshots.push_back(std::move(*request));
    } else if (option == "--trace") {
      if (!take()) return std::nullopt;
      std::filesystem::path file;
      if (!output_file(&file)) return std::nullopt;
      cl.trace = file;
    } else if (option == "--wav") {
      if (!take()) return std::nullopt;
      std::filesystem::path file;
      if (!output_file(&file)) return std::nullopt;
      cl.wav = file;
    } else if (option == "--contact-sheet") {
      if (!take()) return std::nullopt;
      std::filesystem::path file;
      if (!output_file(&file)) return std::nullopt;
      cl.contact_sheet = file;
    } else if (option == "--sheet-every") {
      if (!take()) return std::nullopt;
      const auto every = parse_seconds(value);
      if (!every || *every < 100) return bad("wants seconds, at least 0.1, got \"" + std::string(value) + "\"");
      cl.sheet_every_ms = *every;
    } else if (option == "--battery") {
      if (!take()) return std::nullopt;
      const auto n = parse_whole<int>(value);
      if (!n || *n > 4) return bad("wants 0-3 (levels) or 4 (mains), got \"" + std::string(value) + "\"");
      cl.battery = *n;
    } else if (option == "--far-heap") {
      if (!take()) return std::nullopt;
      const auto n = parse_whole<uint64_t>(value);
      if (!n) return bad("wants a number of bytes, got \"" + std::string(value) + "\"");
      cl.far_heap = *n;
    } else if (option == "--scale") {
      if (!take()) return std::nullopt;
      const auto n = parse_whole<int>(value);
      if (!n || *n < 1 || *n > 16) return bad("wants 1-16, got \"" + std::string(value) + "\"");
      cl.window.scale = *n;
    } else if (option == "--aspect") {
      if (!take()) return std::nullopt;
      if (value == "square") {
        cl.window.aspect = Aspect::square;
      } else if (value == "tall") {
        cl.window.aspect = Aspect::tall;
      } else {
        return bad("wants square or tall, got \"" + std::string(value) + "\"");
      }
    } else if (option == "--tint") {
      if (!take()) return std::nullopt;
      if (value == "grey") {
        cl.window.tint = Tint::grey;
      } else if (value == "lcd") {
        cl.window.tint = Tint::lcd;
      } else {
        return bad("wants grey or lcd, got \"" + std::string(value) + "\"");
      }
    } else if (option == "--keymap") {
      if (!take()) return std::nullopt;
      std::ifstream probe{std::string(value)};
      std::error_code ec;
      if (!probe || std::filesystem::is_directory(std::string(value), ec)) {
        return bad("cannot read \"" + std::string(value) + "\"");
      }
      cl.window.keymap = std::string(value);
    } else if (option.starts_with("-")) {
      *error = "unknown option " + std::string(option) + " (see --help)";
      return std::nullopt;
    } else {
      *error = "unexpected argument \"" + std::string(option) + "\" (see --help)";
      return std::nullopt;
    }
  }
  return cl;
}

std::string usage_text() {
  return R"(usage: vistrell [options]
Plays VISTRELL movies on an emulated handheld; without --drive, the built-in demo.

  --drive L=DIR        map drive L: to folder DIR (repeatable); without any, the
                       demo: A: the demo folder, D: a folder of your own state
  --program PATH       the program's DOS path, first in its argument vector
                       (default A:\VISTR10.EXE)
  --headless           no window; a virtual clock that never waits
  --events FILE|-      timed input, one "SECONDS EVENT" a line: a key (ENTER ESC
                       HOME PGUP PGDN LEFT RIGHT UP DOWN F1..F10 TITLE) with
                       +SHIFT and/or +CTRL, or BACK or CLOSE; # starts a comment
  --until SECONDS      send close at that time
  --snapshot T=FILE    save the panel at T seconds or at "end": FILE.png as a
                       picture, FILE.bin as the raw 61440 screen bytes (repeatable)
  --trace FILE         every shell service call as a JSON line
  --wav FILE           the tones that sounded, as a WAV file
  --contact-sheet FILE snapshots every --sheet-every seconds in one PNG (headless;
                       in a window used only when no window can be opened, in
                       which case the run falls back to headless); default end
                       60 seconds
  --sheet-every SECS   interval of the contact sheet (default 2)
  --battery N          battery state: 0-3 levels, 4 mains (default: the host's)
  --far-heap BYTES     budget of the far heap
  --scale N            window scale (default: fit the desktop)
  --aspect square|tall show each panel row once or twice
  --tint grey|lcd      plain greys or a greenish panel
  --keymap FILE        key map of the window
  --help               this text
  --version            the version and the data folder (the demo, UNISHELL.DLL)

Exit status: the program's exit value; 2 for bad options or input files.
)";
}

}  // namespace vistrell::host
