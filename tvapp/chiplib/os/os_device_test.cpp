// The device door: open once and cache, chip check, key files, the debug
// log and configuration-space ranges.
#include "tvapp/chiplib/os/os_device.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <string>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

vyrtest::MachineOptions with_chip(uint32_t device_word) {
  vyrtest::MachineOptions o;
  o.chip.device_word = device_word;
  return o;
}

// Every test leaves the process's device closed again.
using OsDevice = ostest::MachineTest;

TEST_F(OsDevice, OpensOnceAndKeepsTheDescriptor) {
  boot();
  ASSERT_TRUE(m_->ok());
  ASSERT_EQ(m_->load_result(), 0);
  int fd = Os_OpenDevice(0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(vyr_dev.open_count, 1);
  EXPECT_EQ(Os_OpenDevice(3), fd) << "the chip argument is not used";
  EXPECT_EQ(Os_CloseDevice(fd), 0);
  EXPECT_EQ(Os_OpenDevice(0), fd);
  EXPECT_EQ(vyr_dev.open_count, 1) << "one open, whatever the number of requests";
  EXPECT_EQ(Os_Initialize(0), 1) << "the stop step closes the device";
  EXPECT_EQ(vyr_dev.open_count, 0);
  EXPECT_EQ(Os_Initialize(0), 0) << "nothing to stop";
}

TEST_F(OsDevice, AcceptsBothSupportedChips) {
  for (uint32_t word : {vyr::kDeviceWordM433Rev1, 0x10000u | vyr::kDeviceM423}) {
    boot(with_chip(word));
    ASSERT_EQ(m_->load_result(), 0) << std::hex << word;
    EXPECT_GE(Os_OpenDevice(0), 0) << std::hex << word;
    Os_Initialize(0);
  }
}

TEST_F(OsDevice, RefusesAChipTheKernelDrivesButTheLibraryDoesNot) {
  boot(with_chip(vyr::kDeviceWord4886Rev1));
  ASSERT_EQ(m_->load_result(), 0) << "the kernel accepts the third main function";
  ostest::ConsoleCapture console;
  EXPECT_EQ(Os_OpenDevice(0), -1);
  EXPECT_TRUE(console.contains("\nBad module device ID 00014886")) << console.text();
  EXPECT_TRUE(console.contains("\nOS: Closing module\n"));
  EXPECT_EQ(vyr_dev.open_count, 0) << "the descriptor was closed";
  uint32_t word = 1;
  EXPECT_EQ(Os_Ioctl(VYRHWIOC_READ_ZERO, &word), -1) << "requests find no device";
}

TEST_F(OsDevice, WithoutTheModuleEveryRequestTriesAgain) {
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  boot(o);
  ASSERT_TRUE(m_->ok());
  ostest::ConsoleCapture console;
  EXPECT_EQ(Os_OpenDevice(0), -1);
  EXPECT_TRUE(console.contains("\nCan not open module handle for device /dev/hwaccess0 ")) << console.text();
  console.clear();
  uint32_t word = 0;
  EXPECT_EQ(Os_Ioctl(VYRHWIOC_GET_CHIP_ID, &word), -1);
  EXPECT_TRUE(console.contains("Can not open module handle")) << "tried again";
  EXPECT_EQ(Os_Initialize(1), 0);
}

TEST_F(OsDevice, IoctlAnswersTheKernelsResult) {
  boot();
  uint32_t word = 0;
  EXPECT_EQ(Os_Ioctl(VYRHWIOC_GET_CHIP_ID, &word), 0);
  EXPECT_EQ(word, vyr::kDeviceWordM433Rev1);
  EXPECT_EQ(Os_IoctlValue(VYRHWIOC_MSGQ_POLL, 77), -22) << "an invalid queue";
}

TEST_F(OsDevice, KeyFilesNameOneKeyPerNameAndStayInTheirFolder) {
  boot();
  int a = Os_MakeKey("HWLFramex", 1);
  ASSERT_NE(a, -1);
  EXPECT_TRUE(bfs::exists("/var/tmp/vyrcore/HWLFramex"));
  EXPECT_EQ(Os_MakeKey("HWLFramex", 1), a);
  EXPECT_NE(Os_MakeKey("HWLFramex", 2), a);
  for (const char* bad : {"../etc/passwd", "a/b", "..", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Os_MakeKey(bad, 1), -1) << (bad ? bad : "null");
  }
}

TEST_F(OsDevice, TheFirstLogWriteStartsTheFileLaterOnesAppend) {
  boot();
  ASSERT_EQ(bfs::write_file(kOsDebugLog, "old text", 8), 0);
  // In a fresh process of its own (this one never writes the log).
  auto writer = [](void*) { return Os_DebugLog("one ") * 10 + Os_DebugLog("two"); };
  EXPECT_EQ(vyrtest::run_in_child(writer, nullptr), 0);
  char buf[64] = {};
  ASSERT_GT(bfs::read_file(kOsDebugLog, buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "one two");
}

TEST_F(OsDevice, ConfigurationRangesLandByteForByte) {
  boot();
  OsPciDevice dev = {0, vyr::kDeviceM433};
  OsPciHeader h = {};
  ASSERT_EQ(Os_PciReadHeader(&dev, &h), 1);
  EXPECT_EQ(h.vendor_id, vyr::kPciVendorId);
  EXPECT_EQ(h.device_id, vyr::kDeviceM433);
  EXPECT_EQ(h.revision, 1);
  // 7 bytes at 0x41: a byte, a 16-bit and a 32-bit access.
  const uint8_t data[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  const uint8_t zero[8] = {};
  ASSERT_EQ(Os_PciConfigWrite(&dev, 0x40, zero, 8), 1);
  ASSERT_EQ(Os_PciConfigWrite(&dev, 0x41, data, 7), 1);
  uint8_t back[9] = {};
  ASSERT_EQ(Os_PciConfigRead(&dev, 0x40, back, 9), 1);
  const uint8_t want[9] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, back[8]};
  EXPECT_EQ(std::memcmp(back, want, 9), 0);
  EXPECT_EQ(Os_PciConfigRead(&dev, 250, back, 9), 0) << "past the configuration space";
  // A function that is not there reads as all ones.
  OsPciDevice missing = {0, 0x1234};
  uint32_t word = 0;
  ASSERT_EQ(Os_PciConfigRead(&missing, 0, &word, 4), 1);
  EXPECT_EQ(word, 0xFFFFFFFFu);
  EXPECT_EQ(Os_PciFindDevice(vyr::kPciVendorId, vyr::kDeviceM433, &dev, 0), 1);
  EXPECT_EQ(Os_PciFindDevice(vyr::kPciVendorId, 0x1234, &dev, 0), 0);
}

TEST_F(OsDevice, ConfigurationAccessWithoutTheDeviceFails) {
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  boot(o);
  ostest::ConsoleCapture console;
  OsPciDevice dev = {0, vyr::kDeviceM433};
  uint8_t b = 0;
  EXPECT_EQ(Os_PciConfigWrite(&dev, 0, &b, 1), 0);
  EXPECT_TRUE(console.contains("\n\rOS: Unable to open configuration space"));
}

}  // namespace
