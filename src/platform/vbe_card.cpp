#include "platform/vbe_card.h"

#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "platform/host_link.h"
#include "platform/machine.h"

namespace {
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kOemStringOffset = 0x0040;
constexpr char kOemString[] = "VKMAG VIRTUAL VBE";
constexpr uint32_t kInfoBlockModeListOffset = 34;  // the block's reserved area
constexpr uint32_t kInfoBlockReservedBytes = 222;

// Read only: pages nobody wrote stay unallocated.
bool AllZeros(const uint8_t* bytes, uint32_t n) {
  return n == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, n - 1) == 0);
}

uint32_t RealAddress(uint16_t segment, uint16_t offset) {
  return static_cast<uint32_t>(segment) * 16 + offset;
}

VbeModeSettings Mode(uint16_t number, uint16_t bytesPerLine, uint8_t bpp, uint8_t model) {
  VbeModeSettings m;
  m.number = number;
  m.bytesPerScanLine = bytesPerLine;
  m.bitsPerPixel = bpp;
  m.memoryModel = model;
  return m;
}

// Colour masks as a direct-colour card reports them (size, position for red, green, blue,
// reserved); the reader never looks at them, but a ModeInfoBlock without them is odd.
void PutColourMasks(uint8_t* block, uint8_t bpp) {
  static const uint8_t k15[8] = {5, 10, 5, 5, 5, 0, 1, 15};
  static const uint8_t k16[8] = {5, 11, 6, 5, 5, 0, 0, 0};
  static const uint8_t k24[8] = {8, 16, 8, 8, 8, 0, 0, 0};
  static const uint8_t k32[8] = {8, 16, 8, 8, 8, 0, 8, 24};
  const uint8_t* masks = bpp == 15   ? k15
                         : bpp == 16 ? k16
                         : bpp == 24 ? k24
                         : bpp == 32 ? k32
                                     : nullptr;
  if (masks) std::memcpy(block + 31, masks, 8);
}
}  // namespace

std::vector<VbeModeSettings> VbeSettings::DefaultModes() {
  return {Mode(0x101, 640, 8, 4), Mode(0x110, 1280, 15, 6), Mode(0x111, 1280, 16, 6),
          Mode(0x112, 1920, 24, 6)};
}

VbeSettings VbeSettings::Banked() {
  VbeSettings s;
  s.lfbPhysical = 0;
  for (VbeModeSettings& m : s.modes) m.attributes &= static_cast<uint16_t>(~0x0080u);
  return s;
}

VbeCard::VbeCard(Machine& pc, VbeSettings settings)
    : pc_(pc),
      settings_(std::move(settings)),
      videoMemory_(settings_.videoMemoryBytes),
      currentMode_(settings_.startMode) {
  WriteRom();
  pc_.InstallInterrupt(0x10, [this](RealModeRegs& regs) { Interrupt10(regs); });
  pc_.SetRetraceHandler([this] { ShowFrame(); });
  if (settings_.lfbPhysical != 0 && !videoMemory_.empty()) {
    pc_.AddPhysicalRegion(settings_.lfbPhysical, videoMemory_.data(),
                          static_cast<uint32_t>(videoMemory_.size()), this);
  }
}

// The physical region stays registered with the machine (it has no way to drop one), so a
// card must outlive every mapping of its memory; the reader unmaps at VesaShutdown.
VbeCard::~VbeCard() {
  pc_.InstallInterrupt(0x10, nullptr);
  pc_.SetRetraceHandler(nullptr);
}

void VbeCard::WriteRom() {
  uint8_t* memory = pc_.Conventional();
  std::memcpy(memory + RealAddress(kRomSegment, kOemStringOffset), kOemString, sizeof(kOemString));
  if (settings_.modeListInInfoBlock) return;
  uint32_t at = RealAddress(settings_.modeListSegment, settings_.modeListOffset);
  for (size_t i = 0; i <= settings_.modes.size(); ++i, at += 2) {
    if (at + 2 > Machine::kConventionalBytes) return;
    PutU16(memory + at, i < settings_.modes.size() ? settings_.modes[i].number : 0xFFFF);
  }
}

