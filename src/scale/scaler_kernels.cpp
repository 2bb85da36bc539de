#include "scale/scaler_kernels.h"

#include <cstring>

#include "base/rgb565.h"
#include "scale/vector_kernels.h"

#ifdef VKMAG_HAVE_AVX2_BUILD
#include <immintrin.h>
#endif

namespace {

// Expand565 eight at a time (scale/vector_kernels.h). The vector goes out through a pointer,
// not as the return value, so the AVX2 kernels may call it directly: clang refuses a vector
// return between functions built for different targets.
VKMAG_INLINE void Convert8(const uint16_t* src, int rs, int gs, int bs, uint32_t opaque,
                           U32x8* out) {
  U16x8 raw;
  std::memcpy(&raw, src, sizeof raw);
  U32x8 p = __builtin_convertvector(raw, U32x8);
  U32x8 r = (p >> 11) & 31u, g = (p >> 5) & 63u, b = p & 31u;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  *out = (r << rs) | (g << gs) | (b << bs) | opaque;
}

VKMAG_INLINE uint32_t Convert1(uint16_t p, int rs, int gs, int bs, uint32_t opaque) {
  uint8_t r, g, b;
  Expand565(p, &r, &g, &b);
  return (uint32_t{r} << rs) | (uint32_t{g} << gs) | (uint32_t{b} << bs) | opaque;
}

// a * (256 - w) + b * w per byte, w in 0..256, two bytes of each pixel at a time.
VKMAG_INLINE uint32_t Blend1(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t m = 0x00FF00FFu;
  uint32_t lo = (((a & m) * (256 - w) + (b & m) * w) >> 8) & m;
  uint32_t hi = ((((a >> 8) & m) * (256 - w) + ((b >> 8) & m) * w)) & ~m;
  return lo | hi;
}

// By reference: clang refuses to pass 256-bit vectors by value from an AVX2 function to one
// built without AVX, even one that is always inlined.
VKMAG_INLINE void Blend8(const U32x8& a, const U32x8& b, const U32x8& w, U32x8* out) {
  const uint32_t m = 0x00FF00FFu;
  U32x8 lo = (((a & m) * (256 - w) + (b & m) * w) >> 8) & m;
  U32x8 hi = (((a >> 8) & m) * (256 - w) + ((b >> 8) & m) * w) & ~m;
  *out = lo | hi;
}

VKMAG_INLINE void ConvertRowBody(const uint16_t* __restrict src, uint32_t* __restrict dst, int n,
                                 Layout3 l) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c;
    Convert8(src + i, l.rs, l.gs, l.bs, l.opaque, &c);
    std::memcpy(dst + i, &c, sizeof c);
  }
  for (; i < n; ++i) dst[i] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
}

VKMAG_INLINE void ConvertRowDoubleBody(const uint16_t* __restrict src, uint32_t* __restrict dst,
                                       int n, Layout3 l) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c;
    Convert8(src + i, l.rs, l.gs, l.bs, l.opaque, &c);
    U32x8 lo = __builtin_shufflevector(c, c, 0, 0, 1, 1, 2, 2, 3, 3);
    U32x8 hi = __builtin_shufflevector(c, c, 4, 4, 5, 5, 6, 6, 7, 7);
    std::memcpy(dst + 2 * i, &lo, sizeof lo);
    std::memcpy(dst + 2 * i + 8, &hi, sizeof hi);
  }
  for (; i < n; ++i) dst[2 * i] = dst[2 * i + 1] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
}

VKMAG_INLINE void ConvertRowTripleBody(const uint16_t* __restrict src, uint32_t* __restrict dst,
                                       int n, Layout3 l) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 c;
    Convert8(src + i, l.rs, l.gs, l.bs, l.opaque, &c);
    U32x8 a = __builtin_shufflevector(c, c, 0, 0, 0, 1, 1, 1, 2, 2);
    U32x8 b = __builtin_shufflevector(c, c, 2, 3, 3, 3, 4, 4, 4, 5);
    U32x8 d = __builtin_shufflevector(c, c, 5, 5, 6, 6, 6, 7, 7, 7);
    std::memcpy(dst + 3 * i, &a, sizeof a);
    std::memcpy(dst + 3 * i + 8, &b, sizeof b);
    std::memcpy(dst + 3 * i + 16, &d, sizeof d);
  }
  for (; i < n; ++i) {
    dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
  }
}

VKMAG_INLINE void BlendRowsBody(const uint32_t* __restrict a, const uint32_t* __restrict b,
                                uint32_t* __restrict dst, int n, uint32_t w) {
  int i = 0;
  U32x8 vw = U32x8{} + w;
  for (; i + 8 <= n; i += 8) {
    U32x8 va, vb;
    std::memcpy(&va, a + i, sizeof va);
    std::memcpy(&vb, b + i, sizeof vb);
    U32x8 out;
    Blend8(va, vb, vw, &out);
    std::memcpy(dst + i, &out, sizeof out);
  }
  for (; i < n; ++i) dst[i] = Blend1(a[i], b[i], w);
}

// One output row from one converted source row: each output pixel blends the two source
// pixels of its tap. The plain build fetches the pixels one by one; the AVX2 one gathers.
VKMAG_INLINE void HorizontalTail(const uint32_t* __restrict c, const int32_t* s0, const int32_t* s1,
                                 const uint32_t* w, uint32_t* __restrict dst, int i, int n) {
  for (; i < n; ++i) dst[i] = w[i] ? Blend1(c[s0[i]], c[s1[i]], w[i]) : c[s0[i]];
}

// The same when no output pixel blends (integer and nearest scaling): one fetch each.
VKMAG_INLINE void PickBody(const uint32_t* __restrict c, const int32_t* s0,
                           uint32_t* __restrict dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = c[s0[i]];
}

