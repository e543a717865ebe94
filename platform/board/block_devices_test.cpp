// USB disks from real images: what sysfs and the block nodes show of a
// plugged disk, the block-device requests, and the mount stand-in's boot
// sector check with the medium's files (FAT and NTFS) shown read-only.
#include "platform/board/block_devices.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/board/board.h"
#include "platform/board/board_testing.h"
#include "platform/board/disk_images_testing.h"
#include "platform/board/medium_files.h"
#include "platform/board/mounts.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/exchange_testing.h"
#include "platform/fs/held_folders.h"
#include "platform/testing/child.h"
#include "platform/testing/standin.h"

// The removal of what the mount layer set aside, held at its first entry while a test says so: a removal on the
// test's own thread goes on and is counted, another thread's (the reaper's) waits until the hold ends.
namespace {
struct RemovalHold {
  std::mutex lock;
  std::condition_variable changed;
  bool hold = false;
  bool waiting = false;  // another thread's removal waits at the hold
  std::thread::id test_thread;
  int on_test_thread = 0;
} g_removals;
}  // namespace

VYR_STANDIN_NS(bfs, int, remove_all_at, (int dirfd, const char* name, const std::function<bool()>& go_on)) {
  {
    std::unique_lock<std::mutex> l(g_removals.lock);
    if (g_removals.hold && std::this_thread::get_id() == g_removals.test_thread) {
      ++g_removals.on_test_thread;
    } else if (g_removals.hold) {
      g_removals.waiting = true;
      g_removals.changed.notify_all();
      g_removals.changed.wait(l, [] { return !g_removals.hold; });
      g_removals.waiting = false;
    }
  }
  return VYR_REAL(remove_all_at)(dirfd, name, go_on);
}

// A medium's copy held at its third file until the mount layer's stop is set, while a test says so: the stop then
// comes while the copy is under way, however late a loaded host runs the thread that asks for it.
namespace {
struct CopyHold {
  std::atomic<bool> on{false};
  std::atomic<int> files{0};
  std::atomic<const std::atomic<bool>*> stop{nullptr};
  std::atomic<std::thread::id> copier{};
} g_copy_hold;
}  // namespace

VYR_STANDIN_NS(board, int, copy_fat_files, (const board::MediumCopy& m, int into)) {
  g_copy_hold.stop = m.stop;
  g_copy_hold.copier = std::this_thread::get_id();
  return VYR_REAL(copy_fat_files)(m, into);
}

VYR_STANDIN_NS(bfs, int, create_file_at, (int dirfd, const char* name, int flags, int mode)) {
  if (g_copy_hold.on && std::this_thread::get_id() == g_copy_hold.copier.load() && ++g_copy_hold.files > 2) {
    const std::atomic<bool>* stop = g_copy_hold.stop.load();
    vyrtest::wait_until([stop] { return stop && stop->load(); }, "the stop, for the held copy");
  }
  return VYR_REAL(create_file_at)(dirfd, name, flags, mode);
}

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

// A FAT name with a line feed is left out, with a line, and the folder's
// other files are shown each as they are.
TEST_F(BlockDevices, AFatNameWithALineFeedIsLeftOutAndTheOthersAreShown) {
  const std::string image = (dir_ / "line-feed.img").string();
  ASSERT_TRUE(disktest::blank(image, 40));
  ASSERT_TRUE(disktest::mkfat(image, 0, 40960, false));
  for (const char* name : {"a.txt", "b.txt", "x victim.txt", "Music/inner.mp3"})
    ASSERT_TRUE(disktest::put(image, 0, name, std::string("text of ") + name));
  ASSERT_EQ(disktest::fat_long_name_char(image, 0, "x vic", 1, '\n'), 1);
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(board::mount("/dev/sda", "/mnt/sda1", "vfat", 0, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "board: 1 names of the medium of /mnt/sda1 hold a line feed or another control character: left out\n");
  EXPECT_EQ(shown("/mnt/sda1"), (std::vector<std::string>{"Music/", "a.txt", "b.txt"}));
  for (const char* name : {"a.txt", "b.txt", "Music/inner.mp3"}) {
    std::ifstream in(host("/mnt/sda1/") + name, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              std::string("text of ") + name);
  }
  ASSERT_EQ(board::umount("/mnt/sda1"), 0);
  ASSERT_EQ(board::usb_unplug(0), 0);
  fs::remove(image);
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
  EXPECT_TRUE(vyrtest::wait_until([&] { return !fs::exists(host("/host/trash")); }, "the unmounted files removed"));
  EXPECT_EQ(changes(before, outside_of(root_, folder)), std::vector<std::string>{});
  fs::remove(image);
}

// The bytes the regular files beneath a host folder take on the disk, and
// their sizes (links not followed).
struct Usage {
  uint64_t disk = 0;
  uint64_t size = 0;
};
Usage usage_of(const std::string& folder) {
  Usage u;
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    struct stat st{};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    u.disk += static_cast<uint64_t>(st.st_blocks) * 512;
    u.size += static_cast<uint64_t>(st.st_size);
  }
  return u;
}

