// Aperture discovery and mapping: the first process describes every
// aperture (register window by identity, bridge registers, sub-windows,
// BARs of the other functions) and maps them; user mappings alias the
// kernel's view; a second process maps from the shared table alone.
#include "tvapp/chiplib/os/os_aperture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

constexpr uint32_t kCoreSharedSize = 21156;
// The chip record is the last part of the block: 20500 + 656 = 21156.
constexpr uint32_t kChipRecordAt = 20500;
constexpr uint32_t kBridgePhys = 0x04000000;  // aperture 2, 32 MB of DRAM above video memory

// The BARs are left at zero, so a function counts as unassigned until a test sets them.
chip::PciFunction function(uint16_t device) {
  chip::PciFunction f{};
  f.vendor = vyr::kPciVendorId;
  f.device = device;
  f.revision = 1;
  return f;
}

// The chip's other functions: three windows behind class 1 (one of them
// I/O space), one each behind classes 2 and 3, and a class-4 function whose
// BAR was never assigned.
void add_functions() {
  // BARs 0, 1 and 4 are the ones that the class 1 row selects with mask 0x13; they become
  // apertures 10, 11 and 12.
  chip::PciFunction c1 = function(vyr::kSubFunctionClass1);
  c1.bar_start[0] = 0x06000000, c1.bar_size[0] = 0x100000;
  c1.bar_start[1] = 0x0000E000, c1.bar_size[1] = 0x100, c1.bar_io[1] = true;
  c1.bar_start[4] = 0x06200000, c1.bar_size[4] = 0x10000;
  chip::PciFunction c2 = function(vyr::kSubFunctionClass2);
  c2.bar_start[0] = 0x06400000, c2.bar_size[0] = 0x4000;
  chip::PciFunction c3 = function(vyr::kSubFunctionClass3);
  c3.bar_start[0] = 0x06410000, c3.bar_size[0] = 0x1000;
  // With BAR 0 at zero, describe_bars prints its error and aperture 8 stays invalid.
  chip::PciFunction c4 = function(vyr::kSubFunctionClass4);
  for (const chip::PciFunction& f : {c1, c2, c3, c4}) chip::pci_add(f);
  hk_pci_rescan();
}

// Bridge registers as the board's boot code leaves them.
void set_bridge_registers() {
  chip::reg_poke(kAperVideoSizeReg, 11);  // 64 MB
  // Base registers count in 64 KB units, so 0x04000000 is written as 0x0400.
  chip::reg_poke(kAperBridgeBaseReg, kBridgePhys >> 16);
  chip::reg_poke(kAperBridgeSizeReg, 10);  // 32 MB
  chip::reg_poke(kAperWindowBaseReg, chip::kHostBridgePhys >> 16);
  chip::reg_poke(kAperWindowSizeReg, 1);  // 64 KB
  // 0x60 << 16 is offset 0x600000 in the bridge, and code 1 below is 0x8000 << 1 = 64 KB.
  chip::reg_poke(10240, 0x0060);          // sub-window 14, left to the boot code
  chip::reg_poke(10244, 1);
  // The filler bits show what programming keeps: the base register must end as 0, while the size
  // register changes only its last digit, to 0x1234567B.
  chip::reg_poke(10272, 0xABCD1234);  // sub-window 15 before programming
  chip::reg_poke(10276, 0x12345675);
}

vyrtest::MachineOptions board(uint32_t device_word = vyr::kDeviceWordM433Rev1) {
  vyrtest::MachineOptions o;
  o.chip.device_word = device_word;
  o.before_load = add_functions;
  return o;
}

