/* Peers of the project's picture load, for bench/compare/run.
 *   compare_peer same-work FILE [ITERATIONS]  plain C: stdio reads and the
 *       same conversion into the same 2-bit rows, the same rows kept
 *   compare_peer stb FILE [ITERATIONS]        stb_image decodes to RGB, then
 *       the same grey formula and packing
 * Prints {"ns":N,"hash":"H"}: N the median time of one load over the
 * iterations, H an FNV-1a hash of the kept rows (top row first), which the
 * project's compare_project prints for the same file. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#ifdef HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>
#endif

/* The store is sized for the widest shape: at 4096 pixels a row takes 1024 bytes and 252 rows are
   kept, which makes exactly 258048 bytes. */
enum { BANK_ROWS = 252, MAX_WIDTH = 4096, STORE_BYTES = 4 * BANK_ROWS * 256 };

static uint8_t store[STORE_BYTES];
/* Holds one file row, at most 12288 bytes for 24 bits at MAX_WIDTH. */
static uint8_t row_buffer[3 * MAX_WIDTH + 4];
/* Set by shape() in each load; main hashes kept_rows * row_bytes bytes after the last one. */
static int kept_rows, row_bytes;

/* Builds the value from the last byte down, so bytes 80 02 (hex) give 0x280, which is 640. */
static uint32_t le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

/* The weights add up to 100, so grey stays within 0-255. Darker means a higher level: black gives
   3, pure green (grey 150) 2, white 0. */
static uint8_t level_of(uint32_t b, uint32_t g, uint32_t r) {
  const uint32_t grey = (11 * b + 59 * g + 30 * r) / 100;
  return (uint8_t)(grey < 80 ? 3 : grey < 160 ? 2 : grey < 224 ? 1 : 0);
}

/* The rows the store keeps of a picture `width` x `height`. */
static void shape(int width, int height) {
  /* Wider rows leave room for fewer: 640 pixels take 1 unit and allow 1008 rows, 4096 take 4 units
     and allow 252. */
  const int units = (width - 1) / 1024 + 1;
  const int stored = width < units * 1024 ? width : units * 1024;
  const int capacity = 4 * (BANK_ROWS / units);
  kept_rows = height < capacity ? height : capacity;
  /* Four pixels share a byte; a remainder of one to three pixels at the right edge is dropped. */
  row_bytes = stored / 4;
}

static int load_same_work(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return -1;
  uint8_t h[54];
  uint8_t map[256] = {0};
  if (fread(h, 1, 54, f) != 54 || h[0] != 'B' || h[1] != 'M') goto fail;
  const int width = (int)le(h + 18, 4), height = (int)le(h + 22, 4), bits = (int)le(h + 28, 2);
  const uint32_t used = le(h + 46, 4);
  int entries = bits == 24 ? 0 : used != 0 ? (int)used : 1 << bits;
  if (entries > 256) entries = 256;
  /* Steps over the header by its own stated length, so the palette is found after headers longer
     than 40 bytes too. */
  if (fseek(f, 14 + (long)le(h + 14, 4), SEEK_SET) != 0) goto fail;
  for (int i = 0; i < entries; ++i) {
    uint8_t e[4];
    if (fread(e, 1, 4, f) != 4) goto fail;
    map[i] = level_of(e[0], e[1], e[2]);
  }
  shape(width, height);
  /* File rows are padded to 4 bytes: 641 pixels at 24 bits need 1923 bytes and occupy 1924. */
  const long stride = ((long)width * bits + 31) / 32 * 4;
  /* Rows are stored bottom first, so the ones to drop come first: 756 of them for a 4096 x 1008
     picture. The loop then fills the store from its last kept row up to row 0. */
  if (fseek(f, (long)(height - kept_rows) * stride, SEEK_CUR) != 0) goto fail;
  /* A set bit gets the opposite extreme, so palette entry 1 has no effect and levels 1 and 2 never
     appear. */
  const uint8_t clear = map[0] == 0 ? 0 : 3; /* 1 bit: a clear bit's level */
  for (int r = kept_rows - 1; r >= 0; --r) {
    if (fread(row_buffer, 1, (size_t)stride, f) != (size_t)stride) goto fail;
    uint8_t* out = store + (size_t)r * (size_t)row_bytes;
    const uint8_t* s = row_buffer;
    for (int x = 0; x < row_bytes; ++x) {
      uint8_t byte = 0;
      for (int p = 0; p < 4; ++p) {
        const int px = 4 * x + p;
        uint8_t level;
        switch (bits) {
        case 1:
          level = (s[px / 8] >> (7 - px % 8)) & 1 ? (uint8_t)(3 - clear) : clear;
          break;
        case 4:
          /* The left pixel of each pair sits in the high four bits. */
          level = map[(s[px / 2] >> (px % 2 ? 0 : 4)) & 15];
          break;
        case 8:
          level = map[s[px]];
          break;
        default:
          level = level_of(s[3 * px], s[3 * px + 1], s[3 * px + 2]);
          break;
        }
        /* The leftmost pixel takes the lowest two bits: levels 3, 0, 1, 2 pack to 0x93. */
        byte = (uint8_t)(byte | level << (2 * p));
      }
      out[x] = byte;
    }
  }
  fclose(f);
  return 0;
fail:
  fclose(f);
  return -1;
}

