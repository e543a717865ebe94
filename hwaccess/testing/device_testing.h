// The kernel side's tests' fixture: a host machine with `hwaccess` loaded and
// its device node open in this process (fd_). boot() powers the machine on
// with the options given; init_video_memory() sets the video-memory manager
// up as the stream tests use it (64 MiB in one region, its boundary at
// 32 MiB, a 4 MiB GUI window); the tear-down closes the device and powers
// the machine off.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>

#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/devnode/devnode.h"

namespace vyrtest {

class DeviceTest : public ::testing::Test {
 protected:
  static MachineOptions manual_clock() {
    MachineOptions o;
    o.manual_clock = true;
    return o;
  }
  void boot(const MachineOptions& o = MachineOptions()) {
    m_ = std::make_unique<TestMachine>(o);
    ASSERT_EQ(m_->load_result(), 0);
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
  void TearDown() override {
    if (fd_ >= 0) hd::close(fd_);
    fd_ = -1;
    m_.reset();
  }

  std::unique_ptr<TestMachine> m_;
  int fd_ = -1;
};

}  // namespace vyrtest
