// The module frame: loading on the modelled PCI bus, the character device,
// /proc, prints and register access.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/module/lld_module.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"

namespace {

using vyrtest::MachineOptions;
using vyrtest::TestMachine;

// Value-initialisation leaves the other BARs zero, so a function built here offers a single memory
// region, BAR 0, beside its ids, revision and interrupt line.
chip::PciFunction function(uint16_t vendor, uint16_t device, uint32_t bar0, uint32_t size0) {
  chip::PciFunction f{};
  f.vendor = vendor;
  f.device = device;
  f.revision = 1;
  f.irq_line = 65;
  f.bar_start[0] = bar0;
  f.bar_size[0] = size0;
  return f;
}

TEST(ModuleLoad, PrintsItsLinesAndRegistersTheDevice) {
  MachineOptions o;
  // The lines expected below are suppressed at the default level 0, so the module is loaded with
  // the level raised to 7.
  o.hwaccess_params = "debug=7";
  TestMachine m(o);
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m.load_result(), 0);
  EXPECT_TRUE(hk_log_contains("hwaccess: generated on "));
  EXPECT_TRUE(hk_log_contains("hwaccess: Device 4884 (H"));
  EXPECT_TRUE(hk_log_contains("hwaccess: regbase = 0x18000000, reglength = 0x10000, mapped @ 0x"));
  EXPECT_TRUE(hk_log_contains("hwaccess: hbregbase = 0x1a000000, reglength = 0x10000"));
  EXPECT_TRUE(hk_log_contains("hwaccess: fb_base = 0x0, fb_length = 0x10000000"));
  EXPECT_TRUE(hk_log_contains("hwaccess: chip_id = 0x14884\n"));
  EXPECT_TRUE(hk_log_contains("hwaccess: Major device number is "));
  EXPECT_TRUE(hk_log_contains("\nBOOTSTAGE30:"));
  EXPECT_EQ(lld_GetChipId(0), 0x14884u);
  // One chip is present, at index 0; asking for index 1 yields 0 rather than a stale or repeated
  // id.
  EXPECT_EQ(lld_GetChipId(1), 0u);
  EXPECT_EQ(lld_GetVersion(), 0x36FF0003u);
  EXPECT_TRUE(hk_irq_registered(65));
  EXPECT_TRUE(hk_irq_registered(97));
  EXPECT_EQ(lld_GetLldInfoPtr(0), &vyr_dev.info);
  EXPECT_EQ(vyr_dev.info.minus_one, -1);
  EXPECT_EQ(vyr_dev.info.one, 1u);
  EXPECT_EQ(vyr_dev.info.ref_freq, 54000000u);
}

TEST(ModuleLoad, DebugLevelZeroSuppressesEveryPrintButTheBootStage) {
  TestMachine m;  // no debug parameter: level 0
  ASSERT_EQ(m.load_result(), 0);
  EXPECT_FALSE(hk_log_contains("hwaccess: chip_id"));
  EXPECT_FALSE(hk_log_contains("generated on"));
  EXPECT_TRUE(hk_log_contains("\nBOOTSTAGE30:"));
  // A return of 0 means nothing was printed; the later check for a positive result at level 7
  // shows the same call printing once the level is raised.
  for (int level = 1; level <= 7; ++level) EXPECT_EQ(lld_print(level, "x%d\n", level), 0);
  EXPECT_EQ(hwaccess_set_debug_level(0xFFFFFFFFu), 0u);  // level -1 prints everything
  EXPECT_GT(lld_print(7, "shown %d\n", 7), 0);
  EXPECT_TRUE(hk_log_contains("shown 7\n"));
}

TEST(ModuleLoad, BootStageCountsMillisecondsSincePowerOn) {
  MachineOptions o;
  // With a manual clock, time moves only when the test advances it. The module is held back from
  // the machine's own start so that its load happens after the clock has been set.
  o.manual_clock = true;
  o.load_hwaccess = false;
  TestMachine m(o);
  ASSERT_TRUE(m.ok());
  // The clock is advanced by a difference, not set to a value, so the time that has already passed
  // is subtracted. Load then starts at exactly 1234 ms.
  pc::advance(1234ull * 1000000ull - pc::now_ns());  // 1234 ms after power-on
  ASSERT_EQ(board::load_module_file("/KOVA/hwaccess.ko", ""), 0);
  EXPECT_TRUE(hk_log_contains("\nBOOTSTAGE30:1234ms\n"));
}

