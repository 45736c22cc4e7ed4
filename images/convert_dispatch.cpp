// Which vector conversion a BMP row goes through: the best copy of
// convert_vectors.h this CPU runs, else none (the reference takes the whole
// row). Chosen once, by the CPU's own feature bits.
#include <cpuid.h>
#include <cstdint>

#include "images/convert.h"

#include "device/forbidden.h"

uint32_t convert_vectors_avx2(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                              const row_tables* tables);
uint32_t convert_vectors_sse4(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                              const row_tables* tables);
const char* rows_target_avx2();
const char* rows_target_sse4();

namespace {

// The reference alone: no vector steps.
uint32_t no_vectors(uint16_t, const uint8_t*, uint8_t*, uint32_t, const row_tables*) { return 0; }
const char* rows_target_scalar() { return "scalar"; }

// The copies, best first; an entry is taken when the CPU has its features
// (the flags images/CMakeLists.txt compiles it with).
const row_target targets[] = {
    {rows_target_avx2, convert_vectors_avx2},
    {rows_target_sse4, convert_vectors_sse4},
    {rows_target_scalar, no_vectors},
};
enum : int16_t { TARGET_AVX2 = 0, TARGET_SSE4 = 1, TARGET_SCALAR = 2 };

// Whether the CPU (and the system, for the wide registers) runs the flags
// of `target`. F16C is bit 29 of leaf 1's ecx.
bool cpu_runs(int16_t target) {
  __builtin_cpu_init();
  const bool sse4 = __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul") &&
                    __builtin_cpu_supports("aes") && __builtin_cpu_supports("popcnt");
  if (target == TARGET_SSE4) return sse4;
  if (target != TARGET_AVX2) return target == TARGET_SCALAR;
  unsigned a = 0, b = 0, c = 0, d = 0;
  const bool f16c = __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & (1u << 29)) != 0;
  return sse4 && f16c && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
}

int16_t chosen = -1; // the entry of targets in use, -1 until chosen

// The entry in use, chosen at the first call.
const row_target& current() {
  if (chosen < 0) {
    chosen = TARGET_SCALAR;
    for (int16_t t = TARGET_AVX2; t < TARGET_SCALAR; ++t)
      if (cpu_runs(t)) {
        chosen = t;
        break;
      }
  }
  return targets[chosen];
}

} // namespace

// Converts the whole vector steps for this CPU, then the rest of the row
// group by group through the reference.
void convert_row(uint16_t bits, const uint8_t* src, uint8_t* dst, uint32_t groups,
                 const row_tables* tables) {
  const uint32_t done = current().vectors(bits, src, dst, groups, tables);
  convert_row_reference(bits, src + done * group_bytes_of(bits), dst + done * group_out_of(bits),
                        groups - done, tables);
}

// Names the instruction set that convert_row's steps use here.
const char* convert_row_target() { return current().name(); }

int16_t row_target_count() { return TARGET_SCALAR + 1; }

const row_target* row_target_at(int16_t index) {
  if (index < 0 || index > TARGET_SCALAR || !cpu_runs(index)) return nullptr;
  return &targets[index];
}
