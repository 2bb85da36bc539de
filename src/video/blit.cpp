/*
 * Copies rectangles of 16-bit pixels row by row, either whole or leaving the destination alone
 * where the source is 0. The strides, counted in pixels, carry both pointers to the next row;
 * nothing is clipped here, so the rectangle must already lie inside both buffers. CopyKeyed passes
 * its rows to KeyedRow, whose scalar loop does the whole row when SSE2 is absent.
 */
#include "video/blit.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Needs an even column count: 5 columns would give 5 / 2 = 2 transfers, 8 bytes, and leave the
// fifth pixel uncopied.
void CopyOpaque32(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                  int32_t columns, int32_t rows) {
  // Two pixels per transfer; memcpy of the row is the widest way to make them.
  const size_t rowBytes = static_cast<size_t>(columns / 2) * sizeof(uint32_t);
  for (int32_t y = 0; y < rows; ++y, dst += dstStride, src += srcStride) {
    std::memcpy(dst, src, rowBytes);
  }
}

void CopyOpaque16(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                  int32_t columns, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y, dst += dstStride, src += srcStride) {
    for (int32_t x = 0; x < columns; ++x) dst[x] = src[x];
  }
}

namespace {
// Branch-free select: s when it is not the key, else what is there. The same formula serves
// the vector body and the scalar tail, so the two cannot disagree.
inline uint16_t KeyedPixel(uint16_t s, uint16_t d) {
  // For s == 0 the comparison gives 1, negated to -1, so keep is 0xFFFF and d survives; otherwise
  // keep is 0 and the result is s.
  uint16_t keep = static_cast<uint16_t>(-static_cast<int>(s == 0));
  return static_cast<uint16_t>(s | (d & keep));
}

void KeyedRow(uint16_t* dst, const uint16_t* src, int32_t columns) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= columns; x += 16) {
    __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 8));
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x + 8));
    // The compare sets a lane to 0xFFFF where the source is 0, so destination bits are let through
    // only there.
    d0 = _mm_or_si128(s0, _mm_and_si128(_mm_cmpeq_epi16(s0, zero), d0));
    d1 = _mm_or_si128(s1, _mm_and_si128(_mm_cmpeq_epi16(s1, zero), d1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), d0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 8), d1);
  }
  // Of 29 columns, the loop above takes 16, this one 8 and the scalar tail 5.
  for (; x + 8 <= columns; x += 8) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    d = _mm_or_si128(s, _mm_and_si128(_mm_cmpeq_epi16(s, zero), d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), d);
  }
#endif
  for (; x < columns; ++x) dst[x] = KeyedPixel(src[x], dst[x]);
}
}  // namespace

void CopyKeyed(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
               int32_t columns, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y, dst += dstStride, src += srcStride) {
    KeyedRow(dst, src, columns);
  }
}

void CopyKeyedPlain(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                    int32_t columns, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y, dst += dstStride, src += srcStride) {
    for (int32_t x = 0; x < columns; ++x) {
      if (src[x] != 0x0000) dst[x] = src[x];
    }
  }
}