TEST(ModuleLoad, NoChipFailsWithNoSuchDevice) {
  MachineOptions o;
  o.hwaccess_params = "debug=3";
  // The hook runs before the module loads, so the bus can still be changed. The only function left
  // has a known device id under a foreign vendor, which shows that the device id alone is not
  // enough for a match.
  o.before_load = [] {
    chip::pci_clear();
    chip::pci_add(function(0x1234, vyr::kDeviceM433, chip::kRegWindowPhys, chip::kRegWindowSize));
    // The kernel side keeps its own view of the bus; the rescan brings it in line with the
    // functions just replaced.
    hk_pci_rescan();
  };
  TestMachine m(o);
  // -19 is -ENODEV.
  EXPECT_EQ(m.load_result(), -19);
  EXPECT_TRUE(hk_log_contains("hwaccess: No VYR PCI devices were found. Unloading module.\n"));
}

// Two main functions, with a sub-function before, between and after them.
void two_chips() {
  chip::pci_clear();
  // The order of these calls is the order of the scan, and the selection tests depend on it: a
  // sub-function is mapped only when it comes after the main function that was taken.
  chip::pci_add(function(vyr::kPciVendorId, vyr::kSubFunctionClass3, 0x18008000, 0x1000));  // before: ignored
  chip::pci_add(function(vyr::kPciVendorId, vyr::kDeviceM423, chip::kRegWindowPhys, chip::kRegWindowSize));
  // The BAR deliberately starts 0x10 into a page and is shorter than one, which gives the window
  // test its rounding case.
  chip::pci_add(function(vyr::kPciVendorId, vyr::kSubFunctionClass4, 0x18009010, 0x20));
  // Both main functions name the same register window, so the load finds working registers
  // whichever of them is selected.
  chip::pci_add(function(vyr::kPciVendorId, vyr::kDeviceM433, chip::kRegWindowPhys, chip::kRegWindowSize));
  chip::pci_add(function(vyr::kPciVendorId, vyr::kSubFunctionClass2, 0x1800A000, 0x1000));
  hk_pci_rescan();
}

// One way of choosing a card, with the device id that should be taken and which sub-function
// windows should then be mapped.
struct CardCase {
  const char* params;
  uint16_t taken;
  bool window3;  // the class-2 function after the second main function
  bool window8;  // the class-4 function between the main functions
};

class CardSelection : public ::testing::TestWithParam<CardCase> {};

// Loads with both main functions on the bus and checks the choice through the windows as well as
// the id. With card=1 the scan passes M423 and the class-4 function, takes M433 and then maps the
// class-2 function, so window 3 is set and window 8 stays null.
TEST_P(CardSelection, TakesTheRightMainFunction) {
  MachineOptions o;
  o.hwaccess_params = GetParam().params;
  o.before_load = two_chips;
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  // A null device ends the test here, before the next line reads through the pointer.
  ASSERT_NE(vyr_dev.pci_dev, nullptr);
  EXPECT_EQ(vyr_dev.pci_dev->device, GetParam().taken);
  EXPECT_EQ(vyr_dev.windows[7].base, nullptr) << "a function met before the main one is not mapped";
  EXPECT_EQ(vyr_dev.windows[3].base != nullptr, GetParam().window3);
  EXPECT_EQ(vyr_dev.windows[8].base != nullptr, GetParam().window8);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardSelection,
                         ::testing::Values(
                             // The first main function; the second ends the scan.
                             CardCase{"", vyr::kDeviceM423, false, true},
                             CardCase{"card=0", vyr::kDeviceM423, false, true},
                             // card 1 skips the first main function.
                             CardCase{"card=1", vyr::kDeviceM433, true, false},
                             // card = a device id takes that function.
                             CardCase{"card=0x4884", vyr::kDeviceM433, true, false}));

