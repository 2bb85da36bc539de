#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  int introOn;
  int animOn;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, RecognisesWholeSwitchesInAnyCase) {
  const SwitchCase& c = GetParam();
  CommandLine cl;
  std::string error;
  ASSERT_EQ(ParseCommandLine(c.args, &cl, &error), ParseResult::Run) << error;
  EXPECT_EQ(cl.introOn, c.introOn);
  EXPECT_EQ(cl.animOn, c.animOn);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{"none", {}, 1, 1}, SwitchCase{"nointro", {"/nointro"}, 0, 1},
                      SwitchCase{"noanim_upper", {"/NOANIM"}, 1, 0},
                      SwitchCase{"mixed_case_both", {"/NoAnim", "/nOiNtRo"}, 0, 0},
                      SwitchCase{"repeated", {"/noanim", "/noanim"}, 1, 0},
                      SwitchCase{"other_leading_char", {"-nointro", "\\noanim"}, 1, 1},
                      SwitchCase{"one_char_more", {"/nointros", "/noanim "}, 1, 1},
                      SwitchCase{"one_char_less", {"/nointr", "/noani"}, 1, 1},
                      SwitchCase{"unknown_words_ignored", {"hello", "--frobnicate", "/x"}, 1, 1}),
    [](const auto& row) { return std::string(row.param.name); });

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
  EXPECT_EQ(cl.scaling, "integer");
  EXPECT_EQ(cl.fps, 0);
  EXPECT_TRUE(cl.fullscreen);
  EXPECT_TRUE(cl.noAudio);
  EXPECT_TRUE(cl.headless);
  EXPECT_EQ(cl.script, "s.txt");
}

TEST(CommandLineTest, BadValuesAreErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"--scale", "0"},        {"--scale", "x"}, {"--scale"},           {"--fps", "-1"},
      {"--scaling", "blurry"}, {"--dir"},        {"--script", "s.txt"},  // without --headless
  };
  for (const auto& args : bad) {
    CommandLine cl;
    std::string error;
    EXPECT_EQ(ParseCommandLine(args, &cl, &error), ParseResult::Error) << args[0];
    EXPECT_FALSE(error.empty());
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

}  // namespace
