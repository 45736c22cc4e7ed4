/*
 * Turns a command line into runs of the emulated machine and writes the outputs asked for.
 * run_launcher parses the arguments, answers help and version itself, and then calls run_once
 * again for as long as a run leaves dropped paths behind. run_once fills MachineOptions first,
 * because Machine::create consumes them, then hangs timed callbacks for snapshots and sheet panels
 * on the machine, runs the entry function and saves the rest afterwards. Whatever goes wrong
 * before the entry function ends the launch at once, while later failures are collected in one
 * list and printed together at the end.
 */
#include "host/cli/launcher.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/contact_sheet.h"
#include "host/cli/demo_drives.h"
#include "host/cli/options.h"
#include "host/cli/play_this.h"
#include "host/cli/window_loader.h"
#include "host/common/cp932.h"
#include "host/common/panel_colours.h"
#include "host/common/png_file.h"
#include "host/common/seconds_text.h"
#include "host/common/version.h"
#include "host/headless/headless_frontend.h"
#include "host/library/bitmap_library.h"
#include "host/platform/drives.h"
#include "host/platform/handheld_platform.h"
#include "host/record/recorder.h"
#include "host/sound/wav_file.h"
#include "host/window/settings.h"
#include "host/window/window_options.h"

namespace vistrell::host {
namespace {

// Returned for anything that stops a launch before the entry function is called, from an option
// that does not parse to a window that cannot be opened.
constexpr int bad_input = 2;
// The program ended normally but an output could not be made.
constexpr int output_failed = 1;

// Any format other than bin is written as PNG, so a new format needs its own branch here.
bool save_snapshot(const SnapshotRequest& request, const uint8_t* screen, std::string* error) {
  return request.format == SnapshotFormat::bin ? write_panel_bin(request.file, screen, error)
                                               : write_panel_png(request.file, screen, error);
}

// Returns nullptr with the reason in *error. run_once compares the start of that text with
// no_display_found, so the build without a window begins its message with the same words.
std::unique_ptr<Frontend> open_window(const CommandLine& cl, std::string* error) {
#ifdef VISTRELL_HAVE_WINDOW
  // The copy takes along on_drop, which run_once must have set in cl.window before calling this.
  WindowOptions options = cl.window;
  options.settings_file = default_settings_file();
  // The platform the program runs on is this executable's, not the module's.
  options.playing = [] {
    // Looked up at each call instead of once, because the window is opened before Machine::create
    // has run. The result is nullptr as long as no platform is installed.
    Platform* platform = installed_platform();
    return platform ? &platform->files().playing() : nullptr;
  };
  return load_window_frontend(options, error);
#else
  (void)cl;
  *error = std::string(no_display_found) + " (this build has no window)";
  return nullptr;
#endif
}

// The setup for "vistrell PATH...", with the user's folders.
std::unique_ptr<PlaySetup> play_setup(const CommandLine& cl, const PictureCheck& check,
                                      std::string* error) {
  PlayRequest request;
  request.paths = cl.paths;
  request.delay_ms = cl.delay_ms;
  request.check = check;
  const auto state = user_state_folder();
  const auto cache = user_cache_folder();
  if (!state || !cache) {
    *error = "no folder for the cache and the memory (neither XDG_CACHE_HOME / XDG_STATE_HOME nor "
             "HOME is set)";
    return nullptr;
  }
  request.state_folder = *state;
  request.cache_folder = *cache;
  return prepare_play(request, error);
}

// Takes one panel every --sheet-every seconds up to the end (at most
// ContactSheet::max_panels; says so on standard error when that cuts the
// sheet short).
void schedule_sheet(Machine& machine, ContactSheet& sheet, const CommandLine& cl,
                    std::ostream& err) {
  // The interval must not be zero, since the loop divides by it; the option parser accepts nothing
  // below 100 ms. The end itself gets no panel here, because run_once adds the final screen after
  // the run. An interval of 2000 and an end of 60000 give the times 0, 2000 and so on up to 58000,
  // which is 30 panels.
  const uint64_t end = cl.until_ms.value_or(default_sheet_until_ms);
  Machine* m = &machine;
  uint64_t t = 0;
  for (; t < end && t / cl.sheet_every_ms < ContactSheet::max_panels; t += cl.sheet_every_ms) {
    // The callback runs later, inside machine->run, so the machine and the sheet must outlive the
    // run, while t is copied to keep the time of its own panel.
    machine.at_time(t, [m, &sheet, t]() { sheet.add(m->screen(), t); });
  }
  if (t < end) {
    // Here t is the first time that was left out, so the last scheduled panel lies one interval
    // earlier.
    err << "vistrell: the contact sheet holds " << ContactSheet::max_panels
        << " panels: they end at " << seconds_text(t - cl.sheet_every_ms)
        << " s (and the end's); a larger --sheet-every covers the run\n";
  }
}

// The folder of drive D: that holds the program's memory file.
constexpr char memory_folder[] = "D:\\\x93\x6F\x98\x5E\xBF\xCC\xC4"; // D:\登録ｿﾌﾄ

// A path a POSIX shell takes as one word.
std::string shell_quoted(const std::string& text) {
  // Nothing can be escaped inside single quotes, so a quote in the text closes the quoted part,
  // adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// --remember: makes drive D:'s memory folder (a folder already there is
// fine). "" or the error line.
std::string make_memory_folder(const Drives& drives) {
  // Works on the mapped drives of a machine that exists already, and must run before the program
  // starts so that the program finds the folder.
  if (!drives.folder('D')) return "--remember: no drive D: is mapped (map one with --drive D=DIR)";
  const auto folder = drives.resolve(memory_folder, true);
  std::error_code ec;
  if (!folder) return "--remember: the memory folder of drive D: would lie outside the drive";
  if (std::filesystem::is_directory(*folder, ec)) return "";
  // create_directory makes only the last part of the path, so the folder above it must exist. It
  // can return false without setting ec, and the message then goes without a reason.
  if (!std::filesystem::create_directory(*folder, ec) || ec)
    return "--remember: cannot make " + folder->string() + (ec ? " (" + ec.message() + ")" : "");
  return "";
}

} // namespace

// The program keeps the last movie in a file of D:\登録ｿﾌﾄ and quietly
// does without when that folder is missing; a user mapping a fresh folder
// as D: is told once, with the command that makes it.
void warn_without_memory_folder(const Drives& drives, std::ostream& err) {
  // Without a drive D: there is nothing to advise, so the function stays silent. A memory folder
  // that cannot be resolved counts as missing.
  const auto d = drives.folder('D');
  if (!d) return;
  const auto folder = drives.resolve(memory_folder, false);
  std::error_code ec;
  if (folder && std::filesystem::is_directory(*folder, ec)) return;
  // The command names the host folder in UTF-8, while memory_folder spells the same name in code
  // page 932 bytes. A change to one spelling needs the same change in the other.
  err << "vistrell: note: drive D: has no folder 登録ｿﾌﾄ, so the last movie is not remembered; "
         "make it with: mkdir -p "
      << shell_quoted((*d / "登録ｿﾌﾄ").string()) << " (or run with --remember)\n";
}

namespace {

// One run of the program for the command line. Paths dropped on the
// window during it go to *dropped.
int run_once(CommandLine cl, EntryFunction entry, std::ostream& out, std::ostream& err,
             const PictureCheck& check_picture, std::vector<std::filesystem::path>* dropped) {
  // cl is this run's own copy, so the drop handler and the default end time set below do not leak
  // into the next run.
  std::string error;
  const auto fail = [&](const std::string& message) {
    err << "vistrell: " << message << '\n';
    return bad_input;
  };
  // The handler writes through the caller's pointer, so that vector must outlive the window. A
  // second drop replaces the paths of the first.
  cl.window.on_drop = [dropped](const std::vector<std::filesystem::path>& paths) {
    *dropped = paths;
  };

  MachineOptions options;
  // play, trace_file and recorder are declared ahead of machine and so are destroyed after it. The
  // machine's callbacks and options hold raw pointers to them, which makes this order matter.
  std::unique_ptr<PlaySetup> play;
  if (!cl.paths.empty()) {
    if (!cl.drives.empty()) return fail("give either PATH or --drive, not both");
    play = play_setup(cl, check_picture, &error);
    if (!play) return fail(error);
    if (play->converted() > 0) {
      // at() throws when there is no such entry, so a setup that reports converted pictures must
      // also map drive C:.
      err << "vistrell: " << play->converted() << " picture" << (play->converted() == 1 ? "" : "s")
          << " converted for the device into " << play->drives().at('C').string() << '\n';
    }
    for (const auto& [letter, folder] : play->drives())
      options.drives[letter] = folder;
  } else if (cl.delay_ms) {
    return fail("--delay is for a PATH of pictures");
  }
  // The demo is the fallback when neither a PATH nor a --drive was given. The flag also decides
  // below about the tour events and the missing-list messages.
  const bool demo = cl.drives.empty() && !play;
  if (demo) {
    const auto a = demo_drive_a_folder();
    std::error_code ec;
    if (!std::filesystem::is_directory(a, ec)) {
      return fail("the built-in demo is missing (looked in " + a.string() +
                  "); map drives with --drive");
    }
    const auto d = demo_drive_d_folder(&error);
    if (!d) return fail(error);
    options.drives['A'] = a;
    options.drives['D'] = *d;
  }
  // Adds something only in a run with --drive: with a PATH the list was refused above, and for the
  // demo it is empty by definition.
  for (const auto& [letter, folder] : cl.drives)
    options.drives[letter] = folder;

  if (cl.events) {
    // A contact sheet is enough as well, because such a run may still turn headless when the
    // window fails to open, and that is not known yet at this point.
    if (!cl.headless && !cl.contact_sheet) return fail("--events needs --headless");
    auto events = read_events(*cl.events, &error);
    if (!events) return fail(error);
    options.events = std::move(*events);
  }

  // The program receives its own path as its first argument in code page 932, so a name with
  // characters outside that page is refused before the start.
  const auto program = utf8_to_cp932(cl.program);
  if (!program) return fail("--program: \"" + cl.program + "\" has no code page 932 form");

  std::ofstream trace_file;
  if (cl.trace) {
    // Opened before the run so that a path that cannot be written stops the launch. Errors while
    // writing show only when the file is closed after the run.
    trace_file.open(*cl.trace, std::ios::binary | std::ios::trunc);
    if (!trace_file) return fail("--trace: cannot write " + cl.trace->string());
    options.trace_stream = &trace_file;
  }
  options.trace_in_memory = false;
  options.keep_tones = cl.wav.has_value() || cl.record.has_value(); // else they grow with the run
  options.far_heap = cl.far_heap;
  options.battery = cl.battery;

  if (cl.record && !cl.headless) return fail("--record needs --headless");
  std::unique_ptr<Recorder> recorder;
  if (cl.record) {
    RecordOptions record;
    record.scale = cl.record_scale;
    // A tint that was not given is an empty optional, which compares unequal to lcd and so records
    // in grey.
    record.colours = cl.window.tint == Tint::lcd ? lcd_panel_colours : grey_panel_colours;
    recorder = Recorder::open(*cl.record, record, &error);
    if (!recorder) return fail("--record: " + error);
    Recorder* r = recorder.get();
    options.watch_screen = [r](uint64_t now_ms, const uint8_t* screen) {
      r->watch(now_ms, screen);
    };
  }

  // From here on this flag counts, not cl.headless, because a window that fails to open can still
  // turn it on.
  bool headless = cl.headless;
  if (!headless) {
    options.frontend = open_window(cl, &error);
    if (!options.frontend) {
      // The prefix only decides whether the hint about --headless is added. With a contact sheet,
      // any window error leads to the headless fallback.
      const bool no_display = error.starts_with(no_display_found);
      if (!cl.contact_sheet)
        return fail(no_display ? error + "; --headless plays without one" : error);
      err << "vistrell: " << error << "; playing headless, contact sheet at "
          << cl.contact_sheet->string() << "\n";
      headless = true;
    }
  }
  // Without an end time a sheet run would have no natural stop, so the default is written into cl,
  // where schedule_sheet and the options below both find it.
  if (headless && cl.contact_sheet && !cl.until_ms) cl.until_ms = default_sheet_until_ms;
  if (headless && cl.contact_sheet && demo && !cl.events) {
    // The demo's tour visits every movie, so the sheet shows all of them.
    auto tour = read_events(demo_tour_file().string(), &error);
    // A tour that cannot be read is no error: the demo then plays without input.
    if (tour) options.events = std::move(*tour);
  }
  if (headless) {
    // Only a headless run gets its end through the options. A window run has close_at called on
    // the shell further down.
    options.until_ms = cl.until_ms;
    // A paused movie's hour costs what its few real events cost (docs/shell.md).
    options.pace_still_chains = true;
    // The run limit keeps a looping movie from running for ever; a later
    // --until is the user's own limit.
    if (cl.until_ms && options.limit_ms && *cl.until_ms > *options.limit_ms)
      options.limit_ms = cl.until_ms;
  }

  auto machine = Machine::create(std::move(options), &error);
  if (!machine) return fail(error);
  // Comes before the note about the missing folder, so a folder made here also silences that note.
  if (cl.remember) {
    if (std::string why = make_memory_folder(machine->platform().drives()); !why.empty())
      return fail(why);
  }
  if (!play) warn_without_memory_folder(machine->platform().drives(), err);
  if (!demo) {
    for (const auto& line : missing_list_lines(machine->platform().drives(), *program))
      err << "vistrell: " << line << '\n';
  }
  if (play) {
    PlaySetup* p = play.get();
    machine->platform().files().watch_opens(
        [p](std::string_view dos_path) { p->opened(dos_path); });
  }
  if (!headless && cl.until_ms) machine->shell().close_at(*cl.until_ms);
  if (cl.fail_window) {
    machine->shell().fail_next_window_creations(1);
  }

  std::vector<std::string> problems;
  Machine* m = machine.get();
  std::vector<char> taken(cl.snapshots.size(), 0); // per request: its time came
  for (std::size_t i = 0; i < cl.snapshots.size(); ++i) {
    // The callback keeps a reference into cl.snapshots, so that list must not change before the
    // run is over. A request without a time means the end and is saved after the run.
    const SnapshotRequest& request = cl.snapshots[i];
    if (!request.t_ms) continue;
    machine->at_time(*request.t_ms, [m, &request, &problems, &taken, i]() {
      // Set before the save is tried, so a save that fails is reported once with its own reason
      // and not a second time as never taken.
      taken[i] = 1;
      std::string why;
      if (!save_snapshot(request, m->screen(), &why)) problems.push_back(why);
    });
  }
  ContactSheet sheet;
  // In a run with a real window the sheet is not made, even when a file was named for it.
  const bool want_sheet = headless && cl.contact_sheet.has_value();
  if (want_sheet) schedule_sheet(*machine, sheet, cl, err);

  std::optional<CloseOnSignals> close_on_signals;
  if (headless) close_on_signals.emplace();
  const int status = machine->run(entry, {*program});
  close_on_signals.reset();

  for (std::size_t i = 0; i < cl.snapshots.size(); ++i) {
    const SnapshotRequest& request = cl.snapshots[i];
    if (request.t_ms) {
      // The run can end before a requested time, for instance at 10 s with a snapshot due at 12 s.
      // The callback then never fired, and the user is told when the run stopped.
      if (!taken[i]) {
        problems.push_back("snapshot at " + seconds_text(*request.t_ms) + " s (" +
                           request.file.string() + ") was not taken: the run ended at " +
                           seconds_text(machine->shell().now_ms()) + " s");
      }
      continue;
    }
    std::string why;
    if (!save_snapshot(request, machine->screen(), &why)) problems.push_back(why);
  }
  if (cl.wav) {
    // Start times are dropped here, so the WAV writer learns only the order, pitch and length of
    // the tones. The recording below passes t_ms along too.
    std::vector<Tone> tones;
    for (const auto& tone : machine->shell().tones())
      tones.push_back({tone.pitch, tone.length});
    std::string why;
    if (!write_tones_wav(*cl.wav, tones, &why)) problems.push_back(why);
  }
  if (recorder) {
    std::vector<TimedTone> tones;
    for (const auto& tone : machine->shell().tones())
      tones.push_back({tone.t_ms, {tone.pitch, tone.length}});
    std::string why;
    if (recorder->finish(machine->shell().now_ms(), machine->screen(), tones, &why)) {
      out << "recording: " << cl.record->string() << " (" << recorder->frames() << " frames)\n";
    } else {
      problems.push_back(why);
    }
  }
  if (play) {
    // The callback that points at play is taken off before the memory is kept, so later file opens
    // no longer reach it.
    machine->platform().files().watch_opens({});
    std::string why;
    if (!play->keep_memory(&why)) problems.push_back(why);
  }
  if (want_sheet) {
    // The final screen comes on top of the scheduled panels, whatever time the run ended.
    sheet.add(machine->screen(), machine->shell().now_ms());
    std::string why;
    if (sheet.write(*cl.contact_sheet, &why)) {
      out << "contact sheet: " << cl.contact_sheet->string() << '\n';
    } else {
      problems.push_back(why);
    }
  }
  if (trace_file.is_open()) {
    // Closing flushes what is still buffered, and the stream's error state is sticky, so this one
    // test also catches writes that failed during the run.
    trace_file.close();
    if (trace_file.fail()) problems.push_back("--trace: cannot write " + cl.trace->string());
  }
  for (const auto& problem : problems)
    err << "vistrell: " << problem << '\n';
  // A nonzero value from the program wins over output problems. Status 0 becomes 1 when there is a
  // problem, while status 3 stays 3.
  return problems.empty() || status != 0 ? status : output_failed;
}

} // namespace

int run_launcher(const std::vector<std::string_view>& args, EntryFunction entry, std::ostream& out,
                 std::ostream& err, const PictureCheck& check_picture) {
  std::string error;
  auto parsed = parse_command_line(args, &error);
  if (!parsed) {
    err << "vistrell: " << error << '\n';
    return bad_input;
  }
  CommandLine& cl = *parsed;
  if (cl.help) {
    out << usage_text();
    return 0;
  }
  if (cl.version) {
    out << version_line("vistrell") << "data folder: " << builtin_library_folder().string() << '\n';
    return 0;
  }
  for (;;) {
    std::vector<std::filesystem::path> dropped;
    // Each pass builds a new machine, while the other options stay as given, so an output such as
    // the trace file is truncated and written again by the next run.
    const int status = run_once(cl, entry, out, err, check_picture, &dropped);
    // The status of a run that ended with a drop is thrown away; only the last run's counts.
    if (dropped.empty()) return status;
    // What was dropped on the window plays next, in place of the drives.
    cl.paths = std::move(dropped);
    // Needed because run_once refuses a PATH together with drives.
    cl.drives.clear();
  }
}

} // namespace vistrell::host
