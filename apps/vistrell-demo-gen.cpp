// vistrell-demo-gen OUT: writes the built-in demo into OUT: drive A: in
// OUT/A (movie list, scripts, hotspot file, pictures drawn here) and the
// tour events of the contact sheet in OUT/tour.events. See docs/demo.md.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/common/cp932.h"
#include "host/tools/picture_encoders.h"

namespace fs = std::filesystem;
using namespace vistrell::host;

namespace {

// Draws the demo's pictures from formulas and writes them under OUT/A with the scripts that show
// them, then writes the tour beside that folder. Pictures are given to the encoders as functions
// from a pixel to a colour, palette index or grey level, and the encoded bytes go through one
// writer. Scripts name the pictures by file name, so the two halves must be changed together. This
// flag is shared by the writers: a failure clears it and nothing sets it again, so the remaining
// files are still attempted and main ends with status 1.
bool ok = true;

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // The error code is not looked at here: if the folder could not be made, the open below fails
  // and the stream test reports it.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "vistrell-demo-gen: cannot write " << path << '\n';
    ok = false;
  }
}

// A text file of the device: code page 932 bytes, CR LF line ends.
void write_text(const fs::path& path, const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes;
  for (const auto& line : lines) {
    // One line that cannot be converted abandons the whole file before it is opened, so no
    // half-written script is left.
    const auto cp = utf8_to_cp932(line);
    if (!cp) {
      std::cerr << "vistrell-demo-gen: no code page 932 form for " << line << '\n';
      ok = false;
      return;
    }
    bytes.insert(bytes.end(), cp->begin(), cp->end());
    // The last line gets its CR LF too.
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  write_bytes(path, bytes);
}

// Puts the same value in red, green and blue of a 0xRRGGBB colour, after clamping: 128 gives
// 0x808080 and 300 gives 0xFFFFFF.
uint32_t grey_rgb(int g) {
  const auto v = static_cast<uint32_t>(std::clamp(g, 0, 255));
  return (v << 16) | (v << 8) | v;
}

// Needs at least two entries, since the step divides by entries - 1. With 16 entries the steps are
// 17 apart: entry 1 is 238 and entry 15 is 0. With 256, entry i is simply 255 - i.
std::vector<uint32_t> grey_palette(int entries) {
  std::vector<uint32_t> palette;
  for (int i = 0; i < entries; ++i)
    palette.push_back(grey_rgb(255 - i * 255 / (entries - 1)));
  return palette; // index 0 white .. last black
}

// A cheap hash for scattered stars and windows.
uint32_t scatter(int x, int y) {
  // Unsigned arithmetic wraps without error, and the result depends on x and y alone, so every run
  // draws the same stars and windows.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

double distance(int x, int y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// Level 0-3 of a shape of the menu: 0 circle, 1 square, 2 triangle, 3 diamond.
bool in_shape(int shape, int x, int y, double cx, double cy, double r) {
  // Tells whether a pixel lies inside the shape of size r around (cx, cy). The square reaches 0.8
  // r each way, so r = 80 gives 64 pixels from centre to side.
  const double dx = x - cx, dy = y - cy;
  switch (shape) {
  case 0:
    return dx * dx + dy * dy <= r * r;
  case 1:
    return std::abs(dx) <= r * 0.8 && std::abs(dy) <= r * 0.8;
  case 2:
    // The point is at dy = -r and the base at dy = 0.8 r, where the half width is 1.8 r * 0.55, or
    // about 79 pixels for r = 80.
    return dy <= r * 0.8 && dy >= -r && std::abs(dx) <= (dy + r) * 0.55;
  default:
    return std::abs(dx) + std::abs(dy) <= r;
  }
}

void write_pictures(const fs::path& a) {
  const fs::path top = a / "DATA" / "VISTRELL";
  const auto p16 = grey_palette(16);
  const auto p256 = grey_palette(256);

  // Welcome: a 24-bit sunrise larger than the screen, shown centred.
  write_bytes(top / "SUNRISE.BMP", encode_bmp(800, 300, 24, {}, [](int x, int y) {
                // The tests run from front to back in effect: the sun's disc is drawn first, so
                // the hill never covers it.
                const double sun = distance(x, y, 400, 170);
                if (sun < 60) return grey_rgb(250);
                // The two waves keep the hill's edge between rows 180 and 260, inside the 300
                // rows.
                const double hill = 220 + 30 * std::sin(x / 70.0) + 10 * std::sin(x / 23.0);
                if (y > hill) return (uint32_t{30} << 16) | (uint32_t{90} << 8) | 40u; // dark green
                // The sky brightens downwards, and a ring 60 to 90 pixels from the sun's centre is
                // 30 darker. Row 150 gives 140, or 110 in the ring; red and blue are then raised
                // by 30 and 40.
                const int sky = 40 + y * 200 / 300 - static_cast<int>(sun < 90 ? 30 : 0);
                return (static_cast<uint32_t>(std::clamp(sky + 30, 0, 255)) << 16) |
                       (static_cast<uint32_t>(std::clamp(sky, 0, 255)) << 8) |
                       static_cast<uint32_t>(std::clamp(sky + 40, 0, 255));
              }));
  write_bytes(top / "RINGS.BMP", encode_bmp(720, 260, 8, p256, [](int x, int y) {
                const double d = distance(x, y, 360, 130);
                // The index starts again at 0 about every 85 pixels, so each ring runs from white
                // to black and then jumps back. At distance 50 it is 150; at 100 it is 300 - 256 =
                // 44.
                return static_cast<uint32_t>(static_cast<int>(d * 3) % 256);
              }));
  write_bytes(top / "CHECKER.BMP", encode_bmp(640, 240, 1, {0xFFFFFF, 0x000000}, [](int x, int y) {
                const bool square = ((x / 32) + (y / 32)) % 2 == 1;
                // The diagonal inverts the squares it crosses, so it shows on both colours. At
                // (80, 0) the square is white and the line turns it black; at (100, 10) black
                // turns white.
                const bool diagonal = std::abs(x / 2 - y - 40) < 3;
                return static_cast<uint32_t>(square != diagonal ? 1 : 0);
              }));

  // A panorama four screens wide that joins up at its ends.
  write_bytes(top / "PANO" / "PANO.BMP", encode_bmp(2048, 240, 4, p16, [](int x, int y) {
                // t makes one full turn over the 2048 columns. The waves use whole multiples of t,
                // so column 2048 would equal column 0; a fractional multiple would leave a step at
                // the seam.
                const double t = x * 2 * 3.14159265358979 / 2048;
                const double far = 120 + 30 * std::sin(3 * t) + 15 * std::sin(7 * t + 1);
                const double near = 170 + 20 * std::sin(5 * t + 2) + 8 * std::sin(19 * t);
                // The near hill is tested before the far one so that it stands in front. Its ridge
                // is index 15 and it lightens by one every 30 rows: with the ridge at 170, row 239
                // gives 15 - 2 = 13.
                if (y > near) return 15u - static_cast<uint32_t>((y - static_cast<int>(near)) / 30);
                if (y > far) return 9u;
                if (distance(x % 512, y, 256, 50) < 22) return 0u; // a moon every screen
                return static_cast<uint32_t>(y / 40);
              }));

  // MGB pictures: raw stripes and a tall run-length coded tower.
  write_bytes(top / "MGB" / "STRIPES.MGB", encode_mgb(640, 240, MgbCoding::raw, [](int x, int y) {
                // Diagonal bands of levels 0 to 3, repeating every 80 pixels: x + y = 50 gives
                // level 2.
                return static_cast<uint8_t>(((x + y) / 20) % 4);
              }));
  write_bytes(top / "MGB" / "TALL.MGB",
              encode_mgb(640, 720, MgbCoding::run_length, [](int x, int y) {
                // The tower's half width grows from 60 at the top to 119 at row 719.
                if (std::abs(x - 320) < 60 + y / 12) {
                  // Every other band of 24 rows is opened to level 0 in the middle; the walls
                  // around it change between levels 2 and 3 every 48 rows.
                  if ((y / 24) % 2 == 0 && std::abs(x - 320) < 40) return uint8_t{0};
                  return static_cast<uint8_t>(2 + (y / 48) % 2);
                }
                return static_cast<uint8_t>(y < 240 ? 0 : (y < 480 ? 1 : 2));
              }));

  // The menu: four shapes side by side; the one nearest the middle of the
  // screen is chosen through the hotspot file.
  write_bytes(top / "MENU" / "MENU.BMP", encode_bmp(1280, 240, 8, p256, [](int x, int y) {
                const int shape = x / 320;
                // The centres fall at x = 160, 480, 800 and 1120, the same points that
                // write_scripts puts in MENU.HOT. Moving a shape means changing both.
                const double cx = shape * 320 + 160;
                // The smaller shape must be tested first. The second test, 10 larger, then colours
                // only the rim left around it; in the other order the whole shape would be black.
                if (in_shape(shape, x, y, cx, 120, 80))
                  return 170u + static_cast<uint32_t>(shape) * 20;
                if (in_shape(shape, x, y, cx, 120, 90)) return 255u;
                return ((x / 8) + (y / 8)) % 2 == 0 ? 20u : 60u;
              }));
  write_bytes(top / "MENU" / "BIGCIRC.BMP", encode_bmp(640, 240, 4, p16, [](int x, int y) {
                const double d = distance(x, y, 320, 120);
                // The shade falls from index 15 at the centre to 5 at distance 109, so the
                // subtraction cannot go below zero.
                return d < 110 ? static_cast<uint32_t>(15 - static_cast<int>(d) / 10) : 0u;
              }));
  write_bytes(
      top / "MENU" / "BIGSQ.MGB", encode_mgb(640, 240, MgbCoding::run_length, [](int x, int y) {
        return in_shape(1, x, y, 320, 120, 120) ? uint8_t{3} : static_cast<uint8_t>((x / 16) % 2);
      }));
  write_bytes(top / "MENU" / "BIGTRI.MGB", encode_mgb(640, 240, MgbCoding::raw, [](int x, int y) {
                return in_shape(2, x, y, 320, 130, 110) ? uint8_t{2} : uint8_t{0};
              }));
  write_bytes(top / "MENU" / "BIGDIA.BMP",
              encode_bmp(640, 240, 1, {0x000000, 0xFFFFFF}, [](int x, int y) {
                // The comparison flips the small checkerboard inside the diamond, so the shape
                // shows only as a shift in the pattern. Index 0 is black here, the reverse of
                // CHECKER.BMP.
                return in_shape(3, x, y, 320, 120, 115) == (((x / 4) + (y / 4)) % 2 == 0) ? 0u : 1u;
              }));

  // Night scene, with Japanese file names.
  const fs::path night = top / "夜景";
  write_bytes(night / "夜景.BMP", encode_bmp(640, 240, 8, p256, [](int x, int y) {
                const int building = (x / 64) % 5;
                // The height repeats every five buildings and the 30-row lift every two, so the
                // ten buildings all differ: the first two roofs are at rows 90 and 82, the sixth
                // at 60.
                const int roof = 90 + building * 22 - (x / 64 % 2) * 30;
                if (y > roof) {
                  const bool window = (x % 16 > 4 && x % 16 < 12 && y % 20 > 6 && y % 20 < 14);
                  // The hash is taken for the window's cell of 16 by 20 pixels, not for the pixel,
                  // so a window is lit or dark as a whole.
                  return window && scatter(x / 16, y / 20) % 3 == 0 ? 30u : 120u;
                }
                if (scatter(x, y) % 97 == 0) return 0u; // stars
                // The lowest roof is at row 178, so the sky index ends at 225 + 22 = 247 and stays
                // inside the 256 entries.
                return 225u + static_cast<uint32_t>(y / 8);
              }));
  write_bytes(night / "月.MGB", encode_mgb(320, 200, MgbCoding::run_length, [](int x, int y) {
                const double d = distance(x, y, 160, 100);
                // The crescent is a disc of radius 80 with a second disc, up and to the right, cut
                // out of it.
                if (d < 80 && distance(x, y, 200, 80) >= 70) return uint8_t{0};
                return scatter(x, y) % 61 == 0 ? uint8_t{1} : uint8_t{3};
              }));

  // Every depth of BMP.
  const fs::path bits = top / "BITS";
  write_bytes(bits / "ONEBIT.BMP", encode_bmp(640, 240, 1, {0xFFFFFF, 0x000000}, [](int x, int y) {
                // Each 4 by 4 block gets a number from 0 to 99 and is black where that is below
                // the column's share: none at x = 0, about half at x = 320.
                return static_cast<uint32_t>(
                    (scatter(x / 4, y / 4) % 100) < static_cast<uint32_t>(x * 100 / 640) ? 1 : 0);
              }));
  write_bytes(bits / "FOURBIT.BMP", encode_bmp(800, 240, 4, p16, [](int x, int y) {
                // Sixteen columns of shades, moved on by one in each of the four rows. The
                // remainder is needed because the last cell reaches 15 + 3 = 18, which becomes 2.
                return static_cast<uint32_t>((x / 50 + y / 60) % 16);
              }));
  write_bytes(bits / "EIGHT.BMP", encode_bmp(640, 240, 8, p256, [](int x, int y) {
                // The wave carries the ramp up to 20 past either end, and the mask wraps it back
                // into the palette: -5 becomes 251.
                return static_cast<uint32_t>(
                    (x * 255 / 639 + static_cast<int>(20 * std::sin(y / 15.0))) & 0xFF);
              }));
  write_bytes(bits / "TRUE.BMP", encode_bmp(640, 480, 24, {}, [](int x, int y) {
                // Dividing by 639 and 479, the last column and row, lets red and green reach
                // exactly 255 at the edges.
                const auto r = static_cast<uint32_t>(x * 255 / 639);
                const auto g = static_cast<uint32_t>(y * 255 / 479);
                const auto b = static_cast<uint32_t>(distance(x, y, 320, 240) < 100 ? 255 : 60);
                return (r << 16) | (g << 8) | b;
              }));
}

void write_scripts(const fs::path& a) {
  const fs::path top = a / "DATA" / "VISTRELL";
  // OUT/A stands for drive A:, so these paths must match the folders below it. The list has six
  // movies and the tour presses F1 to F6; a change in their number concerns write_tour too.
  write_text(top / "VISTRELL.TXT", {
                                       "A:\\DATA\\VISTRELL\\WELCOME.TXT",
                                       "A:\\DATA\\VISTRELL\\PANO\\PANO.TXT",
                                       "A:\\DATA\\VISTRELL\\MGB\\MGB.TXT",
                                       "A:\\DATA\\VISTRELL\\MENU\\MENU.TXT",
                                       "A:\\DATA\\VISTRELL\\夜景\\夜景.TXT",
                                       "A:\\DATA\\VISTRELL\\BITS\\BITS.TXT",
                                   });
  // Pictures are named without a folder here and in the scripts below, and write_pictures puts
  // each one in the folder of its script.
  write_text(top / "WELCOME.TXT",
             {
                 "SUNRISE.BMP xc yc",
                 "-b 440,4 660,4 880,8",
                 "-30",
                 "-c2",
                 "- 5",
                 "RINGS.BMP x=40 y:10",
                 "-p3",
                 "-a",
                 "-20",
                 "-c0", // the checkerboard is panned left: start from a white screen
                 "CHECKER.BMP x=120 v=200 yc",
                 "-25",
                 "-a",
                 "-p2",
                 "-k",
             });
  write_text(top / "PANO" / "PANO.TXT", {
                                            "PANO.BMP x:0",
                                            "-b 523,2",
                                            "-x:16,150 1",
                                            "-x-8,40 1",
                                            "-10",
                                            "-k-",
                                        });
  write_text(top / "MGB" / "MGB.TXT", {
                                          "STRIPES.MGB",
                                          "-20",
                                          "TALL.MGB y=0 v:720",
                                          "-y:2,120 1",
                                          "-10",
                                          "-y-8,60 1",
                                          "-k|",
                                      });
  write_text(top / "MENU" / "MENU.TXT", {
                                            "MENU.BMP x=0",
                                            "-b 784,3",
                                            "-k-",
                                            "-h MENU.HOT",
                                        });
  // The order follows the shape numbers of in_shape: circle, square, triangle, diamond, each
  // leading to the script of its large picture.
  write_text(top / "MENU" / "MENU.HOT", {
                                            "160,120 ONE.TXT",
                                            "480,120 TWO.TXT",
                                            "800,120 THREE.TXT",
                                            "1120,120 FOUR.TXT",
                                        });
  write_text(top / "MENU" / "ONE.TXT", {"BIGCIRC.BMP"});
  write_text(top / "MENU" / "TWO.TXT", {"BIGSQ.MGB"});
  write_text(top / "MENU" / "THREE.TXT", {"BIGTRI.MGB"});
  write_text(top / "MENU" / "FOUR.TXT", {"BIGDIA.BMP"});
  // Only the text inside the file is turned into code page 932; the names on the host's disk come
  // straight from the source strings.
  write_text(top / "夜景" / "夜景.TXT", {
                                            "夜景.BMP",
                                            "-b 523,3 659,3 784,6",
                                            "-40",
                                            "-c3",
                                            "-5",
                                            "月.MGB xc yc",
                                            "-40",
                                        });
  write_text(top / "BITS" / "BITS.TXT", {
                                            "ONEBIT.BMP",
                                            "-15",
                                            "FOURBIT.BMP hc",
                                            "-15",
                                            "EIGHT.BMP h=320 xc",
                                            "-15",
                                            "TRUE.BMP yc:",
                                            "-15",
                                            "-c0",
                                            "-5",
                                            "-c",
                                            "-5",
                                        });
}

void write_tour(const fs::path& out) {
  // Creates no folder itself, so it must run after the writers that make OUT while making OUT/A.
  std::ofstream tour(out / "tour.events", std::ios::trunc);
  tour << "# A tour through every movie of the demo, for the contact sheet.\n"
          "0.5 F1\n"
          "9 F2\n"
          "21 F3\n"
          "34 F4\n"
          "35 RIGHT+SHIFT\n"
          "35.5 RIGHT+SHIFT\n"
          "36 RIGHT+SHIFT\n"
          "36.5 RIGHT+SHIFT\n"
          "37 RIGHT+SHIFT\n"
          "37.5 RIGHT+SHIFT\n"
          "37.8 RIGHT+SHIFT\n"
          "38 RIGHT+SHIFT\n"
          "38.5 ENTER\n"
          "41 F5\n"
          "51 F6\n";
  // Unlike write_bytes, this failure shows only in the exit status.
  if (!tour) ok = false;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vistrell-demo-gen OUTPUT-FOLDER\n";
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  // Clears everything an earlier run left, so renamed or dropped files do not linger in the demo.
  // Other contents of OUT are kept, and a folder that does not exist yet is no error.
  fs::remove_all(out / "A", ec);
  write_pictures(out / "A");
  write_scripts(out / "A");
  write_tour(out);
  return ok ? 0 : 1;
}
