#include "app/main_screen.h"

#include <filesystem>
#include <vector>

#include "app/corner_animation.h"
#include "app/music.h"
#include "app/reading_address.h"
#include "app/viewer_state.h"
#include "files/whole_file.h"
#include "platform/host_link.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/reload_signal.h"
#include "video/btm.h"

namespace fs = std::filesystem;

// The edges themselves do not count as hits: the first button covers x 23 to 98 and y 431 to 447.
const ButtonArea ButtonHitTable[kButtonCount] = {
    {kHitHelp, 22, 430, 99, 448},      {kHitMusic, 101, 430, 178, 448},
    {kHitMenu, 180, 430, 257, 448},    {kHitBack, 259, 430, 343, 448},
    {kHitAnim, 345, 430, 427, 448},    {kHitExit, 429, 430, 513, 448},
    {kHitCredits, 520, 432, 621, 472},
};

namespace {

// What a key does, after the 0 byte of an extended key.
enum class KeyAction { Song, PreviousPage, NextPage };
// `song` is read only for KeyAction::Song, so the page keys leave it null.
struct ExtendedKey {
  uint8_t scan;
  KeyAction action;
  const char* song;
};
const ExtendedKey kExtendedKeys[] = {
    {kScanF1, KeyAction::Song, kSongTable[0]},     {kScanF2, KeyAction::Song, kSongTable[1]},
    {kScanF3, KeyAction::Song, kSongTable[2]},     {kScanF4, KeyAction::Song, kSongTable[3]},
    {kScanF5, KeyAction::Song, kSilence},          {kScanUp, KeyAction::PreviousPage, nullptr},
    {kScanLeft, KeyAction::PreviousPage, nullptr}, {kScanRight, KeyAction::NextPage, nullptr},
    {kScanDown, KeyAction::NextPage, nullptr},
};

// How long the exit highlight waits for a second press.
// DOS: the key's wait is half the button's, and both lose one step in the pass that starts
// them, so a second press counts in the next 39 passes after the button, 19 after Esc.
constexpr int32_t kExitButtonWaitPasses = 40;
constexpr int32_t kExitKeyWaitPasses = 20;
// A click on the right half turns forward, on the left half back; the pointer shows which.
constexpr int32_t kPageHalfX = 320;

// The buttons that light for one pass when pressed, by the number kept in s.highlight.
enum LitButton : int32_t { kLitHelp, kLitMusic, kLitMenu, kLitBack, kLitAnim, kLitButtonCount };
// Indexed by LitButton, so the order here must follow that enum.
const MainSprite kHighlightSprites[kLitButtonCount] = {
    kSprHelpHighlight, kSprMusicHighlight, kSprMenuHighlight, kSprBackHighlight, kSprAnimHighlight};

bool Inside(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return left < x && x < right && top < y && y < bottom;
}

void DocumentRedraw(ViewerState& s) {
  s.video.RedrawSprite(s.sprites[kSprPage]);
  s.video.RedrawSprite(s.sprites[kSprTitle]);
  s.video.RedrawSprite(s.sprites[kSprPageNumber]);
}

// Turning a page keeps the same document, so the title is not redrawn.
void PageRedraw(ViewerState& s) {
  s.video.RedrawSprite(s.sprites[kSprPage]);
  s.video.RedrawSprite(s.sprites[kSprPageNumber]);
}

// Only shows the sprite and records which one; MainLoopPass hides it at the start of the next
// pass.
void PressButton(ViewerState& s, LitButton button) {
  s.video.ShowSprite(s.sprites[kHighlightSprites[button]]);
  s.highlight = button;
}

void OpenFromButton(ViewerState& s, const char* document, LitButton button) {
  s.docView.Open(document, 1, 1);
  DocumentRedraw(s);
  PressButton(s, button);
}

void GoBack(ViewerState& s) {
  s.docView.Back();
  DocumentRedraw(s);
  PressButton(s, kLitBack);
}

// `hit` must come from HitTest on the links now loaded, since any code without a case of its own
// is used as an index into them.
void ActOnLeftClick(ViewerState& s, int32_t hit) {
  switch (hit) {
    case kHitHelp:
      OpenFromButton(s, ButtonDocumentName(kHitHelp), kLitHelp);
      break;
    case kHitMusic:
      OpenFromButton(s, ButtonDocumentName(kHitMusic), kLitMusic);
      break;
    case kHitMenu:
      OpenFromButton(s, ButtonDocumentName(kHitMenu), kLitMenu);
      break;
    case kHitBack:
      GoBack(s);
      break;
    case kHitAnim:
      s.animOn = s.animOn != 1 ? 1 : 0;
      PressButton(s, kLitAnim);
      break;
    case kHitExit:
      // The button and Esc share this countdown, so either one confirms an exit the other began.
      if (s.exitCountdown != 0) {
        s.quit = 1;
      } else {
        s.exitCountdown = kExitButtonWaitPasses;
        s.video.ShowSprite(s.sprites[kSprExitHighlight]);
      }
      break;
    case kHitCredits:
      s.docView.Open(ButtonDocumentName(kHitCredits), 1, 1);
      DocumentRedraw(s);
      break;
    case kHitNothing:
      // The halves meet at 320, which itself turns forward.
      if (s.mouse.x >= kPageHalfX) {
        s.docView.NextPage();
      } else {
        s.docView.PreviousPage();
      }
      PageRedraw(s);
      break;
    default: {
      // Page 0 marks a link whose name is a song to play; any other page number opens the named
      // document there.
      const LinkRecord& link = s.docView.Links()[hit];
      if (link.page == 0) {
        PlayMusic(link.name, s.resources);
      } else {
        // The record is rewritten by Open; keep the name it asked for.
        char name[kNameFieldBytes];
        for (size_t i = 0; i < kNameFieldBytes; ++i) name[i] = link.name[i];
        s.docView.Open(name, link.page, 1);
        DocumentRedraw(s);
      }
      break;
    }
  }
}

// Returns true when the key started an exit confirmation (the countdown step is skipped).
bool ActOnKey(ViewerState& s) {
  Keyboard& keys = s.pc.Keys();
  if (!keys.KeyWaiting()) return false;
  uint8_t byte = keys.ReadByte();
  if (byte == 0) {
    uint8_t scan = keys.KeyWaiting() ? keys.ReadByte() : 0;
    for (const ExtendedKey& k : kExtendedKeys) {
      if (k.scan != scan) continue;
      switch (k.action) {
        case KeyAction::Song:
          PlayMusic(k.song, s.resources);
          break;
        case KeyAction::PreviousPage:
          s.docView.PreviousPage();
          PageRedraw(s);
          break;
        case KeyAction::NextPage:
          s.docView.NextPage();
          PageRedraw(s);
          break;
      }
      break;
    }
    // Not a key of the DOS reader: the port's offer to continue where the magazine was left.
    if (scan == kScanF6 && s.continueReading && s.continueReading()) DocumentRedraw(s);
    return false;
  }
  if (byte == kKeyBackspace) {
    GoBack(s);
  } else if (byte == kKeyEsc) {
    if (s.exitCountdown != 0) {
      s.quit = 1;
    } else {
      s.exitCountdown = kExitKeyWaitPasses;
      s.video.ShowSprite(s.sprites[kSprExitHighlight]);
      --s.exitCountdown;
      return true;
    }
  }
  return false;
}

// The lens rewrote every other pixel of every other row of its band of the background, so
// only those rows are composed again; a background wider than the lens's rows is redrawn
// whole, as the DOS reader redrew it.
void RedrawLens(ViewerState& s) {
  const int32_t background = s.sprites[kSprBackground];
  const SpriteState state = s.video.GetSprite(background);
  if (state.picture && BtmWidth(state.picture) == kGlassTargetStride) {
    s.video.RedrawSpriteRows(background, kGlassFirstRow, kGlassLastRow, 2);
  } else {
    s.video.RedrawSprite(background);
  }
}

}  // namespace

