// The web page's side of host/window_platform.h.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>

#include "host/window_platform.h"

extern "C" void vkmag_keep_sdl_audio_support();

namespace {

// The script parts are JavaScript, which the C++ formatter would take apart.
// clang-format off

// Reads the file from the reader's (in-memory) file system into a Blob and lets the
// browser save it under its own name.
EM_JS(void, OfferDownloadJs, (const char* path), {
  var name = UTF8ToString(path);
  var bytes = FS.readFile(name);
  var blob = new Blob([bytes], {type: name.endsWith(".png") ? "image/png" : "application/octet-stream"});
  var link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name.substring(name.lastIndexOf("/") + 1);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
  FS.unlink(name);
});

EM_JS(void, CountFrameJs, (), { Module["vkmagFrames"] = (Module["vkmagFrames"] || 0) + 1; });

EM_JS(int, InBrowser, (), { return typeof document !== "undefined" ? 1 : 0; });

// The page's drawing (web/vkmag-page.js) reads the frame and the rectangles in place.
EM_JS(void, HandFrameJs, (const uint32_t* rgba, const int32_t* rects, int count), {
  if (typeof Module["vkmagDraw"] === "function") Module["vkmagDraw"](HEAPU8, rgba, HEAP32, rects, count);
});

// The WebGL presenter converts in its shader: it reads the screen's RGB565 frame in place.
EM_JS(int, PageTakesRgb565Js, (), { return Module["vkmagTakesRgb565"] === true ? 1 : 0; });
EM_JS(void, HandRgb565Js, (const uint16_t* frame, int pitchPx, const int32_t* rects, int count), {
  Module["vkmagDraw565"](HEAPU16, frame >> 1, pitchPx, HEAP32, rects, count);
});

// clang-format on

}  // namespace

namespace window_platform {

void PrepareSdl() {
  vkmag_keep_sdl_audio_support();
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
}

bool NoDisplayNamed() {
  return false;
}

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  emscripten_sleep(static_cast<unsigned>(std::max<long long>(0, left.count())));
}

void SleepFor(std::chrono::milliseconds duration) {
  emscripten_sleep(static_cast<unsigned>(std::max<long long>(0, duration.count())));
}

void FramePresented() {
  CountFrameJs();
}

void OfferDownload(const std::string& path) {
  if (InBrowser()) OfferDownloadJs(path.c_str());
}

void HandFrameToPage(const uint32_t* rgba, const int32_t* rects, int count) {
  HandFrameJs(rgba, rects, count);
}

bool PageTakesRgb565() {
  return PageTakesRgb565Js() != 0;
}

void HandRgb565ToPage(const uint16_t* frame, int pitchPx, const int32_t* rects, int count) {
  HandRgb565Js(frame, pitchPx, rects, count);
}

}  // namespace window_platform
