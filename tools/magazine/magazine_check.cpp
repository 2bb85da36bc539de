/*
 * Runs one pass over a magazine and collects a line for each fault instead of stopping at the
 * first. Fixed entries are judged first, then the fonts, then the documents page by page, and the
 * sizes met on the way are summed last. That order matters: the glyph tests read the sheets loaded
 * by the font step, and the memory bound needs the largest song and page picture found by the
 * earlier steps. The check of a single page stands apart, shares none of this state and looks just
 * at what that page needs.
 */
#include "magazine/magazine_check.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "app/intro.h"
#include "app/main_sprites.h"
#include "app/reader_entries.h"
#include "base/byte_reader.h"
#include "magazine/page_text.h"
#include "pages/docview.h"
#include "pages/glass.h"
#include "platform/ims.h"
#include "platform/song_check.h"
#include "resource/resource.h"
#include "video/btm.h"

namespace {
constexpr int kCanvasWidth = kPageCanvasWidth, kCanvasHeight = kPageCanvasHeight;
constexpr int kTitleWidth = kTitleCanvasWidth, kNumberWidth = kPageNumberCanvasWidth;

// Serves both as the limit handed to the song probe and as the threshold its answer is held
// against. The message divides it by 1000, so 3000 prints as 3 seconds.
constexpr int kSilentStartMs = 3000;

// Rounds up: 1 byte gives 1 MiB and 1048577 bytes give 2 MiB. Rounding down could print a total
// slightly over a limit as equal to it.
std::string Mib(uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// An opaque page picture's place on the page canvas, half-open.
struct OpaqueArea {
  std::string name;
  // Page canvas coordinates; right and bottom are the first column and row outside the picture,
  // which the overlap tests in Covered rely on.
  int64_t left, top, right, bottom;
};

// Good for one Run: the problem list, the sets of names and the size totals build up and are not
// reset.
class Checker {
 public:
  explicit Checker(MagazineIndex& m) : m_(m) {}
  std::vector<std::string> Run();

 private:
  // The ": " between place and fault is what IsCheckWarning searches for, so a warning must put
  // kWarning at the very start of `what`. Returning void lets callers report and leave in one
  // statement.
  void Problem(const std::string& where, const std::string& what) {
    out_.push_back(where + ": " + what);
  }
  // A readable BTM picture whose size matches its header; its width and height.
  bool Picture(const std::string& name, const std::string& where, int* w, int* h);
  bool Song(const std::string& name);
  void Entry(const ReaderEntry& e);
  void Fonts();
  void HeldAtOnce(const std::vector<std::string>& docs);
  void Document(const std::string& name);
  void Page(const LoadedDocument& d, const VkaPage& p);
  void Covered(const std::string& where, const std::vector<OpaqueArea>& opaque,
               const WalkedPage& walk, const std::vector<VkaLink>& links);
  void Glyphs(const std::string& where, int font, const std::string& text);

  // Not owned; the index must outlive the Checker.
  MagazineIndex& m_;
  std::vector<std::string> out_;
  // Filled by Fonts(). A sheet that could not be read stays empty here, and the glyph tests take
  // that as a sign to skip the font.
  std::vector<uint8_t> sheets_[3];
  std::set<std::string> picturesChecked_;
  std::set<std::string> songsHeard_;  // songs judged by ear already, lower case
  // Sizes of what the reader keeps loaded for the whole main screen, and of the largest of
  // what it loads one at a time, for the bound on what it holds at once.
  uint64_t heldForRun_ = 0, largestSong_ = 0, largestPagePicture_ = 0;
};

// False means the caller has no size it can use. *w and *h are set as soon as there is a header,
// so they may hold refused values after a false.
bool Checker::Picture(const std::string& name, const std::string& where, int* w, int* h) {
  std::vector<uint8_t> b;
  std::string why;
  if (!m_.Source().Read(name, &b, &why))
    return Problem(where, "picture " + name + (why.empty() ? " is missing" : " " + why)), false;
  // Must come before the width and height are read, as these are taken from the first bytes of the
  // buffer.
  if (b.size() < 4)
    return Problem(where, "picture " + name + " has " + std::to_string(b.size()) +
                              " bytes, not even a header"),
           false;
  *w = BtmWidth(b.data());
  *h = BtmHeight(b.data());
  // The sides are bounded before the byte count is worked out from them, so a wild header is
  // turned away before its product is used.
  if (!BtmSizeAllowed(static_cast<uint32_t>(*w), static_cast<uint32_t>(*h)))
    return Problem(where, "picture " + name + " is " + std::to_string(*w) + "x" +
                              std::to_string(*h) + ", larger than the " +
                              std::to_string(kBtmMaxSide) + "x" + std::to_string(kBtmMaxSide) +
                              " the reader accepts"),
           false;
  size_t want = BtmBytes(static_cast<uint32_t>(*w), static_cast<uint32_t>(*h));
  // Too few bytes makes the picture unusable, so the result is false; the size in the header would
  // promise pixels that are not there.
  if (b.size() < want) {
    Problem(where, "picture " + name + " says " + std::to_string(*w) + "x" + std::to_string(*h) +
                       " (" + std::to_string(want) + " bytes) but holds " +
                       std::to_string(b.size()) + " bytes");
    return false;
  }
  // Reached only with at least `want` bytes, so this reports surplus ones. The picture can still
  // be drawn, hence the result stays true and the callers go on to judge its size and place.
  if (b.size() != want)
    Problem(where, "picture " + name + " says " + std::to_string(*w) + "x" + std::to_string(*h) +
                       " (" + std::to_string(want) + " bytes) but holds " +
                       std::to_string(b.size()) + " bytes");
  return true;
}

// Tells whether the entry is an XM song at all. Faults inside such a song are reported here and
// still give true, so a caller that adds "missing or not an XM song" on false does not report the
// same song twice.
bool Checker::Song(const std::string& name) {
  std::vector<uint8_t> b;
  if (!m_.Source().Read(name, &b)) return false;
  // Counted before the format test and before the repeat test, so the memory bound covers whatever
  // was read under a song's name.
  largestSong_ = std::max<uint64_t>(largestSong_, b.size());
  if (!ImsIsXmSong(b.data(), b.size())) return false;
  // A song linked from ten pages has its faults listed once. A missing one does not get this far,
  // so each link to it is reported.
  if (!songsHeard_.insert(AsciiLower(name)).second) return true;
  // What the player will make of it: every pattern and sample there, and a start that is
  // heard.
  std::string cut = XmCutShort(b.data(), b.size());
  // The three tests run from damage to taste and stop at the first fault: a song cut short is not
  // also called silent.
  if (!cut.empty()) return Problem(name, cut), true;
  if (const char* problem = ImsSongProblem(b.data(), b.size())) return Problem(name, problem), true;
  // A result equal to the limit already counts as silent, since the probe is given that same limit
  // to search up to.
  int silent = SongSilentStartMs(b.data(), b.size(), kSilentStartMs);
  if (silent >= kSilentStartMs)
    Problem(name, std::string(kWarning) + "nothing is heard in its first " +
                      std::to_string(kSilentStartMs / 1000) +
                      " seconds (no sample plays, or all play at volume 0)");
  return true;
}

// The entry list alternates sheet and width table, so font 2 (f = 1) has its sheet at index 2 and
// its table at 3. Faults do not end the loop: all three fonts are reported in one pass.
void Checker::Fonts() {
  for (int f = 0; f < 3; ++f) {
    std::string why;
    const char* sheet = kFontEntries[2 * f];
    if (!m_.Source().Read(sheet, &sheets_[f], &why) || sheets_[f].empty())
      Problem(sheet, why.empty() ? "missing or empty" : why);
    const std::vector<uint8_t>& w = m_.Fonts().table[static_cast<size_t>(f)];
    if (w.empty()) Problem(kFontEntries[2 * f + 1], "missing or empty");
  }
}

// Every glyph drawn must lie inside its font's sheet and width table.
void Checker::Glyphs(const std::string& where, int font, const std::string& text) {
  // A font lacking either part was already reported by Fonts(); going on would blame every text
  // that uses it.
  size_t sheet = sheets_[font].size(), widths = m_.Fonts().table[static_cast<size_t>(font)].size();
  if (sheet == 0 || widths == 0) return;
  for (unsigned char c : text) {
    // The sheet starts at the space: 'A' (65) is glyph 33. Codes below 32 wrap to the end instead
    // of going negative, so 10 becomes glyph 234.
    size_t g = static_cast<size_t>((c - 32) & 255);
    // The glyph's last byte must lie in the sheet, not merely its first, hence g + 1.
    if ((g + 1) * kGlyphBytes > sheet || g >= widths) {
      Problem(where, "character " + std::to_string(c) + " has no glyph in font" +
                         std::to_string(font + 1));
      // One line for each text is enough; a wrong font would otherwise give a line for each
      // letter.
      return;
    }
  }
}

// With advances 7 and 5 the second cell starts at 7 and ends at 17, so the width is 17 and not the
// sum 12. A glyph outside the table advances by 0, and an empty text is 0 wide.
int StringWidth(const std::vector<uint8_t>& widths, const std::string& text) {
  // The right edge of the last cell: the reader copies 10 columns for every glyph.
  int x = 0, right = 0;
  for (unsigned char c : text) {
    size_t g = static_cast<size_t>((c - 32) & 255);
    right = std::max(right, x + kGlyphWidth);
    x += g < widths.size() ? widths[g] : 0;
  }
  return right;
}

// Pictures are drawn over the text, and an opaque one hides what lies under it: its text
// cannot be read, its links cannot be seen (they still answer clicks).
void Checker::Covered(const std::string& where, const std::vector<OpaqueArea>& opaque,
                      const WalkedPage& walk, const std::vector<VkaLink>& links) {
  // All edges are half-open, so touching is not covering: with cells 10 wide, a glyph at x 90 ends
  // at 100 and is clear of a picture whose left is 100. Spaces are passed over because hiding them
  // loses nothing.
  for (const OpaqueArea& c : opaque) {
    for (const GlyphPlacement& g : walk.glyphs) {
      if (g.code == ' ' || g.x + kGlyphWidth <= c.left || g.x >= c.right ||
          g.row + kGlyphHeight <= c.top || g.row >= c.bottom)
        continue;
      Problem(where, std::string(kWarning) + "picture " + c.name +
                         " is opaque and covers text on the page's line " +
                         std::to_string((g.row - kPenStartRow) / kLineHeight + 1) +
                         ": place it elsewhere, or write it keyed");
      // One warning for each picture about text, naming the first covered glyph's line; links
      // below are each named, since each is a separate hidden target.
      break;
    }
    for (size_t i = 0; i < links.size(); ++i) {
      // The link's rectangle on the page canvas.
      int64_t top = static_cast<int64_t>(links[i].top) + kLinkRowOffset - kPageTop;
      // Stored link rows are 40 less than screen rows and the page begins at screen row 80, so a
      // stored 60 falls on page row 20.
      int64_t bottom = static_cast<int64_t>(links[i].bottom) + kLinkRowOffset - kPageTop;
      if (links[i].right <= c.left || links[i].left >= c.right || bottom <= c.top ||
          top >= c.bottom)
        continue;
      Problem(where, std::string(kWarning) + "picture " + c.name + " is opaque and covers link " +
                         std::to_string(i + 1) + " (to " + links[i].name +
                         "), which answers clicks there unseen");
    }
  }
}

void Checker::Page(const LoadedDocument& d, const VkaPage& p) {
  std::string where = d.name + " page " + std::to_string(p.number);
  // A page that could not be read has nothing dependable to judge, so its own error is the single
  // line given.
  if (!p.error.empty()) return Problem(where, p.error);
  if (static_cast<int>(p.links.size()) > kLinkCount)
    Problem(where, std::to_string(p.links.size()) + " links, the reader holds at most " +
                       std::to_string(kLinkCount));
  for (size_t i = 0; i < p.links.size(); ++i) {
    const VkaLink& l = p.links[i];
    std::string link = "link " + std::to_string(i + 1);
    // Judged first because the name is used for every lookup below; a bad one skips the rest of
    // this link but not the other links.
    if (!l.nameTerminated || l.name.size() > kNameLength) {
      Problem(where, link + ": name longer than 12 characters");
      continue;
    }
    // The hit test excludes the edges: left 10 and right 11 leave no pixel between them, while
    // right 12 leaves column 11.
    if (l.left + 1 >= l.right || l.top + 1 >= l.bottom)
      Problem(where, link + ": its rectangle is empty and can never be hit");
    // The sign of the page number picks the kind of link: negative is impossible, 0 plays a song
    // and a positive number opens that page of a document.
    if (l.page < 0) {
      Problem(where, link + ": page " + std::to_string(l.page) + " does not exist");
    } else if (l.page == 0) {
      // "silence" stops the music and names no entry, so it must be let through before Song looks
      // for it.
      if (l.name != "silence" && !Song(l.name))
        Problem(where, link + ": song " + l.name + " is missing or not an XM song");
    } else {
      // A target that is found but does not parse gets no line here; its parse error belongs to
      // Document.
      const LoadedDocument& t = m_.Document(l.name);
      if (!t.found)
        Problem(where, link + ": document " + l.name + " is missing");
      else if (t.parsed && !t.doc.FindPage(l.page))
        Problem(where, link + ": " + l.name + " has no page " + std::to_string(l.page));
    }
  }
  std::vector<OpaqueArea> opaque;
  for (const VkaPicture& pic : p.pictures) {
    if (!pic.nameTerminated || pic.name.size() > kNameLength) {
      Problem(where, "picture name longer than 12 characters");
      continue;
    }
    int w = 0, h = 0;
    if (!Picture(pic.name, where, &w, &h)) continue;
    // The size comes from the header and not the file, so surplus bytes do not count. It feeds
    // HeldAtOnce.
    largestPagePicture_ = std::max<uint64_t>(
        largestPagePicture_, BtmBytes(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
    // Stored picture rows carry an offset from the page canvas. A y smaller than the offset gives
    // a negative top, which the test below reports.
    int64_t top = static_cast<int64_t>(pic.y) - kPictureRowOffset;
    if (pic.transparent == 0) opaque.push_back({pic.name, pic.x, top, pic.x + w, top + h});
    // The sum is widened to 64 bits first, so a huge stored x cannot wrap round and appear to fit.
    if (pic.x < 0 || top < 0 || pic.x + static_cast<int64_t>(w) > kCanvasWidth ||
        top + h > kCanvasHeight)
      Problem(where, "picture " + pic.name + " at (" + std::to_string(pic.x) + ", " +
                         std::to_string(pic.y) + ") reaches outside the page (" +
                         std::to_string(w) + "x" + std::to_string(h) + ")");
  }
  // Must follow the picture loop: Covered needs the complete list of opaque areas as well as the
  // glyph positions.
  WalkedPage walk = WalkText(p.text, m_.Fonts());
  Covered(where, opaque, walk, p.links);
  for (const GlyphPlacement& g : walk.glyphs) {
    if (g.x + kGlyphWidth > kCanvasWidth || g.row + kGlyphHeight > kCanvasHeight) {
      Problem(where, "text runs outside the page on the page's line " +
                         std::to_string((g.row - kPenStartRow) / kLineHeight + 1));
      break;
    }
  }
  // A loop of its own, because the one above stops at the first glyph outside the page and would
  // hide a missing glyph further on. It repeats the test in Glyphs with the font taken from each
  // placement, as a page may mix fonts.
  for (const GlyphPlacement& g : walk.glyphs) {
    size_t glyph = static_cast<size_t>((g.code - 32) & 255);
    size_t sheet = sheets_[g.font].size(),
           widths = m_.Fonts().table[static_cast<size_t>(g.font)].size();
    if (sheet && widths && ((glyph + 1) * kGlyphBytes > sheet || glyph >= widths)) {
      Problem(where, "character " + std::to_string(g.code) + " has no glyph in font" +
                         std::to_string(g.font + 1));
      break;
    }
  }
}

// Faults that leave no pages to look at end the check of this document; the later ones are added
// to the list and the pages are still visited.
void Checker::Document(const std::string& name) {
  const LoadedDocument& d = m_.Document(name);
  if (!d.found) return Problem(name, d.error.empty() ? "document is missing" : d.error);
  if (!d.parsed) return Problem(name, d.error);
  if (d.doc.pages.empty()) return Problem(name, "has no pages");
  if (!d.doc.titleTerminated) Problem(name, "title has no end within its 80 bytes");
  const std::vector<uint8_t>& f1 = m_.Fonts().table[0];
  if (StringWidth(f1, d.doc.title) > kTitleWidth) Problem(name, "title is wider than 400 pixels");
  Glyphs(name + " title", 0, d.doc.title);
  int count = static_cast<int>(d.doc.pages.size());
  if (count > 999) Problem(name, "more than 999 pages");
  // Measures the text for the last page: a document of 12 pages must have room for "12/12".
  std::string widest = std::to_string(count) + "/" + std::to_string(count);
  if (StringWidth(f1, widest) > kNumberWidth)
    Problem(name, "page number " + widest + " is wider than 50 pixels");
  Glyphs(name + " page number", 0, "0123456789/");
  // The count alone does not prove the numbers: a directory holding 1, 2 and 4 has three pages,
  // yet page 3 cannot be opened and is reported.
  for (int n = 1; n <= count; ++n)
    if (!d.doc.FindPage(n))
      Problem(name, "page " + std::to_string(n) + " of " + std::to_string(count) +
                        " is not in the directory");
  for (const VkaPage& p : d.doc.pages) Page(d, p);
}

void Checker::Entry(const ReaderEntry& e) {
  std::string n = e.name;
  std::vector<uint8_t> b;
  std::string why;
  int w = 0, h = 0;
  switch (e.kind) {
    case EntryKind::kBackground:
    case EntryKind::kPicture:
    case EntryKind::kLensSource:
      if (Picture(n, n, &w, &h)) {
        std::string size = PictureSizeProblem(e, w, h);
        if (!size.empty()) Problem(n, size);
        // Each picture that passed is added, as these stay loaded together; page pictures are let
        // go one by one and enter the bound by their largest.
        heldForRun_ += BtmBytes(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
      }
      return;
    case EntryKind::kLensMap:
      if (!m_.Source().Read(n, &b, &why))
        Problem(n, why.empty() ? "missing" : why);
      else if (b.size() != kLensMapBytes)
        Problem(n, std::to_string(b.size()) + " bytes, the lens map is " +
                       std::to_string(kLensMapBytes));
      heldForRun_ += b.size();
      return;
    case EntryKind::kSong:
      if (!Song(n)) {
        Problem(n, "missing or not an XM song");
      } else if (n == kIntroSong && m_.Source().Read(n, &b, &why)) {
        why = IntroSongProblem(b.data(), b.size());
        if (!why.empty()) Problem(n, why);
      }
      return;
    case EntryKind::kGlyphSheet:
    case EntryKind::kWidthTable:
    case EntryKind::kDocument:
      return;  // with the fonts and the documents below
    case EntryKind::kClosingText:
      if (!m_.Source().Read(n, &b, &why))
        Problem(n, why.empty() ? "missing" : why);
      else if (std::find(b.begin(), b.end(), 0) == b.end())
        Problem(n, "has no closing zero byte");
      return;
  }
}

// What the reader holds at once: everything the main screen keeps for the run, and at
// worst the largest document, page picture and song together (each is let go before the
// next of its kind is loaded).
void Checker::HeldAtOnce(const std::vector<std::string>& docs) {
  // Only the largest counts: documents of 1 and 3 MiB add 3, not 4. One that is found but does not
  // parse still counts by its bytes.
  uint64_t largestDocument = 0;
  for (const std::string& d : docs) {
    const LoadedDocument& doc = m_.Document(d);
    if (doc.found) largestDocument = std::max<uint64_t>(largestDocument, doc.bytes.size());
  }
  uint64_t total = heldForRun_ + largestDocument + largestPagePicture_ + largestSong_;
  // The three fonts are added whole, since they are in memory together.
  for (int f = 0; f < 3; ++f)
    total += sheets_[f].size() + m_.Fonts().table[static_cast<size_t>(f)].size();
  if (total > kCacheLimitBytes)
    Problem("magazine", "the reader would hold " + Mib(total) +
                            " of entries at once, more than the " + Mib(kCacheLimitBytes) +
                            " it allows");
}

// Entry and Fonts come before Document, which fills in the last of the sizes; HeldAtOnce must
// therefore stay at the end.
std::vector<std::string> Checker::Run() {
  for (const ReaderEntry& e : ReaderEntries()) Entry(e);
  Fonts();
  std::vector<std::string> docs = m_.Reachable();
  for (const std::string& n : m_.Source().Names()) {
    bool vka = n.size() > 4 && AsciiLower(n.substr(n.size() - 4)) == ".vka";
    // Names are compared without regard to case, so a document linked as "A.VKA" and stored as
    // "a.vka" is not called unreachable.
    bool listed = std::any_of(docs.begin(), docs.end(),
                              [&](const std::string& d) { return AsciiLower(d) == AsciiLower(n); });
    if (vka && !listed) {
      // Added to the list as well as warned about, so an unlinked document is still checked in
      // full.
      docs.push_back(n);
      Problem(n, std::string(kWarning) +
                     "no button or link leads to it, so no reader will see it (and the tour, "
                     "text and export leave it out): link to it from a page that is reached");
    }
  }
  for (const std::string& n : m_.Source().Names())
    if (n.size() > 12) Problem(n, "name longer than 12 characters");
  for (const std::string& d : docs) Document(d);
  HeldAtOnce(docs);
  return out_;
}
}  // namespace

bool IsCheckWarning(const std::string& problem) {
  // The first ": " ends the place. In "a.vka page 2: warning: x" the text after it starts with
  // kWarning; the same word later in a message does not count.
  size_t colon = problem.find(": ");
  return colon != std::string::npos &&
         problem.compare(colon + 2, std::strlen(kWarning), kWarning) == 0;
}

std::vector<std::string> CheckMagazine(MagazineIndex& magazine) {
  return Checker(magazine).Run();
}

// An empty result means the page can be drawn. Problems gather as in the full check, except that a
// document not found ends the list at once.
std::vector<std::string> CheckPageEntries(MagazineIndex& magazine, const std::string& document,
                                          int page) {
  std::vector<std::string> out;
  MagazineSource& source = magazine.Source();
  // Reads an entry and reports a failure; false tells the caller that its buffer holds nothing to
  // judge.
  auto entry = [&](const std::string& name, std::vector<uint8_t>* bytes) {
    std::string why;
    if (source.Read(name, bytes, &why)) return true;
    out.push_back(name + ": " + (why.empty() ? "missing" : why));
    return false;
  };
  auto picture = [&](const std::string& name, bool background) {
    std::vector<uint8_t> b;
    if (!entry(name, &b)) return;
    // The background has a test of its own; other pictures need only fit their header.
    bool fits = background ? BackgroundFits(b.data(), b.size()) : BtmFits(b.data(), b.size());
    if (fits) return;
    // Width and height are read only with 4 bytes present; a shorter entry is described by its
    // length.
    std::string size = b.size() < 4 ? std::to_string(b.size()) + " bytes, not even a header"
                                    : std::to_string(BtmWidth(b.data())) + "x" +
                                          std::to_string(BtmHeight(b.data())) + " in " +
                                          std::to_string(b.size()) + " bytes";
    out.push_back(name + ": is damaged (" + size + ")");
  };
  picture(kFixedPictureNames[kPicBackground], true);
  picture(kFrameNames[0], false);
  std::vector<uint8_t> b;
  for (const char* font : kFontEntries) entry(font, &b);
  const LoadedDocument& d = magazine.Document(document);
  if (!d.found) {
    out.push_back(document + ": " + (d.error.empty() ? "document is missing" : d.error));
    return out;
  }
  // Stays null both for a document that does not parse and for a page it lacks; the branches below
  // tell the two apart.
  const VkaPage* p = d.parsed ? d.doc.FindPage(page) : nullptr;
  if (!d.parsed) {
    out.push_back(document + ": " + d.error);
  } else if (!p) {
    out.push_back(document + ": has no page " + std::to_string(page) + " (it has " +
                  std::to_string(d.doc.pages.size()) + ")");
  } else {
    // A damaged page picture is left out by the reader, a missing one ends its run.
    for (const VkaPicture& pic : p->pictures) entry(pic.name, &b);
  }
  return out;
}
