// The scaled picture (0x00RRGGBB pixels) as the 4:2:0 planes that lossy encoders take,
// BT.709 colours in the limited range that players assume. Each chroma sample is the mean
// of its 2x2 block; an odd last column or row pairs with itself.
//
// Integer arithmetic throughout, so every machine and every kernel (plain or AVX2) gives
// the same bytes: a recording does not depend on the CPU that made it.
#pragma once

#include <cstdint>

struct YuvPlanes {
  uint8_t* y;
  int yPitch;
  uint8_t* u;
  int uPitch;
  uint8_t* v;
  int vPitch;
};

enum class YuvKernels { Best, Plain };

// `pitchPx`: pixels from one source row to the next.
void ConvertToYuv420(const uint32_t* pixels, int width, int height, int pitchPx,
                     const YuvPlanes& out, YuvKernels kernels = YuvKernels::Best);
