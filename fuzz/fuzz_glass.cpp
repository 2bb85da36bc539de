// The glass lens over short or odd entries. The first byte chooses what is fuzzed: even,
// the lens map "glass.gry" is the rest of the input; odd, the lens map is the test
// magazine's and "balls.btm" is the magazine's cut (or padded) to a length taken from the
// next three bytes, its header taken from the input. Init refuses what is too short
// through FailEntry (escaping here); what it accepts is stepped a few times.
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "pages/glass.h"
#include "test_magazine.h"
#include "video/btm.h"

namespace {

struct Rig {
  CResource res;
  MagazineFiles magazine = StandardMagazine(false);
  BtmPicture background{640, 480};
  bool standardBalls = false;  // data/balls.btm holds the magazine's own
  Rig() { OpenFuzzResources(res); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Rig& rig = MadeOnce<Rig>();
  const bool fuzzSource = data[0] & 1;
  ++data;
  --size;
  if (!fuzzSource) {
    WriteEntry("glass.gry", data, size);
    if (!rig.standardBalls) WriteEntry("balls.btm", rig.magazine.at("balls.btm"));
    rig.standardBalls = true;
  } else {
    if (size < 3) return 0;
    std::vector<uint8_t> balls = rig.magazine.at("balls.btm");
    balls.resize(static_cast<size_t>(data[0] | (data[1] << 8) | (data[2] << 16)), 0x5A);
    std::memcpy(balls.data(), data + 3, std::min<size_t>({size - 3, balls.size(), 4}));
    WriteEntry("glass.gry", rig.magazine.at("glass.gry"));
    WriteEntry("balls.btm", balls);
    rig.standardBalls = false;
  }
  CGlass glass;
  try {
    glass.Init(rig.res, rig.background.pixels());
    for (int i = 0; i < 3; ++i) glass.Step();
  } catch (const FuzzEscape&) {
  }
  glass.Close();
  ReleaseAllExcept(rig.res);
  return 0;
}
