// The shelf in the reader, run headless as a user would drive it: covers cached by content
// hash, a magazine opened and left returns to the shelf exactly as it was, a search result
// opens its page; and the places kept for the window's runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/shelf_run.h"
#include "run_reader.h"
#include "shelf/shelf.h"
#include "test_magazine.h"

namespace {

namespace fs = std::filesystem;

// The test magazine with the third page of its contents saying "Pears page".
MagazineFiles PearMagazine() {
  MagazineFiles m = StandardMagazine();
  Bytes& menu = m["mainmenu.vka"];
  const std::string from = "Third", to = "Pears";
  auto at = std::search(menu.begin(), menu.end(), from.begin(), from.end());
  EXPECT_NE(at, menu.end());
  std::copy(to.begin(), to.end(), at);
  return m;
}

class ShelfReader : public testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("vkmag-shelf-run");
    WriteArchive(StandardMagazine(), root_ + "/shelf/a-plain");
    WriteArchive(PearMagazine(), root_ + "/shelf/b-pears");
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CACHE_HOME");
    fs::remove_all(root_);
  }
  std::string Shot(const std::string& name) const { return root_ + "/" + name + ".btm"; }
  ReaderRun Run(const std::string& folder, const std::string& script) {
    return RunReaderHeadless(folder, script, {"/nointro", "/noanim"});
  }
  Frame Read(const std::string& name) const {
    Frame f;
    EXPECT_TRUE(ReadBtmFrame(Shot(name), &f)) << name;
    return f;
  }
  std::string root_;
};

// Rows of the page, which differ between magazines and pages and hold no animation.
bool SamePage(const Frame& a, const Frame& b) {
  if (a.width != 640 || b.width != 640) return false;
  for (int y = 80; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

TEST_F(ShelfReader, OpensAMagazineAndComesBackToTheSameShelfOnLeaving) {
  const std::string shelf = root_ + "/shelf";
  // The first run makes the covers; they are then in the cache under each magazine's hash.
  ReaderRun cold = Run(shelf, "1 shot " + Shot("cold") + "\n");
  ASSERT_EQ(cold.status, 0) << cold.err;
  const ShelfScan scan = ScanShelf(shelf);
  for (const ShelfMagazine& m : scan.magazines)
    EXPECT_TRUE(fs::exists(root_ + "/cache/vkmag/covers/" + m.hash + ".btm")) << m.relative;

  ReaderRun run = Run(shelf, "3 shot " + Shot("shelf") +
                                 "\n"
                                 "5 key right\n"
                                 "6 key enter\n"
                                 "40 shot " +
                                 Shot("inside") +
                                 "\n"
                                 "50 key esc\n"
                                 "52 key esc\n"
                                 "120 key left\n"
                                 "130 shot " +
                                 Shot("back") + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ReaderRun alone = Run(root_ + "/shelf/b-pears", "10 shot " + Shot("alone") + "\n");
  ASSERT_EQ(alone.status, 0) << alone.err;

  EXPECT_TRUE(SamePage(Read("inside"), Read("alone"))) << "the second magazine was opened";
  EXPECT_EQ(FirstDifference(Read("back"), Read("shelf")), "") << "back on the shelf as it was";
  EXPECT_EQ(FirstDifference(Read("shelf"), Read("cold")), "") << "cached covers draw the same";
  // The first cover is the cached picture, pixel for pixel, at its place in the grid.
  const Bytes cover = ReadFile(root_ + "/cache/vkmag/covers/" + scan.magazines[0].hash + ".btm");
  ASSERT_EQ(cover.size(), 4u + 2 * 128 * 96);
  const Frame shelfShot = Read("shelf");
  EXPECT_EQ(shelfShot.at(16, 56), cover[4] | (cover[5] << 8));
  EXPECT_EQ(shelfShot.at(16 + 127, 56 + 95),
            cover[cover.size() - 2] | (cover[cover.size() - 1] << 8));
}

TEST_F(ShelfReader, TypingSearchesThePagesAndEnterOpensThePageFound) {
  const std::string shelf = root_ + "/shelf";
  ReaderRun run = Run(shelf,
                      "2 key p\n3 key e\n4 key a\n5 key r\n"
                      "8 key enter\n"
                      "40 shot " +
                          Shot("found") + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ReaderRun turned =
      Run(root_ + "/shelf/b-pears", "5 key right\n10 key right\n20 shot " + Shot("third") + "\n");
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_TRUE(SamePage(Read("found"), Read("third")));
}

TEST(ReadingPlaces, AWindowRunWritesWhereItWasLeftAndTheNextOneOpensThere) {
  const std::string dir = MakeTempDir("vkmag-places");
  const PlaceStore store{dir + "/vkmag.ini", true};
  const std::string hash = "0123456789abcdef";
  ResumePlace storage;
  ReadingPlaces first = PlacesFor(store, hash, Resume::kOpen, &storage);
  EXPECT_EQ(first.openAt, nullptr) << "never read before";
  ASSERT_TRUE(first.leftAt);
  first.leftAt(ResumePlace{"article.vka", 2, {{"mainmenu.vka", 1}}});

  ReadingPlaces again = PlacesFor(store, hash, Resume::kOpen, &storage);
  ASSERT_NE(again.openAt, nullptr);
  EXPECT_EQ(again.openAt->document, "article.vka");
  EXPECT_EQ(again.openAt->page, 2);
  EXPECT_EQ(again.openAt->history.size(), 1u);

  ReadingPlaces offered = PlacesFor(store, hash, Resume::kOffer, &storage);
  EXPECT_EQ(offered.openAt, nullptr) << "a magazine named on the command line";
  ASSERT_NE(offered.offered, nullptr);
  EXPECT_EQ(offered.offered->document, "article.vka");
  ReadingPlaces never = PlacesFor(store, hash, Resume::kNever, &storage);
  EXPECT_EQ(never.openAt, nullptr) << "--no-resume";
  EXPECT_EQ(never.offered, nullptr);
  const PlaceStore headless{dir + "/vkmag.ini", false};
  ReadingPlaces none = PlacesFor(headless, hash, Resume::kOpen, &storage);
  EXPECT_EQ(none.openAt, nullptr);
  EXPECT_FALSE(none.leftAt);
  fs::remove_all(dir);
}

}  // namespace
