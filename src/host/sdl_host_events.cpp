// The window host's events: the desktop's pointer into the mouse driver in screen pixels,
// keys into the keyboard buffer, the port's hotkeys, and the window's own events.
#include <algorithm>

#include "host/key_map.h"
#include "host/sdl_host.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"

// Empties the whole queue in one go, so several events may reach the drivers between two frames.
// Without video there is nothing to poll.
void SdlHost::PumpEvents() {
  if (!ready_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

// Example: a 1280x720 window with as many drawable pixels and a 960x720 picture at x = 160. Window
// point (640, 360) gives sx = (640 - 160) * 640 / 960 = 320 and sy = 360 * 480 / 720 = 240.
void SdlHost::PointerAt(int windowX, int windowY) {
  if (!window_) return;
  int winW = 0, winH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window_.get(), &winW, &winH);
  DrawableSize(&outW, &outH);
  // Guards the divisions below; the drawable's size stays 0 when there is none yet.
  if (winW <= 0 || winH <= 0 || outW <= 0 || outH <= 0) return;
  // Window points to drawable pixels, then into the picture wherever it sits.
  int64_t px = static_cast<int64_t>(windowX) * outW / winW;
  int64_t py = static_cast<int64_t>(windowY) * outH / winH;
  PixelRect rect = PictureRect(options_.scaling, outW, outH);
  bool over = px >= rect.x && px < rect.x + rect.w && py >= rect.y && py < rect.y + rect.h;
  // Beside the picture the pointer sticks to its nearest edge: in the example above, px = 1200 is
  // clamped to 959 and gives 639, the last column.
  int64_t sx = std::clamp<int64_t>(px - rect.x, 0, rect.w - 1) * kScreenWidth / rect.w;
  int64_t sy = std::clamp<int64_t>(py - rect.y, 0, rect.h - 1) * kScreenHeight / rect.h;
  mouse_.SetHardwarePosition(static_cast<int>(sx), static_cast<int>(sy));
  // The desktop's cursor is hidden over the picture and shown on the bars around it; SDL is called
  // only when that changes.
  if (over != cursorHidden_) {
    SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
    cursorHidden_ = over;
  }
}

void SdlHost::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      RequestClose();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) RequestClose();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
        redraw_ = true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && buttons_) {
        // A release away from us would never arrive; let go rather than stick.
        buttons_ = 0;
        mouse_.SetButtons(0);
      }
      // The flag must follow the cursor, or PointerAt would see no change on the way back in and
      // leave it visible.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && cursorHidden_) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorHidden_ = false;
      }
      break;
    case SDL_MOUSEMOTION:
      PointerAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int bit = e.button.button == SDL_BUTTON_LEFT    ? MouseDriver::kButtonLeft
                : e.button.button == SDL_BUTTON_RIGHT ? MouseDriver::kButtonRight
                                                      : 0;
      // Other buttons have no bit and are ignored, position included.
      if (!bit) break;
      // The position goes first, so the driver has the place of the click before the button
      // changes.
      PointerAt(e.button.x, e.button.y);
      // Each button changes its own bit alone: with left (1) held, pressing right (2) gives 3, and
      // releasing left then leaves 2.
      buttons_ = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      mouse_.SetButtons(buttons_);
      break;
    }
    case SDL_KEYDOWN: {
      KeyOutcome o = MapKeyDown(e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0);
      // Set anew by each key press, repeats included, so it governs the text input that follows
      // until the next press.
      swallowText_ = o.swallowText;
      switch (o.action) {
        case KeyOutcome::Bytes:
          if (o.extended) {
            pc_.Keys().PushExtended(o.code);
          } else {
            pc_.Keys().PushAscii(o.code);
          }
          break;
        case KeyOutcome::ToggleFullscreen:
          SetFullscreen(!fullscreen_);
          break;
        case KeyOutcome::Screenshot:
          SaveScreenshot();
          break;
        case KeyOutcome::Record:
          ToggleRecording();
          break;
        case KeyOutcome::Close:
          RequestClose();
          break;
        case KeyOutcome::None:
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      if (!swallowText_) {
        for (char c : MapTextInput(e.text.text)) pc_.Keys().PushAscii(static_cast<uint8_t>(c));
      }
      break;
    default:
      break;
  }
}
