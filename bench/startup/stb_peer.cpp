// The third-party peer of vistrell-show: a picture decoded by stb_image as
// grey, cut to the device's four levels and written as the 61440 bytes of
// screen memory (what `vistrell-show FILE --out OUT.bin` writes), in the
// same way: a new file, flushed to the disk, then renamed into place.
// --plain writes OUT in place without the flush, to show what that costs.
//
//   stb_peer [--plain] FILE OUT.bin
#include <stb_image.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const bool plain = argc == 4 && strcmp(argv[1], "--plain") == 0;
  if (plain) ++argv, --argc;
  if (argc != 3) {
    fputs("usage: stb_peer [--plain] FILE OUT.bin\n", stderr);
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(argv[1], &w, &h, &n, 1);
  if (!pixels) {
    fprintf(stderr, "stb_peer: %s\n", stbi_failure_reason());
    return 1;
  }
  static uint8_t screen[240 * 256];
  for (int y = 0; y < h && y < 240; ++y) {
    const unsigned char* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
    uint8_t* dst = screen + y * 256;
    for (int x = 0; x + 3 < w && x < 640; x += 4) {
      uint8_t byte = 0;
      for (int i = 0; i < 4; ++i) {
        const unsigned g = src[x + i];
        byte = static_cast<uint8_t>(byte | (g < 80 ? 3 : g < 160 ? 2 : g < 224 ? 1 : 0) << (2 * i));
      }
      dst[x / 4] = byte;
    }
  }
  stbi_image_free(pixels);
  char fresh[4096];
  snprintf(fresh, sizeof fresh, "%s.new", argv[2]);
  FILE* out = fopen(plain ? argv[2] : fresh, "wb");
  if (!out || fwrite(screen, 1, sizeof screen, out) != sizeof screen || fflush(out) != 0) return 1;
  if (!plain && fsync(fileno(out)) != 0) return 1;
  if (fclose(out) != 0) return 1;
  return plain || rename(fresh, argv[2]) == 0 ? 0 : 1;
}
