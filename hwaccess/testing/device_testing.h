// What the tests' fixtures stand on: a host machine powered on with
// `hwaccess` loaded (power_on, on the options given; manual_clock() for the
// manual clock), and the kernel side's tests' fixture, the machine with its
// device node open in this process (fd_). DeviceTest::boot() powers the
// machine on; init_video_memory() (boot_with_video_memory() does both)
// sets the video-memory manager up as the stream tests use it (64 MiB in
// one region, its boundary at 32 MiB, a 4 MiB GUI window); the tear-down
// closes the device and powers the machine off.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>

#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/devnode/devnode.h"

namespace vyrtest {

inline MachineOptions manual_clock() {
  MachineOptions o;
  o.manual_clock = true;
  return o;
}

// `machine` powered on with `o` and `hwaccess` loaded (a fatal failure
// otherwise).
inline void power_on(std::unique_ptr<TestMachine>& machine, const MachineOptions& o = MachineOptions()) {
  machine = std::make_unique<TestMachine>(o);
  ASSERT_TRUE(machine->ok());
  ASSERT_EQ(machine->load_result(), 0);
}

class DeviceTest : public ::testing::Test {
 protected:
  static MachineOptions manual_clock() { return vyrtest::manual_clock(); }
  void boot(const MachineOptions& o = MachineOptions()) {
    ASSERT_NO_FATAL_FAILURE(power_on(m_, o));
    fd_ = hd::open("/dev/hwaccess0", O_RDWR);
    ASSERT_GE(fd_, 0);
  }
  void init_video_memory() {
    vyrhw_vidmem_op op{};
    op.op = VYRHW_VIDMEM_INIT;
    op.a = 64u << 20;
    op.b = 1;
    op.c = 32u << 20;
    op.e = 4u << 20;
    ASSERT_EQ(kio(fd_, VYRHWIOC_VIDMEM, &op), 0);
  }
  // boot(), then the video-memory manager set up.
  void boot_with_video_memory(const MachineOptions& o) {
    ASSERT_NO_FATAL_FAILURE(boot(o));
    init_video_memory();
  }
  void TearDown() override {
    if (fd_ >= 0) hd::close(fd_);
    fd_ = -1;
    m_.reset();
  }

  std::unique_ptr<TestMachine> m_;
  int fd_ = -1;
};

}  // namespace vyrtest
