// Core start-up and the shared core block across processes, the memory
// controller and partition, and the board and notification wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/gpio_model.h"
#include "platform/chip/models/buses/i2c_eeprom_model.h"
#include "platform/chip/models/buses/i2c_expander_model.h"
#include "platform/chip/models/buses/i2c_model.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

constexpr uint32_t kMB = 1u << 20;

// Takes the requested delay and returns at once, so waits that go through the core's sleeper cost
// the tests no real time.
void no_sleep(uint32_t) {}

// The default board: the monitor's 0x500 bytes at 0, Linux from 1 MB to
// 32 MB, 128 MB of DRAM as the chip library decodes it.
vyrtest::MachineOptions core_board() { return vyrtest::MachineOptions(); }

// Owns one simulated machine per test. There is no SetUp here: each test calls boot() itself,
// because some need their own straps, memory registers or boot information in place first. A test
// may also never boot, as RefreshCount does, and TearDown must cope with that.
class CoreB : public ::testing::Test {
 protected:
  // Puts a fresh machine in m_ but does not start the core; that stays with the test. The ASSERT
  // leaves only this function, not the test that called it.
  void boot(const vyrtest::MachineOptions& o) {
    VyrCore_HostSetSleeper(no_sleep);
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
  }
  // Runs the core's own terminate while the machine still stands, and destroys the machine last.
  // VersionsAndBoardNames calls this by hand after each round and the framework calls it once more
  // at the end, so every step has to tolerate a core that is already down and an empty m_.
  void TearDown() override {
    VyrCore_Terminate();
    Os_Initialize(0);
    VyrCore_HostForgetCore();
    VyrCore_HostSetSleeper(nullptr);
    m_.reset();
  }
  std::unique_ptr<vyrtest::TestMachine> m_;
};

// The allocated blocks of video memory as the driver lists them.
struct Row {
  // Both values are stored with the driver's flag bits already removed, so they can be compared
  // directly with byte addresses and sizes.
  uint32_t start, size;
};
// Asks the driver for its whole table and keeps the rows marked as allocated, in the driver's
// order. An empty result can mean that nothing is allocated or that the request failed.
std::vector<Row> allocated_blocks() {
  std::vector<vyrhw_vidmem_row> rows(VYRHW_VIDMEM_MAX_ROWS);
  vyrhw_vidmem_op op{};
  op.op = VYRHW_VIDMEM_DUMP;
  // The request carries the buffer's address in 32 bits, so the rows must lie where that address
  // loses nothing in the cast.
  op.a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rows.data()));
  op.b = VYRHW_VIDMEM_MAX_ROWS;
  std::vector<Row> out;
  if (Os_Ioctl(VYRHWIOC_VIDMEM, &op) != 0) return out;
  for (uint32_t i = 0; i < op.result; ++i) {
    // Bit 31 of the start marks a row in use; free rows are skipped. A start of 0x80100000 is an
    // allocated block at 0x00100000, which is 1 MB. The top four bits of the size are masked off
    // as well.
    if (rows[i].start & 0x80000000u) out.push_back({rows[i].start & 0x7FFFFFFFu, rows[i].size & 0x0FFFFFFFu});
  }
  return out;
}

// ---- Start-up and the shared block ----------------------------------------------------

int second_process(void*) {
  // The child must drop the device and core state it has from the parent. Otherwise
  // VyrCore_Initialize would see a core already started in this process, change nothing and leave
  // the count at 1. Each check returns its own code from 10 to 15, so the value the parent
  // compares with 0 tells which step failed.
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  ostest::ConsoleCapture console;
  if (VyrCore_Initialize() != 0) return 10;
  CoreSharedData* shared = VyrCore_GetCoreShared();
  if (!shared || shared->ref_count != 2) return 11;
  // Attached, not redone: no PCI scan, no NVM load, no partition.
  if (console.contains("Vyr Corvane M433") == false) return 12;
  if (console.contains("Can not access NVM") || console.contains("PMON memory size")) return 13;
  // The full answer is 0x14884, as the parent checks; only the low 16 bits are the device ID.
  if ((VyrCore_GetDeviceId(0) & 0xFFFF) != 0x4884) return 14;
  if (VyrCore_GetSharedInfoWord(0) != 120 * kMB) return 15;  // the MIPS window
  // Gives back this process's share of the count, which the parent then expects to find at 1
  // again.
  VyrCore_Terminate();
  return 0;
}

