// The toolkit's pictures of the screen for authors: the intro at a cover, and the layout
// overlay over a page.
#include <gtest/gtest.h>

#include "magazine/layout_overlay.h"
#include "magazine/page_render.h"
#include "magazine_fixture.h"

namespace {
bool IsColour(const RgbaImage& image, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t* p = const_cast<RgbaImage&>(image).At(x, y);
  return p[0] == r && p[1] == g && p[2] == b;
}

TEST(RenderIntro, EachCoverComesInWhereTheIntroPutsIt) {
  MagazineFixture m;
  m["cov09.btm"] = m.Picture(28, 80, 0x07E0);
  m.Write();
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  RenderedScreen screen;
  ASSERT_TRUE(RenderIntro(source, 3, &screen, &error)) << error;
  // cov02 and cov03 took cov01's place in turn.
  ASSERT_EQ(screen.pictures.size(), 2u);
  EXPECT_EQ(screen.pictures[1].name, "cov03.btm");
  EXPECT_EQ(screen.pictures[1].x, 200);
  EXPECT_EQ(screen.pictures[1].y, 286);
  ASSERT_TRUE(RenderIntro(source, 9, &screen, &error)) << error;
  ASSERT_EQ(screen.pictures.size(), 7u);
  // The last cover has slid in whole from the right edge.
  EXPECT_EQ(screen.pictures.back().x, 612);
  EXPECT_EQ(screen.pixels[400 * 640 + 620], 0x07E0);
  EXPECT_EQ(screen.pixels[400 * 640 + 611], 0x1234);  // cov00 beside it
  EXPECT_FALSE(RenderIntro(source, 10, &screen, &error));
  m.entries.erase("cov05.btm");
  m.Write();
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  EXPECT_FALSE(RenderIntro(source, 5, &screen, &error));
  EXPECT_NE(error.find("cov05.btm: missing"), std::string::npos) << error;
}

TEST(LayoutOverlay, FramesLinksPicturesAndTheLineGrid) {
  MagazineFixture m;
  m.Write();
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  RenderedScreen screen;
  ASSERT_TRUE(RenderPage(source, "mainmenu.vka", 1, &screen, &error)) << error;
  ASSERT_EQ(screen.pictures.size(), 1u);
  EXPECT_EQ(screen.pictures[0].y, 60 - 35 + 80);
  RgbaImage image = ScreenImage(screen);
  ASSERT_TRUE(DrawLayoutOverlay(screen, true, &image, &error)) << error;
  const ScreenPicture& pic = screen.pictures[0];
  EXPECT_TRUE(IsColour(image, pic.x + pic.width - 1, pic.y + pic.height - 1, 255, 190, 74));
  ASSERT_FALSE(screen.links.empty());
  const ScreenLink& link = screen.links[0];
  EXPECT_TRUE(IsColour(image, link.left, link.bottom, 255, 80, 200));
  // The first line's top, dotted across the page from the pen's start.
  EXPECT_TRUE(IsColour(image, 600, 85, 70, 200, 220));
  EXPECT_FALSE(IsColour(image, 601, 85, 70, 200, 220));
}
}  // namespace
