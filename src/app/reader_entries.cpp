/*
 * Lists the data entries the reader loads by name, each with its kind and, for some pictures, a
 * size rule, and checks picture sizes against those rules. The list is assembled from the tables
 * the screens themselves use, so names and button limits follow changes made there.
 * FindReaderEntry searches one cached copy of it, and PictureSizeProblem turns an entry's rule and
 * a picture's real size into a message. BackgroundFits is a separate test on the picture's bytes,
 * for the area the lens writes.
 */
#include "app/reader_entries.h"

#include <cstring>

#include "app/intro.h"
#include "app/main_screen.h"
#include "app/main_sprites.h"
#include "app/music.h"
#include "app/viewer.h"
#include "base/ascii.h"
#include "pages/docview.h"
#include "pages/glass.h"
#include "video/btm.h"

namespace {
constexpr int kScreenWidthPx = 640, kScreenHeightPx = 480;

// A pressed button's face, or a corner frame, stays inside the button it is drawn over.
ReaderEntry InsideButton(const char* name, int picture, int hit) {
  // The limit runs from the sprite's corner to the button's right and bottom edges, which lie
  // outside the area. A sprite at x = 23 over a button whose right edge is 99 may be 76 wide,
  // filling columns 23 to 98.
  for (const SpritePlacement& p : kMainSprites)
    if (p.picture == picture)
      for (const ButtonArea& a : ButtonHitTable)
        if (a.hitCode == hit)
          return {name, EntryKind::kPicture, SizeRule::kAtMost, a.right - p.x, a.bottom - p.y};
  // No placement or no button matched, so the entry keeps ReaderEntry's default size rule.
  return {name, EntryKind::kPicture};
}

ReaderEntry FullScreen(const char* name, EntryKind kind) {
  return {name, kind, SizeRule::kExact, kScreenWidthPx, kScreenHeightPx};
}
}  // namespace

std::vector<ReaderEntry> ReaderEntries() {
  // Indexed by fixed picture number, so its order must follow that numbering. Zero marks a picture
  // that is no button face; real hit codes start at 240.
  static const int kPressedHit[kFixedPictureCount] = {
      0, 0, 0, 0, kHitHelp, kHitMusic, kHitMenu, kHitBack, kHitAnim, kHitExit};
  std::vector<ReaderEntry> out;
  // Sheets and width tables alternate: even positions are sheets, odd ones widths.
  for (int i = 0; i < 6; ++i)
    out.push_back({kFontEntries[i], i % 2 == 0 ? EntryKind::kGlyphSheet : EntryKind::kWidthTable});
  out.push_back({kIntroSong, EntryKind::kSong});
  out.push_back(FullScreen(kCoverNames[0], EntryKind::kPicture));
  for (int i = 1; i < kCovers; ++i) out.push_back({kCoverNames[i], EntryKind::kPicture});
  out.push_back(FullScreen(kFixedPictureNames[kPicBackground], EntryKind::kBackground));
  // Starts at 1 because picture 0, the background, was added just above with its own kind.
  for (int i = 1; i < kFixedPictureCount; ++i)
    out.push_back(kPressedHit[i] ? InsideButton(kFixedPictureNames[i], i, kPressedHit[i])
                                 : ReaderEntry{kFixedPictureNames[i], EntryKind::kPicture});
  // The frames replace one another on a single sprite, so frame 0's placement sets the limit for
  // each of them.
  for (const char* name : kFrameNames) out.push_back(InsideButton(name, kFrame0, kHitCredits));
  out.push_back({kLensMapName, EntryKind::kLensMap});
  out.push_back({kLensSourceName, EntryKind::kLensSource, SizeRule::kAtLeast, kScreenWidthPx,
                 kGlassSourceRows});
  out.push_back({kFirstDocument, EntryKind::kDocument});
  for (const char* song : kSongTable) out.push_back({song, EntryKind::kSong});
  for (const ButtonDocument& b : kButtonDocuments) {
    // mainmenu.vka is already listed as the first document; this check keeps it from appearing
    // twice.
    bool listed = false;
    for (const ReaderEntry& e : out) listed = listed || std::strcmp(e.name, b.document) == 0;
    if (!listed) out.push_back({b.document, EntryKind::kDocument});
  }
  out.push_back(FullScreen(kEndCoverName, EntryKind::kPicture));
  out.push_back({kClosingTextName, EntryKind::kClosingText});
  return out;
}

bool BackgroundFits(const unsigned char* picture, unsigned long size) {
  // The glass lens writes rows 80 to 398 of a 640-pixel-wide background.
  constexpr uint32_t kGlassReachPixels = 640u * 399u;
  // BtmFits runs first, so the dimensions are read only from a picture that passed it. The pixel
  // total is compared, not the height: 640x399 gives exactly the 255360 needed, 640x398 falls
  // short, and 800x320 passes with 256000.
  return BtmFits(picture, size) && BtmWidth(picture) >= 640 &&
         static_cast<uint32_t>(BtmWidth(picture)) * BtmHeight(picture) >= kGlassReachPixels;
}

const ReaderEntry* FindReaderEntry(const char* name) {
  // Static, so the returned pointers stay valid for the rest of the run.
  static const std::vector<ReaderEntry> entries = ReaderEntries();
  for (const ReaderEntry& e : entries)
    if (EqualsIgnoringCase(e.name, name)) return &e;
  return nullptr;
}

// An empty result means the size is acceptable. Otherwise the text begins with "is", leaving the
// caller to put the entry's name in front.
std::string PictureSizeProblem(const ReaderEntry& e, int w, int h) {
  auto size = [](int a, int b) { return std::to_string(a) + "x" + std::to_string(b); };
  std::string is = "is " + size(w, h) + "; ";
  switch (e.rule) {
    case SizeRule::kAny:
      return "";
    case SizeRule::kExact:
      if (w == e.width && h == e.height) return "";
      return is + "it is centred on the " + size(kScreenWidthPx, kScreenHeightPx) +
             " screen, so anything else is cut off or framed by black: make it " +
             size(e.width, e.height);
    case SizeRule::kAtLeast:
      if (w >= e.width && h >= e.height) return "";
      return is + "the lens takes a " + size(e.width, e.height) + " area of it: make it at least " +
             size(e.width, e.height);
    case SizeRule::kAtMost:
      if (w <= e.width && h <= e.height) return "";
      return is + "it is drawn over its button, and beyond " + size(e.width, e.height) +
             " it covers the faces around it: make it at most " + size(e.width, e.height);
  }
  return "";
}
