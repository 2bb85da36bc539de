#include "host/headless_host.h"

#include <algorithm>
#include <cstdio>

#include "host/shot.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "record/timed_recording.h"

HeadlessHost::HeadlessHost(Machine& pc, MouseDriver& mouse, std::vector<ScriptEvent> events,
                           int fps)
    : pc_(pc), mouse_(mouse), fps_(fps < 0 ? 0 : fps) {
  // A click is a press at its frame and a release at the next. The release goes before the
  // lines of that next frame: its own line came earlier in the file.
  struct Ordered {
    ScriptEvent ev;
    int rank;  // 0 for the release of a click, 1 for a line of the frame itself
  };
  std::vector<Ordered> inputs;
  for (const ScriptEvent& ev : events) {
    lastScriptFrame_ = std::max(lastScriptFrame_, ev.frame);
    if (ev.kind == ScriptEvent::Shot) {
      shots_.push_back(ev);
    } else if (ev.kind == ScriptEvent::Click) {
      ScriptEvent down = ev, up = ev;
      down.kind = ScriptEvent::Down;
      up.kind = ScriptEvent::Up;
      up.frame = ev.frame + 1;
      inputs.push_back({down, 1});
      inputs.push_back({up, 0});
    } else {
      inputs.push_back({ev, 1});
    }
  }
  std::stable_sort(inputs.begin(), inputs.end(), [](const Ordered& a, const Ordered& b) {
    return a.ev.frame != b.ev.frame ? a.ev.frame < b.ev.frame : a.rank < b.rank;
  });
  for (Ordered& o : inputs) inputs_.push_back(std::move(o.ev));
  // No script (or one of comments only) is exhausted before it starts: the run goes through
  // its start-up and ends in order instead of running unseen for ever.
  if (events.empty()) closeRequested_ = true;
  std::stable_sort(shots_.begin(), shots_.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  pc_.SetHost(this);
  ApplyEventsOf(1);
}

HeadlessHost::~HeadlessHost() {
  if (pc_.Host() == this) pc_.SetHost(nullptr);
}

void HeadlessHost::VideoModeChanged(bool graphics, int width, int height) {
  graphics_ = graphics;
  // The card's frame may go with the mode (it may be the reader's own buffer): none is on
  // show until the next retrace.
  lastPixels_ = nullptr;
}

void HeadlessHost::Present(const uint16_t* pixels, int width, int height, int pitch_px) {
  // Most frames are never looked at: the frame stays where the card keeps it and is copied
  // only for a shot or a recording.
  lastPixels_ = pixels;
  lastWidth_ = std::min(width, kScreenWidth);
  lastHeight_ = std::min(height, kScreenHeight);
  lastPitch_ = pitch_px;
  if (recording_) {
    // Stamped with the clock before this frame's period begins: the time it appears.
    CopyLastFrame(&copy_);
    recording_->Frame(Microseconds(), copy_.data());
    if (recording_->Failed()) closeRequested_ = true;
  }
  ++frames_;
  TakeShotsOf(frames_);
  if (holdingPointer_) {
    // The reader's own set-up is over once the first frame is out.
    mouse_.HoldHardwarePosition(false);
    holdingPointer_ = false;
  }
  ApplyEventsOf(frames_ + 1);
  if (lastScriptFrame_ > 0 && frames_ >= lastScriptFrame_) closeRequested_ = true;
}

void HeadlessHost::Idle() {
  ++idleTurns_;
}

uint64_t HeadlessHost::Microseconds() const {
  uint64_t frameUs =
      fps_ > 0 ? static_cast<uint64_t>(frames_) * 1000000u / static_cast<uint64_t>(fps_) : 0;
  return frameUs + idleTurns_ * 1000u;
}

uint32_t HeadlessHost::Milliseconds() {
  return static_cast<uint32_t>(Microseconds() / 1000u);
}

void HeadlessHost::ApplyEventsOf(int frame) {
  for (; nextInput_ < inputs_.size() && inputs_[nextInput_].frame <= frame; ++nextInput_) {
    const ScriptEvent& ev = inputs_[nextInput_];
    switch (ev.kind) {
      case ScriptEvent::Move:
        mouse_.SetHardwarePosition(ev.x, ev.y);
        if (frames_ == 0) {
          mouse_.HoldHardwarePosition(true);
          holdingPointer_ = true;
        }
        break;
      case ScriptEvent::Down:
        buttons_ |= ev.button;
        mouse_.SetButtons(buttons_);
        break;
      case ScriptEvent::Up:
        buttons_ &= ~ev.button;
        mouse_.SetButtons(buttons_);
        break;
      case ScriptEvent::Key:
        if (ev.extended) {
          pc_.Keys().PushExtended(ev.code);
        } else {
          pc_.Keys().PushAscii(ev.code);
        }
        break;
      case ScriptEvent::Close:
        closeRequested_ = true;
        break;
      case ScriptEvent::Hold:   // only keeps the run going
      case ScriptEvent::Click:  // split in the constructor
      case ScriptEvent::Shot:   // kept apart
        break;
    }
  }
}

void HeadlessHost::CopyLastFrame(std::vector<uint16_t>* into) const {
  into->assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  if (!lastPixels_ || lastWidth_ <= 0 || lastHeight_ <= 0) return;
  for (int y = 0; y < lastHeight_; ++y) {
    const uint16_t* row = lastPixels_ + static_cast<size_t>(y) * lastPitch_;
    std::copy(row, row + lastWidth_, into->begin() + static_cast<size_t>(y) * kScreenWidth);
  }
}

std::vector<uint16_t> HeadlessHost::LastFrame() const {
  std::vector<uint16_t> frame;
  CopyLastFrame(&frame);
  return frame;
}

void HeadlessHost::TakeShotsOf(int frame) {
  for (; nextShot_ < shots_.size() && shots_[nextShot_].frame <= frame; ++nextShot_) {
    const ScriptEvent& ev = shots_[nextShot_];
    CopyLastFrame(&copy_);
    if (!WriteShot(ev.path, copy_.data(), kScreenWidth, kScreenHeight, kScreenWidth)) {
      ++shotsFailed_;
      std::fprintf(stderr, "vkmag: cannot write the screenshot %s\n", ev.path.c_str());
    }
  }
}

const ScriptEvent* HeadlessHost::FirstEventNotRun() const {
  const ScriptEvent* first = nullptr;
  for (const std::vector<ScriptEvent>* list : {&inputs_, &shots_}) {
    size_t next = list == &inputs_ ? nextInput_ : nextShot_;
    for (size_t i = next; i < list->size(); ++i) {
      // A hold asks only that the script not end the run first; one the reader outlived by
      // leaving on its own has done its work.
      if ((*list)[i].kind == ScriptEvent::Hold) continue;
      if (!first || (*list)[i].line < first->line) first = &(*list)[i];
    }
  }
  return first;
}