TEST_F(CoreB, TwoProcessesShareOneCoreBlockWithTheRightCount) {
  boot(core_board());
  ostest::ConsoleCapture console;
  ASSERT_EQ(VyrCore_Initialize(), 0) << console.text();
  // The count is per process and not per call: this second call succeeds, yet ref_count is still 1
  // below, so one terminate is enough to bring the core down.
  EXPECT_EQ(VyrCore_Initialize(), 0);  // already started: nothing changes
  CoreSharedData* shared = VyrCore_GetCoreShared();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->ref_count, 1u);
  EXPECT_EQ(VyrCore_GetDeviceId(0), 0x14884u);
  EXPECT_TRUE(console.contains("\n** Warning: Can not access NVM config file. **\n"));
  EXPECT_TRUE(console.contains("\nVyr Corvane M433 Rev A    (Device ID: 4884   Revision: 1)\n"));
  EXPECT_TRUE(console.contains("\n\nCore Version: 36.ff.0.3"));
  EXPECT_TRUE(console.contains("\n\nCore initialization completed.\n\n"));

  // The parent stays attached while the child runs, which is why the child finds a count of 2 and
  // the block outlives the child's terminate.
  EXPECT_EQ(vyrtest::run_in_child(second_process, nullptr), 0);
  EXPECT_EQ(shared->ref_count, 1u);

  console.clear();
  EXPECT_EQ(VyrCore_Terminate(), 0);
  EXPECT_EQ(VyrCore_IsInitialized(), 0);
  EXPECT_TRUE(console.contains("\nCore terminate completed.\n"));
  console.clear();
  // A terminate too many only prints the warning. After it the device query answers all ones in
  // place of an ID.
  VyrCore_Terminate();
  EXPECT_TRUE(console.contains("\nWarning: Core services already terminated. Exiting.\n"));
  EXPECT_EQ(VyrCore_GetDeviceId(0), 0xFFFFFFFFu);
}

TEST_F(CoreB, VersionsAndBoardNames) {
  char text[24];
  // Each byte, from the highest down, becomes one hexadecimal number without leading zeros: 36,
  // FF, 00 and 03 give 36.ff.0.3.
  VyrCore_FormatVersion(0x36FF0003, text, sizeof text);
  EXPECT_STREQ(text, "36.ff.0.3");
  const struct {
    uint32_t field;
    int version;
    const char* name;
  } cases[] = {{0, 1, "OEM Generic\n"},    {2, 3, "Vyr QUAL (P701)\n"}, {3, 3, "Vyr QUAL (P701)\n"},
               {4, 2, "Vyr CES (P703)\n"}, {5, 4, "Vyr HWL (P702)\n"},  {7, 1, "OEM Generic\n"}};
  for (const auto& c : cases) {
    vyrtest::MachineOptions o = core_board();
    // The strap field starts at bit 20, so field 5 is 0x00500000. Fields 2 and 3 both mean version
    // 3, while 0 and 7 end at the generic version 1.
    o.chip.straps_48 = c.field << 20;
    boot(o);
    ASSERT_EQ(VyrCore_Initialize(), 0);
    EXPECT_EQ(VyrCore_GetBoardVersion(), c.version) << c.field;
    EXPECT_STREQ(VyrCore_BoardName(c.version), c.name);
    // The next round needs a new machine with other straps and a core that is not yet started;
    // without this, VyrCore_Initialize would keep the first round's state.
    TearDown();
  }
  EXPECT_EQ(VyrCore_LayoutIndexOf(0x4884), 7);
  EXPECT_EQ(VyrCore_LayoutIndexOf(0x4886), 0);  // accepted, generic layout
}

