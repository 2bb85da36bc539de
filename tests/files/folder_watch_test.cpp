// Saved changes below a folder, as the preview hears of them: a file written, a save through
// a rename, a file in a folder made after the watch began; one save is one answer.
#include "files/folder_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {
struct WatchedFolder : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("vkmag_watch_" + std::to_string(std::random_device()()));
    fs::create_directories(root / "docs");
    std::string error;
    ASSERT_TRUE(watch.Open(root.string(), &error)) << error;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Save(const fs::path& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  fs::path root;
  FolderWatch watch;
};

TEST_F(WatchedFolder, AWrittenFileIsOneChange) {
  EXPECT_TRUE(watch.Wait(50, 20).empty());
  Save("docs/a.txt", "one");
  std::vector<std::string> changed = watch.Wait(5000, 50);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], "docs/a.txt");
  EXPECT_TRUE(watch.Wait(50, 20).empty()) << "told once";
}

TEST_F(WatchedFolder, ASaveThroughARenameAndANewFolderAreSeen) {
  Save("docs/.a.txt.swp", "draft");
  fs::rename(root / "docs/.a.txt.swp", root / "docs/a.txt");
  std::vector<std::string> changed = watch.Wait(5000, 50);
  EXPECT_NE(std::find(changed.begin(), changed.end(), "docs/a.txt"), changed.end());
  fs::create_directories(root / "art");
  watch.Wait(1000, 50);
  Save("art/new.png", "png");
  changed = watch.Wait(5000, 50);
  EXPECT_NE(std::find(changed.begin(), changed.end(), "art/new.png"), changed.end());
}

TEST(FolderWatch, AFolderThatIsNotThereIsRefused) {
  FolderWatch watch;
  std::string error;
  EXPECT_FALSE(watch.Open("/nonexistent/vkmag", &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}
}  // namespace
