// The settings file as text: what libinih reads from it, what is reported by line, how a
// value is written back among the user's own lines, and how the file is replaced.
#include "files/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {

TEST(SettingsFileTest, ReadsSettingsInSectionsWithTheirLines) {
  const SettingsRead r = ParseSettings(
      "; a comment\n"
      "scale = 2\n"
      "\n"
      "# another\n"
      "[sound]\n"
      "rate=22050\n"
      "  channels = mono ; inline comment\n"
      "[window]\r\n"
      "x = -20\r\n");
  EXPECT_TRUE(r.problems.empty());
  // This has to stop the test on a mismatch, because the loop below indexes four settings without
  // looking at the size again.
  ASSERT_EQ(r.settings.size(), 4u);
  struct Want {
    int line;
    const char* section;
    const char* key;
    const char* value;
  } want[] = {{2, "", "scale", "2"},
              {6, "sound", "rate", "22050"},
              {7, "sound", "channels", "mono"},
              {9, "window", "x", "-20"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.settings[i].line, want[i].line) << i;
    EXPECT_EQ(r.settings[i].section, want[i].section) << i;
    EXPECT_EQ(r.settings[i].key, want[i].key) << i;
    EXPECT_EQ(r.settings[i].value, want[i].value) << i;
  }
}

TEST(SettingsFileTest, EveryBadLineIsReportedByNumberAndTheRestStillRead) {
  const std::string longLine = "fps = " + std::string(300, '6');
  // The length 8 is given for the line with the zero byte because a std::string made from the bare
  // literal would end at that byte, after the a. The comments beside the pieces number the lines
  // as the parser should count them.
  const std::string text =
      "fullscreen\n"  // 1: no value
      "scale = 2\n"   // 2
      "[sound\n"      // 3: the section is not closed
      + longLine +
      "\n"                              // 4: too long
      "fps = 30\n"                      // 5
      + std::string("a\0b = 1\n", 8) +  // 6: a zero byte
      "= 5\n"                           // 7: no key
      "rate = 8000";                    // 8, no final newline
  const SettingsRead r = ParseSettings(text);
  std::vector<std::string> lines;
  for (const std::string& p : r.problems) lines.push_back(p.substr(0, p.find(':')));
  EXPECT_EQ(lines, (std::vector<std::string>{"line 1", "line 3", "line 4", "line 6", "line 7"}))
      << ::testing::PrintToString(r.problems);
  std::vector<std::string> keys;
  // Number and key are joined, as in "5fps", so one comparison shows both that the good lines
  // survive and that the bad ones between them do not shift the count.
  for (const SettingLine& s : r.settings) keys.push_back(std::to_string(s.line) + s.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"2scale", "5fps", "8rate"}));
}

