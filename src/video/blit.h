// The copies that put a rectangle of picture pixels into the screen buffer. Strides are in
// pixels; the rectangle is `columns` x `rows`, already clipped to both picture and screen.
#pragma once

#include <cstdint>

// The opaque copy moves two pixels per 32-bit transfer only when the row length and both
// row skips are even; the choice depends on these counts, never on the addresses.
inline bool OpaqueCopyUses32Bit(int32_t columns, int32_t sourceSkip, int32_t destSkip) {
  return (columns % 2 == 0) && (sourceSkip % 2 == 0) && (destSkip % 2 == 0);
}

void CopyOpaque32(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                  int32_t columns, int32_t rows);
void CopyOpaque16(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                  int32_t columns, int32_t rows);
// Colour-keyed: source pixels of value 0x0000 leave the destination as it was.
void CopyKeyed(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
               int32_t columns, int32_t rows);
// The same, one pixel and one test at a time: the reference the fast copy must match.
void CopyKeyedPlain(uint16_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                    int32_t columns, int32_t rows);
