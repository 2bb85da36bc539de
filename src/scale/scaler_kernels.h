// The scaler's hot loops, private to scale/soft_scaler.cpp: each written once as a body
// inlined into a plain and an AVX2 function (scale/vector_kernels.h), and the table of one
// build's loops the scaler calls through.
#pragma once

#include <cstdint>

constexpr int kRowSlack = 8;  // pixels a converted row may be read past its end

struct Layout3 {
  int rs, gs, bs;
  uint32_t opaque;
};

struct ScalerKernelTable {
  const char* name;
  void (*convertRow)(const uint16_t*, uint32_t*, int, Layout3);
  void (*convertRowDouble)(const uint16_t*, uint32_t*, int, Layout3);
  void (*convertRowTriple)(const uint16_t*, uint32_t*, int, Layout3);
  void (*blendRows)(const uint32_t*, const uint32_t*, uint32_t*, int, uint32_t);
  void (*horizontal)(const uint32_t*, const int32_t*, const int32_t*, const uint32_t*, uint32_t*,
                     int);
  void (*pick)(const uint32_t*, const int32_t*, uint32_t*, int);
  // convertRow into a picture another program reads next: past the caches where the
  // processor can, and finished for the other program's eyes by fence().
  void (*convertRowOut)(const uint16_t*, uint32_t*, int, Layout3);
  void (*fence)();
};

// The plain loops, and the AVX2 ones where the processor has it.
const ScalerKernelTable* PlainScalerKernels();
const ScalerKernelTable* BestScalerKernels();