// A mount on a thread of its own, as the set's USB monitor mounts.
struct Mounting {
  std::atomic<bool> done{false};
  int result = 0;
  int error = 0;
  std::thread thread;
  Mounting(const char* source, const char* fstype) {
    thread = std::thread([this, source, fstype] {
      result = board::mount(source, "/mnt/sda1", fstype, MS_NOEXEC | MS_NOSUID | MS_NODEV, nullptr);
      error = errno;
      done.store(true);
    });
  }
  ~Mounting() {
    if (thread.joinable()) thread.join();
  }
};

// The one wait, for work that must end: a thread that never does would keep
// the test, so the binary ends instead (what it said while its standard error
// was `captured` printed first).
void must_end(const std::atomic<bool>& done, const char* what, bool captured = false) {
  if (vyrtest::wait_until([&] { return done.load(); }, what)) return;
  if (captured) std::fputs(testing::internal::GetCapturedStderr().c_str(), stderr);
  std::fprintf(stderr, "%s never ended\n", what);
  std::abort();
}

// The names of a host folder's entries, beneath it at every depth.
std::set<std::string> entries_of(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().lexically_relative(folder).string());
  return names;
}

// A FAT stick and an NTFS stick, each with a folder of songs, mounted and
// unmounted again and again while a thread exchanges the mount point and
// the folder the stick makes there with links out of the board root: no
// file lands outside and nothing outside changes. A mount that finds its
// folder a link says so and is refused. The outside is looked at while each
// stick is shown too: an unmount that undid a write outside would hide it.
TEST_F(BlockDevices, FoldersExchangedForLinksOutDuringMountsLeadNowhereOutside) {
  const fs::path tree = dir_ / "exchange-tree";
  fs::create_directories(tree / "Music");
  std::vector<std::pair<std::string, std::string>> songs;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "song " + std::to_string(i) + ".mp3";
    std::ofstream(tree / "Music" / name) << "song " << i;
    songs.emplace_back("Music/" + name, "song " + std::to_string(i));
  }
  std::ofstream(tree / "top.txt") << "top";
  const std::string fat = (dir_ / "exchange-fat.img").string(), ntfs = (dir_ / "exchange-ntfs.img").string();
  ASSERT_TRUE(disktest::fat32_stick(fat, tree.string(), 40));
  ASSERT_TRUE(disktest::blank(ntfs, 12));
  ASSERT_TRUE(disktest::partition(ntfs, {"start=2048, type=07"}));
  songs.emplace_back("top.txt", "top");
  ASSERT_TRUE(disktest::mkntfs_tree(ntfs, kFirstSector, 8, {{"Music"}, songs, {}, {}}));

  char outside_tmpl[] = "/tmp/vyr-disks-out-XXXXXX", sentinel_tmpl[] = "/tmp/vyr-disks-sentinel-XXXXXX";
  const std::string outside = mkdtemp(outside_tmpl), sentinel = mkdtemp(sentinel_tmpl);
  std::ofstream(outside + "/f") << "the outside's own file";
  const std::string mnt = host("/mnt");
  ASSERT_EQ(::symlink(outside.c_str(), (mnt + "/sda1-out").c_str()), 0);
  ASSERT_EQ(::symlink(("../../" + fs::path(sentinel).filename().string()).c_str(), (mnt + "/music-out").c_str()), 0);
  // The stick's folder by its path from /mnt (no descriptor of the mount point is held: that would keep it busy).
  fstest::Exchanger swapper({{mnt, "sda1", mnt, "sda1-out"}, {mnt, "sda1/Music", mnt, "music-out"}});

  struct Stick {
    const std::string& image;
    const char* fstype;
  } sticks[] = {{fat, "vfat"}, {ntfs, "ntfs"}};
  for (const Stick& stick : sticks) {
    SCOPED_TRACE(stick.fstype);
    ASSERT_EQ(board::usb_plug(stick.image.c_str(), 0), 0);
    int mounted = 0, refused = 0;
    testing::internal::CaptureStderr();
    vyrtest::WallBound bound("mounts of both kinds while the folders are exchanged");
    while (!bound.passed() && (mounted < 4 || refused < 1)) {
      if (board::mount("/dev/sda1", "/mnt/sda1", stick.fstype, MS_NOEXEC, nullptr) != 0) {
        EXPECT_EQ(errno, EACCES);
        ++refused;
        continue;
      }
      ++mounted;
      // Nothing went outside while the stick is shown, not only once it is gone again.
      EXPECT_EQ(entries_of(outside), std::set<std::string>{"f"}) << "while mounted";
      EXPECT_TRUE(fs::is_empty(sentinel)) << "while mounted";
      // The stick's folder is exchanged while it is shown, then the unmount.
      const long swaps = swapper.swaps_of(1);
      vyrtest::wait_until([&] { return swapper.swaps_of(1) >= swaps + 2; }, "the stick's folder exchanged");
      EXPECT_EQ(board::umount("/mnt/sda1"), 0);
      EXPECT_EQ(entries_of(outside), std::set<std::string>{"f"}) << "after the unmount";
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(mounted, 4);
    EXPECT_GE(refused, 1);
    EXPECT_NE(said.find("board: the folder /mnt/sda1 cannot be opened beneath the board root"), std::string::npos)
        << said.substr(0, 2000);
    ASSERT_EQ(board::usb_unplug(0), 0);
  }
  swapper.stop();
  EXPECT_GT(swapper.swaps_of(1), 0);
  std::map<std::string, std::string> kept;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(outside)) {
    std::ifstream in(e.path(), std::ios::binary);
    kept[e.path().string()] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(kept, (std::map<std::string, std::string>{{outside + "/f", "the outside's own file"}}));
  EXPECT_TRUE(fs::is_empty(sentinel)) << "nothing appears where the links lead";
  EXPECT_FALSE(fs::exists(host("/host/stage")));
  EXPECT_TRUE(vyrtest::wait_until([&] { return !fs::exists(host("/host/trash")); }, "the unmounted files removed"));
  fs::remove_all(outside);
  fs::remove_all(sentinel);
}