#ifdef HAVE_STB
static int load_stb(const char* path) {
  int width, height, channels;
  uint8_t* rgb = stbi_load(path, &width, &height, &channels, 3);
  if (rgb == NULL) return -1;
  shape(width, height);
  /* stb_image returns the top row first, so rows are neither skipped nor reversed here, though the
     whole picture has been decoded. */
  for (int r = 0; r < kept_rows; ++r) {
    const uint8_t* s = rgb + (size_t)r * (size_t)width * 3;
    uint8_t* out = store + (size_t)r * (size_t)row_bytes;
    for (int x = 0; x < row_bytes; ++x, s += 12) {
      /* The pixels are in RGB order while level_of takes blue first, hence the descending indices. */
      out[x] = (uint8_t)(level_of(s[2], s[1], s[0]) | level_of(s[5], s[4], s[3]) << 2 |
                         level_of(s[8], s[7], s[6]) << 4 | level_of(s[11], s[10], s[9]) << 6);
    }
  }
  stbi_image_free(rgb);
  return 0;
}
#endif

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int by_value(const void* a, const void* b) {
  const int64_t x = *(const int64_t*)a, y = *(const int64_t*)b;
  /* Comparing instead of subtracting avoids narrowing a 64-bit difference to int. */
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: compare_peer same-work|stb FILE [ITERATIONS]\n");
    return 2;
  }
  int (*load)(const char*) = NULL;
  if (strcmp(argv[1], "same-work") == 0) load = load_same_work;
#ifdef HAVE_STB
  if (strcmp(argv[1], "stb") == 0) load = load_stb;
#endif
  /* Also reached for "stb" when the program is built without HAVE_STB. */
  if (load == NULL) {
    fprintf(stderr, "compare_peer: unknown or unavailable peer %s\n", argv[1]);
    return 2;
  }
  const int iterations = argc > 3 ? atoi(argv[3]) : 1;
  /* Text that is not a number becomes 0 in atoi and is refused here. */
  if (iterations < 1 || iterations > 100000) {
    fprintf(stderr, "compare_peer: iterations must be 1-100000\n");
    return 2;
  }
  int64_t* times = malloc(sizeof(int64_t) * (size_t)iterations);
  if (times == NULL) return 2;
  for (int i = 0; i < iterations; ++i) {
    /* Opening, reading and closing the file all count towards the time. */
    const int64_t start = now_ns();
    if (load(argv[2]) != 0) {
      fprintf(stderr, "compare_peer: cannot load %s\n", argv[2]);
      return 1;
    }
    times[i] = now_ns() - start;
  }
  qsort(times, (size_t)iterations, sizeof(int64_t), by_value);
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < kept_rows * row_bytes; ++i)
    hash = (hash ^ store[i]) * 1099511628211ull;
  /* With an even count this is the upper of the two middle times: index 2 of 4. */
  printf("{\"ns\":%lld,\"hash\":\"%016llx\"}\n", (long long)times[iterations / 2],
         (unsigned long long)hash);
  free(times);
  return 0;
}