TEST(ModuleLoad, WindowsCoverTheBarPages) {
  MachineOptions o;
  o.before_load = two_chips;
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  // BAR 0x18009010..0x1800902F: page 0x18009000, length rounded to a page.
  const lld_window& w = vyr_dev.windows[8];
  ASSERT_NE(w.base, nullptr);
  // The base is the start of the mapped page and the address is the BAR's first byte: 0x18009010 -
  // 0x18009000 = 0x10.
  EXPECT_EQ(w.addr - w.base, 0x10);
  // The region ends at 0x18009030, so offset 0x10 plus size 0x20 is 0x30 bytes, rounded up to one
  // page of 0x1000.
  EXPECT_EQ(w.length, 0x1000u);
  uint32_t phys = 0;
  ASSERT_TRUE(chip::phys_of(w.addr, &phys));
  EXPECT_EQ(phys, 0x18009010u);
  EXPECT_EQ(vyr_dev.info.window8, w.addr);
}

// An operations table with every entry null, enough to occupy a major number. It has static
// storage, so a pointer to it stays valid after the registering lambda returns.
const hk_file_operations kNoOps = {};

TEST(ModuleLoad, ARegistrationFailureFailsTheLoadAndALaterLoadWorks) {
  MachineOptions o;
  o.hwaccess_params = "debug=3";
  o.before_load = [] {
    char name[8] = "busy0";
    // Major 0 asks for a free number. Character 4 is the digit, so the names run from busy0 to
    // busy7, and these eight registrations use up the numbers available.
    for (int i = 0; i < 8; ++i, ++name[4]) hk_register_chrdev(0, name, &kNoOps);  // no major left
  };
  TestMachine m(o);
  EXPECT_EQ(m.load_result(), -EBUSY);
  EXPECT_TRUE(hk_log_contains("hwaccess: Error registering device: -16\n"));
  EXPECT_FALSE(hk_module_loaded("hwaccess"));
  // The failed load must leave no device behind, or the later load would start from stale state.
  EXPECT_EQ(vyr_dev.pci_dev, nullptr);
  // busy0 was registered first and holds major 254. Giving back this one number is enough for the
  // next load to succeed.
  ASSERT_EQ(hk_unregister_chrdev(254, "busy0"), 0);
  EXPECT_EQ(board::load_module_file("/KOVA/hwaccess.ko", ""), 0);
  EXPECT_EQ(lld_GetChipId(0), 0x14884u);
}

// The rows vary one input at a time from the first: 0x10000000 in the first register halves 64 MiB
// to 32, and bit 7 of the second doubles it to 128. The last row works out as 8 x 256 x 1024 x 2 =
// 4 MiB.
TEST(ModuleFrame, FrameBufferLengthFromMemoryConfiguration) {
  struct Case {
    uint32_t r840, r848, length;
  } cases[] = {
      {0x00000000, 0x29, 64u << 20},          // 64-bit bus
      {0x10000000, 0x29, 32u << 20},          // 32-bit bus
      {0x00000000, 0x29 | 0x80, 128u << 20},  // doubled
      {0x70000000, 0x29, 0},                  // no video memory
      {0x00000000, 0x00, 8u << 8 << 10 << 1},
  };
  for (const Case& c : cases) EXPECT_EQ(lld_fb_length(c.r840, c.r848), c.length) << std::hex << c.r840 << " " << c.r848;
}

// Main functions are class 0 and numbered sub-functions have their own class. The id 0xFFFF gets
// 5, apart from an unrecognised id such as 0x1234, which gets 6.
TEST(ModuleFrame, DeviceIdClasses) {
  EXPECT_EQ(lld_device_id_class(vyr::kDeviceM433), 0);
  EXPECT_EQ(lld_device_id_class(vyr::kDeviceM423), 0);
  EXPECT_EQ(lld_device_id_class(vyr::kDevice4886), 0);
  EXPECT_EQ(lld_device_id_class(vyr::kSubFunctionClass1), 1);
  EXPECT_EQ(lld_device_id_class(0xFFFF), 5);
  EXPECT_EQ(lld_device_id_class(0x1234), 6);
}