// Returns null for a code that has no document in the table.
const char* ButtonDocumentName(int32_t hitCode) {
  for (const ButtonDocument& b : kButtonDocuments)
    if (b.hitCode == hitCode) return b.document;
  return nullptr;
}

// Returns a button's code, a link's index or kHitNothing. Buttons are tried first, so they win
// over a link lying beneath them, and among overlapping links the lowest index wins.
int32_t HitTest(int32_t x, int32_t y, const LinkRecord* links) {
  for (const ButtonArea& b : ButtonHitTable)
    if (Inside(x, y, b.left, b.top, b.right, b.bottom)) return b.hitCode;
  for (int i = 0; i < kLinkCount; ++i) {
    const LinkRecord& l = links[i];
    if (Inside(x, y, l.left, l.top, l.right, l.bottom)) return i;
  }
  return kHitNothing;
}

// The preview rebuilt the magazine: show the document again, or say why it could not be
// built (in preview-status.txt beside data/) and keep what is on screen.
void TakePreviewReload(ViewerState& s) {
  if (!s.preview || !ReloadAsked()) return;
  std::vector<uint8_t> bytes;
  std::string status;
  fs::path file = fs::path(s.resources.Folder()) / kPreviewStatusFile;
  if (ReadWholeFile(file.string(), &bytes, nullptr, 4096))
    // ASCII: a window title in other characters is not shown everywhere.
    for (uint8_t b : bytes)
      if (b >= 0x20) status += b < 0x7F ? static_cast<char>(b) : '?';
  if (s.pc.Host()) s.pc.Host()->ShowStatus(status);
  if (!status.empty()) return;
  s.docView.Reload();
  DocumentRedraw(s);
}

