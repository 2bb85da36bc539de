/*
 * Models the memory and DPMI services of a virtual PC: conventional memory is one owned array, and
 * device memory is reached through mappings of registered physical regions. A region must be added
 * before DpmiMapPhysical can find it; the mapping then carries the region's host pointer and
 * watcher, which Linear, CopyToLinear and LendToLinear use to reach the bytes and report the
 * access. Time comes from the host link or, without one, from a counter that Idle advances.
 * Terminate runs the registered shutdown steps before the process ends.
 */
#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_link.h"

namespace {
// DOS blocks come from the conventional memory between the end of the (imaginary) DOS
// kernel and the video area, like a real DOS arena.
constexpr uint32_t kDosArenaFirstParagraph = 0x1000;  // 64 KiB
constexpr uint32_t kDosArenaEndParagraph = 0xA000;    // 640 KiB
}  // namespace

Machine::Machine(HostLink* host) : host_(host), memory_(kConventionalBytes) {}

Machine::~Machine() = default;

// The range must lie wholly inside one mapping. The 64-bit end keeps an address near 4 GiB from
// wrapping to a small number and passing the test. The result points into mappings_, so adding or
// freeing a mapping can invalidate it.
const Machine::Mapping* Machine::MappingOf(uint32_t address, uint32_t length) const {
  uint64_t end = static_cast<uint64_t>(address) + length;
  for (const Mapping& m : mappings_) {
    if (address >= m.linear && end <= static_cast<uint64_t>(m.linear) + m.length) return &m;
  }
  return nullptr;
}

uint8_t* Machine::Linear(uint32_t address, uint32_t length) {
  uint64_t end = static_cast<uint64_t>(address) + length;
  if (end <= kConventionalBytes) return memory_.data() + address;
  const Mapping* m = MappingOf(address, length);
  if (!m) return nullptr;
  // Accesses through the raw pointer bypass CopyIn, so the watcher is told before the pointer is
  // handed out.
  if (m->watcher) m->watcher->Exposed();
  return m->host + (address - m->linear);
}

bool Machine::CopyToLinear(uint32_t address, const void* from, uint32_t length) {
  uint64_t end = static_cast<uint64_t>(address) + length;
  if (end <= kConventionalBytes) {
    if (length) std::memcpy(memory_.data() + address, from, length);
    return true;
  }
  const Mapping* m = MappingOf(address, length);
  if (!m) return false;
  if (m->watcher) {
    // Watchers count from the start of the region, not of the mapping: a mapping made 0x1000 into
    // its region and written at its byte 0x20 reports 0x1020.
    m->watcher->CopyIn(m->regionOffset + (address - m->linear), static_cast<const uint8_t*>(from),
                       length);
  } else if (length) {
    std::memcpy(m->host + (address - m->linear), from, length);
  }
  return true;
}

// Only a watched mapping is offered the source through Lend; conventional memory and unwatched
// mappings get a plain copy, and an unmapped range returns false.
bool Machine::LendToLinear(uint32_t address, const void* from, uint32_t length) {
  const Mapping* m = static_cast<uint64_t>(address) + length <= kConventionalBytes
                         ? nullptr
                         : MappingOf(address, length);
  if (!m || !m->watcher) return CopyToLinear(address, from, length);
  m->watcher->Lend(m->regionOffset + (address - m->linear), static_cast<const uint8_t*>(from),
                   length);
  return true;
}

bool Machine::DpmiAllocateDosMemory(uint16_t paragraphs, uint16_t* segment, uint16_t* selector) {
  if (faults.allocateDosMemory || paragraphs == 0) return false;
  // First fit needs the blocks in address order, while dosBlocks_ keeps the order of allocation.
  // With blocks at 0x1000 and 0x1020, each 0x10 paragraphs long, a request for 0x10 moves the
  // candidate to 0x1010 and fits exactly before the second.
  std::vector<DosBlock> sorted = dosBlocks_;
  std::sort(sorted.begin(), sorted.end(),
            [](const DosBlock& a, const DosBlock& b) { return a.segment < b.segment; });
  uint32_t candidate = kDosArenaFirstParagraph;
  for (const DosBlock& b : sorted) {
    if (candidate + paragraphs <= b.segment) break;
    candidate = std::max<uint32_t>(candidate, b.segment + b.paragraphs);
  }
  if (candidate + paragraphs > kDosArenaEndParagraph) return false;
  DosBlock block{nextSelector_, static_cast<uint16_t>(candidate), paragraphs};
  // The low three bits of an x86 selector hold the table flag and privilege level, so the next
  // descriptor is 8 further on.
  nextSelector_ = static_cast<uint16_t>(nextSelector_ + 8);
  dosBlocks_.push_back(block);
  *segment = block.segment;
  *selector = block.selector;
  return true;
}

