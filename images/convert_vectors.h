// The BMP reader's row conversions in vector registers, for the one
// instruction set the including file is compiled for (Highway's static
// target: images/CMakeLists.txt gives each convert_rows_*.cpp the flags of
// its set). convert_dispatch.cpp chooses among them by the CPU, so no
// run-time dispatch library is loaded. Each step converts one vector of
// source bytes; the groups of a row's end that do not fill one go through
// the reference (convert.cpp), which gives the same bytes.
//
// The includer defines VISTRELL_ROWS_SUFFIX (avx2, sse4); this file then
// defines convert_vectors_<suffix> and rows_target_<suffix>.
#pragma once

#define HWY_COMPILE_ONLY_STATIC 1
#include "hwy/highway.h"
#include "images/convert.h"

HWY_BEFORE_NAMESPACE();
namespace vistrell_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane a step gains nothing over the reference, which takes every group.
uint32_t convert_vectors(uint16_t, const uint8_t*, uint8_t*, uint32_t, const row_tables*) {
  return 0;
}
#else
using D8 = hn::ScalableTag<uint8_t>;
using V8 = hn::Vec<D8>;

// Fewer lanes than this leave the row to the reference: a step must hold
// whole groups of every depth.
constexpr size_t MIN_LANES = 16;

// Packs four levels (0-3) of each group of four lanes into one byte,
// leftmost lane in bits 0-1, and stores the Lanes / 4 bytes at dst.
HWY_INLINE void store_packed4(V8 levels, uint8_t* dst) {
  const D8 d8;
  const hn::Repartition<uint32_t, D8> d32;
  const hn::Repartition<int32_t, D8> di32;
  const hn::Rebind<uint8_t, decltype(d32)> dq;
  // Little-endian lanes l0 | l1 << 8 | l2 << 16 | l3 << 24: fold each
  // level two bits above the one before it into the low byte.
  auto v = hn::BitCast(d32, levels);
  v = hn::Or(v, hn::ShiftRight<6>(v));
  v = hn::Or(v, hn::ShiftRight<12>(v));
  v = hn::And(v, hn::Set(d32, 0xFF));
  hn::StoreU(hn::DemoteTo(dq, hn::BitCast(di32, v)), dq, dst);
  (void)d8;
}

#if HWY_TARGET == HWY_AVX2
// 24 bits with AVX2: eight groups (32 pixels) a step. Each 16-byte load
// holds a group's twelve bytes; a byte shuffle spreads each pixel into
// (blue, green) and (red, 0) pairs, one multiply-add of unsigned bytes by
// the weights 11, 59 and 30 gives their 16-bit halves, and a horizontal
// add of two such vectors the sums of eight groups, compared with the
// bounds as below. Lane 0 of load k holds group k and lane 1 group k + 4,
// so that after the sums and the pack each lane holds four groups in
// order. The last load of a step reads four bytes past its groups, so a
// step is taken only when they are in the row.
HWY_INLINE __m256i weighted_pairs_avx2(const uint8_t* group) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                          1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i weights =
      _mm256_setr_epi8(11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0,
                       11, 59, 30, 0, 11, 59, 30, 0, 11, 59, 30, 0);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 48));
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread), weights);
}

// Level 0-3 of each 16-bit sum: each bound passed takes one from 3.
HWY_INLINE __m256i levels_avx2(__m256i sum) {
  const __m256i black = _mm256_set1_epi16(3);
  return _mm256_add_epi16(_mm256_add_epi16(black, _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(7999))),
                          _mm256_add_epi16(_mm256_cmpgt_epi16(sum, _mm256_set1_epi16(15999)),
                                           _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(22399))));
}

