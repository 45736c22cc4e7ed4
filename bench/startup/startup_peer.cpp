// The same-work peer of a headless first screen: what `vistrell --headless`
// does to show a one-picture movie, written as a plain C program. It reads
// the memory file, the movie list and the script, loads the 8-bit BMP into
// a store of 2-bit rows (palette turned into grey levels by the device's
// formula), copies the 640 x 240 view into the 61440-byte screen buffer and
// writes the memory file back the way the program does (a new file put in
// place of the old one). Nothing else is written.
//
//   startup_peer DRIVE_D_FOLDER
//   startup_peer --make-movie DRIVE_D_FOLDER   (writes the movie it reads)
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

enum { WIDTH = 640, HEIGHT = 240, ROW_BYTES = 256, SCREEN_BYTES = ROW_BYTES * HEIGHT };

char path_buffer[512];
const char* in_d(const char* folder, const char* name) {
  snprintf(path_buffer, sizeof path_buffer, "%s/%s", folder, name);
  return path_buffer;
}

const char memory_file[] =
    "\xe7\x99\xbb\xe9\x8c\xb2\xef\xbd\xbf\xef\xbe\x8c\xef\xbe\x84/VISTRELL.TMP";
const char memory_fresh[] =
    "\xe7\x99\xbb\xe9\x8c\xb2\xef\xbd\xbf\xef\xbe\x8c\xef\xbe\x84/VISTRELL.TM$";

// Reads a small text file whole; its length, or -1.
long read_text(const char* path, char* buffer, long size) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  const long n = static_cast<long>(fread(buffer, 1, static_cast<size_t>(size - 1), f));
  fclose(f);
  buffer[n] = 0;
  return n;
}

uint8_t level_of(uint8_t b, uint8_t g, uint8_t r) {
  const unsigned grey = (11u * b + 59u * g + 30u * r) / 100u;
  return grey < 80 ? 3 : grey < 160 ? 2 : grey < 224 ? 1 : 0;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

int make_movie(const char* d) {
  char folder[512];
  snprintf(folder, sizeof folder, "mkdir -p '%s/DATA/VISTRELL/SHOW' '%s/%.21s'", d, d, memory_file);
  if (system(folder) != 0) return 1;
  FILE* f = fopen(in_d(d, "DATA/VISTRELL/VISTRELL.TXT"), "wb");
  if (!f) return 1;
  fputs("D:\\DATA\\VISTRELL\\SHOW\\SHOW.TXT\r\n", f);
  fclose(f);
  f = fopen(in_d(d, "DATA/VISTRELL/SHOW/SHOW.TXT"), "wb");
  if (!f) return 1;
  fputs("PIC.BMP\r\n-k\r\n", f);
  fclose(f);
  // 640 x 240, 8 bits, a grey ramp across with a band of stripes.
  uint8_t header[54 + 1024] = {'B', 'M'};
  const uint32_t data = WIDTH * HEIGHT, offset = sizeof header, total = offset + data;
  const uint32_t fields[][2] = {{2, total},   {10, offset}, {14, 40}, {18, WIDTH},
                                {22, HEIGHT}, {34, data},   {46, 256}};
  for (const auto& fv : fields)
    for (uint32_t i = 0; i < 4; ++i)
      header[fv[0] + i] = static_cast<uint8_t>(fv[1] >> (8 * i));
  header[26] = 1;
  header[28] = 8;
  for (int i = 0; i < 256; ++i)
    memset(header + 54 + 4 * i, i, 3);
  f = fopen(in_d(d, "DATA/VISTRELL/SHOW/PIC.BMP"), "wb");
  if (!f) return 1;
  fwrite(header, 1, sizeof header, f);
  uint8_t row[WIDTH];
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x)
      row[x] = static_cast<uint8_t>(y / 20 % 2 ? x * 255 / (WIDTH - 1) : (x / 8 % 2) * 255);
    fwrite(row, 1, WIDTH, f);
  }
  fclose(f);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--make-movie") == 0) return make_movie(argv[2]);
  if (argc != 2) {
    fputs("usage: startup_peer [--make-movie] DRIVE_D_FOLDER\n", stderr);
    return 2;
  }
  const char* d = argv[1];
  static char text[4096];
  int version = 0, slot = 0;
  if (read_text(in_d(d, memory_file), text, sizeof text) > 0)
    sscanf(text, "%d %d", &version, &slot);
  if (read_text(in_d(d, "DATA/VISTRELL/VISTRELL.TXT"), text, sizeof text) < 0) return 1;
  if (read_text(in_d(d, "DATA/VISTRELL/SHOW/SHOW.TXT"), text, sizeof text) < 0) return 1;

  // The picture: headers, palette into grey levels, rows bottom first into
  // the store, four pixels a byte, leftmost in the low bits.
  FILE* f = fopen(in_d(d, "DATA/VISTRELL/SHOW/PIC.BMP"), "rb");
  if (!f) return 1;
  uint8_t header[54];
  if (fread(header, 1, sizeof header, f) != sizeof header || header[0] != 'B' ||
      le16(header + 28) != 8)
    return 1;
  const int32_t w = static_cast<int32_t>(le32(header + 18)),
                h = static_cast<int32_t>(le32(header + 22));
  if (w != WIDTH || h != HEIGHT) return 1;
  uint8_t palette[1024], grey[256];
  if (fread(palette, 1, sizeof palette, f) != sizeof palette) return 1;
  for (int i = 0; i < 256; ++i)
    grey[i] = level_of(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
  static uint8_t store[HEIGHT][WIDTH / 4];
  static uint8_t row[WIDTH];
  fseek(f, static_cast<long>(le32(header + 10)), SEEK_SET);
  for (int y = HEIGHT - 1; y >= 0; --y) {
    if (fread(row, 1, WIDTH, f) != WIDTH) return 1;
    for (int x = 0; x < WIDTH; x += 4)
      store[y][x / 4] = static_cast<uint8_t>(grey[row[x]] | grey[row[x + 1]] << 2 |
                                             grey[row[x + 2]] << 4 | grey[row[x + 3]] << 6);
  }
  fclose(f);

  // The view into screen memory.
  static uint8_t screen[SCREEN_BYTES];
  for (int y = 0; y < HEIGHT; ++y)
    memcpy(screen + y * ROW_BYTES, store[y], WIDTH / 4);

  // The memory file, as the program leaves it at close.
  f = fopen(in_d(d, memory_fresh), "wb");
  if (!f) return 1;
  fprintf(f, "%d\r\n%d\r\n", version, slot);
  fclose(f);
  char fresh[512];
  snprintf(fresh, sizeof fresh, "%s", in_d(d, memory_fresh));
  if (rename(fresh, in_d(d, memory_file)) != 0) return 1;
  return screen[0] == 0xA5 ? 3 : 0; // the screen is used
}