TEST(ModuleFrame, ProcEntryCountsEveryReadButAnswersOnlyLargeOnes) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  char buf[128];
  // 79 bytes is one below the smallest request that gets an answer. The read returns nothing but
  // is still counted, which is why the next one reports 2.
  EXPECT_EQ(hk_proc_read("hwaccess", buf, 79), 0);
  int n = hk_proc_read("hwaccess", buf, 80);
  ASSERT_GT(n, 0);
  // The string is built from the returned length, so the check does not depend on a terminator in
  // the buffer.
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "count 2\n");
}

// After the unload the interrupt, the /proc entry and the device node must all stop answering. The
// second load and open then show that nothing left registered blocks a fresh start.
TEST(ModuleFrame, UnloadRemovesTheDeviceAndItsEntries) {
  MachineOptions o;
  o.hwaccess_params = "debug=5";
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  ASSERT_EQ(board::delete_module("hwaccess"), 0);
  EXPECT_TRUE(hk_log_contains("hwaccess: Shutting down module.\n"));
  EXPECT_FALSE(hk_irq_registered(65));
  char buf[128];
  EXPECT_EQ(hk_proc_read("hwaccess", buf, sizeof buf), -ENOENT);
  EXPECT_LT(hd::open("/dev/hwaccess0", O_RDWR), 0);
  EXPECT_EQ(vyr_dev.pci_dev, nullptr);
  // It loads again.
  EXPECT_EQ(board::load_module_file("/KOVA/hwaccess.ko", ""), 0);
  int fd = hd::open("/dev/hwaccess0", O_RDWR);
  EXPECT_GE(fd, 0);
  hd::close(fd);
}

TEST(DeviceFile, OpenOnlyMinorZero) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  EXPECT_LT(hd::open("/dev/hwaccess1", O_RDWR), 0);
  // The error is read straight after the failed open, before another call can overwrite it.
  EXPECT_EQ(errno, ENODEV);
  int fd = hd::open("/dev/hwaccess0", O_RDWR);
  ASSERT_GE(fd, 0);
  // The count follows open descriptors, not processes: two opens from this one process make 2, and
  // the client list is empty again only after both are closed.
  EXPECT_EQ(vyr_dev.open_count, 1);
  int fd2 = hd::open("/dev/hwaccess0", O_RDWR);
  EXPECT_EQ(vyr_dev.open_count, 2);
  hd::close(fd2);
  hd::close(fd);
  EXPECT_EQ(vyr_dev.open_count, 0);
  EXPECT_EQ(vyr_dev.info.clients, nullptr);
}

TEST(DeviceFile, MappingsOfOnePhysicalPageAlias) {
  MachineOptions o;
  o.hwaccess_params = "debug=7";
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open("/dev/hwaccess0", O_RDWR);
  ASSERT_GE(fd, 0);
  // Video memory page at 1 MiB, mapped twice by the user and once by the kernel.
  auto* a = static_cast<volatile uint32_t*>(hd::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x100000));
  // The mmap offset is a physical address. The first mapping covers 0x100000-0x101FFF and this one
  // starts at 0x101000, so they share the second page.
  auto* b = static_cast<volatile uint32_t*>(hd::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x101000));
  ASSERT_NE(a, MAP_FAILED);
  ASSERT_NE(b, MAP_FAILED);
  EXPECT_TRUE(hk_log_contains("hwaccess: Mapping for PhysAddr 100000 succeeded\n"));
  EXPECT_TRUE(hk_log_contains("hwaccess: mapping++\n"));
  // Element 1024 of 4-byte words is byte 4096, physical 0x101000, which is the first word of the
  // other mapping.
  a[1024] = 0xCAFEF00D;  // second page of a
  EXPECT_EQ(b[0], 0xCAFEF00Du);
  // Video memory starts at physical 0, so the physical address serves directly as the offset from
  // the kernel's base. The volatile pointers force each check to read memory again.
  auto* k = reinterpret_cast<volatile uint32_t*>(vyr_dev.fb_base + 0x101000);
  EXPECT_EQ(*k, 0xCAFEF00Du);
  *k = 0x12345678;
  EXPECT_EQ(a[1024], 0x12345678u);
  // Registers through a user mapping reach the chip's behaviour (0xF00 is read-only).
  auto* regs =
      static_cast<volatile uint8_t*>(hd::mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x18000000));
  ASSERT_NE(regs, MAP_FAILED);
  chip::write32(regs + 0xF00, 0);
  // The zero just written has no effect: the register still reads the device id in its upper half
  // and the vendor id in its lower half.
  EXPECT_EQ(chip::read32(regs + 0xF00), static_cast<uint32_t>(vyr::kDeviceM433) << 16 | vyr::kPciVendorId);
  // Unmapping is what produces the "mapping--" line checked next. The cast only removes volatile,
  // which munmap's parameter does not accept.
  EXPECT_EQ(hd::munmap(const_cast<uint32_t*>(b), 4096), 0);
  EXPECT_TRUE(hk_log_contains("hwaccess: mapping--\n"));
  hd::close(fd);
}

