// Register and aperture access through the process's mappings.
#include "tvapp/chiplib/core/vyrcore_regs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/hdmi_rx_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

using coretest::BoardOptions;

// Plain registers (no hardware behaviour) of the register window.
constexpr uint32_t kScratch = 0x6F00;
constexpr uint32_t kBridgeScratch = 0x0400;  // a word of the bridge window

class CoreRegs : public coretest::CoreBoard {};

TEST_F(CoreRegs, DirectAccessOfEveryWidth) {
  start();
  VyrCore_WriteReg32(0, kScratch, 0x11223344);
  EXPECT_EQ(chip::reg_peek(kScratch), 0x11223344u);
  EXPECT_EQ(VyrCore_ReadReg32(0, kScratch), 0x11223344u);
  EXPECT_EQ(VyrCore_ReadReg16(0, kScratch + 2), 0x1122u);
  EXPECT_EQ(VyrCore_ReadReg8(0, kScratch + 1), 0x33u);
  VyrCore_WriteReg16(0, kScratch, 0xABCDEF01);  // the low 16 bits
  VyrCore_WriteReg8(0, kScratch + 3, 0x1FF);    // the low 8 bits
  EXPECT_EQ(chip::reg_peek(kScratch), 0xFF22EF01u);
  // Registers with behaviour act on these accesses: the PCI identity is
  // read-only.
  uint32_t id = VyrCore_ReadReg32(0, 0xF00);
  VyrCore_WriteReg32(0, 0xF00, 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xF00), id);
  // Outside the 64 KB window nothing is reached.
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x10000), 0u);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0xFFFE), 0u) << "the last word would pass the end";
  EXPECT_EQ(VyrCore_ReadReg32(1, kScratch), 0u) << "no second chip";
}

// The HDMI receiver's byte registers at 0xE000 are the chip model's one
// receiver block, the same the kernel's receiver firmware drives: what the
// stream manager reads of its mute control (0xE016) and status is the
// block's.
TEST_F(CoreRegs, TheHdmiReceiversBytesAreTheReceiverBlock) {
  start();
  chip::hdmi_rx::clear_writes();
  VyrCore_WriteReg8(0, 0xE016, 3);  // HDMI_MUTE_CTL: video and audio muted
  EXPECT_EQ(chip::hdmi_rx::read(0x16), 3u);
  EXPECT_EQ(VyrCore_ReadReg8(0, 0xE016), 3u);
  ASSERT_EQ(chip::hdmi_rx::write_count(), 1u);
  EXPECT_EQ(chip::hdmi_rx::write(0).index, 0x16u);

  // A source on port 0, selected and powered: the link status is the block's.
  chip::hdmi_rx::set_port(0, {true, true, true, true, true});
  VyrCore_WriteReg8(0, 0xE01A, 0);     // SYS_PWR_DWN3: all up
  VyrCore_WriteReg8(0, 0xE010, 0x11);  // HDMI_PORT_SEL: port 0
  EXPECT_EQ(VyrCore_ReadReg8(0, 0xE014), 0x4Fu) << "SYS_STAT: cable, clock, sync, vertical sync";
  EXPECT_EQ(VyrCore_ReadReg8(0, 0xE015) & 1u, 1u) << "HDMI_STAT: an HDMI stream";
  EXPECT_EQ(VyrCore_ReadReg8(0, 0xE031) & 0x60u, 0x60u) << "clock and sync changes latched";
  VyrCore_WriteReg8(0, 0xE031, 0x60);
  EXPECT_EQ(VyrCore_ReadReg8(0, 0xE031) & 0x60u, 0u) << "written ones clear them";
}

