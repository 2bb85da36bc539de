// `vkmag-tool render` draws a page with the reader's own code; the reader's headless frame
// of the same page must be the same picture, but for the pointer.
#include <gtest/gtest.h>

#include <filesystem>

#include "png_read.h"
#include "resource/resource.h"
#include "run_reader.h"
#include "test_magazine.h"
#include "video/btm.h"

namespace {

TEST(RenderMatchesReader, SamplePageEqualsTheHeadlessFrame) {
  const std::string magazine = std::string(VKMAG_BINARY_DIR) + "/magazine";
  if (!std::filesystem::exists(magazine + "/vk_nerol.dat"))
    GTEST_SKIP() << "sample magazine not built";
  std::string dir = MakeTempDir("vkmag-render");
  std::string rendered = dir + "/render.png", shot = dir + "/shot.png";

  ReaderRun render = RunCommand("'" + ToolBinary() + "' render '" + magazine +
                                "' mainmenu.vka 1 '" + rendered + "'");
  ASSERT_EQ(render.status, 0) << render.err;
  ReaderRun run = RunReaderHeadless(magazine, "1 shot " + shot + "\n", {"/nointro", "/noanim"});
  ASSERT_EQ(run.status, 0) << run.err;

  RgbImage a, b;
  ASSERT_TRUE(ReadPngRgb(rendered, &a));
  ASSERT_TRUE(ReadPngRgb(shot, &b));
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(b.width, 640);

  // The pointer stands at (250, 250) with the left-half arrow until the first move.
  CResource res;
  res.SetFolder(magazine);
  ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
  const uint8_t* arrow = res.Load("k_left.btm");
  int pw = BtmWidth(arrow), ph = BtmHeight(arrow);
  res.Release("k_left.btm");

  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool underPointer = x >= 250 && x < 250 + pw && y >= 250 && y < 250 + ph;
      if (!underPointer && a.at(x, y) != b.at(x, y)) {
        if (differing++ == 0) ADD_FAILURE() << "first differing pixel (" << x << ", " << y << ")";
      }
    }
  EXPECT_EQ(differing, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