TEST(DeviceFile, MappingOutsideTheChipFails) {
  MachineOptions o;
  o.hwaccess_params = "debug=5";
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open("/dev/hwaccess0", O_RDWR);
  ASSERT_GE(fd, 0);
  // 0x30000000 lies beyond video memory, which ends at 0x10000000, and beyond the register windows
  // at 0x18000000 and 0x1A000000.
  void* p = hd::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0x30000000);
  EXPECT_EQ(p, MAP_FAILED);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_TRUE(hk_log_contains("hwaccess: Mapping for PhysAddr 30000000 failed\n"));
  // Physical address 0 is reported and still mapped.
  void* z = hd::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  EXPECT_NE(z, MAP_FAILED);
  EXPECT_TRUE(hk_log_contains("hwaccess: mmap physical address 0x0 \n"));
  hd::close(fd);
}

// ---- Atomic register access ----

TEST(AtomicAccess, HeaderWithLowBitsSetIsRefusedAndTouchesNothing) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  chip::reg_poke(0x100, 0x11111111);
  // The first entry is a header: the number of entries that follow, shifted left by 4, with the
  // low four bits zero. The loop tries all 15 nonzero patterns, for example 0x11 for one entry
  // with low bits 1.
  for (uint32_t low = 1; low < 16; ++low) {
    lld_atomic_entry e[2] = {{(1u << 4) | low, 0, 0}, {(0x100u << 4) | 2, 0xDEADBEEF, 0}};
    EXPECT_EQ(lld_atomic_reg_access(&vyr_dev.info, e), -22);
  }
  // The refused lists each carried a write of 0xDEADBEEF to 0x100. The old value shows that the
  // header is checked before an entry is carried out.
  EXPECT_EQ(chip::reg_peek(0x100), 0x11111111u);
  // A header that announces no entries is valid and succeeds without doing anything.
  lld_atomic_entry none[1] = {{0, 0, 0}};
  EXPECT_EQ(lld_atomic_reg_access(&vyr_dev.info, none), 0);
}

TEST(AtomicAccess, OperationsInOrder) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // From 0xF0F0F0F0, the or gives F0F0F0FF, the and F0F000FF, the xor F0F000FE, and the mask with
  // its or value F0F012FE. Byte 0x201 then reads 0x12, and the 16-bit write at 0x202 replaces the
  // upper half, giving ABCD12FE.
  chip::reg_poke(0x200, 0xF0F0F0F0);
  // clang-format off
  lld_atomic_entry e[] = {
      {10u << 4, 0, 0},
      {(0x200u << 4) | 1, 0, 0},                 // read
      {(0x200u << 4) | 3, 0x0000000F, 0},        // or
      {(0x200u << 4) | 4, 0xFFFF00FF, 0},        // and
      {(0x200u << 4) | 5, 0x00000001, 0},        // xor
      {(0x200u << 4) | 6, 0x00001200, 0xFFFF00FF},  // and mask, or value
      {(0x201u << 4) | 8, 0, 0},                 // read 8 bits at byte 0x201
      {(0x202u << 4) | 11, 0xABCD, 0},           // write 16 bits
      {(0x200u << 4) | 10, 0, 0},                // read 16 bits
      {(0x204u << 4) | 2, 0x55, 0},              // write
      {(0x204u << 4) | 13, 0x66, 0},             // nothing
  };
  // clang-format on
  ASSERT_EQ(lld_atomic_reg_access(&vyr_dev.info, e), 0);
  // A read puts its result in the value field of the caller's own entry. This one ran first, so it
  // holds the register as it was before the later changes.
  EXPECT_EQ(e[1].value, 0xF0F0F0F0u);
  EXPECT_EQ(chip::reg_peek(0x200), 0xABCD12FEu);
  EXPECT_EQ(e[6].value, 0x12u);
  EXPECT_EQ(e[8].value, 0x12FEu);
  // The last operation carries 0x66 but must leave the register at the 0x55 written just before.
  EXPECT_EQ(chip::reg_peek(0x204), 0x55u);
}