// A hostile stick of each kind mounts within a bound of time, its files
// taking no more than the medium's own size, and says what it left out; a
// power-off while it mounts ends the mount and leaves the board's folders
// as they were.
TEST_F(BlockDevices, AHostileStickMountsWithinItsSizeAndAPowerOffEndsItsMount) {
  const std::string pattern(1 << 20, 'p');
  struct Case {
    const char* what;
    const char* fstype;
    unsigned mib;  // the stick; its file system from sector 2048 to its end
    std::function<bool(const std::string& image)> make;
    const char* line;  // what the mount says
  } cases[] = {
      {"eight sparse NTFS files of 16 TB", "ntfs", 35,
       [](const std::string& image) {
         disktest::NtfsTree tree;
         for (int i = 0; i < 8; ++i) tree.files.emplace_back("sparse" + std::to_string(i), "s");
         tree.change = [](const std::string& part) {
           for (int i = 0; i < 8; ++i) {
             if (!disktest::ntfs_resize(part, "sparse" + std::to_string(i), 16'000'000'000'000ull)) return false;
           }
           return true;
         };
         return disktest::partition(image, {"start=2048, type=07"}) &&
                disktest::mkntfs_tree(image, kFirstSector, 33, tree);
       },
       "the rest are not shown"},
      {"a hundred FAT files of one 8 MiB cluster chain", "vfat", 27,
       [&](const std::string& image) {
         const std::string big = image + ".big";
         {
           std::ofstream out(big, std::ios::binary);
           for (int i = 0; i < 8; ++i) out << pattern;
         }
         bool ok = disktest::partition(image, {"start=2048, type=06"}) &&
                   disktest::mkfat(image, kFirstSector, 25 * 1024, false) &&
                   disktest::run("mcopy -i " + disktest::at(image, kFirstSector) + " " + disktest::shell_quoted(big) +
                                 " ::/BIG.BIN") &&
                   disktest::fat_cross_link(image, kFirstSector, "BIG     BIN", 100) == 100;
         fs::remove(big);
         return ok;
       },
       "pass its size"},
      {"an NTFS folder whose entries are itself", "ntfs", 10,
       [](const std::string& image) {
         return disktest::partition(image, {"start=2048, type=07"}) &&
                disktest::mkntfs_tree(image, kFirstSector, 8,
                                      {{"Loop"},
                                       {{"Loop/a1", "a"}, {"Loop/a2", "a"}, {"top.txt", "top"}},
                                       {},
                                       [](const std::string& part) {
                                         return disktest::point_ntfs_entries(part, "a1", "Loop") == 1 &&
                                                disktest::point_ntfs_entries(part, "a2", "Loop") == 1;
                                       }});
       },
       "board: 2 folders of the medium of /mnt/sda1 are folders listed already"},
      {"a FAT folder that holds itself", "vfat", 12,
       [](const std::string& image) {
         return disktest::partition(image, {"start=2048, type=06"}) &&
                disktest::mkfat(image, kFirstSector, 10 * 1024, false) &&
                disktest::run("mmd -i " + disktest::at(image, kFirstSector) + " ::/LOOP") &&
                disktest::put(image, kFirstSector, "LOOP/in.txt", "in") &&
                disktest::fat_self_folder(image, kFirstSector, "LOOP       ");
       },
       "board: 1 folders of the medium of /mnt/sda1 are folders listed already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = (dir_ / "hostile-stick.img").string();
    ASSERT_TRUE(disktest::blank(image, c.mib));
    ASSERT_TRUE(c.make(image));
    const uint64_t medium = (c.mib * 2048ull - kFirstSector) * disktest::kSector;

    // Mounted whole: within the bound, no more than its size.
    ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
    const uint64_t disk_before = usage_of(root_).disk;
    testing::internal::CaptureStderr();
    {
      Mounting mounting("/dev/sda1", c.fstype);
      must_end(mounting.done, "the hostile stick's mount", true);
      EXPECT_EQ(mounting.result, 0) << std::strerror(mounting.error);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
    const Usage shown = usage_of(host("/mnt/sda1"));
    EXPECT_LE(shown.size, medium) << "the files shown pass the medium's size";
    EXPECT_LE(usage_of(root_).disk - disk_before, medium) << "the mount took more of the disk than the medium's size";
    EXPECT_FALSE(fs::exists(host("/host/stage")));
    ASSERT_EQ(board::umount("/mnt/sda1"), 0);

    // A power-off while it mounts ends it, whatever it had done.
    {
      Mounting mounting("/dev/sda1", c.fstype);
      vyrtest::wait_until([&] { return mounting.done.load() || fs::exists(host("/host/stage")); },
                          "the mount under way");
      std::atomic<bool> off{false};
      std::thread power([&] {
        board::power_off();
        off.store(true);
      });
      must_end(off, "the power-off during the mount");
      power.join();
      must_end(mounting.done, "the mount cut by the power-off");
      EXPECT_TRUE(mounting.result == 0 || mounting.error == EINTR) << std::strerror(mounting.error);
    }
    EXPECT_TRUE(fs::is_empty(host("/mnt/sda1"))) << "the folder is as the power-on found it";
    EXPECT_FALSE(fs::exists(host("/host/stage")));
    EXPECT_FALSE(fs::exists(host("/host/trash")));
    ASSERT_EQ(power_on(), 0);
    fs::remove(image);
  }
}

// A mount under way ends at a stop: the set's (stop_mounts) and the board's
// power-off. It answers EINTR and the folder keeps what it held; later mounts
// fail so until the mounts resume or the board powers on again.
TEST_F(BlockDevices, AStopEndsAMountUnderWayAndItsFolderKeepsWhatItHeld) {
  constexpr int kPhotos = 48;
  const std::string image = (dir_ / "photos.img").string();
  ASSERT_TRUE(disktest::big_photos_stick(image, (dir_ / "photos-tree").string(), kPhotos));
  for (const bool power_off : {false, true}) {
    SCOPED_TRACE(power_off ? "the power-off" : "stop_mounts");
    ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
    ASSERT_EQ(bfs::write_file("/mnt/sda1/kept.txt", "kept", 4), 0);
    g_copy_hold.files = 0;
    g_copy_hold.on = true;
    struct HoldEnds {
      ~HoldEnds() { g_copy_hold.on = false; }  // on every way out, a failed assertion's too
    } hold_ends;
    {
      // The photos staged, looked at while the mount runs: the stop comes long before the last.
      auto staged = [&] { return disktest::staged_files(root_, "Photos"); };
      Mounting mounting("/dev/sda1", "vfat");
      std::atomic<long> most{0};
      std::thread watcher([&] {
        while (!mounting.done.load()) most.store(std::max(most.load(), staged()));
      });
      ASSERT_TRUE(vyrtest::wait_until([&] { return staged() >= 2; }, "the mount under way"));
      std::atomic<bool> stopped{false};
      std::thread stop([&] {
        if (power_off) {
          board::power_off();
        } else {
          board::stop_mounts();
        }
        stopped.store(true);
      });
      must_end(stopped, "the stop");
      stop.join();
      EXPECT_TRUE(mounting.done.load()) << "the stop answers once the mount has ended";
      must_end(mounting.done, "the mount");
      watcher.join();
      EXPECT_EQ(mounting.result, -1);
      EXPECT_EQ(mounting.error, EINTR);
      EXPECT_LT(most.load(), kPhotos) << "the copy went on to its end";
    }
    g_copy_hold.on = false;
    EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{"kept.txt"});
    // The stopped copy goes on the reaper's thread (the power-off stops that too, and removes a small copy itself).
    EXPECT_TRUE(vyrtest::wait_until([&] { return !fs::exists(host("/host/stage")); }, "the stopped copy removed"));
    if (!power_off) {
      EXPECT_EQ(board::mount("/dev/sda1", "/mnt/sda1", "vfat", 0, nullptr), -1) << "stopped until resumed";
      EXPECT_EQ(errno, EINTR);
      board::resume_mounts();
      ASSERT_EQ(board::usb_plug(whole_.c_str(), 1), 1);
      ASSERT_EQ(board::mount("/dev/sdb", "/mnt/sda1", "vfat", 0, nullptr), 0);
      EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{"a.txt"});
      ASSERT_EQ(board::umount("/mnt/sda1"), 0);
      EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{"kept.txt"});
      ASSERT_EQ(bfs::remove("/mnt/sda1/kept.txt"), 0);
      ASSERT_EQ(board::usb_unplug(0), 0);
      ASSERT_EQ(board::usb_unplug(1), 0);
    } else {
      ASSERT_EQ(power_on(), 0);
    }
  }
}