// ---- Memory controller and partition -------------------------------------------------------

TEST_F(CoreB, DefaultGeometryPartitionsVideoMemoryWithoutOverlap) {
  boot(core_board());
  ostest::ConsoleCapture console;
  ASSERT_EQ(VyrCore_Initialize(), 0) << console.text();
  EXPECT_EQ(VyrCore_MemChannels(), 1u);
  EXPECT_EQ(VyrCore_MemChannelSize(0), 128 * kMB);
  EXPECT_EQ(VyrCore_MemChannelSize(1), 0u);
  EXPECT_TRUE(console.contains("\nMemory Configuration: 32-bit 1-Channel "));
  EXPECT_TRUE(console.contains("\nTotal mem Size: 08000000 (128 MB)\n"));
  EXPECT_TRUE(console.contains("\nPMON memory size is 00000500 (1KB)"));
  // The MIPS window is the top 8 MB of the DRAM: 128 MB less 0x800000 bytes gives the base of 120
  // MB.
  EXPECT_EQ(VyrCore_GetCoreShared()->mips_base, 120 * kMB);
  EXPECT_EQ(VyrCore_GetCoreShared()->mips_end, 128 * kMB);
  // 0x78 is 120, the window's base in MB, repeated in all four bytes.
  EXPECT_EQ(chip::reg_peek(0x850), 0x78787878u);
  EXPECT_TRUE(chip::reg_peek(0x828) & 0x80000000u);
  EXPECT_EQ(chip::reg_peek(0x10) & 0xE0000000u, 0xE0000000u);

  std::vector<Row> blocks = allocated_blocks();
  ASSERT_EQ(blocks.size(), 4u);  // monitor, OS, two decoder buffers (the gap went back)
  EXPECT_EQ(blocks[0].start, 0u);
  EXPECT_GE(blocks[0].size, 0x500u);
  bool os_found = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Row& b = blocks[i];
    EXPECT_LE(b.start + b.size, VyrCore_MemChannelSize(0)) << i;  // inside region 1 of video memory
    if (i > 0) {
      // Comparing neighbours is enough to rule out overlap because the same check also forces the
      // list to be in ascending order of address.
      EXPECT_GE(b.start, blocks[i - 1].start + blocks[i - 1].size) << i;  // no overlap
    }
    // The block must start at exactly 1 MB to count, and 32 MB less 1 MB gives the least size of
    // 31 MB.
    if (b.start == 1 * kMB) os_found = b.size >= 31 * kMB;  // Linux, 1 MB to 32 MB
    // Size tells the decoder buffers apart: the monitor block has at least 0x500 bytes, so only
    // the small buffers come in here.
    if (b.size < 0x500) {
      EXPECT_EQ(b.start % 128, 0u) << "decoder buffers on a 128-byte boundary";
    }
  }
  EXPECT_TRUE(os_found);
  EXPECT_TRUE(
      console.contains("\nVDC Emergency Buffer memory size is 128 Bytes, VDC Input flush buffer is 128 Bytes)"));
}

