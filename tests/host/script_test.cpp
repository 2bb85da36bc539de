/*
 * Feeds script text to ParseScript and checks the events or the error that come back. Each script
 * line holds a frame number, an event name and its arguments, and the parser returns one
 * ScriptEvent for it, with its frame and source line. Tests of good text mostly go through the
 * Parse helper, while the tests that look at failure call ParseScript directly. A malformed line
 * makes the whole parse fail with one message that starts with the file name and line, and the
 * caller's event list must then be left as it was.
 */
#include "host/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failure the caller still gets a list, so callers check its size before they
// index it.
std::vector<ScriptEvent> Parse(const std::string& text) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(ParseScript(text, "s.txt", &events, &error)) << error;
  return events;
}

TEST(Script, EveryEventKind) {
  auto ev = Parse(
      "1 move 10 20\n"
      "2 down left\n"
      "3 up right\n"
      "4 click left\n"
      "5 key f1\n"
      "6 shot out/a.btm\n"
      "7 shot b.PNG\n"
      "8 close\n");
  // Stops here on a wrong count, since the checks below index up to ev[7].
  ASSERT_EQ(ev.size(), 8u);
  EXPECT_EQ(ev[0].kind, ScriptEvent::Move);
  EXPECT_EQ(ev[0].x, 10);
  EXPECT_EQ(ev[0].y, 20);
  EXPECT_EQ(ev[1].kind, ScriptEvent::Down);
  // Buttons are numbered from 1: left is 1 and right is 2.
  EXPECT_EQ(ev[1].button, 1);
  EXPECT_EQ(ev[2].kind, ScriptEvent::Up);
  EXPECT_EQ(ev[2].button, 2);
  EXPECT_EQ(ev[3].kind, ScriptEvent::Click);
  EXPECT_EQ(ev[3].button, 1);
  EXPECT_EQ(ev[4].kind, ScriptEvent::Key);
  EXPECT_TRUE(ev[4].extended);
  EXPECT_EQ(ev[4].code, 59);
  EXPECT_EQ(ev[5].kind, ScriptEvent::Shot);
  EXPECT_EQ(ev[5].path, "out/a.btm");
  // The ending is accepted in capitals, and the path keeps the case it was written in.
  EXPECT_EQ(ev[6].path, "b.PNG");
  EXPECT_EQ(ev[7].kind, ScriptEvent::Close);
  // The script puts frame N on line N, so one loop can check both fields for every event.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ev[i].frame, i + 1);
    EXPECT_EQ(ev[i].line, i + 1);
  }
}

TEST(Script, CommentsBlankLinesAndSpacing) {
  auto ev = Parse(
      "# a session\n"
      "\n"
      "   \t\n"
      "  3   move  -4 700   # off the screen: the driver clamps\n"
      "3 close\r\n"
      "#5 close\n"
      "9 hold\n");
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[2].kind, ScriptEvent::Hold);
  EXPECT_EQ(ev[0].line, 4);
  EXPECT_EQ(ev[0].x, -4);
  EXPECT_EQ(ev[0].y, 700);
  EXPECT_EQ(ev[1].line, 5);
  EXPECT_EQ(ev[1].kind, ScriptEvent::Close);
}

// A path runs to the comment or the end of the line, so blanks inside it are kept while the two
// before the # are dropped.
TEST(Script, ShotPathMayHoldBlanks) {
  auto ev = Parse("2 shot my shots/frame two.png  # comment\n");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].path, "my shots/frame two.png");
}

struct KeyCase {
  const char* name;
  bool extended;
  int code;
};

// A single printable character stands for its own byte with its case kept, so Z gives 'Z'. The
// blank separates words and therefore needs the name space.
TEST(Script, KeyNames) {
  const KeyCase cases[] = {
      {"f1", true, 59},     {"f5", true, 63},   {"f10", true, 68},       {"f11", true, 133},
      {"f12", true, 134},   {"up", true, 72},   {"left", true, 75},      {"right", true, 77},
      {"down", true, 80},   {"esc", false, 27}, {"backspace", false, 8}, {"enter", false, 13},
      {"space", false, 32}, {"a", false, 'a'},  {"Z", false, 'Z'},       {"7", false, '7'},
      {"~", false, '~'},    {"!", false, '!'},
  };
  for (const KeyCase& c : cases) {
    auto ev = Parse(std::string("1 key ") + c.name + "\n");
    ASSERT_EQ(ev.size(), 1u) << c.name;
    EXPECT_EQ(ev[0].extended, c.extended) << c.name;
    EXPECT_EQ(ev[0].code, c.code) << c.name;
  }
}

struct BadLine {
  const char* text;
  const char* error;
};

TEST(Script, MalformedLinesNameFileAndLine) {
  const BadLine cases[] = {
      {"1 close\n3 jump\n", "s.txt:2: unknown event 'jump'"},
      {"x move 1 2\n", "s.txt:1: bad frame 'x'"},
      {"1.5 close\n", "s.txt:1: bad frame '1.5'"},
      {"-1 close\n", "s.txt:1: bad frame '-1'"},
      {"99999999999 close\n", "s.txt:1: bad frame '99999999999'"},
      {"\n\n0 close\n", "s.txt:3: frame 0 is before the first frame (frames count from 1)"},
      {"4\n", "s.txt:1: missing event after the frame"},
      {"4 move 10\n", "s.txt:1: missing arguments: move X Y"},
      {"4 move 10 20 30\n", "s.txt:1: too many arguments: move X Y"},
      {"4 move ten 20\n", "s.txt:1: bad position 'ten 20'"},
      {"4 down\n", "s.txt:1: missing arguments: down left|right"},
      {"4 click middle\n", "s.txt:1: bad button 'middle' (left or right)"},
      {"4 up LEFT\n", "s.txt:1: bad button 'LEFT' (left or right)"},
      {"4 key\n", "s.txt:1: missing arguments: key NAME"},
      {"4 key f13\n", "s.txt:1: bad key name 'f13'"},
      {"4 key ab\n", "s.txt:1: bad key name 'ab'"},
      {"4 key a b\n", "s.txt:1: too many arguments: key NAME"},
      {"4 hold now\n", "s.txt:1: too many arguments: hold"},
      {"4 shot\n", "s.txt:1: missing arguments: shot PATH"},
      {"4 shot a.bmp\n", "s.txt:1: shot path 'a.bmp' must end in .btm or .png"},
      {"4 close now\n", "s.txt:1: too many arguments: close"},
      {"4 MOVE 1 2\n", "s.txt:1: unknown event 'MOVE'"},
  };
  for (const BadLine& c : cases) {
    // Starts with one event in the list, so that both clearing it and appending to it would show
    // in the size check below.
    std::vector<ScriptEvent> events(1);
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s.txt", &events, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(events.size(), 1u) << "output touched on failure";
  }
}

TEST(Script, EmptyTextIsNoEvents) {
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("# nothing\n\n").empty());
}

}  // namespace

// Found by fuzzing: a line of vertical tabs or form feeds is blank, not a crash.
TEST(Script, LinesOfOtherBlanksAreBlank) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("\v\n\f \t\n1 move 3 4\n", "s.txt", &events, &error)) << error;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].line, 3);
}
