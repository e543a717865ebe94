// USB disks from real images: what sysfs and the block nodes show of a
// plugged disk, the block-device requests, and the mount stand-in's boot
// sector check with the medium's files (FAT and NTFS) shown read-only.
#include "platform/board/block_devices.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/board/board.h"
#include "platform/board/board_testing.h"
#include "platform/board/disk_images_testing.h"
#include "platform/fs/boardfs.h"

namespace {

namespace fs = std::filesystem;
using disktest::kFirstSector;

class BlockDevices : public boardtest::Board {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vyr-disks-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // A FAT32 partition (0x0C) with two files and a folder, an NTFS
    // partition (0x07) and an unformatted Linux partition (0x83).
    stick_ = (dir_ / "stick.img").string();
    ASSERT_TRUE(disktest::blank(stick_, 80));
    ASSERT_TRUE(disktest::partition(stick_, {"start=2048, size=81920, type=0c", "start=83968, size=16384, type=07",
                                             "start=100352, size=8192, type=83"}));
    ASSERT_TRUE(disktest::mkfat(stick_, kFirstSector, 40960));
    ASSERT_TRUE(disktest::put(stick_, kFirstSector, "Holiday Photo.jpg", "jpeg"));
    ASSERT_TRUE(disktest::put(stick_, kFirstSector, "song.mp3", "mp3"));
    ASSERT_TRUE(disktest::put(stick_, kFirstSector, "Music/inner.mp3", "mp3"));
    ASSERT_TRUE(disktest::mkntfs(stick_, 83968, 8, {{"Film Night.mp3", "ntfs"}, {"b.txt", "b"}}));
    // A stick formatted whole, without a partition table.
    whole_ = (dir_ / "whole.img").string();
    ASSERT_TRUE(disktest::blank(whole_, 40));
    ASSERT_TRUE(disktest::mkfat(whole_, 0, 40960));
    ASSERT_TRUE(disktest::put(whole_, 0, "a.txt", "a"));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  std::vector<std::string> shown(const std::string& target) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(host(target)))
      names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline fs::path dir_;
  static inline std::string stick_;
  static inline std::string whole_;
};

TEST_F(BlockDevices, APluggedDiskShowsInSysfsAndItsNodesLeadToTheImage) {
  ASSERT_EQ(board::usb_plug(stick_.c_str(), 2), 0);
  EXPECT_EQ(board::usb_plug(stick_.c_str(), 2), -1) << "the host is plugged already";
  EXPECT_TRUE(fs::is_symlink(host("/sys/bus/scsi/devices/2:0:0:0/block:sda")));
  EXPECT_TRUE(fs::is_directory(host("/sys/bus/scsi/devices/2:0:0:0/block:sda")));
  char dev[16] = {};
  EXPECT_EQ(bfs::read_file("/sys/bus/scsi/devices/2:0:0:0/block:sda/dev", dev, sizeof dev - 1), 4);
  EXPECT_STREQ(dev, "8:0\n");

  struct stat st{};
  ASSERT_EQ(board::stat("/dev/sda1", &st), 0);
  EXPECT_TRUE(S_ISBLK(st.st_mode));
  EXPECT_EQ(st.st_rdev, 0x801u);
  ASSERT_EQ(board::stat("/dev/sdh4", &st), 0);
  EXPECT_EQ(st.st_rdev, 0x874u) << "sdh4: minor 7 x 16 + 4";
  EXPECT_TRUE(fs::is_directory(host("/mnt/sdh4")));

  int fd = bfs::open("/dev/sda", O_RDONLY);
  ASSERT_GE(fd, 0);
  uint8_t mbr[512];
  ASSERT_EQ(::read(fd, mbr, sizeof mbr), 512);
  EXPECT_EQ(mbr[510], 0x55);
  EXPECT_EQ(mbr[446 + 4], 0x0C);
  int sector = 0;
  unsigned long sectors = 0;
  EXPECT_EQ(board::block_ioctl(fd, BLKSSZGET, &sector), 0);
  EXPECT_EQ(board::block_ioctl(fd, BLKGETSIZE, &sectors), 0);
  EXPECT_EQ(sector, 512);
  EXPECT_EQ(sectors, 80u * 2048u);
  EXPECT_EQ(board::block_ioctl(fd, BLKFLSBUF, nullptr), -1);
  ::close(fd);

  ASSERT_EQ(board::usb_unplug(2), 0);
  EXPECT_FALSE(fs::exists(host("/sys/bus/scsi/devices/2:0:0:0")));
  EXPECT_FALSE(fs::exists(host("/sys/block/sda")));
  EXPECT_EQ(board::usb_unplug(2), -1);
}