TEST_F(CoreRegs, MisalignedAccessWarnsAndGoesAheadBytewise) {
  start();
  struct Case {
    const char* warning;
    void (*access)();
  } cases[] = {
      {"\n** VyrCore_ReadReg16 WARNING: RegByteIndex not WORD Aligned **\n",
       [] { VyrCore_ReadReg16(0, kScratch + 1); }},
      {"\n** VyrCore_WriteReg16 WARNING: RegByteIndex not WORD Aligned **\n",
       [] { VyrCore_WriteReg16(0, kScratch + 3, 0); }},
      {"\n** VyrCore_ReadReg32 WARNING: RegByteIndex not DWORD Aligned **\n",
       [] { VyrCore_ReadReg32(0, kScratch + 2); }},
      {"\n** VyrCore_WriteReg32 WARNING: RegByteIndex not DWORD Aligned **\n",
       [] { VyrCore_WriteReg32(0, kScratch + 1, 0); }},
      {"\n** VyrCore_AperReadReg32 WARNING: RegByteIndex not DWORD Aligned **\n",
       [] { VyrCore_AperReadReg32(0, 1, 0x1002); }},
      {"\n** VyrCore_AperWriteReg32 WARNING: RegByteIndex not DWORD Aligned **\n",
       [] { VyrCore_AperWriteReg32(0, 1, 0x1003, 0); }},
      {"\n** VyrCore_AperReadReg16 WARNING: RegByteIndex not WORD Aligned **\n",
       [] { VyrCore_AperReadReg16(0, 1, 0x1001); }},
      {"\n** VyrCore_AperWriteReg16 WARNING: RegByteIndex not WORD Aligned **\n",
       [] { VyrCore_AperWriteReg16(0, 1, 0x1001, 0); }},
  };
  ostest::ConsoleCapture console;
  for (const Case& c : cases) {
    console.clear();
    c.access();
    EXPECT_EQ(console.text(), c.warning);
  }
  // Aligned accesses and 8-bit ones say nothing.
  console.clear();
  VyrCore_ReadReg16(0, kScratch + 2);
  VyrCore_ReadReg32(0, kScratch);
  VyrCore_AperReadReg16(0, 1, 0x1002);
  VyrCore_AperReadReg8(0, 1, 0x1003);
  VyrCore_AperWriteReg8(0, 1, 0x1001, 0);
  EXPECT_EQ(console.text(), "");

  // The access after the warning: the bytes at the offset, little-endian.
  chip::reg_poke(kScratch, 0x44332211);
  chip::reg_poke(kScratch + 4, 0x88776655);
  EXPECT_EQ(VyrCore_ReadReg32(0, kScratch + 1), 0x55443322u);
  EXPECT_EQ(VyrCore_ReadReg16(0, kScratch + 3), 0x5544u);
  VyrCore_WriteReg32(0, kScratch + 2, 0xDDCCBBAA);
  EXPECT_EQ(chip::reg_peek(kScratch), 0xBBAA2211u);
  EXPECT_EQ(chip::reg_peek(kScratch + 4), 0x8877DDCCu);
}

TEST_F(CoreRegs, MemoryApertureLanesIncludingTheSplitHalfWord) {
  start();
  ASSERT_EQ(aperture(1).access, kAperMemory);
  ASSERT_NE(VyrCore_GetAperVirtBaseAddr(0, 1), nullptr);
  EXPECT_EQ(VyrCore_GetAperSize(0, 1), 128u << 20) << "the first 128 MiB of DRAM";
  constexpr uint32_t at = 0x2000;
  VyrCore_AperWriteReg32(0, 1, at, 0x11223344);
  EXPECT_EQ(chip::phys_read32(at), 0x11223344u) << "video memory from physical 0";
  struct Lane {
    uint32_t offset;
    uint32_t r8, r16;
  } lanes[] = {{at, 0x44, 0x3344}, {at + 1, 0x33, 0x2233}, {at + 2, 0x22, 0x1122}, {at + 3, 0x11, 0x11}};
  for (const Lane& l : lanes) {
    EXPECT_EQ(VyrCore_AperReadReg8(0, 1, l.offset), l.r8) << l.offset;
    EXPECT_EQ(VyrCore_AperReadReg16(0, 1, l.offset), l.r16) << l.offset;
  }
  // A half word at offset AND 3 = 3 lands in bits 24..31 only.
  VyrCore_AperWriteReg16(0, 1, at + 3, 0xBEEF);
  EXPECT_EQ(chip::phys_read32(at), 0xEF223344u);
  EXPECT_EQ(chip::phys_read32(at + 4), 0u) << "the next word is not touched";
  VyrCore_AperWriteReg8(0, 1, at + 1, 0x1AB);
  EXPECT_EQ(chip::phys_read32(at), 0xEF22AB44u);
  // Aperture 0 goes through the register accessors.
  VyrCore_AperWriteReg32(0, 0, kScratch, 0xCAFEF00D);
  EXPECT_EQ(VyrCore_ReadReg32(0, kScratch), 0xCAFEF00Du);
  EXPECT_EQ(VyrCore_AperReadReg16(0, 0, kScratch + 2), 0xCAFEu);
}