TEST_F(CoreB, DramSizeIsCheckedAtBothEnds) {
  const struct {
    uint32_t r840, r848;
    uint32_t total;
    uint32_t channels;
    int accepted;
  } cases[] = {
      {0x10000000, 0x29, 16 * kMB, 1, 1},               // 32-bit, one channel: exactly 16 MB
      {0x10000000, 0x1A, 256 * kMB, 1, 1},              // exactly 256 MB
      {0x10000000, 0x09, 8 * kMB, 1, 0},                // below 16 MB
      {0x10000000, 0x9A, 512 * kMB, 1, 0},              // above 256 MB
      {0x00000000, 0x29, 16 * kMB + 512 * 1024, 2, 1},  // two channels
      {0x30000000, 0x29, 512 * 1024, 1, 0},             // type 3: channel 0 empty, channel 1 moves
  };
  boot(core_board());
  // The core starts once on the default geometry. Each row then changes just the two configuration
  // registers and runs the detection again.
  ASSERT_EQ(VyrCore_Initialize(), 0);
  for (const auto& c : cases) {
    chip::reg_poke(0x840, c.r840);
    chip::reg_poke(0x848, c.r848);
    ostest::ConsoleCapture console;
    // This call answers 1 for success, the reverse of VyrCore_Initialize, which answers 0.
    EXPECT_EQ(VyrCore_InitMemoryController(0, 0, 0), c.accepted) << std::hex << c.r840 << " " << c.r848;
    EXPECT_EQ(VyrCore_MemChannels(), c.channels);
    // The sizes are set even when the geometry is refused: the 8 MB row still reports 8 MB.
    // Summing both channels also covers type 3, where all the memory sits in channel 1.
    EXPECT_EQ(VyrCore_MemChannelSize(0) + VyrCore_MemChannelSize(1), c.total);
    EXPECT_EQ(console.contains("\n** Error detecting memory for chip 0 **"), c.accepted == 0);
  }
  chip::reg_poke(0x840, 0x30000000);
  EXPECT_EQ(VyrCore_GetChannelSize(0, 0), 0u);
  EXPECT_EQ(VyrCore_GetChannelSize(0, 1), 512u * 1024);
  // An index past the two channels answers a size of 0.
  EXPECT_EQ(VyrCore_GetChannelSize(0, 2), 0u);
}

TEST_F(CoreB, AGeometryThatDoesNotFitStopsTheStartAndARetryFailsToo) {
  vyrtest::MachineOptions o = core_board();
  o.chip.memcfg_840 = 0x10000000;
  o.chip.memcfg_848 = 0x09;  // 8 MB
  boot(o);
  // The second attempt matters: a shared block left over from the first failure could let it
  // attach, as a second process does, and report success on memory that was refused.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ostest::ConsoleCapture console;
    EXPECT_EQ(VyrCore_Initialize(), 1);
    EXPECT_EQ(VyrCore_IsInitialized(), 0);
    EXPECT_TRUE(console.contains("\n** Hardware initialization failed. **"));
    EXPECT_EQ(VyrCore_GetCoreShared(), nullptr);  // a failed start leaves nothing behind
  }
}

TEST_F(CoreB, OperatingSystemMemoryOutsideTheDramIsRefused) {
  // A boot loader that gives Linux memory up to 200 MB of the 128 MB the
  // memory controller describes.
  vyrtest::MachineOptions o;
  // The hook replaces the boot information before the driver loads. The reference frequency is
  // handed through as it stands, so the clocks are not disturbed by this test.
  o.before_load = [] { hk_set_boot_info({200, hk_boot_ref_freq(), 64 * kMB, 0}); };
  boot(o);
  ostest::ConsoleCapture console;
  EXPECT_EQ(VyrCore_Initialize(), 1);
  EXPECT_TRUE(console.contains("\nCould not reserve video memory for OS")) << console.text();
  EXPECT_TRUE(console.contains("\n** Error configuring MIPS memory **"));
  EXPECT_TRUE(allocated_blocks().empty());  // the monitor block was given back
}

TEST_F(CoreB, RefreshCount) {
  // The cycles in 7.8 microseconds are divided by 64, cut to a whole number and raised by one: 200
  // MHz gives 1560 cycles, 24.375 and so 25.
  EXPECT_EQ(VyrCore_GetRefreshCount(200000000), 25u);  // 1560 / 64 + 1
  EXPECT_EQ(VyrCore_GetRefreshCount(133000000), 17u);  // 1037.4 / 64 + 1
  EXPECT_EQ(VyrCore_GetMipsWindowSize(0), 0x800000u);
}

