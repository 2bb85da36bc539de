// Page turning, going back and the bounded history of remembered pages.
#include <gtest/gtest.h>

#include <climits>
#include <new>

#include "pages_fixture.h"

namespace {
// Exercises the document view's history by opening, turning and going back through small documents
// whose pages show their own number, and by pushing and popping entries directly. The picture on
// the page canvas therefore tells which page was really drawn, apart from what CurrentPage
// reports. This flag makes the replaced nothrow new fail on demand; it affects the whole program,
// so a test sets it just around the one push and clears it at once.
bool failNothrowNew = false;
}

// The history allocates its entries with nothrow new; tests make that fail on purpose.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Only the nothrow form fails; ordinary new, used by strings and vectors, keeps working.
  // Successful requests go through ordinary new, so the usual delete matches them.
  if (failNothrowNew) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace pagestest {
namespace {

class HistoryTest : public PagesTest {
 protected:
  // A document of `pages` pages whose page p reads its number.
  void WriteNumbered(const std::string& name, int pages) {
    vka::Document doc;
    doc.title = name;
    for (int p = 1; p <= pages; ++p) doc.pages.push_back({p, std::to_string(p), {}, {}});
    WriteDoc(name, doc);
  }
  // Walks the list both ways; true when the links agree with the count.
  ::testing::AssertionResult Consistent() const {
    int forward = 0;
    const HistoryEntry* last = nullptr;
    for (const HistoryEntry* e = view.HistoryOldest(); e; e = e->newer) {
      if (e->older != last) return ::testing::AssertionFailure() << "older link at " << forward;
      last = e;
      ++forward;
    }
    // For an empty list both sides are null, so it passes with a count of 0.
    if (last != view.HistoryNewest()) return ::testing::AssertionFailure() << "newest";
    if (forward != view.HistoryCount())
      return ::testing::AssertionFailure() << forward << " entries";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(HistoryTest, RemembersEvenTheSamePage) {
  Start();
  WriteNumbered("menu.vka", 2);
  // The last argument decides whether the page being left is remembered: 0 stores nothing, 1
  // pushes it. Reopening the page already shown still adds an entry, so duplicates are kept.
  view.Open("menu.vka", 1, 0);
  EXPECT_EQ(view.HistoryCount(), 0);
  view.Open("menu.vka", 1, 1);
  view.Open("menu.vka", 1, 1);
  EXPECT_EQ(view.HistoryCount(), 2);
  EXPECT_STREQ(view.HistoryNewest()->name, "menu.vka");
  EXPECT_EQ(view.HistoryNewest()->page, 1);
  EXPECT_TRUE(Consistent());
}

TEST_F(HistoryTest, BackAfter101RememberedOpens) {
  Start();
  WriteNumbered("doc.vka", 102);
  view.Open("doc.vka", 1, 0);
  for (int p = 2; p <= 102; ++p) view.Open("doc.vka", p, 1);  // remembers pages 1..101
  EXPECT_EQ(view.HistoryCount(), kHistoryLimit);
  // 101 pages were pushed and the oldest left is page 2, so one entry was dropped to stay within
  // the limit of 100.
  EXPECT_EQ(view.HistoryOldest()->page, 2);
  EXPECT_TRUE(Consistent());

  // Going back takes an entry off and does not push the page being left; otherwise the count would
  // not reach 0 after these 100 calls.
  for (int expected = 101; expected >= 2; --expected) {
    view.Back();
    ASSERT_EQ(view.CurrentPage(), expected);
  }
  EXPECT_EQ(view.HistoryCount(), 0);
  EXPECT_EQ(view.HistoryNewest(), nullptr);
  EXPECT_EQ(view.HistoryOldest(), nullptr);
  view.Back();
  EXPECT_EQ(view.CurrentPage(), 2);  // page 1 was pushed out by the limit
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"2"})));
}

TEST_F(HistoryTest, TurningPagesAtBothEnds) {
  Start();
  WriteNumbered("doc.vka", 3);
  view.Open("doc.vka", 1, 0);
  view.PreviousPage();
  EXPECT_EQ(view.CurrentPage(), 1);
  view.NextPage();
  view.NextPage();
  EXPECT_EQ(view.CurrentPage(), 3);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"3"})));
  view.NextPage();
  EXPECT_EQ(view.CurrentPage(), 3);
  view.PreviousPage();
  EXPECT_EQ(view.CurrentPage(), 2);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"2"})));
  EXPECT_EQ(view.HistoryCount(), 0);  // turning pages remembers nothing
  EXPECT_EQ(References(res, "doc.vka"), 1);
}

