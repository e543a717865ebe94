// The device node without a running kernel.
#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/devnode/devnode.h"

namespace {

TEST(DeviceNode, NamesWithoutAMinorOrOutsideDevAreNotDevices) {
  // The path is parsed before the kernel check, so the answer is ENOENT, not ENODEV.
  for (const char* path : {"/dev/hwaccess", "/dev/0", "/etc/hwaccess0", "", "/dev/"}) {
    EXPECT_EQ(hd::open(path, O_RDWR), -1) << path;
    EXPECT_EQ(errno, ENOENT) << path;
  }
  // Descriptor 3 is below kFirstFd (0x4000), so the lookup finds no file.
  EXPECT_EQ(hd::close(3), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
