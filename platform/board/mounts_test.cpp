// The mount table, ramfs, file-system statistics, the system files and
// the shell commands board control runs, all on the board root.
#include "platform/board/mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "platform/board/board_testing.h"
#include "platform/board/shell.h"
#include "platform/board/system_files.h"
#include "platform/fs/boardfs.h"

namespace {

std::string read_text(const char* target) {
  char buf[2048];
  long n = bfs::read_file(target, buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The free share as board control computes it: truncated, in single
// precision, from the free (not the available) blocks.
int free_percent(const char* target) {
  struct statfs st{};
  if (board::statfs(target, &st) != 0) return -1;
  float share = static_cast<float>(st.f_bfree) / static_cast<float>(st.f_blocks) * 100.0f;
  return static_cast<int>(share);
}

class Mounts : public boardtest::Board {};

TEST_F(Mounts, FlashMountsAreListedAndRamfsIsLostAtPowerOff) {
  ASSERT_EQ(board::mount("none", "/sys", "sysfs", 0, nullptr), 0);
  ASSERT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), 0);
  ASSERT_EQ(board::mount("/dev/mtdblock4", "/mnt/factory", "jffs2", 0, nullptr), 0);
  ASSERT_EQ(board::mount("/dev/mtdblock6", "/default", "cramfs", 0, nullptr), 0);
  const std::string list = read_text("/sys/KOVA/mounts");
  EXPECT_NE(list.find("\n/dev/mtdblock3 /mnt/nvram jffs2 rw 0 0\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\n/dev/mtdblock4 /mnt/factory jffs2 rw 0 0\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\n/dev/mtdblock6 /default cramfs ro 0 0\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\nnone /sys sysfs rw 0 0\n"), std::string::npos) << list;
  EXPECT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), -1);
  EXPECT_EQ(errno, EBUSY);

  // The flash keeps a file; a ramfs over it hides it and starts empty.
  ASSERT_EQ(bfs::write_file("/mnt/nvram/BCM_NVRAM.dat", "flash", 5), 0);
  ASSERT_EQ(board::umount("/mnt/nvram"), 0);
  EXPECT_EQ(read_text("/sys/KOVA/mounts").find("/mnt/nvram"), std::string::npos);
  ASSERT_EQ(board::mount("none", "/mnt/nvram", "ramfs", 0, nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_empty(host("/mnt/nvram")));
  ASSERT_EQ(bfs::write_file("/mnt/nvram/BCM_NVRAM.dat", "ram", 3), 0);
  EXPECT_EQ(read_text("/mnt/nvram/BCM_NVRAM.dat"), "ram");
  EXPECT_NE(read_text("/sys/KOVA/mounts").find("none /mnt/nvram ramfs rw 0 0"), std::string::npos);

  board::power_off();
  ASSERT_EQ(power_on(), 0);
  EXPECT_EQ(read_text("/mnt/nvram/BCM_NVRAM.dat"), "flash");
  EXPECT_FALSE(board::is_mounted("/mnt/nvram"));
  EXPECT_EQ(read_text("/sys/KOVA/mounts").find("/mnt/"), std::string::npos);
}