// ---- Board wrappers ---------------------------------------------------------------------------

// ---- Board I/O on the driver: EEPROM, panel expander, GPIO and backlight --------------------

// The board's I2C devices and pins are the chip model's; the core reaches
// them through the OS layer's bus requests and the driver.
class CoreBoard : public CoreB {
 protected:
  // Boots the machine but leaves the core unstarted; the wrappers tested here reach the driver
  // without it, and VyrCore_EepromReadChecked is expected to refuse for that very reason.
  void SetUp() override { boot(vyrtest::MachineOptions()); }
  std::vector<chip::i2c::I2cChunk> last_chunks(int n) {
    std::vector<chip::i2c::I2cChunk> c(static_cast<size_t>(n));
    // Shrinks the list to what the model really recorded, so a caller must check the size before
    // it indexes.
    c.resize(static_cast<size_t>(chip::i2c::last_chunks(0, c.data(), n)));
    return c;
  }
};

TEST_F(CoreBoard, EepromWriteIsSplitAtPageBoundariesAndReadsBackEqual) {
  std::vector<uint8_t> data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x60 + i);
  ASSERT_EQ(VyrCore_EepromWrite(0x1E, data.data(), 40), 0);
  chip::i2c_eeprom::EepromProgram p[3];
  ASSERT_EQ(chip::i2c_eeprom::programs(p, 3), 3u);
  // Pages are 32 bytes. From 0x1E two bytes reach the boundary at 0x20, a full page follows up to
  // 0x40, and the last 6 make up the 40.
  const chip::i2c_eeprom::EepromProgram expect[3] = {{0x1E, 2}, {0x20, 32}, {0x40, 6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p[i].address, expect[i].address) << i;
    EXPECT_EQ(p[i].length, expect[i].length) << i;
  }
  // While it programs the device does not answer: the write polled it past
  // its silence after each page.
  EXPECT_EQ(chip::i2c_eeprom::refused_starts(), 3u * chip::i2c_eeprom::kEepromSilentStarts);
  std::vector<uint8_t> back(40);
  ASSERT_EQ(VyrCore_EepromRead(0x1E, back.data(), 40), 0);
  EXPECT_EQ(back, data);
  // Reads the model's storage directly, past the bus. A write and a read that were wrong in the
  // same way would still agree with each other but not with this.
  std::vector<uint8_t> stored(40);
  chip::i2c_eeprom::read(0x1E, stored.data(), 40);
  EXPECT_EQ(stored, data);
}

TEST_F(CoreBoard, EepromPollingGivesUpAfterFiveFailures) {
  // A silence of 100 starts outlasts the polling, so the write answers 1 although the byte was
  // programmed. A failed write therefore does not mean unchanged contents.
  chip::i2c_eeprom::set_silence(100);
  uint8_t byte = 0x5A;
  EXPECT_EQ(VyrCore_EepromWrite(0, &byte, 1), 1);
  EXPECT_EQ(chip::i2c_eeprom::programs(nullptr, 0), 1u) << "the page went through";
  EXPECT_EQ(chip::i2c_eeprom::refused_starts(), 5u + 1u) << "five refused polls, then the final address";
}

TEST_F(CoreBoard, EepromReadSendsTheAddressWithoutStopThenReads) {
  const uint8_t data[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  ASSERT_EQ(VyrCore_EepromWrite(0x1234, data, sizeof data), 0);
  uint8_t buffer[8] = {};
  ASSERT_EQ(VyrCore_EepromRead(0x1234, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::memcmp(buffer, data, sizeof data), 0);
  // Only the final two chunks belong to the read; those of the write come earlier.
  std::vector<chip::i2c::I2cChunk> c = last_chunks(2);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].device, 0xAE);
  EXPECT_EQ(c[0].data_bytes, 2) << "the two address bytes";
  // Without a stop the bus is not released between setting the address and reading from it. 0xAF
  // below is the same device as 0xAE with the I2C read bit set.
  EXPECT_FALSE(c[0].stop);
  EXPECT_EQ(c[1].device, 0xAF);
  EXPECT_TRUE(c[1].receive);
  EXPECT_EQ(c[1].data_bytes, 8);
  EXPECT_TRUE(c[1].stop);
  EXPECT_EQ(VyrCore_EepromReadChecked(0, buffer, 1), 1);  // core services not started
}

