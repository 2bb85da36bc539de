/*
 * Checks which number a point on the main screen maps to, from a table of points tried against
 * three link rectangles and the button bar. Every table row runs as its own test and builds the
 * same links again, so rows share nothing. The result is a link's index or one of the kHit
 * constants.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/main_screen.h"

namespace {

struct HitCase {
  const char* name;
  int32_t x, y;
  int32_t expected;
};

// Whatever is not set here stays zero from the value initialisation.
LinkRecord Link(int32_t l, int32_t t, int32_t r, int32_t b) {
  LinkRecord link{};
  link.left = l;
  link.top = t;
  link.right = r;
  link.bottom = b;
  link.page = 1;
  std::strcpy(link.name, "a.vka");
  return link;
}

class HitTestTable : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTestTable, EdgesLieOutside) {
  LinkRecord links[kLinkCount] = {};
  // Edges are exclusive: at y = 115, x = 10 misses this link and x = 11 hits it.
  links[0] = Link(10, 100, 60, 130);
  links[1] = Link(40, 110, 90, 140);  // overlaps link 0
  // A point on a button's edge falls through to this link: (22, 440) gives 2, while (23, 440)
  // gives kHitHelp, so a button wins over a link beneath it.
  links[2] = Link(0, 420, 640, 479);  // under the whole button bar
  const HitCase& c = GetParam();
  EXPECT_EQ(HitTest(c.x, c.y, links), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, HitTestTable,
    ::testing::Values(
        HitCase{"help_left_edge", 22, 440, 2}, HitCase{"help_inside_left", 23, 440, kHitHelp},
        HitCase{"help_right_edge", 99, 440, 2}, HitCase{"help_inside_right", 98, 440, kHitHelp},
        HitCase{"help_top_edge", 50, 430, 2}, HitCase{"help_inside_top", 50, 431, kHitHelp},
        HitCase{"help_bottom_edge", 50, 448, 2}, HitCase{"help_inside_bottom", 50, 447, kHitHelp},
        HitCase{"between_help_and_music", 100, 440, 2}, HitCase{"music", 102, 431, kHitMusic},
        HitCase{"menu", 181, 447, kHitMenu}, HitCase{"back", 342, 440, kHitBack},
        HitCase{"anim", 346, 440, kHitAnim}, HitCase{"exit", 512, 440, kHitExit},
        HitCase{"exit_right_edge", 513, 440, 2}, HitCase{"credits", 521, 433, kHitCredits},
        HitCase{"credits_bottom_edge", 600, 472, 2}, HitCase{"credits_low", 600, 471, kHitCredits},
        HitCase{"link_edge", 10, 115, kHitNothing}, HitCase{"link_inside", 11, 115, 0},
        HitCase{"overlap_earlier_wins", 50, 120, 0}, HitCase{"second_link", 70, 135, 1},
        HitCase{"nothing", 300, 300, kHitNothing}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(HitTest, EmptyRecordsAreNeverHit) {
  // All four edges are 0, so no point can lie strictly between them.
  LinkRecord links[kLinkCount] = {};
  EXPECT_EQ(HitTest(0, 0, links), kHitNothing);
  EXPECT_EQ(HitTest(1, 1, links), kHitNothing);
}

}  // namespace
