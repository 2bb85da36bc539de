// CGlass: the drifting glass lens behind the page. Once a step, a 320 x 160 window of
// "balls.btm" (rows of 640 pixels), each sample shifted right by the byte of the lens map
// "glass.gry" (160 rows of 320), is written to every other pixel of every other row of rows
// 80 to 398 of the background picture.
//
// Failure modes: a missing entry ends the run inside CResource::Load. A lens map shorter than
// 51,200 bytes, or a source with fewer than 640 x 320 pixels behind its header, is refused in
// Init through CResource::FailEntry (the run ends as for a damaged entry); nothing is read
// outside either entry.
#pragma once

#include <cstdint>

class CResource;

constexpr int kLensColumns = 320;
constexpr int kLensRows = 160;
constexpr uint32_t kLensMapBytes = kLensColumns * kLensRows;
constexpr int kGlassSourceStride = 640;
constexpr int kGlassSourceRows = 320;
constexpr int kGlassTargetStride = 640;
constexpr int kGlassFirstRow = 80;
// The last row a step writes (of a background kGlassTargetStride pixels wide); it writes
// every other row from kGlassFirstRow.
constexpr int kGlassLastRow = kGlassFirstRow + 2 * (kLensRows - 1);
inline constexpr char kLensMapName[] = "glass.gry";
inline constexpr char kLensSourceName[] = "balls.btm";
// Bytes the lens source must hold: a 4-byte header, then 640 x 320 pixels.
constexpr uint64_t kLensSourceBytes =
    4 + 2 * static_cast<uint64_t>(kGlassSourceStride) * kGlassSourceRows;

class CGlass {
 public:
  void Init(CResource& res, uint16_t* target);
  void Step();
  // The sampling loop: `source` is the window's first pixel, `target` the first pixel written.
  void RenderLens(const uint16_t* source, uint16_t* target);
  void Close();

  int32_t X() const { return x; }
  int32_t Y() const { return y; }
  int32_t Dx() const { return dx; }
  int32_t Dy() const { return dy; }

 private:
  CResource* resources = nullptr;
  const uint8_t* lensMap = nullptr;
  const uint8_t* source = nullptr;
  uint16_t* target = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  int32_t dx = 1;
  int32_t dy = 1;
};