void Machine::DpmiFreeDosMemory(uint16_t selector) {
  std::erase_if(dosBlocks_, [&](const DosBlock& b) { return b.selector == selector; });
}

bool Machine::DpmiSimulateRealModeInterrupt(uint8_t interrupt, RealModeRegs& regs) {
  // An interrupt without a handler leaves the registers as they were and still counts as a
  // success.
  if (handlers_[interrupt]) handlers_[interrupt](regs);
  return true;
}

bool Machine::DpmiMapPhysical(uint32_t physical, uint32_t length, uint32_t* linear) {
  if (faults.mapPhysical || length == 0) return false;
  // The first region added that holds the whole range wins; a range spanning two regions fails.
  for (const Region& r : regions_) {
    uint64_t end = static_cast<uint64_t>(physical) + length;
    if (physical >= r.physical && end <= static_cast<uint64_t>(r.physical) + r.length) {
      // For a length of 0x1000 the next linear address moves on by 0x200000: the length rounded up
      // to 1 MiB, plus a 1 MiB gap.
      Mapping m{nextLinear_, r.host + (physical - r.physical), length, r.watcher,
                physical - r.physical};
      // Keep mappings apart on 1 MiB boundaries so a stray address never lands in another.
      nextLinear_ += ((length + 0xFFFFFu) & ~0xFFFFFu) + 0x100000u;
      mappings_.push_back(m);
      *linear = m.linear;
      return true;
    }
  }
  return false;
}

void Machine::DpmiFreePhysicalMapping(uint32_t linear) {
  // Matches only the exact address DpmiMapPhysical returned; an address inside the mapping frees
  // nothing.
  std::erase_if(mappings_, [&](const Mapping& m) { return m.linear == linear; });
}

int Machine::OpenDosBlocks() const {
  return static_cast<int>(dosBlocks_.size());
}
int Machine::OpenMappings() const {
  return static_cast<int>(mappings_.size());
}

void Machine::InstallInterrupt(uint8_t interrupt, InterruptHandler handler) {
  handlers_[interrupt] = std::move(handler);
}

// Only the pointers are kept, so the host memory and the watcher must outlive the region and its
// mappings.
void Machine::AddPhysicalRegion(uint32_t physical, uint8_t* host, uint32_t length,
                                MemoryWatcher* watcher) {
  regions_.push_back(Region{physical, host, length, watcher});
}

uint32_t Machine::Milliseconds() {
  return host_ ? host_->Milliseconds() : ownClockMs_;
}

void Machine::Idle() {
  if (host_) {
    host_->Idle();
  } else {
    // Without a host, a loop waiting on Milliseconds has to call Idle or the time never changes.
    ownClockMs_ += 1;
  }
}

bool Machine::CloseRequested() const {
  return host_ && host_->CloseRequested();
}

void Machine::AddEmergencyShutdown(std::function<void()> step) {
  emergency_.push_back(std::move(step));
}

void Machine::Terminate(int status, const char* reason) {
  // Steps may themselves fail fatally; take them off the list before running them.
  std::vector<std::function<void()>> steps;
  // A nested Terminate then finds an empty list instead of starting the same steps again.
  steps.swap(emergency_);
  // Newest first, so a step runs before those registered ahead of it, whose state it may rely on.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
  if (host_) host_->EmergencyRestore();
  std::fflush(stdout);
  if (reason && *reason) console_.Error(reason);
  // A hook that returns does not stop the exit below.
  if (terminateHook_) terminateHook_(status);
  std::exit(status);
}
