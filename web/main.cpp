// The browser build's entry: the page (page.js) lays out the files in the
// memory file system and calls main with what to play:
//   --demo                 drive A: is the built-in demo
//   --drive L=DIR          maps a drive (repeatable)
//   --play IN --to DIR     lays out drive D: in DIR from the files in IN
//   --virtual              test mode: the virtual clock of the headless runner
//   --events FILE          test mode: timed input as for vistrell --events
//   --until MS             close at that time
//   --snapshot MS          hands the page the panel at that time (repeatable)
#include "frame/main.h"

#include <cstdlib>
#include <emscripten.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checker/picture_verdict.h"
#include "host/cli/options.h"
#include "host/common/cp932.h"
#include "host/machine/machine.h"
#include "host/platform/handheld_platform.h"
#include "host/web/key_table.h"
#include "host/web/web_frontend.h"
#include "web/play_folder.h"

EM_JS(void, page_snapshot, (double t_ms, const uint8_t* screen),
      { Module.page.snapshot(t_ms, HEAPU8.slice(screen, screen + 61440)); });
EM_JS(void, page_ended, (int status), { Module.page.ended(status); });
EM_JS(void, page_failed, (const char* why), { Module.page.failed(UTF8ToString(why)); });
EM_JS(void, page_playing, (const char* what), { Module.page.playing(UTF8ToString(what)); });
EM_JS(void, page_stored, (), { Module.page.stored(); });

namespace {

using namespace vistrell;

// The key table for the page: "CODE KIND KEY" lines (kind 0 a program key,
// 1 fullscreen, 2 snapshot).
std::string key_table_text() {
  std::string out;
  for (const host::WebKey& k : host::web_keys()) {
    out += std::string(k.code) + ' ' + std::to_string(static_cast<int>(k.kind)) + ' ' +
           std::to_string(k.key) + '\n';
  }
  return out;
}

int fail(const std::string& why) {
  page_failed(why.c_str());
  page_ended(2);
  return 2;
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* vistrell_web_keys() {
  static const std::string text = key_table_text();
  return text.c_str();
}

int main(int argc, char** argv) {
  setenv("VISTRELL_DATA_DIR", "/share/vistrell", 1);
  host::MachineOptions options;
  host::WebFrontendOptions web;
  std::vector<uint64_t> snapshots;
  std::optional<uint64_t> until;
  std::string play_in, play_to;
  std::string playing = "the built-in demo";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--demo") {
      options.drives['A'] = "/share/vistrell/demo/A";
    } else if (a == "--virtual") {
      web.virtual_clock = true;
    } else if (a == "--drive" && has_value) {
      const std::string_view v = argv[++i];
      if (v.size() < 3 || v[1] != '=') return fail("--drive wants L=DIR");
      options.drives[v[0]] = std::string(v.substr(2));
    } else if (a == "--play" && has_value) {
      play_in = argv[++i];
    } else if (a == "--to" && has_value) {
      play_to = argv[++i];
    } else if (a == "--events" && has_value) {
      std::string error;
      auto events = host::read_events(argv[++i], &error);
      if (!events) return fail(error);
      web.headless.events = std::move(*events);
    } else if ((a == "--until" || a == "--snapshot") && has_value) {
      const uint64_t t = std::strtoull(argv[++i], nullptr, 10);
      if (a == "--until")
        until = t;
      else
        snapshots.push_back(t);
    } else {
      return fail("unknown argument " + std::string(a));
    }
  }
  if (!play_in.empty()) {
    std::string error;
    const auto kind =
        web::lay_out_drive(play_in, play_to, &error, [](const std::filesystem::path& f) {
          return checker::loader_verdict(f).loads_whole;
        });
    if (!kind) return fail(error);
    options.drives['D'] = play_to;
    playing = *kind == web::PlayKind::drive     ? "a drive"
              : *kind == web::PlayKind::scripts ? "scripts"
                                                : "a slideshow";
  }
  page_playing(playing.c_str());

  const bool virtual_clock = web.virtual_clock;
  if (virtual_clock) web.headless.until_ms = until;
  auto frontend = std::make_unique<host::WebFrontend>(std::move(web));
  host::WebFrontend* page = frontend.get();
  options.frontend = std::move(frontend);
  options.trace_in_memory = false;
  std::string error;
  auto machine = host::Machine::create(std::move(options), &error);
  if (!machine) return fail(error);
  if (!machine->text_problem().empty()) page_failed(machine->text_problem().c_str());
  if (!virtual_clock && until) machine->shell().close_at(*until);
  host::Machine* m = machine.get();
  // The memory file is kept in the page's storage as soon as it is written,
  // not only when the run ends (a page may go away before that).
  machine->platform().files().watch_stores([]() { page_stored(); });
  for (const uint64_t t : snapshots)
    machine->at_time(t, [m, t]() { page_snapshot(static_cast<double>(t), m->screen()); });

  const auto program = host::utf8_to_cp932(host::default_program_path);
  const int status = machine->run(&vistrell_main, {program.value_or("A:\\VISTR10.EXE")});
  page->present(machine->screen());
  page_snapshot(-1, machine->screen());
  machine.reset();
  page_ended(status);
  return status;
}
