// The machine core: DOS memory blocks, physical mappings and the real-mode interrupt vector.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Machine, DosBlocksAreDistinctAndFreedBySelector) {
  Machine pc;
  uint16_t seg1 = 0, sel1 = 0, seg2 = 0, sel2 = 0;
  ASSERT_TRUE(pc.DpmiAllocateDosMemory(129, &seg1, &sel1));
  ASSERT_TRUE(pc.DpmiAllocateDosMemory(129, &seg2, &sel2));
  EXPECT_NE(sel1, sel2);
  EXPECT_GE(seg2, seg1 + 129);
  EXPECT_LT(seg2 * 16u + 129 * 16u, 0xA0000u);
  EXPECT_EQ(pc.OpenDosBlocks(), 2);
  pc.DpmiFreeDosMemory(sel1);
  pc.DpmiFreeDosMemory(0x1234);  // unknown: ignored
  EXPECT_EQ(pc.OpenDosBlocks(), 1);
  uint16_t seg3 = 0, sel3 = 0;
  ASSERT_TRUE(pc.DpmiAllocateDosMemory(129, &seg3, &sel3));
  EXPECT_EQ(seg3, seg1);  // the freed room is used again
  EXPECT_FALSE(pc.DpmiAllocateDosMemory(0, &seg3, &sel3));
  EXPECT_FALSE(pc.DpmiAllocateDosMemory(0xFFFF, &seg3, &sel3));  // more than 640 KiB
  pc.faults.allocateDosMemory = true;
  EXPECT_FALSE(pc.DpmiAllocateDosMemory(1, &seg3, &sel3));
}

TEST(Machine, PhysicalMappingsReachTheRegionAndNothingElse) {
  Machine pc;
  std::vector<uint8_t> device(4096, 0);
  pc.AddPhysicalRegion(0xD0000000u, device.data(), 4096);
  uint32_t linear = 0;
  ASSERT_TRUE(pc.DpmiMapPhysical(0xD0000100u, 256, &linear));
  EXPECT_GE(linear, Machine::kConventionalBytes);
  uint8_t* p = pc.Linear(linear, 256);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, device.data() + 0x100);
  EXPECT_EQ(pc.Linear(linear, 257), nullptr);
  EXPECT_EQ(pc.Linear(Machine::kConventionalBytes - 1, 2), nullptr);
  EXPECT_NE(pc.Linear(Machine::kConventionalBytes - 2, 2), nullptr);
  EXPECT_FALSE(pc.DpmiMapPhysical(0xD0000F00u, 512, &linear));  // runs past the region
  EXPECT_EQ(pc.OpenMappings(), 1);
  pc.DpmiFreePhysicalMapping(linear);
  EXPECT_EQ(pc.OpenMappings(), 0);
  EXPECT_EQ(pc.Linear(linear, 1), nullptr);
  pc.faults.mapPhysical = true;
  EXPECT_FALSE(pc.DpmiMapPhysical(0xD0000000u, 16, &linear));
}

// A copy into a watched device's memory is the device's to write, at the offset in its
// memory (not in the mapping); a pointer handed out tells the device it may be written
// unseen. Memory nobody watches is written directly; a copy reaching past every mapping
// writes nothing.
TEST(Machine, CopiesReachWatchedMemoryThroughTheDevice) {
  struct Watcher : MemoryWatcher {
    void CopyIn(uint32_t offset, const uint8_t* from, uint32_t length) override {
      copies.push_back({offset, length, from[0]});
    }
    void Exposed() override { ++exposed; }
    struct Copy {
      uint32_t offset, length;
      uint8_t first;
    };
    std::vector<Copy> copies;
    int exposed = 0;
  } watcher;
  Machine pc;
  std::vector<uint8_t> watched(4096, 0), plain(4096, 0);
  pc.AddPhysicalRegion(0xD0000000u, watched.data(), 4096, &watcher);
  pc.AddPhysicalRegion(0xD1000000u, plain.data(), 4096);
  uint32_t w = 0, p = 0;
  ASSERT_TRUE(pc.DpmiMapPhysical(0xD0000100u, 512, &w));
  ASSERT_TRUE(pc.DpmiMapPhysical(0xD1000000u, 512, &p));
  const uint8_t bytes[4] = {7, 8, 9, 10};

  EXPECT_TRUE(pc.CopyToLinear(w + 16, bytes, 4));
  ASSERT_EQ(watcher.copies.size(), 1u);
  EXPECT_EQ(watcher.copies[0].offset, 0x110u);
  EXPECT_EQ(watcher.copies[0].length, 4u);
  EXPECT_EQ(watcher.copies[0].first, 7);
  EXPECT_EQ(watched[0x110], 0);  // the device writes, not the machine
  EXPECT_EQ(watcher.exposed, 0);

  EXPECT_TRUE(pc.CopyToLinear(p + 2, bytes, 4));
  EXPECT_EQ(plain[2], 7);
  EXPECT_EQ(plain[5], 10);
  EXPECT_TRUE(pc.CopyToLinear(0x1000, bytes, 4));
  EXPECT_EQ(pc.Conventional()[0x1003], 10);

  EXPECT_FALSE(pc.CopyToLinear(w + 510, bytes, 4));  // runs past the mapping
  EXPECT_FALSE(pc.CopyToLinear(Machine::kConventionalBytes - 2, bytes, 4));
  EXPECT_EQ(watcher.copies.size(), 1u);

  EXPECT_NE(pc.Linear(w, 16), nullptr);
  EXPECT_EQ(watcher.exposed, 1);
  EXPECT_NE(pc.Linear(p, 16), nullptr);
  EXPECT_EQ(watcher.exposed, 1);
}

TEST(Machine, InterruptsRunTheirHandlerOrActAsABareIret) {
  Machine pc;
  RealModeRegs regs;
  regs.set_ax(0x1234);
  EXPECT_TRUE(pc.DpmiSimulateRealModeInterrupt(0x33, regs));
  EXPECT_EQ(regs.ax(), 0x1234);
  pc.InstallInterrupt(0x33, [](RealModeRegs& r) { r.set_bx(static_cast<uint16_t>(r.ax() + 1)); });
  EXPECT_TRUE(pc.DpmiSimulateRealModeInterrupt(0x33, regs));
  EXPECT_EQ(regs.bx(), 0x1235);
}

TEST(Machine, RetraceCallsItsHandler) {
  Machine pc;
  pc.Retrace();  // none installed: nothing happens
  int calls = 0;
  pc.SetRetraceHandler([&] { ++calls; });
  pc.Retrace();
  pc.Retrace();
  EXPECT_EQ(calls, 2);
}

}  // namespace