TEST(AtomicAccess, OffsetsOutsideTheWindowAreRefused) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // 0x10000 is the first byte past the 64 KiB register window; 0xFFFC, tried next, is the last
  // aligned 32-bit word inside it.
  lld_atomic_entry e[] = {{1u << 4, 0, 0}, {(0x10000u << 4) | 2, 1, 0}};
  EXPECT_EQ(lld_atomic_reg_access(&vyr_dev.info, e), -22);
  lld_atomic_entry last[] = {{1u << 4, 0, 0}, {(0xFFFCu << 4) | 2, 7, 0}};
  EXPECT_EQ(lld_atomic_reg_access(&vyr_dev.info, last), 0);
  EXPECT_EQ(chip::reg_peek(0xFFFC), 7u);
}

TEST(AtomicAccess, MicrocodeHandshakeWrite) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // The engine's RAM window: a write with bit 31 stores a byte; location 8
  // bit 0 reports the engine ready.
  struct Ram {
    uint8_t bytes[1024];
    uint32_t selected;
    uint32_t writes_at_ready;
  };
  // The behaviour installed below keeps a pointer to this record, so it must outlive the test
  // body. Being static it also keeps its contents between runs, hence the clearing.
  static Ram ram;
  std::memset(&ram, 0, sizeof ram);
  chip::set_behaviour(
      chip::kRegWindowPhys + 0x7A20,
      [](void* ctx, uint32_t, uint32_t*) -> uint32_t {
        auto* r = static_cast<Ram*>(ctx);
        // Bit 0 of location 8 reads as set whatever was stored there, so the engine is ready at
        // the first poll.
        return r->bytes[r->selected] | (r->selected == 8 ? 1u : 0u);
      },
      [](void* ctx, uint32_t, uint32_t* stored, uint32_t v, uint32_t) {
        auto* r = static_cast<Ram*>(ctx);
        // Bits 8-17 of the written word select the location; the mask keeps it below 1024, inside
        // the array. Without bit 31 the write only selects what the next read returns: 0x80000901
        // would store 1 at location 9, while 0x00000800 selects location 8.
        r->selected = (v >> 8) & 0x3FF;
        if (v & 0x80000000u) r->bytes[r->selected] = static_cast<uint8_t>(v);
        *stored = v;
      },
      &ram);
  // Operation 7 is a register write wrapped in the handshake with the engine.
  lld_atomic_entry e[] = {{1u << 4, 0, 0}, {(0x3000u << 4) | 7, 0x77, 0}};
  ASSERT_EQ(lld_atomic_reg_access(&vyr_dev.info, e), 0);
  EXPECT_EQ(chip::reg_peek(0x3000), 0x77u);
  EXPECT_EQ(ram.bytes[9], 0);  // released again
  EXPECT_EQ(lld_getMCERAMLocation(&vyr_dev.info, 8) & 1u, 1u);
}