uint32_t convert_24_vectors(const uint8_t* src, uint8_t* dst, uint32_t groups) {
  const __m256i first_bytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  uint32_t done = 0;
  for (; (done + 8) * 12 + 4 <= groups * 12; done += 8, src += 96, dst += 8) {
    const __m256i s01 = _mm256_hadd_epi16(weighted_pairs_avx2(src), weighted_pairs_avx2(src + 12));
    const __m256i s23 =
        _mm256_hadd_epi16(weighted_pairs_avx2(src + 24), weighted_pairs_avx2(src + 36));
    // Levels of groups 0-3 in lane 0 and 4-7 in lane 1, a byte a pixel in
    // each 32-bit group; fold them into the group's low byte as below.
    __m256i v = _mm256_packs_epi16(levels_avx2(s01), levels_avx2(s23));
    v = _mm256_or_si256(v, _mm256_srli_epi32(v, 6));
    v = _mm256_or_si256(v, _mm256_srli_epi32(v, 12));
    v = _mm256_shuffle_epi8(v, first_bytes);
    const __m128i both =
        _mm_unpacklo_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), both);
  }
  return done;
}
#else
// 24 bits: Lanes pixels a step. The weighted sum 11 blue + 59 green +
// 30 red (at most 25500) is formed in 16-bit lanes and compared with 8000,
// 16000 and 22400; each bound reached takes one from level 3.
uint32_t convert_24_vectors(const uint8_t* src, uint8_t* dst, uint32_t groups) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  if (lanes < MIN_LANES) return 0;
  const hn::Half<D8> dh;
  const hn::Rebind<int16_t, decltype(dh)> d16;
  const uint32_t step = static_cast<uint32_t>(lanes / 4);
  const auto w_blue = hn::Set(d16, 11);
  const auto w_green = hn::Set(d16, 59);
  const auto w_red = hn::Set(d16, 30);
  const auto black = hn::Set(d16, 3);
  const auto dark = hn::Set(d16, 7999);
  const auto light = hn::Set(d16, 15999);
  const auto white = hn::Set(d16, 22399);
  const auto level_of = [&](auto b, auto g, auto r) {
    const auto sum = hn::Add(
        hn::Add(hn::Mul(hn::PromoteTo(d16, b), w_blue), hn::Mul(hn::PromoteTo(d16, g), w_green)),
        hn::Mul(hn::PromoteTo(d16, r), w_red));
    // A true mask is -1 in every bit, so adding it takes one away.
    const auto level = hn::Add(hn::Add(black, hn::VecFromMask(d16, hn::Gt(sum, dark))),
                               hn::Add(hn::VecFromMask(d16, hn::Gt(sum, light)),
                                       hn::VecFromMask(d16, hn::Gt(sum, white))));
    return hn::DemoteTo(dh, level);
  };
  uint32_t done = 0;
  for (; done + step <= groups; done += step, src += 3 * lanes, dst += step) {
    V8 b, g, r;
    hn::LoadInterleaved3(d8, src, b, g, r);
    const auto low = level_of(hn::LowerHalf(dh, b), hn::LowerHalf(dh, g), hn::LowerHalf(dh, r));
    const auto high = level_of(hn::UpperHalf(dh, b), hn::UpperHalf(dh, g), hn::UpperHalf(dh, r));
    store_packed4(hn::Combine(d8, high, low), dst);
  }
  return done;
}
#endif

