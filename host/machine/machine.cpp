/*
 * Assembles the emulated handheld and runs a program's entry function on it. create builds the
 * platform, text renderer, trace and frontend first, because the shell is given references to
 * them, and installs the shell's gate last. The destructor takes the installation down again, and
 * a flag shared by all machines admits one at a time. run only prepares the arguments, so it
 * relies on create having finished.
 */
#include "host/machine/machine.h"

#include <cctype>

#include "host/common/ascii.h"
#include "host/library/bitmap_library.h"
#include "host/platform/handheld_platform.h"
#include "host/services/shell_calls.h"
#include "host/text/font.h"

namespace vistrell::host {

namespace {

// Set as the last step of create and cleared by the destructor, so a failed create leaves it
// false.
bool machine_installed = false; // one machine behind the seams at a time

} // namespace

std::unique_ptr<Machine> Machine::create(MachineOptions options, std::string* error) {
  auto fail = [error](std::string message) -> std::unique_ptr<Machine> {
    if (error != nullptr) *error = std::move(message);
    return nullptr;
  };
  if (machine_installed) return fail("another machine is already running");

  // The constructor is private, which rules out make_unique. An early return destroys the
  // half-built machine.
  std::unique_ptr<Machine> m(new Machine());
  m->platform_ = std::make_unique<Platform>();
  Platform& platform = *m->platform_;

  bool i_mapped = false;
  for (const auto& [letter, folder] : options.drives) {
    std::string why;
    if (!platform.drives().map(letter, folder, &why)) return fail(why);
    // Drive letters come in either case, so 'i' also keeps the built-in library off I:.
    if (ascii_upper(letter) == 'I') i_mapped = true;
  }
  if (options.builtin_library && !i_mapped) {
    // Without the built-in folder the battery indicator simply finds nothing.
    platform.drives().map('I', builtin_library_folder(), nullptr);
  }
  platform.heap().set_budget(options.far_heap);

  if (options.text) {
    std::string why;
    // Found now, read at the first text: a picture movie never opens them.
    m->text_ = TextRenderer::open_when_used(&why);
    if (!m->text_) m->text_problem_ = why.empty() ? "no Japanese 16-dot font found" : why;
  }

  m->trace_.keep_in_memory(options.trace_in_memory);
  m->trace_.stream_to(options.trace_stream);

  if (options.frontend) {
    m->frontend_ = std::move(options.frontend);
  } else {
    HeadlessOptions h;
    h.events = std::move(options.events);
    h.until_ms = options.until_ms;
    h.limit_ms = options.limit_ms;
    h.watch_screen = std::move(options.watch_screen);
    h.pace_still_chains = options.pace_still_chains;
    auto headless = std::make_unique<HeadlessFrontend>(std::move(h));
    // A borrowed pointer, taken before ownership moves to frontend_; it stays null when the caller
    // supplied a frontend.
    m->headless_ = headless.get();
    m->frontend_ = std::move(headless);
  }

  ShellEnvironment env;
  env.screen = platform.screen().data();
  // Null when text is off or no font was found.
  env.text = m->text_.get();
  FileLayer* files = &platform.files();
  env.open_file = [files](std::string_view dos_path) { return files->open_descriptor(dos_path); };
  env.battery = options.battery;
  env.initial_device_level = options.initial_device_level;
  env.keep_tones = options.keep_tones;
  // The callbacks keep plain pointers into the platform. That holds because platform_ is declared
  // before shell_ and so is destroyed after it.
  Platform* p = &platform;
  env.program_stamp = [p] {
    return ProgramStamp{p->file_calls(), p->heap().in_use(), p->screen().handed_out()};
  };
  m->shell_ = std::make_unique<Shell>(*m->frontend_, m->trace_, std::move(env));

  m->platform_scope_ = std::make_unique<PlatformScope>(platform);
  install_shell_calls(&Shell::gate, m->shell_.get());
  machine_installed = true;
  return m;
}

Machine::~Machine() {
  // Without a shell, create stopped before installing anything, so there is nothing to take back.
  if (shell_) {
    install_shell_calls(nullptr, nullptr);
    machine_installed = false;
  }
  platform_scope_.reset();
}

Platform& Machine::platform() { return *platform_; }

std::string Machine::text_problem() const {
  // A problem found by create wins; otherwise the renderer is asked each time, since the font is
  // read only at the first text.
  if (!text_problem_.empty() || !text_) return text_problem_;
  return text_->problem();
}

uint8_t* Machine::screen() { return platform_->screen().data_for_writing(); }

int Machine::run(EntryFunction entry, std::vector<std::string> argv) {
  if (entry == nullptr) return 255;
  // Writable copies of the arguments, alive until entry returns.
  std::vector<std::vector<char>> storage;
  storage.reserve(argv.size());
  std::vector<char*> pointers;
  for (const std::string& a : argv) {
    storage.emplace_back(a.begin(), a.end());
    // The terminator goes in before data() is taken, as push_back may move the characters.
    storage.back().push_back('\0');
    pointers.push_back(storage.back().data());
  }
  pointers.push_back(nullptr);
  // Clipped to 32767, the largest int16_t; the pointer list stays complete and ends in null.
  const auto argc = static_cast<int16_t>(std::min<std::size_t>(argv.size(), 0x7FFF));
  return entry(argc, pointers.data());
}

} // namespace vistrell::host
