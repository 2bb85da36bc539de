// What the pixel loops of the scaler and the recorder's colour conversion share: the
// compiler's vector types, so a loop body vectorises at any optimisation level and with
// either compiler, and the choice of AVX2. Each body is written once and inlined into a
// plain and an AVX2 function; the AVX2 one runs it 256 bits wide.
#pragma once

#include <cstdint>

typedef uint8_t U8x8 __attribute__((vector_size(8)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef int32_t I32x8 __attribute__((vector_size(32)));

// Vector values pass between helpers only once they are inlined into their caller, so the
// calling convention a vector argument would have without AVX never comes about.
#define VKMAG_INLINE inline __attribute__((always_inline))
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#elif defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define VKMAG_HAVE_AVX2_BUILD 1
#define VKMAG_AVX2 __attribute__((target("avx2")))
#endif

// Asked once through __builtin_cpu_supports rather than an ifunc, which sanitizer run-times
// cannot resolve before they start.
inline bool CpuHasAvx2() {
#ifdef VKMAG_HAVE_AVX2_BUILD
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}