TEST_F(HistoryTest, TurningAtTheLimitsOfInt32) {
  Start();
  vka::Document doc;
  doc.title = "T";
  // The page count is set apart from the two pages stored, whose numbers are the extremes of
  // int32. Adding 1 to the largest or subtracting 1 from the smallest would overflow a signed
  // integer, so turning must leave the page as it is.
  doc.pageCount = INT32_MAX;
  doc.pages = {{INT32_MAX, "max", {}, {}}, {INT32_MIN, "min", {}, {}}};
  WriteDoc("doc.vka", doc);
  view.Open("doc.vka", INT32_MAX, 0);
  view.NextPage();
  EXPECT_EQ(view.CurrentPage(), INT32_MAX);
  view.Open("doc.vka", INT32_MIN, 0);
  view.PreviousPage();
  EXPECT_EQ(view.CurrentPage(), INT32_MIN);
}

TEST_F(HistoryTest, BackReturnsToWhereTheLinkWasFollowed) {
  Start();
  WriteNumbered("first.vka", 4);
  WriteNumbered("second.vka", 5);
  view.Open("first.vka", 1, 0);
  view.NextPage();
  view.NextPage();
  // Remembers first.vka at page 3, the page reached by turning, not page 1 where it was opened.
  // The turns inside second.vka add nothing, so a single Back returns there.
  view.Open("second.vka", 1, 1);
  view.NextPage();
  view.NextPage();
  EXPECT_EQ(view.CurrentPage(), 3);
  view.Back();
  // Both documents stand at page 3, so the page number alone could not show that the document
  // changed.
  EXPECT_STREQ(view.DocumentName(), "first.vka");
  EXPECT_EQ(view.CurrentPage(), 3);
  EXPECT_TRUE(SamePicture(view.PageCanvas(), PageOf(fonts[0], {"3"})));
  EXPECT_EQ(References(res, "second.vka"), 0);
  view.Back();  // nothing left; nothing changes
  EXPECT_EQ(view.CurrentPage(), 3);
  EXPECT_STREQ(view.DocumentName(), "first.vka");
}

TEST(History, PushAndPopWithoutDocuments) {
  CDocView view;
  char name[64] = "junk";
  int32_t page = 77;
  // On an empty history the outputs are still written, as an empty name and page 0, so the caller
  // is not left with old contents.
  EXPECT_EQ(view.PopHistory(name, &page), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(page, 0);

  view.PushHistory("a-name-longer-than-12.vka", 5);
  view.PushHistory("b.vka", -3);
  EXPECT_EQ(view.HistoryCount(), 2);
  EXPECT_EQ(view.PopHistory(name, &page), 1);
  EXPECT_STREQ(name, "b.vka");
  EXPECT_EQ(page, -3);
  EXPECT_EQ(view.PopHistory(name, &page), 1);
  // The stored name is cut to 12 characters. The newest entry comes off first, so this longer name
  // appears on the second pop.
  EXPECT_STREQ(name, "a-name-longe");
  EXPECT_EQ(page, 5);
  EXPECT_EQ(view.HistoryCount(), 0);
}

TEST(History, EntryThatCannotBeAllocatedIsNotRemembered) {
  CDocView view;
  for (int i = 0; i < kHistoryLimit; ++i) view.PushHistory("x.vka", i);
  failNothrowNew = true;
  // The history is full here, so a successful push would drop the oldest entry. The new entry has
  // to be allocated before anything is dropped, or a failure would lose page 0 and gain nothing.
  view.PushHistory("lost.vka", 1000);
  failNothrowNew = false;
  EXPECT_EQ(view.HistoryCount(), kHistoryLimit);
  EXPECT_EQ(view.HistoryNewest()->page, kHistoryLimit - 1);
  EXPECT_EQ(view.HistoryOldest()->page, 0);  // the oldest is not pushed out for nothing

  // The same failure on an empty list must leave the end pointer null, not pointing at a half-made
  // entry.
  CDocView empty;
  failNothrowNew = true;
  empty.PushHistory("lost.vka", 1);
  failNothrowNew = false;
  EXPECT_EQ(empty.HistoryCount(), 0);
  EXPECT_EQ(empty.HistoryNewest(), nullptr);
}

}  // namespace
}  // namespace pagestest