TEST_F(CoreRegs, InaccessibleKindsReadZeroAndIgnoreWrites) {
  start();
  constexpr uint32_t at = 0x3000;
  chip::phys_write32(at, 0x5A5A5A5A);
  for (uint32_t kind : {kAperSubWindow, kAperInvalid, 7u}) {
    aperture(1).access = kind;
    EXPECT_EQ(VyrCore_AperReadReg32(0, 1, at), 0u) << kind;
    EXPECT_EQ(VyrCore_AperReadReg16(0, 1, at), 0u) << kind;
    EXPECT_EQ(VyrCore_AperReadReg8(0, 1, at), 0u) << kind;
    VyrCore_AperWriteReg32(0, 1, at, 1);
    VyrCore_AperWriteReg16(0, 1, at, 2);
    VyrCore_AperWriteReg8(0, 1, at, 3);
    EXPECT_EQ(VyrCore_GetAperVirtBaseAddr(0, 1), nullptr);
    EXPECT_EQ(VyrCore_GetAperSize(0, 1), 0u);
  }
  aperture(1).access = kAperMemory;
  EXPECT_EQ(chip::phys_read32(at), 0x5A5A5A5Au);
  EXPECT_EQ(VyrCore_AperReadReg32(0, 23, 0), 0u) << "no aperture 23";
  // An unmapped register aperture is not dereferenced.
  aperture(0).access = kAperInvalid;
  EXPECT_EQ(VyrCore_ReadReg32(0, kScratch), 0u);
  aperture(0).access = kAperMemory;
}

TEST_F(CoreRegs, BridgeAccessOnBoardVersionOne) {
  start({coretest::kStrapsBoard1});
  ASSERT_EQ(VyrCore_GetBoardVersion(), 1);
  ASSERT_EQ(aperture(kAperBridgeWindow).access, kAperMemory);
  const uint32_t phys = chip::kAperture21Phys + kBridgeScratch;
  VyrCore_BridgeWrite(kBridgeScratch, 0x12345678, 4);
  EXPECT_EQ(chip::phys_read32(phys), 0x12345678u);
  VyrCore_BridgeWrite(kBridgeScratch + 1, 0xAB, 1);
  VyrCore_BridgeWrite(kBridgeScratch + 2, 0xCDEF, 2);
  EXPECT_EQ(chip::phys_read32(phys), 0xCDEFAB78u);
  VyrCore_BridgeWrite(kBridgeScratch, 0, 3);  // no such width
  EXPECT_EQ(chip::phys_read32(phys), 0xCDEFAB78u);
  EXPECT_EQ(VyrCore_BridgeRead(kBridgeScratch, 4), 0xCDEFAB78u);
  EXPECT_EQ(VyrCore_BridgeRead(kBridgeScratch + 2, 2), 0xCDEFu);
  EXPECT_EQ(VyrCore_BridgeRead(kBridgeScratch + 1, 1), 0xABu);
  EXPECT_EQ(VyrCore_BridgeRead(kBridgeScratch, 8), 0u);
  // An aperture of kind 1 is reached through the bridge window at the
  // same offset.
  aperture(10).access = kAperIo;
  EXPECT_EQ(VyrCore_AperReadReg32(0, 10, kBridgeScratch), 0xCDEFAB78u);
  EXPECT_EQ(VyrCore_AperReadReg16(0, 10, kBridgeScratch + 1), 0xEFABu);
  VyrCore_AperWriteReg8(0, 10, kBridgeScratch + 3, 0x99);
  EXPECT_EQ(chip::phys_read32(phys), 0x99EFAB78u);
  // The bridge window itself marked kind 1 does not loop.
  aperture(kAperBridgeWindow).access = kAperIo;
  EXPECT_EQ(VyrCore_AperReadReg32(0, 10, kBridgeScratch), 0u);
  aperture(kAperBridgeWindow).access = kAperMemory;
  aperture(10).access = kAperInvalid;
}