const VbeModeSettings* VbeCard::FindMode(uint16_t number) const {
  for (const VbeModeSettings& m : settings_.modes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

void VbeCard::Interrupt10(RealModeRegs& regs) {
  // A VGA BIOS without the extension ignores the 4Fh functions and leaves AX as it was.
  if ((regs.ax() >> 8) != 0x4F || !settings_.present) return;
  switch (regs.ax() & 0xFF) {
    case 0x00:
      ControllerInfo(regs);
      break;
    case 0x01:
      ModeInfo(regs);
      break;
    case 0x02:
      SetMode(regs);
      break;
    case 0x03:
      if (settings_.currentModeFails) {
        regs.set_ax(kVbeFailed);
      } else {
        regs.set_bx(currentMode_);
        regs.set_ax(kVbeOk);
      }
      break;
    case 0x05:
      SetWindow(regs);
      break;
    default:
      regs.set_ax(kVbeFailed);
      break;
  }
}

void VbeCard::ControllerInfo(RealModeRegs& regs) {
  uint32_t address = RealAddress(regs.es, regs.di());
  uint8_t* block = pc_.Linear(address, 512);
  if (!block || address + 512 > Machine::kConventionalBytes) {
    regs.set_ax(kVbeFailed);
    return;
  }
  // A caller that asks with "VBE2" gets the 512-byte block of VBE 2.0, others 256 bytes.
  bool vbe2 = std::memcmp(block, "VBE2", 4) == 0 && settings_.version >= 0x0200;
  std::memset(block, 0, vbe2 ? 512 : 256);
  std::memcpy(block, settings_.signature, 4);
  PutU16(block + 4, settings_.version);
  PutU16(block + 6, kOemStringOffset);
  PutU16(block + 8, kRomSegment);
  PutU32(block + 10, 0);  // capabilities: fixed 6-bit DAC, VGA compatible
  if (settings_.modeListInInfoBlock) {
    size_t room = kInfoBlockReservedBytes / 2 - 1;
    size_t n = std::min(settings_.modes.size(), room);
    for (size_t i = 0; i < n; ++i) {
      PutU16(block + kInfoBlockModeListOffset + 2 * i, settings_.modes[i].number);
    }
    PutU16(block + kInfoBlockModeListOffset + 2 * n, 0xFFFF);
    PutU16(block + 14, static_cast<uint16_t>(regs.di() + kInfoBlockModeListOffset));
    PutU16(block + 16, regs.es);
  } else {
    PutU16(block + 14, settings_.modeListOffset);
    PutU16(block + 16, settings_.modeListSegment);
  }
  PutU16(block + 18, static_cast<uint16_t>(videoMemory_.size() >> 16));
  regs.set_ax(kVbeOk);
}

void VbeCard::ModeInfo(RealModeRegs& regs) {
  const VbeModeSettings* m = FindMode(regs.cx());
  uint32_t address = RealAddress(regs.es, regs.di());
  uint8_t* block = pc_.Linear(address, 256);
  if (!m || m->refuseQuery || !block || address + 256 > Machine::kConventionalBytes) {
    regs.set_ax(kVbeFailed);
    return;
  }
  std::memset(block, 0, 256);
  PutU16(block + 0, m->attributes);
  block[2] = m->winAAttributes;
  block[3] = m->winBAttributes;
  PutU16(block + 4, m->granularityKb);
  PutU16(block + 6, m->windowSizeKb);
  PutU16(block + 8, m->segmentA);
  PutU16(block + 10, m->segmentB);
  PutU16(block + 16, m->bytesPerScanLine);
  PutU16(block + 18, m->xResolution);
  PutU16(block + 20, m->yResolution);
  block[22] = 8;
  block[23] = 16;
  block[24] = 1;
  block[25] = m->bitsPerPixel;
  block[26] = 1;
  block[27] = m->memoryModel;
  uint32_t frame = static_cast<uint32_t>(m->bytesPerScanLine) * m->yResolution;
  block[29] = static_cast<uint8_t>(
      frame ? std::min<uint32_t>(255, static_cast<uint32_t>(videoMemory_.size()) / frame - 1) : 0);
  block[30] = 1;
  PutColourMasks(block, m->bitsPerPixel);
  PutU32(block + 40, settings_.lfbPhysical);
  regs.set_ax(kVbeOk);
}

void VbeCard::SetMode(RealModeRegs& regs) {
  uint16_t request = regs.bx();
  setModeRequests_.push_back(request);
  uint16_t number = request & 0x3FFF;
  bool linear = (request & 0x4000) != 0;
  bool keepMemory = (request & 0x8000) != 0;
  HostLink* host = pc_.Host();

  if (number < 0x100) {  // a standard VGA mode: to this card, text
    current_ = nullptr;
    currentMode_ = number;
    if (host) host->VideoModeChanged(false, number <= 1 ? 40 : 80, 25);
    // Video memory keeps the last frame through a text mode; the lender may let its go.
    TakeBack();
    regs.set_ax(kVbeOk);
    return;
  }
  const VbeModeSettings* m = FindMode(number);
  bool refused =
      !m || m->refuseSet || !(m->attributes & 0x0001) ||
      static_cast<uint64_t>(m->bytesPerScanLine) * m->yResolution > videoMemory_.size() ||
      (linear && (settings_.lfbPhysical == 0 || !(m->attributes & 0x0080)));
  if (refused) {
    regs.set_ax(kVbeFailed);
    return;
  }
  if (keepMemory) {
    TakeBack();
  } else {
    lent_ = nullptr;  // cleared away
    lentBytes_ = 0;
  }
  current_ = m;
  currentMode_ = number;
  if (!keepMemory) ClearVideoMemory();
  shownFrom_ = Shown::Nothing;
  tile_ = std::max(16, (m->xResolution + 63) / 64);  // a row's tiles fit one 64-bit mask
  rowTiles_.assign(m->yResolution, 0);
  windowPosition_[0] = windowPosition_[1] = 0;
  // Through the linear frame buffer the windows are not in use until a program places one.
  linearMode_ = linear;
  windowPlaced_ = false;
  LoadWindow(0);
  LoadWindow(1);
  if (host) host->VideoModeChanged(true, m->xResolution, m->yResolution);
  regs.set_ax(kVbeOk);
}

// Memory nothing has written since it was made or last cleared is all zeros already, and
// left untouched: clearing 2 MiB would be most of the first mode set.
void VbeCard::ClearVideoMemory() {
  if (pristine_ && !exposed_) return;
  std::memset(videoMemory_.data(), 0, videoMemory_.size());
  pristine_ = true;
}

uint8_t* VbeCard::WindowMemory(int window, uint32_t* bytes) {
  if (!current_) return nullptr;
  uint8_t attributes = window == 0 ? current_->winAAttributes : current_->winBAttributes;
  uint16_t segment = window == 0 ? current_->segmentA : current_->segmentB;
  if (!(attributes & 0x01) || segment == 0) return nullptr;
  uint32_t start = static_cast<uint32_t>(segment) * 16;
  *bytes = std::min<uint32_t>(static_cast<uint32_t>(current_->windowSizeKb) * 1024,
                              Machine::kConventionalBytes - start);
  return pc_.Conventional() + start;
}

// The window is plain conventional memory, so what the program wrote there reaches video
// memory when the bank changes or the frame is shown. Only bytes that differ from what the
// window was loaded with are written back: video memory may also have been written through
// the linear frame buffer meanwhile, and a stale window must not undo that.
void VbeCard::FlushWindow(int window) {
  uint32_t bytes = 0;
  uint8_t* memory = WindowMemory(window, &bytes);
  if (!memory) return;
  uint8_t attributes = window == 0 ? current_->winAAttributes : current_->winBAttributes;
  if (!(attributes & 0x04)) return;  // not writable: nothing the program wrote goes through
  std::vector<uint8_t>& loaded = loaded_[window];
  if (loadedZeros_[window]) {
    if (AllZeros(memory, bytes)) return;
    loaded.assign(bytes, 0);
    loadedZeros_[window] = false;
  }
  if (loaded.size() != bytes) return;
  uint64_t offset = static_cast<uint64_t>(windowPosition_[window]) * current_->granularityKb * 1024;
  if (offset >= videoMemory_.size()) return;
  uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, videoMemory_.size() - offset));
  uint8_t* target = videoMemory_.data() + offset;
  // A reader drawing through the linear frame buffer never touches the window: one compare
  // of the whole window tells, every retrace.
  if (std::memcmp(memory, loaded.data(), n) == 0) return;
  if (offset < lentBytes_) TakeBack();
  // Compared in blocks so an untouched window costs a compare, not a byte loop.
  constexpr uint32_t kBlock = 64;
  for (uint32_t at = 0; at < n; at += kBlock) {
    uint32_t len = std::min(kBlock, n - at);
    if (std::memcmp(memory + at, loaded.data() + at, len) == 0) continue;
    for (uint32_t i = at; i < at + len; ++i) {
      if (memory[i] != loaded[i]) target[i] = loaded[i] = memory[i];
    }
    unseenWrites_ = true;
    pristine_ = false;
  }
}