TEST_F(CoreBoard, PanelExpanderWrites) {
  ASSERT_EQ(VyrCore_PanelInit(0, 2), 0);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 3), 0xEC);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 1), 0x11);
  ASSERT_EQ(VyrCore_PanelDisable(0, 2), 0);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderPanelAddress, 1), 0x02);
  // Unknown variants answer 0 just like a successful write, so the model's write count is what
  // shows that nothing was sent.
  uint32_t writes = chip::i2c_expander::writes(chip::i2c_expander::kExpanderPanelAddress);
  EXPECT_EQ(VyrCore_PanelInit(0, 6), 0);
  EXPECT_EQ(VyrCore_PanelDisable(0, 9), 0);
  EXPECT_EQ(chip::i2c_expander::writes(chip::i2c_expander::kExpanderPanelAddress), writes)
      << "unknown variants write nothing";
  // Variant 0 is wired to the other expander, so its registers are read at the LVDS address.
  ASSERT_EQ(VyrCore_PanelInit(0, 0), 0);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderLvdsAddress, 6), 0xFE);
  EXPECT_EQ(chip::i2c_expander::read_register(chip::i2c_expander::kExpanderLvdsAddress, 2), 0x01);
  ostest::ConsoleCapture console;
  chip::i2c_expander::set_absent(chip::i2c_expander::kExpanderLvdsAddress, true);
  EXPECT_EQ(VyrCore_PanelInit(0, 0), 1);
  EXPECT_TRUE(console.contains("Init_LVDSInternal: initializing the I2C expander failed.\n"));
  uint8_t value = 0;
  // A register read first writes the register number to the device, which is why an absent chip
  // makes a read report a failed write.
  EXPECT_NE(LVDS_I2cRead(VyrCore_I2cOpen(0, 0, 100000, 500), chip::i2c_expander::kExpanderLvdsAddress, 6, &value), 0);
  EXPECT_TRUE(console.contains("LVDS_I2cRead: Failed to write address 0x6 into chip 0xEC\n"));
}

TEST_F(CoreBoard, GpioAndBacklightReachTheirRegisters) {
  // Claims bits 4 and 5 of port 8. Later calls on the handle may touch only these, so the write to
  // bit 6 (0x40) is refused with 1.
  uint32_t h = VyrCore_GpioOpen(0, 8, 0x30);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(VyrCore_GpioSetDirection(h, 0x30, 0x20), 0);
  EXPECT_EQ(VyrCore_GpioWrite(h, 0x30, 0x10), 0);  // mask first, then the value
  EXPECT_EQ(chip::reg_peek(0xA74) & 0x30, 0x20u);
  EXPECT_EQ(chip::reg_peek(0xA78) & 0x30, 0x10u);
  chip::gpio::set_levels(8, 0x10);
  uint32_t pins = 0;
  EXPECT_EQ(VyrCore_GpioRead(h, &pins), 0);
  EXPECT_EQ(pins, 0x10u);
  EXPECT_EQ(VyrCore_GpioWrite(h, 0x40, 0x40), 1) << "outside the claim";
  EXPECT_EQ(VyrCore_GpioClose(h), 0);
  EXPECT_EQ(VyrCore_BacklightPwmSetConfig(0, 20000, 60), 0);
  // The duty cycle in percent is scaled to 0..255 in whole numbers: 60 * 255 / 100 is 153.
  EXPECT_EQ(chip::reg_peek(0x179C) & 0xFF, 60u * 255 / 100);
  EXPECT_EQ(VyrCore_BacklightPwmEnable(0), 0);
  EXPECT_EQ(chip::reg_peek(0x17A0), 4352u);
  EXPECT_EQ(VyrCore_BacklightPwmDisable(0), 0);
  EXPECT_EQ(VyrCore_PmSetBlockPower(0, 1, 0x11, 0x22), 0);
  EXPECT_EQ(VyrCore_GpioIrqActivate(1, 0x100), 1);  // only the low byte counts
  EXPECT_EQ(VyrCore_GetConfigValue(7, 42), 42u);
}

