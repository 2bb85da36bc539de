/*
 * Builds the list of entries by walking the name tables the reader itself loads from, so a name
 * changed there changes here too. The order of the pushes is the order of the run, and a second
 * function tests whether a background is large enough for the lens.
 */
#include "app/reader_entries.h"

#include <cstring>

#include "app/intro.h"
#include "app/main_screen.h"
#include "app/main_sprites.h"
#include "app/music.h"
#include "app/viewer.h"
#include "pages/docview.h"
#include "pages/glass.h"
#include "video/btm.h"

std::vector<ReaderEntry> ReaderEntries() {
  std::vector<ReaderEntry> out;
  // The font names come in pairs: even indexes are glyph sheets, and the odd one after each is its
  // width table.
  for (int i = 0; i < 6; ++i)
    out.push_back({kFontEntries[i], i % 2 == 0 ? EntryKind::kGlyphSheet : EntryKind::kWidthTable});
  out.push_back({kIntroSong, EntryKind::kSong});
  for (const char* name : kCoverNames) out.push_back({name, EntryKind::kPicture});
  for (int i = 0; i < kFixedPictureCount; ++i)
    out.push_back({kFixedPictureNames[i],
                   i == kPicBackground ? EntryKind::kBackground : EntryKind::kPicture});
  for (const char* name : kFrameNames) out.push_back({name, EntryKind::kPicture});
  out.push_back({kLensMapName, EntryKind::kLensMap});
  out.push_back({kLensSourceName, EntryKind::kLensSource});
  out.push_back({kFirstDocument, EntryKind::kDocument});
  for (const char* song : kSongTable) out.push_back({song, EntryKind::kSong});
  for (const ButtonDocument& b : kButtonDocuments) {
    bool listed = false;
    // Compares the text, not the pointers. "mainmenu.vka" is already in as the first document, so
    // the menu button adds nothing.
    for (const ReaderEntry& e : out) listed = listed || std::strcmp(e.name, b.document) == 0;
    if (!listed) out.push_back({b.document, EntryKind::kDocument});
  }
  out.push_back({kEndCoverName, EntryKind::kPicture});
  out.push_back({kClosingTextName, EntryKind::kClosingText});
  return out;
}

bool BackgroundFits(const unsigned char* picture, unsigned long size) {
  // The glass lens writes rows 80 to 398 of a 640-pixel-wide background.
  constexpr uint32_t kGlassReachPixels = 640u * 399u;
  // BtmFits comes first, so the size is read only from a picture that passed it. Rows 0 to 398
  // make 399, or 255360 pixels; a picture 800 wide needs 320 rows.
  return BtmFits(picture, size) && BtmWidth(picture) >= 640 &&
         static_cast<uint32_t>(BtmWidth(picture)) * BtmHeight(picture) >= kGlassReachPixels;
}
