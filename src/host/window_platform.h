// What the window host does differently on the desktop and in a web page (the emscripten
// build): the desktop's in host/window_platform.cpp, the page's in host/web/web_page.cpp.
//
// The reader blocks in its waits and its main loop as it does on the desktop. A page's
// script must return for the browser to draw, deliver input, play sound or fire timers, so
// where the desktop host sleeps, the web host yields: Asyncify unwinds the reader's stack,
// the browser runs until the deadline, and the stack is rewound where it was. Nothing in
// the reader counts time differently: it counts passes and reads the clock as before.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace window_platform {

// Settings for SDL before the video subsystem starts. On a page: the 2D canvas renderer
// (readable, and no GPU needed) and no extra yield of SDL's own after each frame.
void PrepareSdl();
// No X11 or Wayland display in the environment, and no video driver asked for by name (a
// page always has its canvas).
bool NoDisplayNamed();
// Sleeps until `deadline`. A page gives the browser its turn and always yields at least
// once, so a reader running without a pass rate still lets the page live.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
void SleepFor(std::chrono::milliseconds duration);
// On a page, counts a presented frame (Module.vkmagFrames), so the page and its tests know
// which frame the canvas shows and which frame an input reached: input that arrives while
// N frames are out is seen by the pass that makes frame N + 1, as a script's line N + 1.
void FramePresented();
// On a page, offers a file of the reader's file system to the user as a download, then
// removes it; on the desktop the file stays where it was saved.
void OfferDownload(const std::string& path);

// On a page the browser scales the picture: the host hands over the screen's own 640x480
// frame, converted to RGBA bytes by the scaler as the desktop converts it, with the parts
// that changed (x, y, w, h each; `count` < 0: all of it), and the page draws it (a canvas
// its style scales with plain pixels; for sharp, blown up by the whole factor where it
// changed and smoothed the rest of the way by the browser). The window stays at the
// screen's size. On the desktop nothing is handed over: the host draws.
void HandFrameToPage(const uint32_t* rgba, const int32_t* rects, int count);
// A page that draws with WebGL scales and converts the picture in its shader: it takes the
// screen's own RGB565 frame instead (`pitchPx` pixels a row; the page reads it during the
// call), with the areas that changed cut to the changed tiles where they are known, so the
// upload is what changed rather than the boxes around it. Asked once a pass; false on the
// desktop.
bool PageTakesRgb565();
void HandRgb565ToPage(const uint16_t* frame, int pitchPx, const int32_t* rects, int count);

#ifdef __EMSCRIPTEN__
// The page sizes the canvas (it fills the page); the host never sets the window's size.
constexpr bool kPageSizesWindow = true;
constexpr bool kPageScalesPicture = true;
// Even a reader with no pass rate yields once a pass.
constexpr bool kAlwaysYield = true;
#else
constexpr bool kPageSizesWindow = false;
constexpr bool kPageScalesPicture = false;
constexpr bool kAlwaysYield = false;
#endif

}  // namespace window_platform
