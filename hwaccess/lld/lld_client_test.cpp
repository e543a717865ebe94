// Clients: registration order, removal, and the release path of a process
// that ends without closing the device.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/module/lld_module.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/devnode/devnode.h"
#include "platform/testing/wait.h"

namespace {

using vyrtest::TestMachine;

std::vector<hk_file*> client_files() {
  std::vector<hk_file*> out;
  for (lld_client* c = lld_client_local_get_next(&vyr_dev.info, nullptr); c;
       c = lld_client_local_get_next(&vyr_dev.info, c))
    out.push_back(c->file);
  return out;
}

TEST(Clients, AddKeepsOrderAndOneRecordPerFile) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  HkCpu cpu;
  hk_file f[4] = {};
  for (hk_file& x : f) EXPECT_EQ(lld_client_add(&vyr_dev.info, &x), 1);
  EXPECT_EQ(lld_client_add(&vyr_dev.info, &f[1]), 1);  // again: still one record
  EXPECT_EQ(client_files(), (std::vector<hk_file*>{&f[0], &f[1], &f[2], &f[3]}));
  EXPECT_EQ(lld_client_valid(&vyr_dev.info, &f[2]), 1);
  EXPECT_EQ(lld_client_local_get(&vyr_dev.info, &f[2])->file, &f[2]);
}

TEST(Clients, RemovingHeadMiddleAndTailKeepsTheOthersInOrder) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  HkCpu cpu;
  hk_file f[5] = {};
  for (hk_file& x : f) lld_client_add(&vyr_dev.info, &x);
  EXPECT_EQ(lld_client_remove(&vyr_dev.info, &f[0]), 1);  // head
  EXPECT_EQ(client_files(), (std::vector<hk_file*>{&f[1], &f[2], &f[3], &f[4]}));
  EXPECT_EQ(lld_client_remove(&vyr_dev.info, &f[2]), 1);  // middle
  EXPECT_EQ(client_files(), (std::vector<hk_file*>{&f[1], &f[3], &f[4]}));
  EXPECT_EQ(lld_client_remove(&vyr_dev.info, &f[4]), 1);  // tail
  EXPECT_EQ(client_files(), (std::vector<hk_file*>{&f[1], &f[3]}));
  hk_file stranger{};
  EXPECT_EQ(lld_client_remove(&vyr_dev.info, &stranger), 0);
  EXPECT_EQ(lld_client_remove(&vyr_dev.info, &f[0]), 0);
  EXPECT_EQ(client_files(), (std::vector<hk_file*>{&f[1], &f[3]}));
  EXPECT_EQ(lld_client_valid(&vyr_dev.info, &f[0]), 0);
}

TEST(Clients, InitDeviceFillsTheInformationWords) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  HkCpu cpu;
  tag_HKD_DEVICE_INFO info;
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(lld_init_device_ex(&info, &vyr_dev), 1);
  const uint32_t* w = reinterpret_cast<const uint32_t*>(&info);
  for (int i : {0, 7, 9, 10, 11, 14, 15, 21, 25, 26}) EXPECT_EQ(w[i], 0u) << "word " << i;
  EXPECT_EQ(info.dev_state, &g_hkd_device_state);  // published by the firmware start
  EXPECT_EQ(info.regbase, vyr_dev.regbase);
  EXPECT_EQ(info.hbregbase, vyr_dev.hbregbase);
  EXPECT_EQ(info.fb_base, vyr_dev.fb_base);
  EXPECT_EQ(info.chip_id, 0x14884u);
  EXPECT_EQ(info.ref_freq, 54000000u);
  EXPECT_EQ(info.minus_one, -1);
  EXPECT_EQ(info.lock, &vyr_dev.lock);
  EXPECT_EQ(info.one, 1u);
}

// The child opens the device of its parent's module and ends without
// closing it.
int open_and_exit(void*) {
  if (hd::open("/dev/hwaccess0", O_RDWR) < 0) _exit(100);
  // Answers how many clients the shared kernel sees from here.
  _exit(vyr_dev.open_count == static_cast<int>(client_files().size()) ? vyr_dev.open_count : 101);
}

TEST(Clients, AProcessThatDiesIsReleased) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open("/dev/hwaccess0", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(vyrtest::run_in_child(open_and_exit, nullptr), 2);
  // The watcher finds the dead client; reaping by hand does the same at once.
  hk_reap_dead_processes();
  EXPECT_EQ(vyr_dev.open_count, 1);
  EXPECT_EQ(client_files().size(), 1u);
  EXPECT_EQ(hk_vfs_open_count(), 1);
  hd::close(fd);
  EXPECT_EQ(client_files().size(), 0u);
}

TEST(Clients, TheWatcherReleasesADeadProcessByItself) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  ASSERT_EQ(vyrtest::run_in_child(open_and_exit, nullptr), 1);
  EXPECT_TRUE(vyrtest::wait_until([] { return hk_vfs_open_count() == 0; }, "the watcher's release of the dead client",
                                  [] { return std::to_string(hk_vfs_open_count()) + " files open"; }));
  EXPECT_EQ(hk_vfs_open_count(), 0);
  EXPECT_EQ(vyr_dev.open_count, 0);
}

}  // namespace
