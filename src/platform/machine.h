// The virtual PC under the reader: conventional memory, the DPMI services it calls, the
// real-mode interrupt vector the drivers answer on, the clock and the console.
//
// The reader was written against DOS, a DPMI host, a VESA BIOS and a mouse driver. None of
// them exists here, so this object offers exactly the services the reader called, with the
// same inputs and results, and hands the things a user sees or does (frames, the window,
// pointer, keys, time) to a Host (host_link.h). Tests build one with no host and drive its
// devices directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/zeroed_memory.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/realmode_regs.h"

class HostLink;

// A device that wants to see what is written into its memory: the card, so that a frame
// copied in tells it what changed without a second pass over the frame.
class MemoryWatcher {
 public:
  virtual ~MemoryWatcher() = default;
  // `length` bytes from `from` go to `offset` in the device's memory; the device writes them.
  virtual void CopyIn(uint32_t offset, const uint8_t* from, uint32_t length) = 0;
  // A host pointer into the memory was handed out: from now on it may change unseen.
  virtual void Exposed() = 0;
  // Machine::LendToLinear: the device may show `from` where it stands instead of taking a
  // copy. One that does not copies it in.
  virtual void Lend(uint32_t offset, const uint8_t* from, uint32_t length) {
    CopyIn(offset, from, length);
  }
};

// Failures a test can inject into the DPMI host.
struct DpmiFaults {
  bool allocateDosMemory = false;  // 0100h reports carry set
  bool mapPhysical = false;        // 0800h reports carry set
};

class Machine {
 public:
  static constexpr uint32_t kConventionalBytes = 1u << 20;

  explicit Machine(HostLink* host = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void SetHost(HostLink* host) { host_ = host; }
  HostLink* Host() const { return host_; }

  // --- memory -------------------------------------------------------------------------
  // The first megabyte, addressed as segment * 16 + offset. The reader's data segment is
  // flat from address 0, so a real-mode linear address is also its protected-mode one.
  uint8_t* Conventional() { return memory_.data(); }
  // Host pointer for `length` bytes at a linear address: conventional memory, or a mapping
  // made by 0800h. Null when any of the bytes lies outside both.
  uint8_t* Linear(uint32_t address, uint32_t length);
  // Copies `length` bytes to a linear address, as a string move into that memory does; a
  // watched device's memory is written by the device. False (nothing written) when any of
  // the bytes lies outside conventional memory and every mapping.
  bool CopyToLinear(uint32_t address, const void* from, uint32_t length);
  // CopyToLinear for a frame that stays where it is: a watched device may read it from
  // there instead of keeping a copy of its own (the card shows the program's frame). The
  // caller promises that the frame stays alive until the mode changes or it lends another,
  // and that it changes only where the caller copies it in again (CopyToLinear from the
  // same bytes) before the retrace that shows it. The device takes a copy of the frame
  // before anything else reads or writes the memory it stands for.
  bool LendToLinear(uint32_t address, const void* from, uint32_t length);

  // --- DPMI (int 31h) -------------------------------------------------------------------
  // 0100h: allocate `paragraphs` x 16 bytes below 1 MiB. True = carry clear.
  bool DpmiAllocateDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector);
  // 0101h: free the block of that selector. Unknown selectors are ignored.
  void DpmiFreeDosMemory(uint16_t selector);
  // 0300h: simulate a real-mode interrupt. Runs the installed handler on `regs` (no stack
  // words are copied). An interrupt with no handler leaves the registers as they are, as a
  // bare IRET would. Returns true (carry clear) in both cases.
  bool DpmiSimulateRealModeInterrupt(uint8_t interrupt, RealModeRegs& regs);
  // 0800h: map `length` bytes at a physical address of a device region to a linear address.
  bool DpmiMapPhysical(uint32_t physical, uint32_t length, uint32_t* linear);
  // 0801h: free a mapping made by 0800h. Unknown addresses are ignored.
  void DpmiFreePhysicalMapping(uint32_t linear);
  DpmiFaults faults;
  int OpenDosBlocks() const;  // for tests: blocks allocated and not freed
  int OpenMappings() const;   // for tests: physical mappings not freed

  // --- the real-mode world --------------------------------------------------------------
  using InterruptHandler = std::function<void(RealModeRegs&)>;
  void InstallInterrupt(uint8_t interrupt, InterruptHandler handler);
  // A device's memory at a physical address (the VBE card's video memory), optionally
  // watched by the device.
  void AddPhysicalRegion(uint32_t physical, uint8_t* host, uint32_t length,
                         MemoryWatcher* watcher = nullptr);

  // The card's retrace: called after each frame has been copied to video memory, so the
  // card can show it. The VBE card installs the handler.
  void SetRetraceHandler(std::function<void()> handler) { retrace_ = std::move(handler); }
  void Retrace() {
    if (retrace_) retrace_();
  }

  // --- clock, console, keyboard ---------------------------------------------------------
  // Milliseconds since the program started: the host's clock (virtual when headless).
  uint32_t Milliseconds();
  // Called once per turn of every busy wait of the reader, so waits sleep instead of
  // spinning (and a headless run's virtual clock moves on).
  void Idle();
  // True once the user closed the window (or the script ran out): the run ends in order.
  bool CloseRequested() const;
  // With no host, the clock is a counter that only Idle and tests move.
  void AdvanceClock(uint32_t ms) { ownClockMs_ += ms; }
  Console& Con() { return console_; }
  Keyboard& Keys() { return keyboard_; }

  // --- ending the run from deep inside ---------------------------------------------------
  // Things that must be taken down before the process ends on a fatal error (sound, window,
  // terminal). Run newest first by Terminate.
  void AddEmergencyShutdown(std::function<void()> step);
  // The steps added so far, and taking back those added since: a run that ends in order
  // (one magazine of a shelf) leaves no step behind that points at what it took down.
  size_t EmergencySteps() const { return emergency_.size(); }
  void DropEmergencySteps(size_t keep) {
    if (keep < emergency_.size()) emergency_.resize(keep);
  }
  // Runs the emergency steps, writes `reason` (if any) as one line to standard error, and
  // ends the process with `status`.
  [[noreturn]] void Terminate(int status, const char* reason);
  // For the fuzz target that drives a whole run: called by Terminate after the emergency
  // steps and the line, instead of ending the process (it must not return).
  void SetTerminateHook(std::function<void(int status)> hook) { terminateHook_ = std::move(hook); }

 private:
  struct DosBlock {
    uint16_t selector;
    uint16_t segment;
    uint16_t paragraphs;
  };
  struct Region {
    uint32_t physical;
    uint8_t* host;
    uint32_t length;
    MemoryWatcher* watcher;
  };
  struct Mapping {
    uint32_t linear;
    uint8_t* host;
    uint32_t length;
    MemoryWatcher* watcher;
    uint32_t regionOffset;  // where the mapping starts in the device's memory
  };
  const Mapping* MappingOf(uint32_t address, uint32_t length) const;

  HostLink* host_;
  ZeroedMemory memory_;
  std::array<InterruptHandler, 256> handlers_;
  std::vector<DosBlock> dosBlocks_;
  std::vector<Region> regions_;
  std::vector<Mapping> mappings_;
  std::vector<std::function<void()>> emergency_;
  std::function<void(int)> terminateHook_;
  std::function<void()> retrace_;
  uint16_t nextSelector_ = 0x00A7;
  uint32_t nextLinear_ = 0x40000000u;
  uint32_t ownClockMs_ = 0;
  Console console_;
  Keyboard keyboard_;
};