// 8 bits: the level (0-3) of each palette index, from four 16-entry
// tables (tables->fields, see row_tables) looked up by the index's bits
// 0-3. A lookup gives 0 where the index's bit 7 is set, so tables 0 and 1
// looked up by the index and 2 and 3 by the index with bit 7 flipped,
// or-ed in pairs, hold the two bytes of the index's half. Bit 6 chooses
// one of them, and bits 5 and 4 which two-bit field of it is the level:
// each choice a byte blend on the sign of the index doubled once, twice
// or three times (bit 6, 5 or 4 moved to bit 7). About 16 operations a
// vector.
HWY_INLINE V8 levels_of_indices(V8 index, const V8 (&fields)[4]) {
  const D8 d8;
  const hn::Repartition<int8_t, D8> di8;
  const hn::Repartition<uint16_t, D8> d16;
  const V8 flipped = hn::Xor(index, hn::Set(d8, 0x80));
  const V8 even = hn::Or(hn::TableLookupBytesOr0(fields[0], index),
                         hn::TableLookupBytesOr0(fields[2], flipped));
  const V8 odd = hn::Or(hn::TableLookupBytesOr0(fields[1], index),
                        hn::TableLookupBytesOr0(fields[3], flipped));
  const V8 bit_6 = hn::Add(index, index);
  const V8 bit_5 = hn::Add(bit_6, bit_6);
  const V8 bit_4 = hn::Add(bit_5, bit_5);
  const auto choose = [&](V8 sign, V8 yes, V8 no) {
    return hn::BitCast(d8, hn::IfNegativeThenElse(hn::BitCast(di8, sign), hn::BitCast(di8, yes),
                                                  hn::BitCast(di8, no)));
  };
  V8 chosen = choose(bit_6, odd, even);
  // Shifted in 16-bit lanes: a byte's own bits stay in its low four, and
  // what comes down from the byte above is masked off at the end.
  chosen = choose(bit_5, hn::BitCast(d8, hn::ShiftRight<4>(hn::BitCast(d16, chosen))), chosen);
  chosen = choose(bit_4, hn::BitCast(d8, hn::ShiftRight<2>(hn::BitCast(d16, chosen))), chosen);
  return hn::And(chosen, hn::Set(d8, 3));
}

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4
// Packs the levels of four vectors into Lanes store bytes: a multiply-add
// of unsigned bytes by 1 and 4 gives each pair's four bits, one of 16-bit
// lanes by 1 and 16 each group's byte in a 32-bit lane, and two packs
// narrow them. With AVX2 the packs work within each 128-bit half, so a
// permutation then puts the eight runs of four bytes in order.
HWY_INLINE void store_packed4_x4(const V8 (&levels)[4], uint8_t* dst) {
#if HWY_TARGET == HWY_AVX2
  const __m256i pair_weights = _mm256_set1_epi16(0x0401);
  const __m256i quad_weights = _mm256_set1_epi32(0x00100001);
  __m256i bytes[4];
  for (int v = 0; v < 4; ++v) {
    bytes[v] = _mm256_madd_epi16(_mm256_maddubs_epi16(levels[v].raw, pair_weights), quad_weights);
  }
  const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(bytes[0], bytes[1]),
                                             _mm256_packus_epi32(bytes[2], bytes[3]));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permutevar8x32_epi32(packed, order));
#else
  const __m128i pair_weights = _mm_set1_epi16(0x0401);
  const __m128i quad_weights = _mm_set1_epi32(0x00100001);
  __m128i bytes[4];
  for (int v = 0; v < 4; ++v) {
    bytes[v] = _mm_madd_epi16(_mm_maddubs_epi16(levels[v].raw, pair_weights), quad_weights);
  }
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(dst),
      _mm_packus_epi16(_mm_packus_epi32(bytes[0], bytes[1]), _mm_packus_epi32(bytes[2], bytes[3])));
#endif
}
#endif

// 8 bits: Lanes indices a step (four vectors a step on x86 while the row
// has them), each level through levels_of_indices.
uint32_t convert_8_vectors(const uint8_t* src, uint8_t* dst, uint32_t groups,
                           const row_tables* tables) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  if (lanes < MIN_LANES || !tables->plain_levels) return 0;
  const V8 fields[4] = {hn::LoadDup128(d8, tables->fields), hn::LoadDup128(d8, tables->fields + 16),
                        hn::LoadDup128(d8, tables->fields + 32),
                        hn::LoadDup128(d8, tables->fields + 48)};
  const uint32_t step = static_cast<uint32_t>(lanes / 4);
  uint32_t done = 0;
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4
  for (; done + 4 * step <= groups; done += 4 * step, src += 4 * lanes, dst += 4 * step) {
    const V8 levels[4] = {levels_of_indices(hn::LoadU(d8, src), fields),
                          levels_of_indices(hn::LoadU(d8, src + lanes), fields),
                          levels_of_indices(hn::LoadU(d8, src + 2 * lanes), fields),
                          levels_of_indices(hn::LoadU(d8, src + 3 * lanes), fields)};
    store_packed4_x4(levels, dst);
  }
#endif
  for (; done + step <= groups; done += step, src += lanes, dst += step) {
    store_packed4(levels_of_indices(hn::LoadU(d8, src), fields), dst);
  }
  return done;
}