TEST(CoreBoardWithoutDevice, RequestsThatCannotBeDeliveredFail) {
  // There is no fixture and no machine here; a device remembered from an earlier test must be
  // dropped first. The failures differ by call: the opens answer handle 0, the power request 2 and
  // the others 1.
  Os_HostForgetDevice();
  ostest::ConsoleCapture console;
  EXPECT_EQ(VyrCore_PmSetBlockPower(0, 0, 1, 2), 2);
  EXPECT_EQ(VyrCore_I2cOpen(0, 0, 100000, 500), 0u);
  EXPECT_EQ(VyrCore_GpioOpen(0, 8, 0x1), 0u);
  EXPECT_EQ(VyrCore_BacklightPwmEnable(0), 1);
  EXPECT_EQ(VyrCore_EepromWrite(0, "x", 1), 1);
  EXPECT_TRUE(console.contains("\nError opening I2c for EEPROM\n"));
}

// ---- Notification queues against the driver ---------------------------------------------------

TEST_F(CoreB, NotificationQueueWaitPollAndTimeOut) {
  boot(vyrtest::MachineOptions());
  uint32_t q = VyrCore_NotificationQueueCreate(0, 0);
  ASSERT_NE(q, 0u);
  EXPECT_EQ(q >> 16, 0u);
  ASSERT_EQ(VyrCore_NotificationMsgActivate(q, VYR_MSG_TYPE_FROM_HKD, 0, 0), 0);
  // The poll and the wait share their codes: 0 for a message, 2 for an empty queue, 1 for a queue
  // that does not exist.
  EXPECT_EQ(VyrCore_NotificationMsgPoll(q), 2);
  vyrhw_msg msg{};
  EXPECT_EQ(VyrCore_NotificationMsgWaitTimeout(q, &msg, 0), 2);

  vyrhw_msg post{};
  // A loopback post returns to the same queue as a driver message: its kind becomes the activated
  // type, while word and payload arrive unchanged.
  post.kind = VYRHW_POST_LOOPBACK;
  post.count = 8;
  post.word = 0x1234;
  post.payload[0] = 0xBEEF;
  ASSERT_EQ(VyrCore_NotificationMsgPost(q, 0, &post, sizeof post), 0);
  EXPECT_EQ(VyrCore_NotificationMsgPoll(q), 0);
  ASSERT_EQ(VyrCore_NotificationMsgWaitTimeout(q, &msg, 0), 0);
  EXPECT_EQ(msg.kind, VYR_MSG_TYPE_FROM_HKD);
  EXPECT_EQ(msg.word, 0x1234u);
  EXPECT_EQ(msg.payload[0], 0xBEEFu);
  // The poll before the wait left the message in place; the wait took it out, so the queue is
  // empty again.
  EXPECT_EQ(VyrCore_NotificationMsgPoll(q), 2);

  EXPECT_EQ(VyrCore_NotificationQueueFlush(q), 0);
  EXPECT_EQ(VyrCore_NotificationQueueDelete(q), 0);
  EXPECT_EQ(VyrCore_NotificationMsgPoll(q), 1);  // no such queue any more
  EXPECT_EQ(VyrCore_NotificationMsgWaitTimeout(q, &msg, 0), 1);
}

}  // namespace