void MainLoopPass(ViewerState& s) {
  TakePreviewReload(s);
  s.mouse.Poll();

  int frame = CornerAnimationStep(&s.animStep, &s.animHold, s.random);
  if (frame >= 0) {
    SpriteState corner = s.video.GetSprite(s.sprites[kSprCornerAnimation]);
    corner.picture = s.animationFrames[frame];
    s.video.SetSprite(s.sprites[kSprCornerAnimation], corner);
  }

  if (s.highlight != kNoHighlight) {
    if (s.highlight >= 0 && s.highlight < kLitButtonCount)
      s.video.HideSprite(s.sprites[kHighlightSprites[s.highlight]]);
    s.highlight = kNoHighlight;
  }

  int32_t hit = HitTest(s.mouse.x, s.mouse.y, s.docView.Links());

  s.scratchState = s.video.GetSprite(s.sprites[kSprPointer]);
  if (hit < kHitNothing) {
    s.scratchState.picture = s.fixedPictures[kPicPointerNormal];
  } else {
    s.scratchState.picture =
        s.fixedPictures[s.mouse.x >= kPageHalfX ? kPicPointerRight : kPicPointerLeft];
  }

  if (s.mouse.leftClick == 1) ActOnLeftClick(s, hit);
  if (s.mouse.rightClick == 1) GoBack(s);
  bool exitJustStarted = ActOnKey(s);

  if (!exitJustStarted && s.exitCountdown > 0) {
    if (s.exitCountdown == 1) s.video.HideSprite(s.sprites[kSprExitHighlight]);
    --s.exitCountdown;
  }

  s.video.SetSpriteOfFixedPictures(s.sprites[kSprPointer], s.scratchState);
  s.scratchPoint = Point{s.mouse.x, s.mouse.y};
  s.video.MoveSprite(s.sprites[kSprPointer], s.scratchPoint);

  if (s.animOn == 1) {
    s.glass.Step();
    RedrawLens(s);
  }

  s.video.UpdateScreen();
}

void RunMainLoop(ViewerState& s) {
  // Closing the window ends the loop at once; the pass under way is finished first.
  // The page around a web build keeps the reading in its address; the asked place is taken
  // in between passes, as a click would be.
  ReadingAddress address;
  while (s.quit != 1 && !s.pc.CloseRequested()) {
    address.FollowAsked(s);
    MainLoopPass(s);
    address.ShowChanges(s);
  }
}