// A medium's file past 2 GiB is shown whole (sparse where the medium's is).
TEST_F(BlockDevices, AFileOfMoreThanTwoGibibytesIsShownWhole) {
  const std::string image = (dir_ / "large.img").string();
  constexpr uint64_t kLarge = 2560ull << 20;
  ASSERT_TRUE(disktest::mkntfs_tree(image, 0, 3072,
                                    {{}, {{"large.bin", "x"}, {"small.txt", "small"}}, {}, [](const std::string& part) {
                                       return disktest::ntfs_resize(part, "large.bin", kLarge);
                                     }}));
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(board::mount("/dev/sda", "/mnt/sda1", "ntfs", 0, nullptr), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "") << "nothing left out";
  struct stat64 st{};
  ASSERT_EQ(::stat64(host("/mnt/sda1/large.bin").c_str(), &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), kLarge);
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 1u << 20) << "its zeros take no disk";
  {
    std::ifstream in(host("/mnt/sda1/large.bin"), std::ios::binary);
    char head[2] = {};
    in.read(head, 2);
    EXPECT_EQ(std::string(head, 2), std::string("x\0", 2));
  }
  ASSERT_EQ(board::umount("/mnt/sda1"), 0);
  ASSERT_EQ(board::usb_unplug(0), 0);
  fs::remove(image);
}