// Boots a simulated machine and plays the part of the core's start-up: it allocates the shared
// block, attaches the chip record and clears the process table. Mapping is left to each test.
class OsAperture : public ::testing::Test {
 protected:
  // Returns void because the ASSERT_ macros can only be used in functions that do.
  void boot(const vyrtest::MachineOptions& o = board()) {
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
    ASSERT_EQ(Os_Initialize(1), 1);
    set_bridge_registers();
    int existed = 0;
    core_ = static_cast<uint8_t*>(VyrCore_MemSharedAlloc("CoreSharedData", kCoreSharedSize, &existed));
    ASSERT_NE(core_, nullptr);
    // The user count is the first word of the shared block. A value of 1 makes this process the
    // first user, so the table is printed.
    users_ = reinterpret_cast<uint32_t*>(core_);
    *users_ = 1;
    record_ = reinterpret_cast<VyrChipRecord*>(core_ + kChipRecordAt);
    VyrCore_ApertureAttach(record_, users_);
    // The process table is static and outlives a test, so entries left from the previous one are
    // cleared here.
    std::memset(VyrCore_ProcessApertures(0), 0, sizeof(VyrProcessAperture) * kVyrApertures);
  }
  // The mappings are released while the machine still exists. The record is then detached, because
  // it points into the shared block that this test allocated.
  void TearDown() override {
    VyrCore_UnmapApertures();
    VyrCore_ApertureAttach(nullptr, nullptr);
    Os_Initialize(0);
    m_.reset();
  }
  const VyrProcessAperture& mine(int a) const { return VyrCore_ProcessApertures(0)[a]; }
  std::unique_ptr<vyrtest::TestMachine> m_;
  uint8_t* core_ = nullptr;
  uint32_t* users_ = nullptr;
  VyrChipRecord* record_ = nullptr;
};

uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Checks the three results of a first start in turn: the shared table, the bridge registers as
// left by the programming, and this process's own mappings with the printed table.
TEST_F(OsAperture, TheFirstProcessDescribesEveryAperture) {
  boot();
  ostest::ConsoleCapture console;
  ASSERT_EQ(VyrCore_MapApertures(1, 0), 1) << console.text();
  struct Case {
    int aperture;
    VyrSharedAperture shared;
  } cases[] = {
      {0, {chip::kRegWindowPhys, 0x10000, kAperMemory, 0}},
      {1, {0, 64u << 20, kAperMemory, 0}},
      {2, {kBridgePhys, 32u << 20, kAperMemory, 0}},
      {21, {chip::kHostBridgePhys, 0x10000, kAperMemory, 0}},
      // Sub-windows of the bridge, as programmed.
      {15, {kBridgePhys, 64u << 20, kAperSubWindow, 2}},
      {16, {kBridgePhys + 0x1000000, 16u << 20, kAperSubWindow, 2}},
      {17, {kBridgePhys + 0x1E00000, 2u << 20, kAperSubWindow, 2}},
      {18, {kBridgePhys + 0x1C00000, 2u << 20, kAperSubWindow, 2}},
      {19, {kBridgePhys, 0x8000, kAperSubWindow, 2}},
      {20, {kBridgePhys, 0x8000, kAperSubWindow, 2}},
      {14, {kBridgePhys + 0x600000, 0x10000, kAperSubWindow, 2}},  // read, not programmed
      // Behind the other functions: a 1 MB memory BAR (probe 0xFFF00000), an I/O BAR.
      {10, {0x06000000, 0x100000, kAperMemory, 0}},
      {11, {0x0000E000, 0x100, kAperIo, 0}},
      {12, {0x06200000, 0x10000, kAperMemory, 0}},
      {3, {0x06400000, 0x4000, kAperMemory, 0}},
      {7, {0x06410000, 0x1000, kAperMemory, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.aperture);
    const VyrSharedAperture& s = record_->apertures[k.aperture];
    EXPECT_EQ(s.phys, k.shared.phys);
    EXPECT_EQ(s.size, k.shared.size);
    EXPECT_EQ(s.access, k.shared.access);
    // The parent means something for sub-windows only; the other entries just hold the default 0.
    if (k.shared.access == kAperSubWindow) {
      EXPECT_EQ(s.parent, k.shared.parent);
    }
  }
  // No function of role 2 or 7 on this board; the class-4 BAR was never set.
  for (int a : {22, 13, 4, 5, 6, 8, 9}) EXPECT_EQ(record_->apertures[a].access, kAperInvalid) << a;
  // The class 4 function is present but has no address, which is reported and does not make the
  // start fail.
  EXPECT_TRUE(console.contains("\n** Error getting base addr for device 48a4 **"));

  // The bridge registers as programmed: bases in the low half, size codes.
  EXPECT_EQ(chip::reg_peek(10272), 0u);
  EXPECT_EQ(chip::reg_peek(10276), 0x1234567Bu);
  EXPECT_EQ(chip::reg_peek(10280), 0x100u);
  EXPECT_EQ(chip::reg_peek(10292), 6u);
  EXPECT_EQ(chip::reg_peek(10240), 0x60u) << "sub-window 14 is not programmed";

  // The process's table: direct apertures mapped, sub-windows inside their
  // parent's mapping, I/O space not mapped.
  for (int a : {0, 1, 2, 21, 10, 12, 3, 7}) {
    SCOPED_TRACE(a);
    EXPECT_NE(mine(a).VirtBase, nullptr);
    EXPECT_EQ(mine(a).access, kAperMemory);
    EXPECT_EQ(mine(a).size, record_->apertures[a].size);
  }
  EXPECT_EQ(mine(16).VirtBase, nullptr);
  // The distance in virtual addresses equals the physical one, base 0x100 in 64 KB units.
  EXPECT_EQ(mine(16).AperBase, static_cast<uint8_t*>(mine(2).AperBase) + 0x1000000);
  EXPECT_EQ(mine(16).access, kAperMemory);
  // An I/O aperture has no pages, and its AperBase keeps the port base. That is why the printed
  // line further down shows 0000e000 in that column.
  EXPECT_EQ(mine(11).VirtBase, nullptr);
  EXPECT_EQ(mine(11).access, kAperIo);
  EXPECT_STREQ(VyrCore_ApertureLabel(0, 21), "CoreAperture_00000015");

  // The first user prints the table.
  EXPECT_TRUE(console.contains("\nAper  PhysBase  Size      VirtBase  AperBase  Access"));
  char line[96];
  // The virtual addresses differ from run to run, so the expected line is built from the table
  // itself.
  std::snprintf(line, sizeof line, "\n00    18000000  00010000  %08x  %08x  MM", word_of(mine(0).VirtBase),
                word_of(mine(0).AperBase));
  EXPECT_TRUE(console.contains(line)) << console.text();
  EXPECT_TRUE(console.contains("\n11    0000e000  00000100  00000000  0000e000  IO"));
  // Aperture 22 is invalid, and invalid apertures are left out of the print.
  EXPECT_FALSE(console.contains("\n22    "));
}

// Writes through one view and reads through the other, to show that both reach the same memory and
// not a copy.
TEST_F(OsAperture, UserMappingsAliasTheKernelsView) {
  boot();
  ASSERT_EQ(VyrCore_MapApertures(1, 0), 1);
  // Video memory: the user's aperture 1 and the kernel's frame-buffer mapping.
  auto* video = static_cast<volatile uint32_t*>(mine(1).AperBase);
  // Word index 0x40 is byte offset 0x100, where the kernel's view is read next.
  video[0x40] = 0x11223344;
  EXPECT_EQ(*reinterpret_cast<const volatile uint32_t*>(vyr_dev.fb_base + 0x100), 0x11223344u);
  // 0x3FFFFFF is the last byte of the 64 MB, so the mapping is shown to reach the end of the
  // aperture.
  const_cast<volatile uint8_t*>(vyr_dev.fb_base)[0x3FFFFFF] = 0x5A;
  EXPECT_EQ(static_cast<volatile uint8_t*>(mine(1).AperBase)[0x3FFFFFF], 0x5A);
  // Registers, through the accessors, both ways.
  chip::write32(static_cast<uint8_t*>(mine(0).AperBase) + 0x7A38, 0xCAFE0001);
  EXPECT_EQ(chip::reg_peek(0x7A38), 0xCAFE0001u);
  chip::reg_poke(0x7A3C, 0x0BADF00D);
  EXPECT_EQ(chip::read32(static_cast<uint8_t*>(mine(0).AperBase) + 0x7A3C), 0x0BADF00Du);
  // A function's window and a sub-window inside the bridge aperture.
  static_cast<volatile uint8_t*>(mine(10).AperBase)[0x10] = 0x6B;
  EXPECT_EQ(chip::kernel_view(0x06000010, 1)[0], 0x6B);
  // Aperture 17 has no mapping of its own, so this write goes through the bridge's mapping at
  // offset 0x1E00000 + 4.
  static_cast<volatile uint8_t*>(mine(17).AperBase)[4] = 0x7C;
  EXPECT_EQ(chip::kernel_view(kBridgePhys + 0x1E00004, 1)[0], 0x7C);

  EXPECT_EQ(VyrCore_UnmapApertures(), 1);
  // Apertures 16 and 17 had nothing to unmap, but their addresses lay inside aperture 2's mapping,
  // so they have to become invalid with it.
  for (int a : {0, 1, 2, 21, 10, 16, 17}) EXPECT_EQ(mine(a).access, kAperInvalid) << a;
  EXPECT_EQ(mine(11).access, kAperIo) << "I/O space was never mapped";
}

struct SecondCtx {
  uint32_t aperture16;  // the child's AperBase of 16 minus its AperBase of 2
};

// Runs in the child process and reports by return value: 10 for the shared block, 11 for mapping,
// 12 for a missing mapping, 13 for a wrong identity, 0 for success.
int second_process_maps(void* p) {
  auto* ctx = static_cast<SecondCtx*>(p);
  Os_HostForgetDevice();
  int existed = 0;
  auto* core = static_cast<uint8_t*>(VyrCore_MemSharedAlloc("CoreSharedData", kCoreSharedSize, &existed));
  // The block must already exist; a fresh one would hold no aperture table to map from.
  if (!core || existed != 1) return 10;
  auto* users = reinterpret_cast<uint32_t*>(core);
  *users = 2;
  VyrCore_ApertureAttach(reinterpret_cast<VyrChipRecord*>(core + kChipRecordAt), users);
  std::memset(VyrCore_ProcessApertures(0), 0, sizeof(VyrProcessAperture) * kVyrApertures);
  // With `first` zero the shared table is not rebuilt and the bridge is not programmed; the main
  // row, which a first process skips in this loop, is mapped here.
  if (VyrCore_MapApertures(0, 0) != 1) return 11;
  const VyrProcessAperture* t = VyrCore_ProcessApertures(0);
  if (!t[0].VirtBase || !t[1].VirtBase || !t[10].VirtBase) return 12;
  // The parent's and the child's addresses may differ, so only the distance between two apertures
  // is handed back.
  ctx->aperture16 = word_of(t[16].AperBase) - word_of(t[2].AperBase);
  // The parent looks for this byte through the kernel's frame-buffer view after the child has
  // ended.
  static_cast<volatile uint8_t*>(t[1].AperBase)[0x200] = 0x99;
  if (chip::read32(static_cast<uint8_t*>(t[0].AperBase) + 0xF00) !=
      (uint32_t{vyr::kDeviceM433} << 16 | vyr::kPciVendorId))
    return 13;
  VyrCore_UnmapApertures();
  return 0;
}

TEST_F(OsAperture, ASecondProcessMapsTheSharedTableAndLeavesTheBridgeAlone) {
  boot();
  ASSERT_EQ(VyrCore_MapApertures(1, 0), 1);
  // Marker values that a second programming would destroy: the base register would become 0x100
  // and the size register 0xBEEF0009.
  chip::reg_poke(10280, 0xDEAD0000);
  chip::reg_poke(10284, 0xBEEF0000);
  // The context comes from hk_kmalloc and not from the stack, so that the parent can read what the
  // child stored in it.
  auto* ctx = static_cast<SecondCtx*>(hk_kmalloc(sizeof(SecondCtx)));
  ctx->aperture16 = 0;
  EXPECT_EQ(vyrtest::run_in_child(second_process_maps, ctx), 0);
  EXPECT_EQ(ctx->aperture16, 0x1000000u);
  EXPECT_EQ(vyr_dev.fb_base[0x200], 0x99);
  EXPECT_EQ(chip::reg_peek(10280), 0xDEAD0000u) << "the bridge registers are left alone";
  EXPECT_EQ(chip::reg_peek(10284), 0xBEEF0000u);
  EXPECT_EQ(record_->apertures[16].phys, kBridgePhys + 0x1000000) << "the shared table is unchanged";
  hk_kfree(ctx);
  hk_reap_dead_processes();
}

TEST_F(OsAperture, ASubWindowNeedsItsParentMapped) {
  boot();
  // The shared entries are written by hand, without VyrCore_MapApertures, so that single cases of
  // VyrCore_MapAperture can be set up one by one.
  record_->apertures[2] = {kBridgePhys, 32u << 20, kAperInvalid, 0};
  record_->apertures[16] = {kBridgePhys + 0x1000000, 16u << 20, kAperSubWindow, 2};
  record_->apertures[19] = {kBridgePhys, 0, kAperSubWindow, 2};
  // Aperture 2 is not mapped yet, so there is no address to place the sub-window in. The same call
  // succeeds below once its parent is mapped.
  EXPECT_EQ(VyrCore_MapAperture(0, 16), 0);
  EXPECT_EQ(mine(16).access, kAperInvalid);
  EXPECT_EQ(VyrCore_MapAperture(0, 19), 1) << "an empty sub-window needs nothing";
  record_->apertures[2].access = kAperMemory;
  ASSERT_EQ(VyrCore_MapAperture(0, 2), 1);
  EXPECT_EQ(VyrCore_MapAperture(0, 16), 1);
  EXPECT_EQ(mine(16).AperBase, static_cast<uint8_t*>(mine(2).AperBase) + 0x1000000);
  // A direct aperture at physical 0 is only ever video memory.
  record_->apertures[3] = {0, 0x1000, kAperMemory, 0};
  // The call succeeds but maps nothing, as the null VirtBase shows.
  EXPECT_EQ(VyrCore_MapAperture(0, 3), 1);
  EXPECT_EQ(mine(3).VirtBase, nullptr);
  // A base inside a page: the mapping starts on the page, AperBase on the byte.
  record_->apertures[7] = {0x06410010, 0x1000, kAperMemory, 0};
  // The range asked for is 0x06410000 with 0x2000 bytes: 0x10 bytes of offset plus 0x1000 of size,
  // rounded up to whole pages.
  ASSERT_EQ(VyrCore_MapAperture(0, 7), 1);
  EXPECT_EQ(word_of(mine(7).AperBase) - word_of(mine(7).VirtBase), 0x10u);
  // Nothing behind the address: the entry becomes invalid.
  record_->apertures[8] = {0x30000000, 0x1000, kAperMemory, 0};
  EXPECT_EQ(VyrCore_MapAperture(0, 8), 0);
  EXPECT_EQ(mine(8).access, kAperInvalid);
  EXPECT_EQ(VyrCore_MapAperture(1, 2), 0) << "one chip";
  // 23 is kVyrApertures, the first index past the table.
  EXPECT_EQ(VyrCore_MapAperture(0, 23), 0);
  EXPECT_EQ(VyrCore_MapApertures(1, kVyrBoardIndexes), 0) << "no such board";
}

// The chip that is simulated, the device-list column used for it, and whether the two fit.
struct BoardCase {
  uint32_t device_word;
  int board_index;
  int result;
};

class OsApertureBoards : public OsAperture, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(OsApertureBoards, TheRegisterWindowIsFoundByTheMainFunctionsIdentity) {
  boot(board(GetParam().device_word));
  EXPECT_EQ(VyrCore_MapApertures(1, GetParam().board_index), GetParam().result);
  // After a failed search the shared entry must be invalid too, not only the process's own, since
  // other processes map from it.
  EXPECT_EQ(record_->apertures[0].access, GetParam().result ? kAperMemory : kAperInvalid);
  EXPECT_EQ(mine(0).VirtBase != nullptr, GetParam().result == 1) << "a wrong window is unmapped again";
}

// Columns 0 and 7 both expect the M433 and column 6 the M423. In the last case an M423 is started
// with column 0, so the identity read back does not match and the start fails.
INSTANTIATE_TEST_SUITE_P(Boards, OsApertureBoards,
                         ::testing::Values(BoardCase{vyr::kDeviceWordM433Rev1, 0, 1},
                                           BoardCase{vyr::kDeviceWordM433Rev1, 7, 1},
                                           BoardCase{0x10000u | vyr::kDeviceM423, 6, 1},
                                           BoardCase{0x10000u | vyr::kDeviceM423, 0, 0}));

// Uses no fixture and boots no machine: without a record the calls return before they reach any
// hardware.
TEST(OsApertureAlone, NothingIsMappedWithoutTheSharedRecord) {
  VyrCore_ApertureAttach(nullptr, nullptr);
  EXPECT_EQ(VyrCore_MapApertures(1, 0), 0);
  EXPECT_EQ(VyrCore_MapAperture(0, 1), 0);
  // There is one chip, so index 1 is already out of range.
  EXPECT_EQ(VyrCore_ProcessApertures(1), nullptr);
}

}  // namespace