TEST_F(CoreRegs, NoBridgeAccessOnOtherBoards) {
  start({coretest::kStrapsBoard2});
  ASSERT_EQ(VyrCore_GetBoardVersion(), 2);
  const uint32_t phys = chip::kAperture21Phys + kBridgeScratch;
  chip::phys_write32(phys, 0x600DF00D);
  for (uint32_t width : {1u, 2u, 4u}) {
    EXPECT_EQ(VyrCore_BridgeRead(kBridgeScratch, width), 0u) << width;
    VyrCore_BridgeWrite(kBridgeScratch, 0, width);
  }
  aperture(10).access = kAperIo;
  EXPECT_EQ(VyrCore_AperReadReg32(0, 10, kBridgeScratch), 0u);
  VyrCore_AperWriteReg32(0, 10, kBridgeScratch, 0);
  aperture(10).access = kAperInvalid;
  EXPECT_EQ(chip::phys_read32(phys), 0x600DF00Du);
  // The window itself stays reachable as a mapped aperture.
  EXPECT_EQ(VyrCore_AperReadReg32(0, kAperBridgeWindow, kBridgeScratch), 0x600DF00Du);
}

TEST_F(CoreRegs, SharedApertureBase) {
  start();
  EXPECT_EQ(VyrCore_GetSharedAperBase(0, 0), reinterpret_cast<void*>(static_cast<uintptr_t>(chip::kRegWindowPhys)));
  EXPECT_EQ(VyrCore_GetSharedAperBase(0, 21), reinterpret_cast<void*>(static_cast<uintptr_t>(chip::kAperture21Phys)));
  VyrSharedAperture& e = VyrCore_GetCoreShared()->chip[0].apertures[22];
  e.access = kAperInvalid;
  EXPECT_EQ(VyrCore_GetSharedAperBase(0, 22), nullptr);
  EXPECT_EQ(VyrCore_GetSharedAperBase(0, 23), nullptr);
}

TEST_F(CoreRegs, StrapFields) {
  start();
  chip::reg_poke(0x880, 0x00000500);         // list entry 0: field 0x5 at bits 8..11
  chip::reg_poke(0x8F0, 6u << 9 | 3u << 3);  // packed 3-bit fields 1 (= 3) and 3 (= 6)
  chip::reg_poke(0xAC4, 0x80000000);         // entry 19: bit 31
  struct Case {
    uint32_t descriptor;
    int expect;
  } cases[] = {
      {VyrCore_StrapDescriptor(0, 8, 0xF, 5), 1},
      {VyrCore_StrapDescriptor(0, 8, 0xF, 4), 0},
      {VyrCore_StrapDescriptor(0, 8, 0x7, 5), 1},
      {VyrCore_StrapDescriptor(0, 9, 0x3, 2), 1},
      // Index 2 with mask 3: three-bit field at 3 x (bits 17..20).
      {VyrCore_StrapDescriptor(2, 1 << 1, 3, 3), 1},  // bits 17..20 = 1: position 3
      {VyrCore_StrapDescriptor(2, 3 << 1, 3, 6), 1},  // position 9
      {VyrCore_StrapDescriptor(2, 3 << 1, 3, 2), 0},
      {VyrCore_StrapDescriptor(2, 1 << 1, 2, 3), 0},   // mask 2: an ordinary field
      {VyrCore_StrapDescriptor(2, 15 << 1, 3, 0), 1},  // position 45: beyond the register, holds 0
      {VyrCore_StrapDescriptor(2, 15 << 1, 3, 1), 0},
      {VyrCore_StrapDescriptor(19, 31, 1, 1), 1},
      {VyrCore_StrapDescriptor(kStrapNoRegister, 0, 0xFF, 0), 1},
      {VyrCore_StrapDescriptor(kStrapNoRegister, 0, 0xFF, 1), 0},
      {VyrCore_StrapDescriptor(20, 0, 0xFF, 0), 0},  // outside the list
  };
  for (const Case& c : cases) EXPECT_EQ(VyrCore_TestStrapField(0, c.descriptor), c.expect) << std::hex << c.descriptor;
}