TEST_F(BlockDevices, AFatMountShowsTheImagesFilesReadOnlyUntilItsUnmount) {
  ASSERT_EQ(board::usb_plug(stick_.c_str(), 0), 0);
  ASSERT_EQ(board::mount("/dev/sda1", "/mnt/sda1", "vfat", MS_NOEXEC | MS_NOSUID | MS_NODEV, "uni_xlate=yes"), 0);
  EXPECT_EQ(shown("/mnt/sda1"), disktest::listing(stick_, kFirstSector));
  EXPECT_EQ(shown("/mnt/sda1/Music"), std::vector<std::string>{"inner.mp3"});
  fs::perms p = fs::status(host("/mnt/sda1/song.mp3")).permissions();
  EXPECT_EQ(p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  char list[1024] = {};
  bfs::read_file("/sys/KOVA/mounts", list, sizeof list - 1);
  EXPECT_NE(strstr(list, "/dev/sda1 /mnt/sda1 vfat rw,nosuid,nodev,noexec,uni_xlate=yes 0 0\n"), nullptr) << list;

  ASSERT_EQ(board::umount("/mnt/sda1"), 0);
  EXPECT_TRUE(shown("/mnt/sda1").empty());
}

// A FAT stick may hold folders deeper than a host path can be beneath the
// board root: they are not shown, and the mount says so in one line.
TEST_F(BlockDevices, FoldersDeeperThanAHostPathAreSaidToBeNotShown) {
  const std::string image = (dir_ / "deep.img").string();
  ASSERT_TRUE(disktest::blank(image, 40));
  ASSERT_TRUE(disktest::mkfat(image, 0, 40960));
  ASSERT_TRUE(disktest::put(image, 0, "top.txt", "top"));
  std::string path;
  for (int depth = 1; depth <= 45; ++depth) {
    path += "/" + std::string(100, static_cast<char>('a' + depth % 26));
    ASSERT_TRUE(disktest::run("mmd -i " + disktest::at(image, 0) + " " + disktest::shell_quoted("::" + path)));
  }
  ASSERT_GT(path.size(), static_cast<size_t>(PATH_MAX));
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(board::mount("/dev/sda", "/mnt/sda1", "vfat", 0, nullptr), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string line = "board: 1 entries of " + image + " lie deeper than a host path can be (" +
                           std::to_string(PATH_MAX) + " bytes): not shown\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  const std::vector<std::string> top = shown("/mnt/sda1");
  EXPECT_NE(std::find(top.begin(), top.end(), "top.txt"), top.end());
  ASSERT_EQ(board::umount("/mnt/sda1"), 0);
  ASSERT_EQ(board::usb_unplug(0), 0);
}

TEST_F(BlockDevices, TheMountChecksTheBootSectorAsTheKernelWould) {
  ASSERT_EQ(board::usb_plug(stick_.c_str(), 0), 0);
  ASSERT_EQ(board::usb_plug(whole_.c_str(), 1), 1);
  struct Case {
    const char* source;
    const char* fstype;
    int error;  // 0: mounts
  } cases[] = {
      {"/dev/sda1", "ntfs", EINVAL},  // a FAT boot sector
      {"/dev/sda2", "ntfs", 0},
      {"/dev/sda2", "vfat", EINVAL},  // an NTFS one
      {"/dev/sda3", "vfat", EINVAL},  // nothing formatted
      {"/dev/sda4", "vfat", ENXIO},   // no such partition
      {"/dev/sda", "vfat", EINVAL},   // the partition table
      {"/dev/sdb", "vfat", 0},        // formatted whole
      {"/dev/sdc1", "vfat", ENXIO},   // no disk
      {"/dev/mtdblock3", "vfat", ENOTBLK},
  };
  for (const Case& c : cases) {
    errno = 0;
    int r = board::mount(c.source, "/mnt/sdd1", c.fstype, MS_NOEXEC, nullptr);
    EXPECT_EQ(r, c.error ? -1 : 0) << c.source << " " << c.fstype;
    EXPECT_EQ(c.error ? errno : 0, c.error) << c.source << " " << c.fstype;
    if (r == 0) board::umount("/mnt/sdd1");
  }
  ASSERT_EQ(board::mount("/dev/sdb", "/mnt/sdb1", "vfat", 0, nullptr), 0);
  EXPECT_EQ(shown("/mnt/sdb1"), std::vector<std::string>{"a.txt"});
  ASSERT_EQ(board::mount("/dev/sda2", "/mnt/sda2", "ntfs", 0, nullptr), 0);
  EXPECT_EQ(shown("/mnt/sda2"), (std::vector<std::string>{"Film Night.mp3", "b.txt"}));
  char text[8] = {};
  EXPECT_EQ(bfs::read_file("/mnt/sda2/Film Night.mp3", text, sizeof text - 1), 4);
  EXPECT_STREQ(text, "ntfs");
}

// What lies beneath the board root outside one folder, each entry with its
// type and size, and a small file's bytes; the devices the board runs (the
// speakers' recording grows) and the mount layer's bookkeeping aside.
std::map<std::string, std::string> outside_of(const std::string& root, const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string path = it->path().string();
    const std::string target = path.substr(root.size());
    if (bfs::lies_beneath(path.c_str(), folder.c_str()) || target.rfind("/host/ramfs", 0) == 0 ||
        target == "/host/speakers.wav" || target.rfind("/sys/KOVA/", 0) == 0 || target.rfind("/dev/", 0) == 0) {
      continue;
    }
    std::string what = it->is_symlink() ? "link" : it->is_directory() ? "folder" : "file";
    if (what == "file") {
      what += " " + std::to_string(it->file_size());
      if (it->file_size() < 4096) {
        std::ifstream in(path, std::ios::binary);
        what += " " + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
    }
    seen[target] = what;
  }
  return seen;
}

// The entries made, removed or changed between two such views.
std::vector<std::string> changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> out;
  for (const auto& [path, what] : after) {
    auto was = before.find(path);
    if (was == before.end()) out.push_back("made " + path);
    else if (was->second != what) out.push_back("changed " + path);
  }
  for (const auto& [path, what] : before) {
    if (!after.count(path)) out.push_back("removed " + path);
  }
  return out;
}

TEST_F(BlockDevices, HostileNtfsNamesStayDataAndNothingOutsideTheMountChanges) {
  // Names no tool makes are written into the records in place of a
  // placeholder of as many characters.
  const std::string n255(255, 'n');
  std::string e255;
  for (int i = 0; i < 255; ++i) e255 += "\xC3\xA9";  // 255 characters, 510 bytes: more than the host takes
  struct Case {
    std::string placeholder;  // the name ntfscp writes ("" the name itself)
    std::string name;
    bool shown;
  } cases[] = {
      {"", "Film Night.mp3", true},
      {"", "b.txt", true},
      {"", n255, true},
      {"P000000000000000001", "\n/../..:\nvictim.txt", false},  // poses as a folder heading then a file
      {"P0000000000000002", "\n/../../outside:\n", false},
      {"P000000000003", "../escape.txt", false},
      {"P4", "..", false},
      {"P05", "a/b", false},
      {"", "x\nvictim.txt", false},  // a line feed: a part poses as another name
      {"", "q\nMusic/", false},      // and as a folder
      {"", "esc\x1b[31mred", false},
      {"", "bell\a", false},
      {"", "tab\tname", false},
      {"", "cr\r", false},
      {"", "del\x7f", false},
      {"", e255, false},
  };
  std::vector<std::pair<std::string, std::string>> files, renamed;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    files.emplace_back(c.placeholder.empty() ? c.name : c.placeholder, "text of " + c.name);
    if (!c.placeholder.empty()) renamed.emplace_back(c.placeholder, c.name);
    if (c.shown) expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());
  const std::string image = (dir_ / "hostile.img").string();
  ASSERT_TRUE(disktest::blank(image, 12));
  ASSERT_TRUE(disktest::partition(image, {"start=2048, type=07"}));
  ASSERT_TRUE(disktest::mkntfs(image, kFirstSector, 8, files, renamed));

  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  // Markers where the names would lead: the board root, the mount's parent.
  ASSERT_EQ(bfs::write_file("/victim.txt", "marker", 6), 0);
  ASSERT_EQ(bfs::mkdirs("/mnt/outside"), 0);
  ASSERT_EQ(bfs::write_file("/mnt/victim.txt", "marker", 6), 0);
  const std::string folder = host("/mnt/sda1");
  const std::map<std::string, std::string> before = outside_of(root_, folder);

  ASSERT_EQ(board::mount("/dev/sda1", "/mnt/sda1", "ntfs", 0, nullptr), 0);
  EXPECT_EQ(shown("/mnt/sda1"), expected);
  for (const std::string& name : expected) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "text of " + name);
  }
  EXPECT_EQ(changes(before, outside_of(root_, folder)), std::vector<std::string>{})
      << "nothing outside the mount's folder is made or changed";
  char marker[8] = {};
  EXPECT_EQ(bfs::read_file("/victim.txt", marker, sizeof marker - 1), 6);
  EXPECT_STREQ(marker, "marker");
  EXPECT_FALSE(fs::exists(host("/host/stage"))) << "the staging copy is gone";

  ASSERT_EQ(board::umount("/mnt/sda1"), 0);
  EXPECT_TRUE(shown("/mnt/sda1").empty());
  EXPECT_EQ(changes(before, outside_of(root_, folder)), std::vector<std::string>{});
  fs::remove(image);
}

}  // namespace