TEST_F(Mounts, RamfsOfAProcessThatDiedIsGoneAtTheNextPowerOn) {
  ASSERT_EQ(bfs::write_file("/mnt/factory/factory_perm.dat", "kept", 4), 0);
  int status = vyrtest::run_in_child_status([] {
    if (board::mount("none", "/mnt/factory", "ramfs", 0, nullptr) != 0) return 1;
    if (bfs::write_file("/mnt/factory/factory_perm.dat", "lost", 4) != 0) return 2;
    kill(getpid(), SIGKILL);  // no power-off
    return 3;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_text("/mnt/factory/factory_perm.dat"), "lost");
  board::power_off();
  ASSERT_EQ(power_on(), 0);
  EXPECT_EQ(read_text("/mnt/factory/factory_perm.dat"), "kept");
}

// The set's mounts live in its own process, the power-off runs in the
// first: the power-off still leaves the folders as the power-on found them,
// and a start that finds what a cut-short run left says so and restores it.
TEST_F(Mounts, APowerOffRestoresTheSetsMountsAndAStartSaysWhatItCleansUp) {
  namespace fs = std::filesystem;
  ASSERT_EQ(bfs::write_file("/mnt/factory/factory_perm.dat", "kept", 4), 0);
  ASSERT_EQ(vyrtest::run_in_child_status([] {
              if (board::mount("none", "/mnt/factory", "ramfs", 0, nullptr) != 0) return 1;
              return bfs::write_file("/mnt/factory/factory_perm.dat", "lost", 4) == 0 ? 0 : 2;
            }),
            0);
  board::power_off();
  std::ifstream kept(host("/mnt/factory/factory_perm.dat"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "kept");
  EXPECT_FALSE(fs::exists(host("/host/ramfs/_mnt_factory"))) << "the set's mount is undone by the power-off";

  struct Case {
    const char* left;  // what a cut-short run left ("" nothing)
    bool said;
  } cases[] = {{"/host/stage/_mnt_sda1/fs", true}, {"/host/trash/12-0/Music/a.mp3", true}, {"", false}};
  for (const Case& c : cases) {
    if (c.left[0]) {
      fs::create_directories(fs::path(host(c.left)).parent_path());
      std::ofstream(host(c.left)) << "copy";
      fs::permissions(host(c.left), fs::perms::owner_read);
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(power_on(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("board: the last run left") != std::string::npos, c.said) << c.left << ": " << said;
    EXPECT_FALSE(fs::exists(host("/host/stage")));
    EXPECT_FALSE(fs::exists(host("/host/trash")));
    board::power_off();
  }
  ASSERT_EQ(power_on(), 0);
}

TEST_F(Mounts, FailuresBusyFoldersAndForcedUnmounts) {
  board::fail_mount("/mnt/nvram", ENODEV, 1);
  EXPECT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), -1);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_FALSE(board::is_mounted("/mnt/nvram"));
  EXPECT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), 0);

  // A disk's file system needs its disk (block_devices_test.cpp has them).
  EXPECT_EQ(board::mount("/dev/sda1", "/mnt/sda1", "vfat", MS_NOEXEC, "uni_xlate=yes"), -1);
  EXPECT_EQ(errno, ENXIO);
  ASSERT_EQ(board::mount("/dev/mtdblock5", "/mnt/spare", "jffs2", MS_NOEXEC, nullptr), 0);
  EXPECT_NE(read_text("/sys/KOVA/mounts").find("/dev/mtdblock5 /mnt/spare jffs2 rw,noexec 0 0"), std::string::npos);
  int fd = bfs::open("/mnt/spare/song.mp3", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(board::umount("/mnt/spare"), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(board::umount2("/mnt/spare", MNT_FORCE), 0);
  close(fd);
  EXPECT_EQ(board::umount("/mnt/spare"), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(board::mount("x", "/../outside", "vfat", 0, nullptr), -1);
}

TEST_F(Mounts, StatfsGivesASetFreeShareOrWhatTheFilesLeave) {
  ASSERT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), 0);
  struct statfs st{};
  ASSERT_EQ(board::statfs("/mnt/nvram", &st), 0);
  EXPECT_EQ(static_cast<uint32_t>(st.f_type), 0x72b6u);
  EXPECT_EQ(st.f_bsize, 4096);
  EXPECT_EQ(st.f_blocks, 1024u);
  const auto empty_free = st.f_bfree;
  std::string data(40 * 1024, 'd');
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram/dtt"), 0);
  ASSERT_EQ(bfs::write_file("/mnt/nvram/dtt/DTT_av.dat", data.data(), data.size()), 0);
  ASSERT_EQ(board::statfs("/mnt/nvram/dtt/DTT_av.dat", &st), 0);
  EXPECT_EQ(st.f_bfree, empty_free - 12);  // ten blocks of data, a file and a folder

  for (int share : {9, 10, 0, 100}) {
    board::set_free_share("/mnt/nvram", share);
    EXPECT_EQ(free_percent("/mnt/nvram"), share);
  }
  board::set_free_share("/mnt/nvram", -1);
  EXPECT_EQ(free_percent("/mnt/nvram"), static_cast<int>(static_cast<float>(empty_free - 12) / 1024.0f * 100.0f));

  ASSERT_EQ(board::umount("/mnt/nvram"), 0);
  ASSERT_EQ(board::mount("none", "/mnt/nvram", "ramfs", 0, nullptr), 0);
  ASSERT_EQ(board::statfs("/mnt/nvram", &st), 0);
  EXPECT_EQ(static_cast<uint32_t>(st.f_type), 0x858458f6u);
  EXPECT_EQ(st.f_blocks, 0u);
  EXPECT_EQ(board::statfs("/mnt/nothing", &st), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Mounts, SystemFilesCarryTheCommandLineMemoryAndPrintkLevel) {
  EXPECT_EQ(read_text("/sys/KOVA/cmdline"), std::string(devices_.cmdline) + "\n");
  // The middleware's reading: skip seven words, the third number is free.
  std::istringstream meminfo(read_text("/sys/KOVA/meminfo"));
  std::string word;
  for (int i = 0; i < 7; ++i) meminfo >> word;
  EXPECT_EQ(word, "Mem:");
  unsigned long total = 0, used = 0, free_bytes = 0;
  meminfo >> total >> used >> free_bytes;
  EXPECT_EQ(total, 31ul << 20);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(used + free_bytes, total);

  const int name[2] = {1, 6};  // CTL_KERN, KERN_PRINTK
  int level = 0;
  size_t len = sizeof level;
  ASSERT_EQ(board::sysctl(name, 2, &level, &len, nullptr, 0), 0);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(len, sizeof level);
  const int four = 4;
  ASSERT_EQ(board::sysctl(name, 2, nullptr, nullptr, &four, sizeof four), 0);
  EXPECT_EQ(read_text("/proc/sys/kernel/printk"), "4\t4\t1\t7\n");
  const int other[2] = {1, 7};
  EXPECT_EQ(board::sysctl(other, 2, &level, &len, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOTDIR);

  // A network-mounted root names /dev/nfs.
  board::power_off();
  devices_.cmdline = "root=/dev/nfs nfsroot=10.0.0.1:/srv/tv ip=dhcp";
  ASSERT_EQ(power_on(), 0);
  EXPECT_NE(read_text("/sys/KOVA/cmdline").find("/dev/nfs"), std::string::npos);
}

// The command line the board writes at power-on is its own file: a hard
// link to a store, a link or a FIFO put in its place is replaced, never
// written through or waited on, and the power-on goes on with a line.
TEST_F(Mounts, TheCommandLineFileIsWrittenOnlyAsAFileOfItsOwn) {
  const std::string store = host("/mnt/nvram/APP_NVRAM.dat"), cmdline = host("/sys/KOVA/cmdline");
  const std::string outside = root_ + "-outside";
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* line;
  } cases[] = {
      {"hard link to the GUI store", [&] { ASSERT_EQ(::link(store.c_str(), cmdline.c_str()), 0); },
       "board: /sys/KOVA/cmdline was a file of several links: written anew\n"},
      {"link to the GUI store", [&] { ASSERT_EQ(::symlink("../../mnt/nvram/APP_NVRAM.dat", cmdline.c_str()), 0); },
       "board: /sys/KOVA/cmdline was a link: written anew\n"},
      {"link out of the root", [&] { ASSERT_EQ(::symlink((outside + "/file").c_str(), cmdline.c_str()), 0); },
       "board: /sys/KOVA/cmdline was a link: written anew\n"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(cmdline.c_str(), 0644), 0); },
       "board: /sys/KOVA/cmdline was a FIFO: written anew\n"},
  };
  std::filesystem::create_directories(outside);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board::power_off();
    std::ofstream(store) << "[the GUI store]";
    std::ofstream(outside + "/file") << "outside";
    std::filesystem::remove(cmdline);
    c.plant();
    testing::internal::CaptureStderr();
    ASSERT_EQ(power_on(), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
    struct stat st{};
    ASSERT_EQ(::lstat(cmdline.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(read_text("/sys/KOVA/cmdline"), std::string(devices_.cmdline) + "\n");
    EXPECT_EQ(read_text("/mnt/nvram/APP_NVRAM.dat"), "[the GUI store]");
    std::string kept;
    std::getline(std::ifstream(outside + "/file"), kept);
    EXPECT_EQ(kept, "outside");
  }
  std::filesystem::remove_all(outside);
}

// The files the mount layer writes are its own: the mount list is made
// fresh at every change (a hard link to a store, a link or a FIFO in its
// place is replaced, never written through), and so is the note of a
// mount's hidden files, in a folder the mount makes new (one planted in its
// place refuses the mount, with a line).
TEST_F(Mounts, TheMountListAndTheHiddenFilesAreTheMountLayersOwn) {
  const std::string store = host("/mnt/nvram/APP_NVRAM.dat"), list = host("/sys/KOVA/mounts");
  const std::string outside = root_ + "-outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "/file") << "outside";
  auto kept = [&] {
    std::string text, out;
    std::getline(std::ifstream(store), text);
    std::getline(std::ifstream(outside + "/file"), out);
    return text == "[the GUI store]" && out == "outside";
  };
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"hard link to the GUI store", [&] { ASSERT_EQ(::link(store.c_str(), list.c_str()), 0); }},
      {"link to the GUI store", [&] { ASSERT_EQ(::symlink("../../mnt/nvram/APP_NVRAM.dat", list.c_str()), 0); }},
      {"link out of the root", [&] { ASSERT_EQ(::symlink((outside + "/file").c_str(), list.c_str()), 0); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(store) << "[the GUI store]";
    std::filesystem::remove(list);
    c.plant();
    ASSERT_EQ(board::mount("none", "/mnt/factory", "ramfs", 0, nullptr), 0);
    struct stat st{};
    ASSERT_EQ(::lstat(list.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_NE(read_text("/sys/KOVA/mounts").find("\nnone /mnt/factory ramfs rw 0 0\n"), std::string::npos);
    std::string note;
    std::getline(std::ifstream(host("/host/ramfs/_mnt_factory/target")), note);
    EXPECT_EQ(note, "/mnt/factory");
    ASSERT_EQ(board::umount("/mnt/factory"), 0);
    EXPECT_TRUE(kept());
  }

  // A folder planted where the hidden files would go refuses the mount.
  ASSERT_EQ(bfs::write_file("/mnt/factory/factory_perm.dat", "kept", 4), 0);
  ASSERT_EQ(bfs::mkdirs("/host/ramfs"), 0);
  ASSERT_EQ(::symlink("../../mnt/nvram", host("/host/ramfs/_mnt_factory").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(board::mount("none", "/mnt/factory", "ramfs", 0, nullptr), -1);
  EXPECT_EQ(errno, EIO);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("board: cannot set aside what /mnt/factory holds"), std::string::npos) << said;
  EXPECT_EQ(read_text("/mnt/factory/factory_perm.dat"), "kept");
  EXPECT_TRUE(kept());
  EXPECT_FALSE(board::is_mounted("/mnt/factory"));
  std::filesystem::remove_all(outside);
}

// A mount opens its folder once beneath the board root: a mount point that
// is a link (out of the root or in it) or no folder is refused with a line,
// and nothing is hidden or made anywhere.
TEST_F(Mounts, AMountPointThatIsNoFolderOfTheRootIsRefusedWithALine) {
  const std::string outside = root_ + "-outside", point = host("/mnt/factory");
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "/file") << "outside";
  ASSERT_EQ(bfs::write_file("/mnt/nvram/APP_NVRAM.dat", "store", 5), 0);
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"link out of the root", [&] { ASSERT_EQ(::symlink(outside.c_str(), point.c_str()), 0); }},
      {"link to another board folder", [&] { ASSERT_EQ(::symlink("nvram", point.c_str()), 0); }},
      {"file", [&] { std::ofstream(point) << "a file"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(point);
    c.plant();
    testing::internal::CaptureStderr();
    EXPECT_EQ(board::mount("none", "/mnt/factory", "ramfs", 0, nullptr), -1);
    EXPECT_EQ(errno, EACCES);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("board: the folder /mnt/factory cannot be opened beneath the board root"), std::string::npos)
        << said;
    EXPECT_FALSE(board::is_mounted("/mnt/factory"));
    EXPECT_EQ(read_text("/mnt/nvram/APP_NVRAM.dat"), "store");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(outside)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"file"});
    EXPECT_FALSE(std::filesystem::exists(host("/host/ramfs/_mnt_factory")));
  }
  std::filesystem::remove(point);
  std::filesystem::create_directory(point);
  std::filesystem::remove_all(outside);
}

TEST_F(Mounts, TheWorkingFolderPwdAndLinksStayInTheRoot) {
  ASSERT_EQ(board::chdir("KOVA"), 0);
  char cwd[64];
  ASSERT_NE(board::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "/KOVA");
  ASSERT_EQ(bfs::write_file("./fuse.ko", "f", 1), 0);
  EXPECT_TRUE(std::filesystem::exists(host("/KOVA/fuse.ko")));
  EXPECT_EQ(board::chdir("/nowhere"), -1);
  EXPECT_EQ(board::chdir("fuse.ko"), -1);
  EXPECT_EQ(errno, ENOTDIR);

  testing::internal::CaptureStdout();
  EXPECT_EQ(board::system("pwd"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "/KOVA\n");

  // The network root's links: the working folder under /usr/local and the
  // configuration file under /etc, each pointing inside the root.
  ASSERT_EQ(board::system("ln -s `pwd` /usr/local/microcode"), 0);
  ASSERT_EQ(bfs::write_file("m410_nvm.conf", "cfg", 3), 0);
  ASSERT_EQ(board::system("ln -s `pwd`/m410_nvm.conf /etc/m410_nvm.conf"), 0);
  EXPECT_EQ(std::filesystem::read_symlink(host("/usr/local/microcode")), "../../KOVA");
  EXPECT_EQ(std::filesystem::read_symlink(host("/etc/m410_nvm.conf")), "../KOVA/m410_nvm.conf");
  EXPECT_EQ(read_text("/etc/m410_nvm.conf"), "cfg");
  EXPECT_EQ(read_text("/usr/local/microcode/fuse.ko"), "f");

  testing::internal::CaptureStderr();
  EXPECT_EQ(board::system("ln -s `pwd`/m410_nvm.conf /etc/m410_nvm.conf"), 1 << 8);  // exists
  EXPECT_EQ(board::system("rm -rf /"), 127 << 8);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("File exists"), std::string::npos) << err;
  EXPECT_NE(err.find("sh: rm: not found"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(host("/KOVA")));
  // The working folder is "/" again at the next power-on.
  board::power_off();
  ASSERT_EQ(power_on(), 0);
  EXPECT_STREQ(board::getcwd(cwd, sizeof cwd), "/");
}

}  // namespace