// The PLL index and data registers are reached by the kernel, in one
// request: with the process's register aperture withdrawn they still work.
TEST_F(CoreRegs, PllRegistersThroughOneAtomicRequest) {
  start();
  chip::reg_poke(kPllIndexReg, 0xABCDEF00u);
  aperture(0).access = kAperInvalid;
  VyrCore_WritePllReg(0, 0x1C8, 0x12345678);  // index above 255: its low 8 bits
  EXPECT_EQ(chip::pll::peek(0xC8), 0x12345678u);
  EXPECT_EQ(chip::reg_peek(kPllIndexReg), 0xABCDEFC8u) << "upper 24 bits of the index register kept";
  chip::pll::poke(0x21, 0xFEEDC0DE);
  EXPECT_EQ(VyrCore_ReadPllReg(0, 0x321), 0xFEEDC0DEu);
  EXPECT_EQ(chip::reg_peek(kPllIndexReg), 0xABCDEF21u);
  aperture(0).access = kAperMemory;

  // A whole list: read, write, masked write, in one request.
  chip::reg_poke(kScratch, 0xF0F0F0F0);
  VyrCoreRegOp req[4] = {
      VyrCore_RegOpHeader(3),
      VyrCore_RegOp(kScratch, kRegOpRead32, 0),
      VyrCore_RegOp(kScratch + 4, kRegOpWrite32, 0x01020304),
      VyrCore_RegOp(kScratch, kRegOpMaskWrite, 0x5, 0xFFFFFF00),
  };
  EXPECT_EQ(VyrCore_AtomicRegAccess(0, req), 0);
  EXPECT_EQ(req[1].value, 0xF0F0F0F0u);
  EXPECT_EQ(chip::reg_peek(kScratch + 4), 0x01020304u);
  EXPECT_EQ(chip::reg_peek(kScratch), 0xF0F0F005u);
  VyrCoreRegOp bad[1] = {{0x31, 0, 0}};  // count word with low bits set
  EXPECT_LT(VyrCore_AtomicRegAccess(0, bad), 0);
}

TEST_F(CoreRegs, VideoMemoryPointers) {
  start();
  uint32_t phys = 0;
  uint32_t block = Os_PhysMemAlloc(4096, &phys);
  ASSERT_NE(block, 0u);
  auto* p = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block));
  uint8_t* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  ASSERT_LT(phys, VyrCore_GetAperSize(0, 1)) << "pool blocks lie in the DRAM behind aperture 1";
  EXPECT_EQ(VyrCore_VideoMemToVirt(0, p + 16), base + phys + 16);
  // The same memory, seen through the aperture.
  chip::write32(p + 16, 0x7E57DA7A);
  EXPECT_EQ(chip::read32(static_cast<uint8_t*>(VyrCore_VideoMemToVirt(0, p + 16))), 0x7E57DA7Au);
  int local = 0;
  EXPECT_EQ(VyrCore_VideoMemToVirt(0, &local), nullptr);
  EXPECT_EQ(VyrCore_VideoMemCacheInvalidate(0, p, 64), 0);
  EXPECT_EQ(VyrCore_VideoMemCacheInvalidate(0, &local, 64), 0);
  Os_PhysMemFree(block);
}

}  // namespace