// What an NTFS mount leaves out is said as what it is, each kind in one line
// with its count.
TEST_F(BlockDevices, EveryEntryAnNtfsMountLeavesOutIsSaidAsWhatItIs) {
  disktest::NtfsTree tree;
  std::string path;
  for (int level = 1; level <= 33; ++level) {
    path += (path.empty() ? "" : "/") + std::string("d") + std::to_string(level);
    tree.folders.push_back(path);
  }
  tree.folders.push_back("Twin");
  std::string e255;
  for (int i = 0; i < 255; ++i) e255 += "\xC3\xA9";  // 255 characters, 510 bytes
  // Placeholders that sort after every other name, so that the folder's
  // index stays in order for the names a lookup goes by.
  tree.files = {{"ok.txt", "ok"},
                {"Twix", "a file"},
                {"z00000000000", "a line feed"},
                {"z0a", "a slash"},
                {"z" + std::string(254, 'l'), "long"}};
  tree.renamed = {
      {"Twix", "Twin"}, {"z00000000000", "x\nvictim.txt"}, {"z0a", "a/b"}, {"z" + std::string(254, 'l'), e255}};
  // Which of the two "Twin" the medium's own lookup finds, by ntfs-3g's ntfscat.
  bool twin_is_folder = false;
  tree.change = [&](const std::string& part) {
    twin_is_folder = disktest::run("ntfscat -f -a 0x90 " + disktest::shell_quoted(part) + " /Twin");
    return twin_is_folder || disktest::run("ntfscat -f " + disktest::shell_quoted(part) + " /Twin");
  };
  const std::string image = (dir_ / "left-out.img").string();
  ASSERT_TRUE(disktest::blank(image, 12));
  ASSERT_TRUE(disktest::partition(image, {"start=2048, type=07"}));
  ASSERT_TRUE(disktest::mkntfs_tree(image, kFirstSector, 8, tree));
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(board::mount("/dev/sda1", "/mnt/sda1", "ntfs", 0, nullptr), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "board: 1 names of the medium of /mnt/sda1 hold a line feed or another control character: left out\n"
            "board: 1 names of the medium of /mnt/sda1 are no name of one entry (a '/', '.' or '..'): left out\n"
            "board: 1 names of the medium of /mnt/sda1 are longer than a host name can be (255 bytes): left out\n"
            "board: 1 folders of the medium of /mnt/sda1 lie more than 32 levels down: not shown\n"
            "board: 1 names of the medium of /mnt/sda1 are a file's and a folder's at once: only what the name "
            "leads to is shown\n");
  EXPECT_EQ(shown("/mnt/sda1"), (std::vector<std::string>{twin_is_folder ? "Twin/" : "Twin", "d1/", "ok.txt"}));
  std::string deepest = "/mnt/sda1";
  for (int level = 1; level <= 32; ++level) deepest += "/d" + std::to_string(level);
  EXPECT_TRUE(fs::is_directory(host(deepest)));
  EXPECT_TRUE(shown(deepest).empty()) << "d33 lies too deep";
  ASSERT_EQ(board::umount("/mnt/sda1"), 0);
  fs::remove(image);
}

