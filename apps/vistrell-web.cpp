// vistrell-web MOVIE OUT [--site DIR] [--name NAME]: writes a static web site
// that plays MOVIE (a folder laid out as a drive, a folder of scripts or
// pictures, or one script or picture) in the browser: the page and the
// program of the browser build, the movie's files under OUT/movie/ and
// OUT/manifest.json listing them. Any web server can serve OUT as it is.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/common/json_text.h"

namespace fs = std::filesystem;

namespace {

// The files of the browser build that make the page.
constexpr const char* site_files[] = {"index.html",  "page.css",      "page.js",
                                      "vistrell.js", "vistrell.wasm", "vistrell.data"};

int fail(const std::string& why) {
  std::cerr << "vistrell-web: " << why << '\n';
  return 1;
}

// The browser build: --site, else installed beside the program
// (share/vistrell/web), else the build tree's build-web/site.
std::optional<fs::path> find_site(const std::optional<fs::path>& given) {
  std::vector<fs::path> places;
  if (given) places.push_back(*given);
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    places.push_back(exe.parent_path() / ".." / "share" / "vistrell" / "web");
    places.push_back(exe.parent_path() / ".." / ".." / "build-web" / "site");
  }
  for (const auto& p : places)
    if (fs::is_regular_file(p / "vistrell.wasm", ec)) return p.lexically_normal();
  return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::optional<fs::path> site_option;
  std::string name;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--site" || a == "--name") && i + 1 < argc) {
      if (a == "--site")
        site_option = fs::path(argv[++i]);
      else
        name = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: vistrell-web MOVIE OUT [--site DIR] [--name NAME]\n";
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    std::cerr << "usage: vistrell-web MOVIE OUT [--site DIR] [--name NAME]\n";
    return 2;
  }
  const fs::path movie = fs::absolute(positional[0]).lexically_normal();
  const fs::path out = positional[1];
  std::error_code ec;
  const bool folder = fs::is_directory(movie, ec);
  if (!folder && !fs::is_regular_file(movie, ec))
    return fail(movie.string() + ": no such folder or file");
  const auto site = find_site(site_option);
  if (!site) return fail("no browser build found (run ./dev web, or give --site DIR)");
  if (name.empty()) name = (folder ? movie.filename() : movie.stem()).string();

  fs::create_directories(out / "movie", ec);
  if (ec) return fail("cannot make " + (out / "movie").string() + ": " + ec.message());
  for (const char* f : site_files) {
    fs::copy_file(*site / f, out / f, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy " + (*site / f).string() + ": " + ec.message());
  }

  std::vector<std::string> files;
  if (folder) {
    for (auto it = fs::recursive_directory_iterator(movie, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      files.push_back(fs::relative(it->path(), movie).generic_string());
    }
    if (ec) return fail(movie.string() + ": " + ec.message());
  } else {
    files.push_back(movie.filename().string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) return fail(movie.string() + ": no files to publish");
  // The memory file is the viewer's own, kept by the browser: not published.
  std::erase_if(files, [](const std::string& f) { return f.rfind("登録ｿﾌﾄ/", 0) == 0; });
  uint32_t hash = 2166136261u;
  for (const auto& f : files) {
    const fs::path from = folder ? movie / f : movie;
    fs::create_directories((out / "movie" / f).parent_path(), ec);
    fs::copy_file(from, out / "movie" / f, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy " + from.string() + ": " + ec.message());
    for (const char c : f + '\n')
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  char id[16];
  std::snprintf(id, sizeof id, "%08x", hash);

  std::ofstream manifest(out / "manifest.json", std::ios::binary | std::ios::trunc);
  manifest << "{\n  \"name\": " << vistrell::host::json_text(name)
           << ",\n  \"id\": " << vistrell::host::json_text(name + "-" + id) << ",\n  \"files\": [";
  for (std::size_t i = 0; i < files.size(); ++i)
    manifest << (i ? ",\n    " : "\n    ") << vistrell::host::json_text(files[i]);
  manifest << "\n  ]\n}\n";
  manifest.close();
  if (!manifest) return fail("cannot write " + (out / "manifest.json").string());
  std::cout << "vistrell-web: " << out.string() << " plays " << name << " (" << files.size()
            << " files); serve it, e.g. python3 -m http.server -d " << out.string() << '\n';
  return 0;
}