TEST(SettingsFileTest, WritingBackKeepsTheUsersLines) {
  struct Case {
    const char* name;
    const char* before;
    std::vector<SettingLine> values;
    const char* after;
  } cases[] = {
      {"an empty file gets its sections",
       "",
       {{0, "", "audio-device", "default"}, {0, "sound", "rate", "22050"}},
       "audio-device = default\n\n[sound]\nrate = 22050\n"},
      {"a value is rewritten where it stands, comments kept",
       "# mine\nfps = 30\n[sound]\n; fast\nrate = 8000\nbits = 16\n",
       {{0, "sound", "rate", "44100"}},
       "# mine\nfps = 30\n[sound]\n; fast\nrate = 44100\nbits = 16\n"},
      {"a new key goes at the end of its section",
       "[sound]\nrate = 8000\n\n[window]\nx = 1\n",
       {{0, "sound", "bits", "8"}},
       "[sound]\nrate = 8000\nbits = 8\n\n[window]\nx = 1\n"},
      {"a new top key goes before the first section",
       "fps = 30\n[window]\nx = 1\n",
       {{0, "", "audio-device", "none"}},
       "fps = 30\naudio-device = none\n[window]\nx = 1\n"},
      {"a top key with no top lines goes first",
       "[window]\nx = 1\n",
       {{0, "", "audio-device", "none"}},
       "audio-device = none\n[window]\nx = 1\n"},
      {"the same key in another section is another key",
       "x = 5\n[window]\nx = 1\n",
       {{0, "window", "x", "7"}},
       "x = 5\n[window]\nx = 7\n"},
      {"a key given twice: the last one, which is used, is rewritten",
       "[sound]\nrate = 8000\nbits = 8\nrate = 11025\n",
       {{0, "sound", "rate", "22050"}},
       "[sound]\nrate = 8000\nbits = 8\nrate = 22050\n"},
      {"a comment after the value stays",
       "fps = 30 ; for the old laptop\n[sound]\nrate = 8000\t; slow card\nbits = 16;no comment\n",
       {{0, "", "fps", "60"}, {0, "sound", "rate", "44100"}, {0, "sound", "bits", "8"}},
       "fps = 60 ; for the old laptop\n[sound]\nrate = 44100\t; slow card\nbits = 8\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdateSettingsText(c.before, c.values), c.after) << c.name;
}

// The steps build on each other: the file made by the first write is the old file of the second,
// and its text is what the linked folder must leave unchanged at the end.
TEST(SettingsFileTest, TheFileIsReplacedWholeAndNeverThroughALink) {
  const fs::path dir = MakeTempDir("vkmag-settings");
  // The folder "made" does not exist yet, so the first write has to create it.
  const fs::path file = dir / "made" / "vkmag.ini";
  std::string error;
  ASSERT_TRUE(WriteSettingsFile(file.string(), {{0, "sound", "rate", "8000"}}, &error)) << error;
  EXPECT_EQ(ReadText(file), "[sound]\nrate = 8000\n") << "the folder is made";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file is the user's alone";

  // 0640 differs from the 0600 of a new file, so a replacement that simply took the new file's
  // mode would fail the check below.
  chmod(file.c_str(), 0640);
  ASSERT_TRUE(WriteSettingsFile(file.string(), {{0, "sound", "rate", "11025"}}, &error));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "an old file keeps its mode";
  // Adding the bool counts the regular files in the folder. A temporary file left over from either
  // write would make it 2.
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir / "made")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1u) << "nothing is left beside it";

  const fs::path elsewhere = dir / "elsewhere.ini";
  std::ofstream(elsewhere) << "mine\n";
  const fs::path link = dir / "link.ini";
  fs::create_symlink(elsewhere, link);
  // Here the last part of the path is the link. The target must keep its text, and the error must
  // say why the write was refused.
  EXPECT_FALSE(WriteSettingsFile(link.string(), {{0, "", "fps", "1"}}, &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(ReadText(elsewhere), "mine\n");

  // Here the file itself is a regular one and the link is the folder above it, which must be
  // refused as well. The text expected afterwards is that of the second write.
  fs::create_directory_symlink(dir / "made", dir / "linked");
  EXPECT_FALSE(
      WriteSettingsFile((dir / "linked" / "vkmag.ini").string(), {{0, "", "fps", "1"}}, &error));
  EXPECT_EQ(ReadText(file), "[sound]\nrate = 11025\n");
  fs::remove_all(dir);
}

// The environment belongs to the whole process, so both variables are saved first and put back for
// the tests that follow. They are saved as strings because a pointer from getenv may not outlive a
// later setenv.
TEST(SettingsFileTest, TheUsualPlaceFollowsXdgConfigHome) {
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  const std::string config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  setenv("HOME", "/home/u", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/cfg/vkmag/vkmag.ini");
  // The XDG rules ask for an absolute path, so a relative one is ignored and the result is the
  // same as with the variable unset.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/home/u/.config/vkmag/vkmag.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultSettingsPath(), "/home/u/.config/vkmag/vkmag.ini");
  setenv("HOME", home.c_str(), 1);
  if (!config.empty()) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

TEST(SettingsFileTest, AFileTooLargeOrUnreadableIsOneProblemAndIsNeverReplaced) {
  const fs::path dir = MakeTempDir("vkmag-settings");
  // The text is 70000 + 10 = 70010 bytes, above the limit of 65536 that the message names. The
  // valid fps line at its end must not be read as if the file were whole.
  const std::string big = std::string(70000, '#') + "\nfps = 30\n";
  std::ofstream(dir / "big.ini") << big;
  // Nobody writes to this pipe, so opening it for reading in the ordinary blocking way would hang
  // the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.ini");
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {{"big.ini", "more than the 65536"},
               {"pipe.ini", "a named pipe, not a regular file"},
               {"folder.ini", "a folder, not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    const SettingsRead read = ReadSettingsFile(path);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_NE(read.problems[0].find(c.says), std::string::npos) << read.problems[0];
    // A file that could not be read in full must not be saved over, since the user's lines in it
    // would be lost. The write below is given only the path, so it has to find this out for
    // itself.
    EXPECT_FALSE(read.savable);
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(path, {{0, "window", "x", "1"}}, &error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  }
  EXPECT_EQ(ReadText(dir / "big.ini"), big);
  // A missing file is the normal state before the first save: it gives no problem, and it stays
  // savable so that the save can create it.
  EXPECT_TRUE(ReadSettingsFile((dir / "missing.ini").string()).problems.empty());
  EXPECT_TRUE(ReadSettingsFile((dir / "missing.ini").string()).savable);
  fs::remove_all(dir);
}

TEST(SettingsFileTest, AKeyGivenTwiceIsToldAtTheLineNotUsed) {
  const SettingsRead r =
      ParseSettings("fps = 30\n[sound]\nrate = 8000\nfps = 1\n[sound]\nrate = 1\n");
  ASSERT_EQ(r.problems.size(), 1u) << ::testing::PrintToString(r.problems);
  EXPECT_EQ(r.problems[0], "line 3: rate is given again on line 6, which is the one used");
}

}  // namespace
