/*
 * Feeds argument words to ParseCommandLine and compares the resulting CommandLine, return value
 * and error text with what is expected. Parameterised suites cover the slash switches and the
 * plain path word; single tests cover option values, refusals, defaults and early exit. The option
 * table tests walk Options() and check that usage, help and README agree with it, while the web
 * form is compared with kScaleModeNames. Those reading the README or the web form need the source
 * tree at VKMAG_SOURCE_DIR when they run, and the web form test also needs cmake on the path.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/options.h"
#include "scale/scale_mode.h"

namespace {

// One row of words and the flags they must leave. The name becomes the test's suffix, so it must
// be unique and hold only letters, digits and underscores, as GoogleTest requires.
struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  int introOn;
  int animOn;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// Run is demanded for every row, so words that match no switch must be passed over without an
// error and leave both flags at 1.
TEST_P(SwitchTest, RecognisesWholeSwitchesInAnyCase) {
  const SwitchCase& c = GetParam();
  CommandLine cl;
  std::string error;
  ASSERT_EQ(ParseCommandLine(c.args, &cl, &error), ParseResult::Run) << error;
  EXPECT_EQ(cl.introOn, c.introOn);
  EXPECT_EQ(cl.animOn, c.animOn);
}

// A switch counts only as a whole word: /nointros, /nointr and "/noanim " with its trailing space
// all leave 1, 1, while /nOiNtRo clears the intro flag.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{"none", {}, 1, 1}, SwitchCase{"nointro", {"/nointro"}, 0, 1},
                      SwitchCase{"noanim_upper", {"/NOANIM"}, 1, 0},
                      SwitchCase{"mixed_case_both", {"/NoAnim", "/nOiNtRo"}, 0, 0},
                      SwitchCase{"repeated", {"/noanim", "/noanim"}, 1, 0},
                      SwitchCase{"other_leading_char", {"-nointro", "\\noanim"}, 1, 1},
                      SwitchCase{"one_char_more", {"/nointros", "/noanim "}, 1, 1},
                      SwitchCase{"one_char_less", {"/nointr", "/noani"}, 1, 1},
                      SwitchCase{"unknown_dos_words_ignored", {"/x", "-v", "\\y", "-"}, 1, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Covers both spellings of a value, as the next word and after an equals sign. --headless has to
// stay in the list, since --script is refused without it.
TEST(CommandLineTest, PortOptionsTakeValues) {
  CommandLine cl;
  std::string error;
  ASSERT_EQ(ParseCommandLine({"--dir", "mag", "--scale=3", "--scaling", "integer", "--fps", "0",
                              "--fullscreen", "--no-audio", "--headless", "--script", "s.txt"},
                             &cl, &error),
            ParseResult::Run)
      << error;
  EXPECT_EQ(cl.dir, "mag");
  EXPECT_EQ(cl.scale, 3);
  EXPECT_EQ(cl.scaling, ScaleMode::Integer);
  EXPECT_EQ(cl.fps, 0);
  EXPECT_TRUE(cl.fullscreen);
  EXPECT_TRUE(cl.noAudio);
  EXPECT_TRUE(cl.headless);
  EXPECT_EQ(cl.script, "s.txt");
}

TEST(CommandLineTest, BadValuesAndUnknownOptionsAreErrors) {
  // Numbers are tried just outside their range: 0 and 17 for --scale, -1 and 1001 for --fps.
  // Unlike the slash switches, option names and value words are case-sensitive, so --NO-AUDIO and
  // Sharp fail. A second plain word and an empty word are errors too.
  const std::vector<std::vector<std::string>> bad = {
      {"--scale", "0"},
      {"--scale", "x"},
      {"--scale"},
      {"--scale", "17"},
      {"--scale="},
      {"--fps", "-1"},
      {"--fps", "1001"},
      {"--scaling", "blurry"},
      {"--scaling", "Sharp"},
      {"--dir"},
      {"--dir="},
      {"--script", "s.txt"},  // without --headless
      {"--fullscreen=yes"},
      {"--bogus"},
      {"--fulscreen", "--no-sound"},
      {"--NO-AUDIO"},
      {"a", "b"},
      {"--dir", "a", "b"},
      {""},
  };
  for (const auto& args : bad) {
    // Fresh objects for each row, so a message left by an earlier row cannot satisfy the check for
    // a non-empty error.
    CommandLine cl;
    std::string error;
    EXPECT_EQ(ParseCommandLine(args, &cl, &error), ParseResult::Error) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// One error string serves all four calls, so each failure must replace the old text, not append to
// it. Of two unknown options only the first is named, and --bogus, which resembles no option, gets
// no suggestion.
TEST(CommandLineTest, AnUnknownOptionIsNamedWithTheNearestKnownOne) {
  CommandLine cl;
  std::string error;
  ASSERT_EQ(ParseCommandLine({"--fulscreen", "--no-sound"}, &cl, &error), ParseResult::Error);
  EXPECT_EQ(error, "vkmag: unknown option --fulscreen (did you mean --fullscreen?)");
  ASSERT_EQ(ParseCommandLine({"--bogus"}, &cl, &error), ParseResult::Error);
  EXPECT_EQ(error, "vkmag: unknown option --bogus");
  ASSERT_EQ(ParseCommandLine({"--scale", "16x"}, &cl, &error), ParseResult::Error);
  EXPECT_EQ(error, "vkmag: --scale takes a whole number from 1 to 16");
  ASSERT_EQ(ParseCommandLine({"--scaling=soft"}, &cl, &error), ParseResult::Error);
  EXPECT_EQ(error, "vkmag: --scaling takes sharp, integer or nearest");
}

// Nothing is parsed here: a newly constructed CommandLine must already hold the defaults. Scale 0
// is a value --scale itself refuses, so it cannot be confused with a given one.
TEST(CommandLineTest, DefaultsComeFromTheOptionTable) {
  CommandLine cl;
  EXPECT_EQ(cl.fps, 60);
  EXPECT_EQ(cl.scaling, ScaleMode::Sharp);
  EXPECT_EQ(cl.scale, 0);
  EXPECT_FALSE(cl.fullscreen);
  EXPECT_TRUE(cl.dir.empty());
}

struct PathCase {
  const char* name;
  std::vector<std::string> args;
  std::string path;
};

class MagazinePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(MagazinePathTest, APlainWordNamesTheMagazine) {
  CommandLine cl;
  std::string error;
  ASSERT_EQ(ParseCommandLine(GetParam().args, &cl, &error), ParseResult::Run) << error;
  EXPECT_EQ(cl.path, GetParam().path);
}

// /home/me/mag starts with a slash like the ignored /x, yet must come out as the path. After a
// bare -- even a word starting with dashes is a path.
INSTANTIATE_TEST_SUITE_P(
    Paths, MagazinePathTest,
    ::testing::Values(
        PathCase{"relative_folder", {"mag"}, "mag"},
        PathCase{"archive_after_switches", {"/NOINTRO", "m/vk_nerol.dat"}, "m/vk_nerol.dat"},
        PathCase{"absolute", {"/home/me/mag", "/noanim"}, "/home/me/mag"},
        PathCase{"after_double_dash", {"--", "--odd name"}, "--odd name"},
        PathCase{"none", {"/nointro"}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The table is what the usage, the help and the manual page are made from: every option and
// value word must reach them, and every default must be a value the option accepts.
TEST(OptionTableTest, EveryOptionReachesTheUsageAndItsDefaultIsAccepted) {
  std::string usage = UsageText(), help = HelpText();
  for (const OptionRow& option : Options()) {
    std::string word = std::string("--") + option.name;
    EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_NE(help.find(word), std::string::npos) << word;
    EXPECT_NE(help.find(option.help), std::string::npos) << word;
    for (const NamedChoice& choice : option.choices)
      EXPECT_NE(usage.find(choice.name), std::string::npos) << choice.name;
    if (option.defaultValue) {
      CommandLine cl;
      std::string error;
      EXPECT_TRUE(ApplyOption(option, option.defaultValue, &cl, &error)) << word << ": " << error;
    }
    // Compares addresses, so FindOption must return the very row that Options() exposes, not a
    // copy.
    EXPECT_EQ(FindOption(option.name), &option);
  }
  for (const WordRow& word : DosSwitches()) EXPECT_NE(usage.find(word.name), std::string::npos);
  // The added newline makes the last line get measured even if the usage text does not end in one.
  for (std::string line; const char c : usage + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    EXPECT_LE(line.size(), 90u) << line;
    line.clear();
  }
}

TEST(CommandLineTest, HelpAndVersionExit) {
  CommandLine a, b;
  std::string error;
  EXPECT_EQ(ParseCommandLine({"/noanim", "--help"}, &a, &error), ParseResult::Exit);
  EXPECT_TRUE(a.help);
  EXPECT_EQ(ParseCommandLine({"--version"}, &b, &error), ParseResult::Exit);
  EXPECT_TRUE(b.version);
}

// The places outside C++ that list a choice's words take them from its table: the README's
// row of the option (checked here, word for word), and the web start form's choices for
// --scaling (written by cmake/scale_modes.cmake when the web build is configured).
std::string ReadSourceFile(const std::string& relative) {
  // A file that cannot be opened yields an empty string, not an error, so callers must notice that
  // themselves.
  std::ifstream in(std::string(VKMAG_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OptionTableTest, TheReadmeRowOfAChoiceIsItsTable) {
  const std::string readme = ReadSourceFile("README.md");
  ASSERT_FALSE(readme.empty());
  for (const OptionRow& option : Options()) {
    if (option.choices.empty()) continue;
    std::string names, meanings;
    for (const NamedChoice& choice : option.choices) {
      // A bare pipe would end the Markdown table cell, so names are joined with a backslash and a
      // pipe.
      names += (names.empty() ? "" : "\\|") + std::string(choice.name);
      // The null test comes first because a std::string must not be built from a null pointer.
      const bool isDefault = option.defaultValue && std::string(option.defaultValue) == choice.name;
      meanings += (meanings.empty() ? "" : "; ") + std::string(choice.name) +
                  (isDefault ? " (default): " : ": ") + choice.help;
    }
    const std::string row =
        "| `--" + std::string(option.name) + " " + names + "` | " + meanings + " |";
    // The newlines on both sides make the row match as a whole line, not as part of a longer one.
    EXPECT_NE(readme.find("\n" + row + "\n"), std::string::npos) << "README.md should have:\n"
                                                                 << row;
  }
}

TEST(OptionTableTest, TheWebFormOffersTheScalingModesOfTheTable) {
  std::string expected;
  for (const NamedChoice& choice : kScaleModeNames)
    expected += std::string("<option value=\"") + choice.name + "\">" + choice.name + "</option>";
  // Standard error is merged in, so a cmake complaint appears in the failed comparison.
  const std::string command = std::string("cmake -DVKMAG_SOURCE_DIR=") + VKMAG_SOURCE_DIR + " -P " +
                              VKMAG_SOURCE_DIR + "/cmake/scale_modes.cmake 2>&1";
  std::string printed;
  // If the pipe cannot be opened, printed stays empty and the last check fails.
  if (FILE* out = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, out)) printed.append(buffer, n);
    pclose(out);
  }
  // The page in the source tree must still hold the placeholder, not options already filled in.
  EXPECT_NE(ReadSourceFile("web/index.html").find("@VKMAG_SCALING_OPTIONS@"), std::string::npos);
  EXPECT_EQ(printed, expected + "\n");
}

}  // namespace
