// The same-work peer of the 24-bit BMP load, written by hand for AVX2: the
// same file layer, the same requests (header, a seek past the rows the
// store has no room for, one read a row) and the same store bytes, with
// the grey formula done by multiply-add instructions on 32 pixels a step.
#include "bench/images/peer_avx2.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "device/arith.h"
#include "device/platform.h"
#include "images/image_store.h"

namespace {

// Everything up to the pop is compiled for AVX2, whatever the build's target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// The weighted sums of eight pixels (groups k and k + 4) as pairs of 16-bit
// halves, 11 blue + 59 green beside 30 red.
inline __m256i weighted_pairs(const uint8_t* p, uint32_t k) {
  // b g r of each pixel as (b, g) and (r, 0) byte pairs for the multiply-add.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i weights =
      _mm256_setr_epi8(11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0,
                       11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * k));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * (k + 4)));
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread), weights);
}

// Level 0-3 of each 16-bit sum: each bound passed takes one from 3.
inline __m256i levels_of(__m256i sum) {
  const __m256i black = _mm256_set1_epi16(3);
  return _mm256_add_epi16(_mm256_add_epi16(black, _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(7999))),
                          _mm256_add_epi16(_mm256_cmpgt_epi16(sum, _mm256_set1_epi16(15999)),
                                           _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(22399))));
}

// Store bytes of `groups` groups of four 24-bit pixels. A step takes eight
// groups: lane 0 of load k holds group k, lane 1 group k + 4, so after the
// pairwise sums and the pack each lane holds four groups in order.
void convert_24_avx2(const uint8_t* src, uint8_t* dst, uint32_t groups) {
  const __m256i first_bytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  uint32_t g = 0;
  // The last load of a step reads four bytes past its groups.
  for (; (g + 8) * 12 + 4 <= groups * 12; g += 8, src += 96, dst += 8) {
    const __m256i s01 = _mm256_hadd_epi16(weighted_pairs(src, 0), weighted_pairs(src, 1));
    const __m256i s23 = _mm256_hadd_epi16(weighted_pairs(src, 2), weighted_pairs(src, 3));
    __m256i v = _mm256_packs_epi16(levels_of(s01), levels_of(s23));
    v = _mm256_or_si256(v, _mm256_srli_epi32(v, 6));
    v = _mm256_or_si256(v, _mm256_srli_epi32(v, 12));
    v = _mm256_shuffle_epi8(v, first_bytes);
    const __m128i both =
        _mm_unpacklo_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), both);
  }
  for (; g < groups; ++g, src += 12, ++dst) {
    uint8_t byte = 0;
    for (uint32_t p = 0; p < 4; ++p) {
      const uint32_t sum = 11u * src[3 * p] + 59u * src[3 * p + 1] + 30u * src[3 * p + 2];
      const uint32_t level = 3u - (sum >= 8000u) - (sum >= 16000u) - (sum >= 22400u);
      byte = static_cast<uint8_t>(byte | level << (2 * p));
    }
    *dst = byte;
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

uint32_t le32(const uint8_t* p) { return read_le32(p); }

} // namespace

bool peer_avx2_available() { return __builtin_cpu_supports("avx2") != 0; }

// A 24-bit BMP with a 40-byte header and no table, as the benchmark makes.
bool peer_load_bmp24(const char* path) {
  dos_file* file = file_open(path, "rb");
  if (file == nullptr) return false;
  uint8_t header[54];
  bool ok = file_read(header, 54, file) == 54;
  const int32_t width = static_cast<int32_t>(le32(header + 18));
  const int32_t height = static_cast<int32_t>(le32(header + 22));
  const int16_t units = row_units_of(static_cast<uint16_t>(width));
  const int32_t stored = width < units * 1024 ? width : units * 1024;
  const uint32_t used = static_cast<uint32_t>(stored / 4 * 12);
  const int32_t stride = (3 * width + 3) / 4 * 4;
  const int32_t capacity = 4 * rows_per_bank_of(units);
  int32_t rows = height;
  if (ok && rows > capacity) {
    ok = file_seek(file, (rows - capacity) * stride, FILE_SEEK_CUR) == 0;
    rows = capacity;
  }
  for (int32_t r = rows - 1; ok && r >= 0; --r) {
    ok = file_read(scratch_buffer, used, file) == used;
    convert_24_avx2(scratch_buffer, stored_row_address(r, units), used / 12);
    if (ok && stride > static_cast<int32_t>(used))
      ok = file_seek(file, stride - static_cast<int32_t>(used), FILE_SEEK_CUR) == 0;
  }
  file_close(file);
  image_width = static_cast<uint16_t>(stored);
  image_height = static_cast<uint16_t>(rows);
  return ok;
}
