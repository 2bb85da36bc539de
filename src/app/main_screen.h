// The main screen: the button areas, the hit test, and one pass of the main loop.
#pragma once

#include <cstdint>

#include "pages/docview.h"

struct ViewerState;

struct ButtonArea {
  int32_t hitCode;
  int32_t left, top, right, bottom;
};
constexpr int kButtonCount = 7;
extern const ButtonArea ButtonHitTable[kButtonCount];

enum HitCode : int32_t {
  kHitHelp = 240,
  kHitMusic,
  kHitMenu,
  kHitBack,
  kHitAnim,
  kHitExit,
  kHitCredits,
  kHitNothing = 255
};

// The documents the buttons open (page 1 each), by hit code.
struct ButtonDocument {
  int32_t hitCode;
  const char* document;
};
inline constexpr ButtonDocument kButtonDocuments[] = {{kHitHelp, "help.vka"},
                                                      {kHitMusic, "music.vka"},
                                                      {kHitMenu, "mainmenu.vka"},
                                                      {kHitCredits, "credits.vka"}};
// The document a button opens, or null for one that opens none.
const char* ButtonDocumentName(int32_t hitCode);
// The document the main screen shows first.
inline constexpr char kFirstDocument[] = "mainmenu.vka";

// 240-246 for a button, 0-39 for a link of the table, 255 for neither. Every edge lies
// outside its area; buttons win over links, earlier links over later ones.
int32_t HitTest(int32_t x, int32_t y, const LinkRecord* links);

// One pass of the main loop (poll, animate, hit test, act, count down, move, redraw).
void MainLoopPass(ViewerState& s);
// Passes until leaving is confirmed or the window is closed.
void RunMainLoop(ViewerState& s);