// The hold of the removals from now, their thread's wait at it, and its end (the removals the test's thread made
// meanwhile).
void hold_removals() {
  std::lock_guard<std::mutex> l(g_removals.lock);
  g_removals.hold = true;
  g_removals.test_thread = std::this_thread::get_id();
  g_removals.on_test_thread = 0;
}
bool removal_held() {
  std::lock_guard<std::mutex> l(g_removals.lock);
  return g_removals.waiting;
}
int release_removals() {
  std::lock_guard<std::mutex> l(g_removals.lock);
  g_removals.hold = false;
  g_removals.changed.notify_all();
  return g_removals.on_test_thread;
}

// The entries (files and folders) beneath a host folder; 0 when there is none.
long entries_beneath(const std::string& folder) {
  std::error_code ec;
  long n = 0;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec)) ++n;
  return n;
}

// An unmount answers once what the mount showed has gone aside, by renames, before any of its files is removed: a
// big medium's files go on the reaper's thread, never the caller's, and then the board's folders are as the power-on
// found them.
TEST_F(BlockDevices, AnUnmountAnswersBeforeABigMediumsFilesGoWhichTheReaperRemoves) {
  constexpr int kFiles = 1500;
  const std::string image = (dir_ / "many.img").string();
  ASSERT_TRUE(disktest::many_files_stick(image, (dir_ / "many-tree").string(), kFiles, "jpeg"));
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  ASSERT_EQ(bfs::write_file("/mnt/sda1/kept.txt", "kept", 4), 0);
  ASSERT_EQ(board::mount("/dev/sda1", "/mnt/sda1", "vfat", MS_NOEXEC, nullptr), 0);
  ASSERT_EQ(entries_beneath(host("/mnt/sda1")), kFiles + 2) << "DCIM, 100PHOTO and the files";
  hold_removals();
  EXPECT_EQ(board::umount("/mnt/sda1"), 0);
  EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{"kept.txt"}) << "what the folder held is back at once";
  EXPECT_TRUE(vyrtest::wait_until(removal_held, "the reaper at its first entry"));
  // Counted while the reaper is held: once let go it removes them.
  EXPECT_EQ(entries_beneath(host("/host/trash")), kFiles + 3) << "the medium's files aside, in a folder of their own";
  EXPECT_EQ(release_removals(), 0) << "the unmount removed files on its caller's thread";
  EXPECT_TRUE(vyrtest::wait_until([&] { return !fs::exists(host("/host/trash")); }, "the medium's files removed"));
  EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{"kept.txt"});
  ASSERT_EQ(board::usb_unplug(0), 0);
  fs::remove(image);
}