TEST(AtomicAccess, AMicrocodeEngineThatNeverAnswersIsPolledAtMost301Times) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // The engine's RAM window with location 8 that answers ready only at the
  // read given (0: never); the reads of location 8 are counted.
  struct Ram {
    uint32_t selected;
    uint32_t reads_of_8;
    uint32_t ready_at;
  };
  static Ram ram;
  chip::set_behaviour(
      chip::kRegWindowPhys + 0x7A20,
      [](void* ctx, uint32_t, uint32_t*) -> uint32_t {
        auto* r = static_cast<Ram*>(ctx);
        // Reads of other locations answer 0 and are not counted, so the total is the number of
        // polls alone.
        if (r->selected != 8) return 0;
        ++r->reads_of_8;
        // A ready_at of 0 needs its own test, since every count would otherwise satisfy the
        // comparison and the engine would be ready at once.
        return r->ready_at != 0 && r->reads_of_8 >= r->ready_at ? 1u : 0u;
      },
      [](void* ctx, uint32_t, uint32_t* stored, uint32_t v, uint32_t) {
        static_cast<Ram*>(ctx)->selected = (v >> 8) & 0x3FF;
        *stored = v;
      },
      &ram);
  // The rows sit on both sides of the limit: an engine that never answers costs 301 reads, one
  // that answers at the 301st costs the same, and earlier answers stop the polling at once.
  const struct {
    uint32_t ready_at, reads;
  } cases[] = {{0, 301}, {301, 301}, {1, 1}, {300, 300}};
  for (const auto& c : cases) {
    // The counter restarts for each case. Assigning to the record keeps its address, so the
    // installed behaviour still sees it.
    ram = {0, 0, c.ready_at};
    // The value differs per case (0x55, 0x182, 0x56, 0x181), so a value left by the previous case
    // cannot pass for a new write.
    lld_atomic_entry e[] = {{1u << 4, 0, 0}, {(0x3000u << 4) | 7, 0x55 + c.ready_at, 0}};
    ASSERT_EQ(lld_atomic_reg_access(&vyr_dev.info, e), 0);
    EXPECT_EQ(ram.reads_of_8, c.reads) << "ready at read " << c.ready_at;
    EXPECT_EQ(chip::reg_peek(0x3000), 0x55u + c.ready_at) << "the write goes ahead";
  }
}

TEST(AtomicAccess, EntriesOutsideTheCallersMemoryAreRefused) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  // Address 16 is not null but is not mapped either, so the copy from the caller fails with -14,
  // -EFAULT.
  EXPECT_EQ(lld_atomic_reg_access(&vyr_dev.info, reinterpret_cast<void*>(16)), -14);
  // Kernel memory is not the caller's either.
  EXPECT_EQ(lld_atomic_reg_access(&vyr_dev.info, &vyr_dev), -14);
}

TEST(RegisterAccess, ExportedReadAndWrite) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  lld_WriteReg32(0, 0x400, 0x1234);
  EXPECT_EQ(lld_ReadReg32(0, 0x400), 0x1234u);
  // The peek looks at the chip model directly, which shows that the write reached the register and
  // not just a value the read function would return.
  EXPECT_EQ(chip::reg_peek(0x400), 0x1234u);
  // A write to an absent chip must be dropped, not redirected to chip 0, whose register is read
  // back next.
  lld_WriteReg32(1, 0x400, 0x9999);  // no such chip
  EXPECT_EQ(lld_ReadReg32(0, 0x400), 0x1234u);
  EXPECT_EQ(lld_ReadReg32(0, 0xF00), static_cast<uint32_t>(vyr::kDeviceM433) << 16 | vyr::kPciVendorId);
}

TEST(RegisterAccess, InvalidDevicePointersArePrinted) {
  MachineOptions o;
  o.hwaccess_params = "debug=3";
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  tag_HKD_DEVICE_INFO other{};
  // The answer for an unknown pointer is 0, the same as the real chip's index, so the printed
  // message is the only sign that the lookup failed.
  EXPECT_EQ(lld_GetLldDevChipIndex(&other), 0);
  EXPECT_TRUE(hk_log_contains("*** Invalid LLD device pointer ***\n"));
  EXPECT_EQ(lld_GetLldInfoPtr(1), nullptr);
  EXPECT_TRUE(hk_log_contains("*** Invalid Chip Index ***\n"));
}

}  // namespace