// 4 bits: Lanes source bytes a step. Each byte's two levels come from
// 16-entry tables (the high nibble's in bits 0-1, the low one's in bits
// 2-3); two such bytes make a store byte.
uint32_t convert_4_vectors(const uint8_t* src, uint8_t* dst, uint32_t groups,
                           const row_tables* tables) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  if (lanes < MIN_LANES || !tables->plain_levels) return 0;
  const hn::Repartition<uint16_t, D8> d16;
  const hn::Repartition<int16_t, D8> di16;
  const hn::Half<D8> dh;
  const auto left = hn::LoadDup128(d8, tables->levels);
  const auto right = hn::LoadDup128(d8, tables->levels_up);
  const auto fifteen = hn::Set(d8, 15);
  const auto low_byte = hn::Set(d16, 0xFF);
  const uint32_t step = static_cast<uint32_t>(lanes / 2);
  uint32_t done = 0;
  for (; done + step <= groups; done += step, src += lanes, dst += step) {
    const V8 s = hn::LoadU(d8, src);
    const V8 pair = hn::Or(hn::TableLookupBytes(left, hn::And(hn::ShiftRight<4>(s), fifteen)),
                           hn::TableLookupBytes(right, hn::And(s, fifteen)));
    // Little-endian: the first byte's four bits low, the second's above.
    auto w = hn::BitCast(d16, pair);
    w = hn::And(hn::Or(w, hn::ShiftRight<4>(w)), low_byte);
    hn::StoreU(hn::DemoteTo(dh, hn::BitCast(di16, w)), dh, dst);
  }
  return done;
}

// 1 bit: Lanes source bytes a step, two store bytes each (the high
// nibble's first), from the 16-entry table of four pixels.
uint32_t convert_1_vectors(const uint8_t* src, uint8_t* dst, uint32_t groups,
                           const row_tables* tables) {
  const D8 d8;
  const size_t lanes = hn::Lanes(d8);
  if (lanes < MIN_LANES) return 0;
  const auto nibbles = hn::LoadDup128(d8, tables->nibbles);
  const auto fifteen = hn::Set(d8, 15);
  const uint32_t step = static_cast<uint32_t>(lanes);
  uint32_t done = 0;
  for (; done + step <= groups; done += step, src += lanes, dst += 2 * lanes) {
    const V8 s = hn::LoadU(d8, src);
    const V8 left = hn::TableLookupBytes(nibbles, hn::And(hn::ShiftRight<4>(s), fifteen));
    const V8 right = hn::TableLookupBytes(nibbles, hn::And(s, fifteen));
    hn::StoreInterleaved2(left, right, d8, dst);
  }
  return done;
}

// The whole steps of a row at `bits` bits; returns the groups converted.
uint32_t convert_vectors(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                         const row_tables* tables) {
  switch (bits) {
  case 1:
    return convert_1_vectors(src, dst, groups, tables);
  case 4:
    return convert_4_vectors(src, dst, groups, tables);
  case 8:
    return convert_8_vectors(src, dst, groups, tables);
  default:
    return convert_24_vectors(src, dst, groups);
  }
}
#endif

} // namespace HWY_NAMESPACE
} // namespace vistrell_rows
HWY_AFTER_NAMESPACE();

#define VISTRELL_ROWS_JOIN2(a, b) a##b
#define VISTRELL_ROWS_JOIN(a, b) VISTRELL_ROWS_JOIN2(a, b)
#define VISTRELL_ROWS_TEXT2(a) #a
#define VISTRELL_ROWS_TEXT(a) VISTRELL_ROWS_TEXT2(a)

// The whole vector steps of a row for this copy's instruction set; the
// groups converted.
uint32_t VISTRELL_ROWS_JOIN(convert_vectors_,
                            VISTRELL_ROWS_SUFFIX)(uint16_t bits, const uint8_t* src, uint8_t* dst,
                                                  uint32_t groups, const row_tables* tables) {
  return vistrell_rows::HWY_NAMESPACE::convert_vectors(bits, src, dst, groups, tables);
}

// The instruction set this copy was compiled for.
const char* VISTRELL_ROWS_JOIN(rows_target_, VISTRELL_ROWS_SUFFIX)() {
  static_assert(HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128,
                "built without the flags of its instruction set");
  return VISTRELL_ROWS_TEXT(VISTRELL_ROWS_SUFFIX);
}