// A big stick's copy that a killed run left mounted: the power-off says it leaves the copy for the next power-on
// and removes none of it (the folder is as the power-on found it); the next power-on says it removes the copy, first,
// and the copy goes in the background.
TEST_F(BlockDevices, ABigCopyAKilledRunLeftGoesAtTheNextPowerOnInTheBackground) {
  constexpr int kFiles = 1500;
  const std::string image = (dir_ / "many.img").string();
  ASSERT_TRUE(disktest::many_files_stick(image, (dir_ / "many-tree").string(), kFiles, "jpeg"));
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  const int status = vyrtest::run_in_child_status([] {
    if (board::mount("/dev/sda1", "/mnt/sda1", "vfat", MS_NOEXEC, nullptr) != 0) return 1;
    kill(getpid(), SIGKILL);  // no unmount, no power-off
    return 2;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  ASSERT_EQ(entries_beneath(host("/mnt/sda1")), kFiles + 2);
  const std::string what = "the copy of /mnt/sda1 (" + std::to_string(kFiles + 2) + " files and folders)";
  testing::internal::CaptureStderr();
  board::power_off();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("board: " + what + " is left in /host/trash: the next power-on removes it\n"), std::string::npos)
      << said;
  EXPECT_TRUE(shown("/mnt/sda1").empty());
  EXPECT_EQ(entries_beneath(host("/host/trash")), kFiles + 3) << "nothing of it removed";
  // The power-on answers with the copy whole, its removal held at its first entry on the reaper's thread.
  hold_removals();
  testing::internal::CaptureStderr();
  ASSERT_EQ(power_on(), 0);
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("board: removing " + what + " that the last run left, in the background\n"), std::string::npos)
      << said;
  EXPECT_NE(said.find("board: the last run left mounts or their copies on the board"), std::string::npos) << said;
  EXPECT_TRUE(vyrtest::wait_until(removal_held, "the reaper at its first entry"));
  EXPECT_EQ(entries_beneath(host("/host/trash")), kFiles + 3) << "the power-on removed some of it itself";
  EXPECT_EQ(release_removals(), 0) << "the power-on removed files on its own thread";
  EXPECT_TRUE(vyrtest::wait_until([&] { return !fs::exists(host("/host/trash")); }, "the copy removed"));
  fs::remove(image);
}

}  // namespace