void VbeCard::LoadWindow(int window) {
  uint32_t bytes = 0;
  uint8_t* memory = WindowMemory(window, &bytes);
  if (!memory) return;
  uint64_t offset = static_cast<uint64_t>(windowPosition_[window]) * current_->granularityKb * 1024;
  uint64_t n =
      offset < videoMemory_.size() ? std::min<uint64_t>(bytes, videoMemory_.size() - offset) : 0;
  if (n && offset < lentBytes_) TakeBack();
  loadedZeros_[window] = pristine_ && AllZeros(memory, bytes);
  if (loadedZeros_[window]) {
    loaded_[window].clear();
    return;
  }
  if (n) std::memcpy(memory, videoMemory_.data() + offset, n);
  std::memset(memory + n, 0, bytes - n);  // past the end of video memory reads as nothing
  loaded_[window].assign(memory, memory + bytes);
}

void VbeCard::SetWindow(RealModeRegs& regs) {
  int window = regs.bl();
  uint32_t bytes = 0;
  if (window > 1 || regs.bh() > 1 || !WindowMemory(window, &bytes)) {
    regs.set_ax(kVbeFailed);
    return;
  }
  if (regs.bh() == 1) {
    regs.set_dx(static_cast<uint16_t>(windowPosition_[window]));
    regs.set_ax(kVbeOk);
    return;
  }
  ++windowCalls_[window];
  windowPositions_.push_back(regs.dx());
  FlushWindow(window);
  windowPlaced_ = true;
  windowPosition_[window] = regs.dx();
  LoadWindow(window);
  regs.set_ax(kVbeOk);
}
