// `vkmag-tool tour` on the sample magazine: every page of every document the reader can
// reach is seen in the video exactly as `render` draws it, and the script kept beside the
// video records the same video again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "decoded_media.h"
#include "magazine/magazine_index.h"
#include "magazine/page_render.h"
#include "png_read.h"
#include "run_reader.h"
#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {

// Rows 80 to 398: where the page and the lens's background are.
constexpr int kPageTop = 80, kPageBottom = 399;

std::vector<uint8_t> PageArea(const std::vector<uint16_t>& pixels) {
  std::vector<uint8_t> rgb;
  for (int y = kPageTop; y < kPageBottom; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t c = Rgb565To888(pixels[static_cast<size_t>(y) * 640 + x]);
      rgb.push_back(static_cast<uint8_t>(c >> 16));
      rgb.push_back(static_cast<uint8_t>(c >> 8));
      rgb.push_back(static_cast<uint8_t>(c));
    }
  return rgb;
}

TEST(Tour, EveryPageAppearsAsRenderedAndTheKeptScriptRecordsTheSameVideo) {
  const std::string magazine = std::string(VKMAG_BINARY_DIR) + "/magazine";
  if (!fs::exists(magazine + "/vk_nerol.dat")) GTEST_SKIP() << "sample magazine not built";
  const std::string dir = MakeTempDir("vkmag-tour");
  const std::string video = dir + "/tour.mkv";
  ReaderRun tour = RunCommand("'" + ToolBinary() + "' tour '" + magazine + "' '" + video +
                              "' --seconds-per-page 0.25 --no-intro --scaling nearest");
  ASSERT_EQ(tour.status, 0) << tour.err;
  ASSERT_TRUE(fs::exists(dir + "/tour.script"));

  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(magazine, &error)) << error;
  MagazineIndex index(source);
  struct Page {
    std::string name;
    std::vector<uint8_t> area;
    bool seen = false;
  };
  std::vector<Page> pages;
  for (const std::string& doc : index.Reachable()) {
    const LoadedDocument& d = index.Document(doc);
    if (!d.parsed) continue;
    for (const VkaPage& p : d.doc.pages) {
      RenderedScreen screen;
      ASSERT_TRUE(RenderPage(source, doc, p.number, &screen, &error)) << error;
      pages.push_back({doc + " page " + std::to_string(p.number), PageArea(screen.pixels)});
    }
  }
  ASSERT_GT(pages.size(), 4u);

  const int frames = DecodeVideo(video, [&](int, const std::vector<uint8_t>& rgb) {
    const uint8_t* area = rgb.data() + static_cast<size_t>(kPageTop) * 640 * 3;
    for (Page& p : pages)
      if (!p.seen && std::equal(p.area.begin(), p.area.end(), area)) p.seen = true;
  });
  EXPECT_GT(frames, 0);
  for (const Page& p : pages) EXPECT_TRUE(p.seen) << p.name << " never appears";

  // The kept script, recorded again by hand, gives the same file.
  const std::string again = dir + "/again.mkv";
  ReaderRun rerun =
      RunCommand("'" + ReaderBinary() + "' --headless --dir '" + magazine + "' --script '" + dir +
                 "/tour.script' --record '" + again + "' /noanim /nointro --scaling nearest");
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(ReadFile(video), ReadFile(again));
  fs::remove_all(dir);
}

}  // namespace
