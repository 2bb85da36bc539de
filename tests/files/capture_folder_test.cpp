// Where screenshots go: $VKMAG_SHOT_DIR, the pictures folder's vkmag/, or the current folder.
#include "files/capture_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {

// The text and the home folder are passed in as strings, so no file or environment variable is
// involved. An expected empty string means that the text names no usable pictures folder.
TEST(CaptureFolderTest, UserDirsFileNamesThePicturesFolder) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"quoted, under home", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"braces", "XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", "/home/u/Bilder"},
      {"absolute", "XDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
      {"unquoted", "XDG_PICTURES_DIR=$HOME/Pics\n", "/home/u/Pics"},
      {"comments and other folders around it",
       "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
       "  XDG_PICTURES_DIR=\"$HOME/Images\"  \r\n",
       "/home/u/Images"},
      {"the last line wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
       "/home/u/B"},
      {"home itself means none", "XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
      {"relative is not allowed", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
      {"a longer variable name is another one", "XDG_PICTURES_DIRS=\"$HOME/P\"\n", ""},
      {"$HOMEX is not home", "XDG_PICTURES_DIR=\"$HOMEX/P\"\n", ""},
      {"not set", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PicturesFolderFromUserDirs(c.text, "/home/u"), c.expected) << c.name;
}

// One home tree and one env are changed step by step, so the order matters: each expectation
// relies on the files and fields left by the steps before it.
TEST(CaptureFolderTest, ShotDirThenPicturesThenTheCurrentFolder) {
  const fs::path home = MakeTempDir("vkmag-home");
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Bilder");
  const fs::path otherConfig = home / "cfg";
  fs::create_directories(otherConfig);
  // The stream is a temporary, closed when the statement ends, so the line is on disk before
  // CaptureFolder reads it. Opening it truncates, so a second call for the same folder replaces
  // the earlier line.
  auto userDirs = [](const fs::path& folder, const std::string& line) {
    std::ofstream(folder / "user-dirs.dirs") << line << "\n";
  };
  FolderEnvironment env;
  env.home = home.string();

  // This folder does not exist, and the expected result has no vkmag/ added to it.
  env.shotDir = "/somewhere/shots";
  EXPECT_EQ(CaptureFolder(env), "/somewhere/shots") << "the variable, taken as it is";
  // The variable wins over the other sources, so it has to be emptied before they can be tested.
  env.shotDir.clear();

  EXPECT_EQ(CaptureFolder(env), ".") << "no user-dirs.dirs, no variable";

  userDirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(fs::path(CaptureFolder(env)), home / "Bilder" / "vkmag");
  EXPECT_TRUE(fs::is_directory(home / "Bilder" / "vkmag")) << "vkmag/ is made";
  EXPECT_EQ(fs::path(CaptureFolder(env)), home / "Bilder" / "vkmag") << "and found again";

  userDirs(home / ".config", "XDG_PICTURES_DIR=\"$HOME/Missing\"");
  EXPECT_EQ(CaptureFolder(env), ".") << "a pictures folder that is not there is not made";
  EXPECT_FALSE(fs::exists(home / "Missing"));

  // The file in .config still names Missing, so a result below Bilder can only come from the other
  // config folder.
  env.configHome = otherConfig.string();
  userDirs(otherConfig, "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(fs::path(CaptureFolder(env)), home / "Bilder" / "vkmag") << "$XDG_CONFIG_HOME";

  // With this file gone, picturesDir is the one source left that names Bilder.
  fs::remove(otherConfig / "user-dirs.dirs");
  env.picturesDir = (home / "Bilder").string();
  EXPECT_EQ(fs::path(CaptureFolder(env)), home / "Bilder" / "vkmag") << "$XDG_PICTURES_DIR";

  fs::remove_all(home);
}

}  // namespace
