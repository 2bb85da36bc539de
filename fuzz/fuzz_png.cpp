// The toolkit's PNG reader on any bytes, then the picture both ways through BTM: a PNG too
// large for a picture is refused from its header, and whatever is read converts back.
#include <string>

#include "assets/btm_convert.h"
#include "assets/png_io.h"
#include "video/btm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  RgbaImage image;
  std::string error;
  bool alpha = false;
  if (!DecodePng(bytes, "fuzz.png", &image, &error, &alpha)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!BtmSizeAllowed(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)))
    __builtin_trap();
  std::vector<uint8_t> btm = EncodeBtm(image, alpha);
  RgbaImage back;
  if (!DecodeBtm(btm, alpha, &back, &error) || back.width != image.width ||
      back.height != image.height)
    __builtin_trap();
  std::vector<uint8_t> png;
  if (!EncodePng(back, &png, &error)) __builtin_trap();
  return 0;
}