void HorizontalPlain(const uint32_t* __restrict c, const int32_t* s0, const int32_t* s1,
                     const uint32_t* w, uint32_t* __restrict dst, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x8 va, vb, vw;
    std::memcpy(&vw, w + i, sizeof vw);
    for (int j = 0; j < 8; ++j) {
      va[j] = c[s0[i + j]];
      vb[j] = c[s1[i + j]];
    }
    U32x8 out;
    Blend8(va, vb, vw, &out);
    std::memcpy(dst + i, &out, sizeof out);
  }
  HorizontalTail(c, s0, s1, w, dst, i, n);
}

void ConvertRowPlain(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowBody(src, dst, n, l);
}
void ConvertRowDoublePlain(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowDoubleBody(src, dst, n, l);
}
void ConvertRowTriplePlain(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowTripleBody(src, dst, n, l);
}
// Plain stores are seen by the other program as they are.
void NoFence() {}
void PickPlain(const uint32_t* c, const int32_t* s0, uint32_t* dst, int n) {
  PickBody(c, s0, dst, n);
}
void BlendRowsPlain(const uint32_t* a, const uint32_t* b, uint32_t* dst, int n, uint32_t w) {
  BlendRowsBody(a, b, dst, n, w);
}

#ifdef VKMAG_HAVE_AVX2_BUILD

// Eight output pixels read at most eight neighbouring source pixels whenever the picture is
// at least as wide as the screen: one load and two permutes then fetch them, far cheaper
// than two gathers (slow on many processors). The row `c` has kRowSlack readable pixels
// past its end for that load.
VKMAG_AVX2 void HorizontalAvx2(const uint32_t* __restrict c, const int32_t* s0, const int32_t* s1,
                               const uint32_t* w, uint32_t* __restrict dst, int n) {
  int i = 0;
  const int* base = reinterpret_cast<const int*>(c);
  for (; i + 8 <= n; i += 8) {
    __m256i i0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i));
    __m256i i1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i));
    __m256i a, b;
    const int first = s0[i];
    if (s1[i + 7] - first < 8) {
      const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + first));
      const __m256i origin = _mm256_set1_epi32(first);
      a = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(i0, origin));
      b = _mm256_permutevar8x32_epi32(near, _mm256_sub_epi32(i1, origin));
    } else {
      a = _mm256_i32gather_epi32(base, i0, 4);
      b = _mm256_i32gather_epi32(base, i1, 4);
    }
    U32x8 va, vb, vw;
    std::memcpy(&va, &a, sizeof va);
    std::memcpy(&vb, &b, sizeof vb);
    std::memcpy(&vw, w + i, sizeof vw);
    U32x8 out;
    Blend8(va, vb, vw, &out);
    std::memcpy(dst + i, &out, sizeof out);
  }
  HorizontalTail(c, s0, s1, w, dst, i, n);
}
VKMAG_AVX2 void ConvertRowAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowBody(src, dst, n, l);
}
// Into a picture another program reads next (the window's surface): whole aligned blocks of
// eight are stored past the caches, so the lines are neither fetched first nor left taking
// room in ours. The caller fences before handing the picture over.
VKMAG_AVX2 void ConvertRowOutAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  int i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 31) != 0; ++i) {
    dst[i] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
  }
  for (; i + 8 <= n; i += 8) {
    U32x8 c;
    Convert8(src + i, l.rs, l.gs, l.bs, l.opaque, &c);
    __m256i v;
    std::memcpy(&v, &c, sizeof v);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), v);
  }
  for (; i < n; ++i) dst[i] = Convert1(src[i], l.rs, l.gs, l.bs, l.opaque);
}
VKMAG_AVX2 void FenceAvx2() {
  _mm_sfence();
}
VKMAG_AVX2 void ConvertRowDoubleAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowDoubleBody(src, dst, n, l);
}
VKMAG_AVX2 void ConvertRowTripleAvx2(const uint16_t* src, uint32_t* dst, int n, Layout3 l) {
  ConvertRowTripleBody(src, dst, n, l);
}
VKMAG_AVX2 void PickAvx2(const uint32_t* c, const int32_t* s0, uint32_t* dst, int n) {
  int i = 0;
  const int* base = reinterpret_cast<const int*>(c);
  for (; i + 8 <= n; i += 8) {
    __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_i32gather_epi32(base, idx, 4));
  }
  PickBody(c, s0 + i, dst + i, n - i);
}
VKMAG_AVX2 void BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t* dst, int n,
                              uint32_t w) {
  BlendRowsBody(a, b, dst, n, w);
}
#endif

const ScalerKernelTable kPlain = {"plain",
                                  ConvertRowPlain,
                                  ConvertRowDoublePlain,
                                  ConvertRowTriplePlain,
                                  BlendRowsPlain,
                                  HorizontalPlain,
                                  PickPlain,
                                  ConvertRowPlain,
                                  NoFence};
#ifdef VKMAG_HAVE_AVX2_BUILD
const ScalerKernelTable kAvx2 = {"avx2",
                                 ConvertRowAvx2,
                                 ConvertRowDoubleAvx2,
                                 ConvertRowTripleAvx2,
                                 BlendRowsAvx2,
                                 HorizontalAvx2,
                                 PickAvx2,
                                 ConvertRowOutAvx2,
                                 FenceAvx2};
#endif

}  // namespace

const ScalerKernelTable* PlainScalerKernels() {
  return &kPlain;
}

const ScalerKernelTable* BestScalerKernels() {
#ifdef VKMAG_HAVE_AVX2_BUILD
  return CpuHasAvx2() ? &kAvx2 : &kPlain;
#else
  return &kPlain;
#endif
}
