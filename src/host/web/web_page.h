// What the SDL host does differently when it runs in a web page (the emscripten build).
//
// The reader blocks in its waits and its main loop as it does on the desktop. A page's
// script must return for the browser to draw, deliver input, play sound or fire timers, so
// where the desktop host sleeps, the web host yields: Asyncify unwinds the reader's stack,
// the browser runs until the deadline, and the stack is rewound where it was. Nothing in
// the reader counts time differently: it counts passes and reads the clock as before.
#pragma once

#include <chrono>
#include <string>

namespace web_page {

// Settings for SDL on a page, before the video subsystem starts: the 2D canvas renderer
// (readable, and no GPU needed) and no extra yield of SDL's own after each frame.
void PrepareSdl();
// Gives the browser its turn until `deadline`; always yields at least once, so a reader
// running without a pass rate still lets the page live.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
void SleepFor(std::chrono::milliseconds duration);
// Counts a presented frame in the page (Module.vkmagFrames), so the page and its tests know
// which frame the canvas shows and which frame an input reached: input that arrives while
// N frames are out is seen by the pass that makes frame N + 1, as a script's line N + 1.
void FramePresented();
// Offers a file of the reader's file system to the user as a download, then removes it.
void OfferDownload(const std::string& path);
// The page sizes the canvas (it fills the page); the host never sets the window's size.
constexpr bool kPageSizesWindow = true;

}  // namespace web_page
