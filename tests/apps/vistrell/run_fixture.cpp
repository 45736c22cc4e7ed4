/*
 * Runs the vistrell program through the shell and gathers what it leaves behind: exit status,
 * error text, screens and trace. Drives::run writes the events to a file, starts the program on
 * the fixture's A and D folders, then reads the snapshots and picks service calls and drawn texts
 * out of the trace. run_raw passes its arguments on unchanged in a fresh folder and returns only
 * status and error text. Both go through run_in, which must finish before any output file is read.
 * The last two functions help tests judge the screen bytes.
 */
#include "tests/apps/vistrell/run_fixture.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrell::test {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so a snapshot the program never wrote shows
// up as an empty screen.
std::vector<uint8_t> slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      ++i;
      // \n turns into a line feed; any other escaped character stands for itself, as in \" and \\.
      // A lone backslash at the very end is kept.
      out += s[i] == 'n' ? '\n' : s[i];
    } else {
      out += s[i];
    }
  }
  return out;
}

RunResult run_in(const fs::path& work, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
  std::string cmd;
  // Assignments in front of the command hold for this one run and leave the test's own environment
  // alone. Only the values are quoted, so the names must be plain shell names.
  for (const auto& [k, v] : env)
    cmd += k + "=" + quote(v) + " ";
  cmd += quote(VISTRELL_BINARY_DIR "/apps/vistrell");
  for (const auto& a : args)
    cmd += " " + quote(a);
  cmd += " >" + quote((work / "out.txt").string()) + " 2>" + quote((work / "err.txt").string());
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // -1 stands for a run that did not exit normally, which no real exit status can equal.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const auto err = slurp(work / "err.txt");
  r.err.assign(err.begin(), err.end());
  return r;
}

} // namespace

Drives::Drives() {
  fs::create_directories(drive('A'));
  fs::create_directories(drive('D') / software_folder);
}

void Drives::file(char letter, const std::string& path, const std::vector<uint8_t>& bytes) {
  temp_.write(letter, path, bytes);
}

void Drives::text(char letter, const std::string& path, const std::vector<std::string>& lines) {
  temp_.write_text(letter, path, lines);
}

void Drives::memory(int version, int slot) { temp_.write_memory('D', version, slot); }

std::string Drives::read_memory() const { return temp_.read_memory('D'); }

RunResult Drives::run(const std::vector<std::string>& events, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& snapshots) const {
  {
    // The inner block closes the stream, so the events are fully on disk before the program opens
    // the file.
    std::ofstream ev(root_ / "events.txt", std::ios::trunc);
    for (const auto& e : events)
      ev << e << '\n';
  }
  // Mains power, so the screens do not depend on the machine's own battery.
  std::vector<std::string> all = {"--headless",
                                  "--battery",
                                  "4",
                                  "--drive",
                                  "A=" + drive('A').string(),
                                  "--drive",
                                  "D=" + drive('D').string(),
                                  "--events",
                                  (root_ / "events.txt").string(),
                                  "--trace",
                                  (root_ / "trace.json").string(),
                                  "--snapshot",
                                  "end=" + (root_ / "end.bin").string()};
  // The map goes from time to name; the result is keyed by the name.
  for (const auto& [t, name] : snapshots) {
    all.push_back("--snapshot");
    all.push_back(t + "=" + (root_ / (name + ".bin")).string());
  }
  all.insert(all.end(), args.begin(), args.end());
  // Without this, a run that fails early would hand back the end screen of the run before.
  fs::remove(root_ / "end.bin");
  RunResult r = run_in(root_, all, {});
  r.end_screen = slurp(root_ / "end.bin");
  for (const auto& [t, name] : snapshots)
    r.snapshots[name] = slurp(root_ / (name + ".bin"));
  std::ifstream trace(root_ / "trace.json");
  static const std::regex call(R"re(^\{"t_ms":(\d+),"service":(\d+),)re");
  // Skips the first number and captures the next two and the string, so "args":[0,16,32,"AB" gives
  // 16, 32 and AB. The string part steps over escaped quotes instead of ending at them.
  static const std::regex text(R"re("args":\[-?\d+,(-?\d+),(-?\d+),"((?:[^"\\]|\\.)*)")re");
  std::string line;
  while (std::getline(trace, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    // The time and service are copied out now because the next search overwrites m; the text entry
    // below therefore takes its time from c.
    ServiceCall c{std::stoull(m[1]), std::stoi(m[2]), line};
    if (c.service == 96 && std::regex_search(line, m, text)) {
      r.texts.push_back({c.t_ms, std::stoi(m[1]), std::stoi(m[2]), unescape(m[3])});
    }
    r.calls.push_back(std::move(c));
  }
  return r;
}

RunResult run_raw(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env) {
  // The folder has to outlive run_in, which reads the error text from it before returning.
  const TempDrives work("vistrell-e2e");
  return run_in(work.root(), args, env);
}

int level_at(const std::vector<uint8_t>& screen, int x, int y) {
  // A row is 256 bytes with four pixels in each, the leftmost in the lowest two bits: x 5, y 1 is
  // byte 257, shifted right by 2. A position past the end of the screen makes at() throw.
  return (screen.at(static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x / 4)) >>
          (2 * (x % 4))) &
         3;
}

uint64_t fnv1a64(const std::vector<uint8_t>& bytes) {
  // 64-bit FNV-1a: the xor comes before the multiplication, which wraps modulo 2^64. Empty input
  // returns this starting value.
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

} // namespace vistrell::test
