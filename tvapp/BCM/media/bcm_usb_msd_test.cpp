// USB mass storage on real disk images (Debian's sfdisk, mkfs.vfat, mcopy
// and mkntfs make them; mdir lists them): the scan's mounts, removals and
// media ids with their media events, the operations by media id, the
// module's serialisation, and the monitor thread on the manual clock.
#include "tvapp/BCM/media/bcm_usb_msd.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/board/block_devices.h"
#include "platform/board/disk_images_testing.h"
#include "platform/clock/clock.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/held_folders.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/BCM/media/bcm_monitor.h"
#include "tvapp/BCM/base/bcm_records.h"

// A mount's copy of a medium held at its first file while a test says so (files made on other threads than the
// test's, which are the scan's).
namespace {
// State shared by the test's thread and the thread that copies a stick's files, read and written
// under lock. hold is the test's wish to stop copies, waiting is the copying thread's answer that
// it has stopped, and test_thread names the one thread that is let through. With hold false, its
// initial value, files are created as usual, so tests that never call hold_copies notice nothing.
struct CopyHold {
  std::mutex lock;
  std::condition_variable changed;
  bool hold = false;
  bool waiting = false;
  std::thread::id test_thread;
} g_copy;
}  // namespace

// Takes the place of bfs::create_file_at in this test program and passes each call on to the real
// function with its arguments unchanged. The inner block ends before that call, so the lock is
// free again while the file is made.
VYR_STANDIN_NS(bfs, int, create_file_at, (int dirfd, const char* name, int flags, int mode)) {
  {
    std::unique_lock<std::mutex> l(g_copy.lock);
    // The test's own thread must pass: it is the one that later calls release_copies, so if it
    // stopped here nothing would wake it.
    if (g_copy.hold && std::this_thread::get_id() != g_copy.test_thread) {
      g_copy.waiting = true;
      g_copy.changed.notify_all();
      // The wait gives up the lock while it sleeps, which lets copy_held read waiting and
      // release_copies clear hold. The condition is tested again at each wake, so a spurious wake
      // does not let the copy go on.
      g_copy.changed.wait(l, [] { return !g_copy.hold; });
      // Cleared so that a second hold in the same test starts afresh; left true, copy_held would
      // answer at once before the next copy had reached its first file.
      g_copy.waiting = false;
    }
  }
  return VYR_REAL(create_file_at)(dirfd, name, flags, mode);
}

namespace {

namespace fs = std::filesystem;
using disktest::kFirstSector;

// One media event in a form that can be compared and printed, for instance {1, 1, 3, "/mnt/sda1"}
// for type 1, media id 1, mounted.
struct Media {
  int32_t type, id, status;
  std::string mount_point;
  bool operator==(const Media& o) const {
    return type == o.type && id == o.id && status == o.status && mount_point == o.mount_point;
  }
};

// GoogleTest prints values with this when a comparison of event lists fails; it must stay in the
// namespace of Media to be found.
std::ostream& operator<<(std::ostream& os, const Media& m) {
  return os << "{" << m.type << ", " << m.id << ", " << m.status << ", \"" << m.mount_point << "\"}";
}

// Fixture for the scan and the operations by id. The disk images are made once for the whole
// suite, as making file systems is slow work, while the module is set up and ended around each
// test. The tests rely on that: the first mount after SetUp is expected to get media id 1.
class Usb : public bcmtest::ChipBoard {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two runs at the same time out of each other's images, and
    // out of each other's TearDownTestSuite, which deletes the folder.
    dir_ = fs::temp_directory_path() / ("vyr-usb-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Sizes in the table are in sectors of 512 bytes: 81920 of them are 40 MiB, and the 40960
    // given to mkfat is the same size in KiB. The two must agree when either is changed.
    fat32_ = image("fat32.img", {"start=2048, size=81920, type=0c"});
    ASSERT_TRUE(disktest::mkfat(fat32_, kFirstSector, 40960));
    // A long name with spaces and a file inside a folder, so that the comparison with the mount
    // point covers both.
    for (const char* name : {"Beach.jpg", "Long Song Name.mp3", "Albums/one.mp3"})
      ASSERT_TRUE(disktest::put(fat32_, kFirstSector, name, name));
    // No partition table at all: the file system begins at sector 0, which makes the scan fall
    // back to mounting the device itself.
    whole_ = image("whole.img", {});
    ASSERT_TRUE(disktest::mkfat(whole_, 0, 40960));
    ASSERT_TRUE(disktest::put(whole_, 0, "readme.txt", "whole"));
    ntfs_ = image("ntfs.img", {"start=2048, size=16384, type=07"});
    ASSERT_TRUE(disktest::mkntfs(ntfs_, kFirstSector, 8));
    // The second partition starts where the first ends, 2048 + 16384 = 18432. Neither gets a file
    // system, so this disk must give no mount.
    linux_ = image("linux.img", {"start=2048, size=16384, type=83", "start=18432, size=8192, type=05"});
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // Makes an image and returns its path; an empty table leaves the disk unpartitioned. The checks
  // are EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
  // value.
  static std::string image(const char* name, const std::vector<std::string>& table) {
    std::string path = (dir_ / name).string();
    EXPECT_TRUE(disktest::blank(path, 48));
    if (!table.empty()) {
      EXPECT_TRUE(disktest::partition(path, table));
    }
    return path;
  }

  void SetUp() override {
    ChipBoard::SetUp();
    // A failed ASSERT in the base class only leaves the base's SetUp, so it has to be asked for
    // here before the module is started on a board that is not ready.
    if (HasFatalFailure()) return;
    ASSERT_EQ(usb_msd_Init(), 0);
  }
  // Undoes SetUp in reverse: the module ends while the board still stands. Sticks that a test left
  // plugged are pulled, so that the next test's first scan does not find them.
  void TearDown() override {
    usb_msd_Terminate();
    board::usb_unplug_all();
    ChipBoard::TearDown();
  }

  // Decodes the media events received so far, in the order of arrival. A test compares the whole
  // list, so an extra or repeated event fails it as surely as a lost one.
  std::vector<Media> media() const {
    std::vector<Media> out;
    for (const bcmtest::Received& e : rec_.of(BCM_EVENT_MEDIA_STATUS_CHANGED)) {
      BcmMediaStatusInfo info{};
      EXPECT_EQ(e.length, sizeof info);
      // Copies no more than the smaller of the two sizes: a short payload leaves the rest of info
      // zero, a long one cannot run past it.
      std::memcpy(&info, e.data.data(), std::min(e.data.size(), sizeof info));
      out.push_back(
          {info.mediaType, info.mediaId, info.status, std::string(info.mountPoint, strnlen(info.mountPoint, 80))});
    }
    return out;
  }
  // The names directly inside a board folder, looked up at its place on the host. Folders end in
  // "/", so Albums/one.mp3 shows as "Albums/" only. Sorted, because the directory iterator
  // promises no order.
  std::vector<std::string> shown(const std::string& target) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(host(target.c_str())))
      names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string mount_list() const {
    char text[4096] = {};
    // Reads at most 4095 bytes into the zeroed buffer, so the text keeps its closing zero.
    bfs::read_file("/sys/KOVA/mounts", text, sizeof text - 1);
    return text;
  }

  static inline fs::path dir_;
  static inline std::string fat32_, whole_, ntfs_, linux_;
};

TEST_F(Usb, TheMonitorMountsAFat32StickPluggedAtStartAtFiveSeconds) {
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  ASSERT_EQ(bcm_monitor_start(), 0);
  // Both threads must be asleep on the manual clock before it moves; one that began its sleep
  // after the advance would count its delay from the later time.
  ASSERT_TRUE(sleeping(2)) << "the monitor and the dynamic backlight in their first sleep";
  // The clock takes nanoseconds: 4900 * 1000000 is 4.9 s, and the 100 ms after it complete the
  // five seconds of the start delay.
  pc::advance(4900ull * 1000000);
  EXPECT_TRUE(media().empty()) << "nothing before the start delay";
  pc::advance(100ull * 1000000);
  // The mount runs on the monitor's thread, so the test has to wait for the event before it looks
  // at the list.
  ASSERT_TRUE(rec_.wait(BCM_EVENT_MEDIA_STATUS_CHANGED, 1));
  EXPECT_EQ(media(), (std::vector<Media>{{1, 1, 3, "/mnt/sda1"}}));
  EXPECT_NE(mount_list().find("/dev/sda1 /mnt/sda1 vfat rw,nosuid,nodev,noexec,uni_xlate=yes 0 0\n"), std::string::npos)
      << mount_list();
  EXPECT_TRUE(tap_->has("@$ BCM:MSD: mounted /dev/sda1 at /mnt/sda1 with vfat, option uni_xlate=yes $@\n"));
  EXPECT_EQ(shown("/mnt/sda1"), disktest::listing(fat32_, kFirstSector));
  // A scan a second later finds nothing new.
  pc::advance(1000ull * 1000000);
  EXPECT_EQ(rec_.count(BCM_EVENT_MEDIA_STATUS_CHANGED), 1u);
  // The stop runs as a call of its own while the loop below moves the clock in steps of 100 ms,
  // since the monitor may be asleep on that clock and needs it to move before it can end.
  bcmtest::Call<int32_t> stop([] { return bcm_monitor_stop(); });
  while (!stop.done()) pc::advance(100ull * 1000000);
  EXPECT_EQ(stop.result(), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:Monitor Task: Ended...... $@\n"));
  bcm_monitor_HostEnd();
}

// Runs the same plug, scan and pull for an unpartitioned FAT disk, an NTFS partition and a disk
// with nothing to mount. The unpartitioned disk is listed as /dev/sda but still mounted at
// /mnt/sda1, and NTFS is mounted without the uni_xlate option.
TEST_F(Usb, EachPartitionTableGetsItsMountsAndTheirOptions) {
  struct Case {
    const std::string* image;
    const char* listed;  // the mount list's line, or null for no mount
  } cases[] = {
      {&whole_, "/dev/sda /mnt/sda1 vfat rw,nosuid,nodev,noexec,uni_xlate=yes 0 0\n"},
      {&ntfs_, "/dev/sda1 /mnt/sda1 ntfs rw,nosuid,nodev,noexec 0 0\n"},
      {&linux_, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.image);
    // Each case counts only its own events. Media ids run on from case to case, which is why
    // status and mount point are compared below and the id is not.
    rec_.clear();
    ASSERT_EQ(board::usb_plug(c.image->c_str(), 3), 0);
    scan_scsi_dev();
    // The second scan must leave a mounted disk alone: still one event in all.
    scan_scsi_dev();
    if (c.listed) {
      EXPECT_NE(mount_list().find(c.listed), std::string::npos) << mount_list();
      ASSERT_EQ(media().size(), 1u);
      EXPECT_EQ(media()[0].status, 3);
      EXPECT_EQ(media()[0].mount_point, "/mnt/sda1");
    } else {
      // Neither the Linux nor the extended partition; the whole-device
      // attempt fails at every scan, without an event.
      EXPECT_EQ(mount_list().find("/mnt/sda"), std::string::npos) << mount_list();
      EXPECT_TRUE(media().empty());
      // Two scans leave four of these lines, an average of two failed attempts a scan.
      EXPECT_EQ(tap_->count("@$ BCM:MSD: mount /dev/sda failed with Invalid argument, option uni_xlate=yes $@\n"), 4u);
    }
    // The pull and the scan after it drop the record, so the next image is sda again.
    ASSERT_EQ(board::usb_unplug(3), 0);
    scan_scsi_dev();
    EXPECT_EQ(mount_list().find("/mnt/sda1"), std::string::npos);
    EXPECT_EQ(usb_msd_HostDiskCount(), 0);
  }
  EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{}) << "nothing left at the mount point";
}

// A stick of two FAT partitions: one scan mounts each at its own point with an id of its own (the slots taken by the
// scan's mounts, done once the module mutex is free, are not given out twice), and the pull unmounts both.
TEST_F(Usb, EachPartitionOfOneStickIsMountedAtItsOwnPoint) {
  // The second partition begins at 2048 + 16384 = 18432, and each holds 16384 sectors, the 8192
  // KiB given to mkfat. The files differ so that swapped mounts would show.
  const std::string two = image("two.img", {"start=2048, size=16384, type=06", "start=18432, size=16384, type=06"});
  ASSERT_TRUE(disktest::mkfat(two, 2048, 8192, false));
  ASSERT_TRUE(disktest::mkfat(two, 18432, 8192, false));
  ASSERT_TRUE(disktest::put(two, 2048, "first.txt", "1"));
  ASSERT_TRUE(disktest::put(two, 18432, "second.txt", "2"));
  ASSERT_EQ(board::usb_plug(two.c_str(), 0), 0);
  scan_scsi_dev();
  EXPECT_EQ(media(), (std::vector<Media>{{1, 1, 3, "/mnt/sda1"}, {1, 2, 3, "/mnt/sda2"}}));
  EXPECT_NE(mount_list().find("/dev/sda1 /mnt/sda1 vfat"), std::string::npos) << mount_list();
  EXPECT_NE(mount_list().find("/dev/sda2 /mnt/sda2 vfat"), std::string::npos) << mount_list();
  EXPECT_EQ(shown("/mnt/sda1"), std::vector<std::string>{"first.txt"});
  EXPECT_EQ(shown("/mnt/sda2"), std::vector<std::string>{"second.txt"});
  ASSERT_EQ(board::usb_unplug(0), 0);
  scan_scsi_dev();
  // The leading space makes this match any mount point below /mnt, not just those of this stick.
  EXPECT_EQ(mount_list().find(" /mnt/"), std::string::npos) << mount_list();
  EXPECT_EQ(usb_msd_HostDiskCount(), 0);
}

TEST_F(Usb, PullingReportsTheSameIdAndPluggingAgainGivesANewOne) {
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  scan_scsi_dev();
  ASSERT_EQ(board::usb_unplug(0), 0);
  scan_scsi_dev();
  EXPECT_EQ(media(), (std::vector<Media>{{1, 1, 3, "/mnt/sda1"}, {1, 1, 4, "/mnt/sda1"}}));
  EXPECT_TRUE(tap_->has("@$ BCM:MSD: umount /mnt/sda1 with id 1 $@\n"));
  EXPECT_TRUE(shown("/mnt/sda1").empty());
  EXPECT_EQ(usb_msd_HostDiskCount(), 0);
  // A value that is no slot state, so that the check below shows the output was left untouched.
  uint32_t state = 9;
  EXPECT_EQ(usb_msd_GetMediaState(1, &state), 3);
  EXPECT_EQ(state, 9u);
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  scan_scsi_dev();
  // The id of the removed stick is not given out again: the same image comes back as 2.
  EXPECT_EQ(media().back(), (Media{1, 2, 3, "/mnt/sda1"}));
}

// A stick unmounted by id and then pulled: its record goes at the next
// scan with one removal, and later scans report nothing more.
TEST_F(Usb, AStickUnmountedByIdAndPulledIsForgottenOnce) {
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  scan_scsi_dev();
  // Unmounting by id posts no event; the one removal in the list below comes from the scan after
  // the pull.
  ASSERT_EQ(usb_msd_Unmount(1), 0);
  ASSERT_EQ(board::usb_unplug(0), 0);
  // The first scan reports the removal and drops the record, the second must find nothing left to
  // report.
  scan_scsi_dev();
  scan_scsi_dev();
  EXPECT_EQ(usb_msd_HostDiskCount(), 0);
  EXPECT_EQ(media(), (std::vector<Media>{{1, 1, 3, "/mnt/sda1"}, {1, 1, 4, "/mnt/sda1"}}));
  uint32_t state = 9;
  EXPECT_EQ(usb_msd_GetMediaState(1, &state), 3);
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  scan_scsi_dev();
  EXPECT_EQ(media().back(), (Media{1, 2, 3, "/mnt/sda1"}));
}

TEST_F(Usb, ANinthHostIsIgnoredWhileEightDisksAreKnown) {
  // Nine hosts against the limit of kMsdMaxDisks, which is 8.
  for (int host = 0; host < 9; ++host) ASSERT_GE(board::usb_plug(whole_.c_str(), host), 0);
  scan_scsi_dev();
  EXPECT_EQ(usb_msd_HostDiskCount(), 8);
  std::vector<int32_t> ids;
  for (const Media& m : media()) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  int mounted = 0;
  // Goes through all nine letters, so the count of 8 holds whichever disk was left out.
  for (char letter = 'a'; letter <= 'i'; ++letter)
    mounted += board::is_mounted((std::string("/mnt/sd") + letter + "1").c_str()) ? 1 : 0;
  EXPECT_EQ(mounted, 8);
}

// Goes through the BCM calls that board control offers, one stick with media id 1 through its
// whole cycle: mounted by the scan, unmounted by id, mounted again by id. Repeating an unmount or
// a mount that is already done answers 0 and only logs.
TEST_F(Usb, TheOperationsByMediaId) {
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  scan_scsi_dev();
  const std::vector<std::string> files = disktest::listing(fat32_, kFirstSector);
  char point[81] = {};
  int32_t present = -1;
  uint32_t state = 0;
  EXPECT_EQ(BCM_GetMediaMountPoint(1, point), 0);
  EXPECT_STREQ(point, "/mnt/sda1");
  EXPECT_EQ(BCM_IsMediaIdPresent(1, &present), 0);
  EXPECT_EQ(present, 1);
  // An unknown id answers 3 and also overwrites the output: present goes from 1 to 0.
  EXPECT_EQ(BCM_IsMediaIdPresent(7, &present), 3);
  EXPECT_EQ(present, 0);
  uint64_t available = 0, block = 0;
  EXPECT_EQ(BCM_GetMediaInfo(1, &available, &block), 0);
  EXPECT_EQ(block, 4096u);
  EXPECT_GT(available, 0u);
  // With one output missing the call fails and still zeroes the other.
  EXPECT_EQ(BCM_GetMediaInfo(1, nullptr, &block), 3);
  EXPECT_EQ(block, 0u);

  EXPECT_EQ(BCM_Unmount(1), 0);
  EXPECT_TRUE(shown("/mnt/sda1").empty());
  EXPECT_EQ(BCM_GetMediaStatus(1, &state), 0);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(BCM_GetMediaMountPoint(1, point), 3);
  EXPECT_EQ(BCM_Unmount(1), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:MSD: /dev/sda1 already unmounted from /mnt/sda1 $@\n"));
  uint32_t any = 7;
  EXPECT_EQ(BCM_IsMediaPresent(1, &any), 3);
  EXPECT_EQ(any, 0u);

  EXPECT_EQ(BCM_Mount(1), 0);
  EXPECT_EQ(shown("/mnt/sda1"), files);
  EXPECT_EQ(BCM_GetMediaStatus(1, &state), 0);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(BCM_Mount(1), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:usb_msd_Mount: MediaId[1] already present $@\n"));
  EXPECT_EQ(BCM_IsMediaPresent(1, &any), 0);
  EXPECT_EQ(any, 1u);
  // Another media type answers 2, which keeps it apart from the 3 for type 1 with nothing mounted.
  EXPECT_EQ(BCM_IsMediaPresent(2, &any), 2);
  EXPECT_EQ(BCM_ProbeMedia(1), 0);
  EXPECT_EQ(BCM_ProbeMedia(2), 2);
  // Unknown ids.
  EXPECT_EQ(BCM_Mount(3), 3);
  EXPECT_EQ(BCM_Unmount(3), 3);
  EXPECT_EQ(BCM_GetMediaStatus(3, &state), 3);
  // Here the BCM call clears the output on failure, from 2 to 0, whereas usb_msd_GetMediaState
  // leaves it as it was.
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(media().size(), 1u) << "mounts by id post no event";
}

// The copy held from now on, the wait for it to be held at its first file, and its end.
void hold_copies() {
  std::lock_guard<std::mutex> l(g_copy.lock);
  g_copy.hold = true;
  // Recorded here, so this has to be called on the test's own thread, and before the thread that
  // will copy is started.
  g_copy.test_thread = std::this_thread::get_id();
}
// True means that another thread is inside a mount and stays there until release_copies, which is
// what makes the checks in between free of timing luck.
bool copy_held() {
  return vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> l(g_copy.lock);
        return g_copy.waiting;
      },
      "a mount's copy at its first file");
}
void release_copies() {
  std::lock_guard<std::mutex> l(g_copy.lock);
  // Changed under the lock, so that a copy about to sleep cannot miss both the new value and the
  // notification.
  g_copy.hold = false;
  g_copy.changed.notify_all();
}

// A mount copies the stick's files with the module mutex free. While the scan's copy is held at its first file, the
// operations by id answer at once, the stick not mounted yet (no slot has its media id, nothing is mounted); let go,
// the scan posts the mount with media id 1. While a mount by id copies, the slot is not mounted yet (state 1) and a
// second mount of it fails.
TEST_F(Usb, TheOperationsByIdAnswerWhileAMountCopiesTheFiles) {
  ASSERT_EQ(board::usb_plug(fat32_.c_str(), 0), 0);
  hold_copies();
  std::thread scan([] { scan_scsi_dev(); });
  ASSERT_TRUE(copy_held());
  // The starting values are none of the expected answers, so an operation that did not run shows
  // up in the checks.
  struct Answers {
    int32_t any = -1, state = -1, present = -1, point = -1, unmount = -1;
    uint32_t mounted = 9, status = 9;
    int32_t is_present = 9;
  } a;
  std::atomic<bool> answered{false};
  std::thread api([&] {
    char text[81] = {};
    a.any = BCM_IsMediaPresent(BCM_MEDIA_TYPE_USB, &a.mounted);
    a.state = BCM_GetMediaStatus(1, &a.status);
    a.present = BCM_IsMediaIdPresent(1, &a.is_present);
    a.point = BCM_GetMediaMountPoint(1, text);
    a.unmount = BCM_Unmount(1);
    answered = true;
  });
  // This has to come true while the copy is still held; an operation that waited for the mount
  // would keep it false. EXPECT goes on after a timeout, so that the copy is let go and both
  // threads are joined.
  EXPECT_TRUE(vyrtest::wait_until([&] { return answered.load(); }, "the operations by id while the mount copies"));
  release_copies();
  api.join();
  // After the joins the plain fields of a may be read without a lock, and the scan has posted its
  // event.
  scan.join();
  EXPECT_EQ(a.any, 3);
  EXPECT_EQ(a.mounted, 0u);
  EXPECT_EQ(a.state, 3) << "no slot has the media id yet";
  EXPECT_EQ(a.present, 3);
  EXPECT_EQ(a.is_present, 0);
  EXPECT_EQ(a.point, 3);
  EXPECT_EQ(a.unmount, 3);
  EXPECT_EQ(media(), (std::vector<Media>{{1, 1, 3, "/mnt/sda1"}}));
  uint32_t state = 0;
  EXPECT_EQ(BCM_GetMediaStatus(1, &state), 0);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(shown("/mnt/sda1"), disktest::listing(fat32_, kFirstSector));

  ASSERT_EQ(BCM_Unmount(1), 0);
  hold_copies();
  std::atomic<int32_t> mounted{-1};
  // Mounted from a second thread because the hold lets the test's own thread through.
  std::thread again([&] { mounted = BCM_Mount(1); });
  ASSERT_TRUE(copy_held());
  // Reset before the next thread starts, or the wait below would be met by the first round's
  // answer.
  answered = false;
  int32_t second = -1;
  std::thread asks([&] {
    a.state = BCM_GetMediaStatus(1, &a.status);
    second = BCM_Mount(1);
    answered = true;
  });
  EXPECT_TRUE(vyrtest::wait_until([&] { return answered.load(); }, "the operations by id while the mount copies"));
  release_copies();
  asks.join();
  again.join();
  EXPECT_EQ(a.state, 0);
  EXPECT_EQ(a.status, 1u) << "not mounted yet";
  EXPECT_EQ(second, 3) << "a mount of the slot is under way";
  EXPECT_EQ(mounted.load(), 0);
  EXPECT_EQ(BCM_GetMediaStatus(1, &state), 0);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(shown("/mnt/sda1"), disktest::listing(fat32_, kFirstSector));
}

// A subscriber that asks for the mount point while the event is posted
// gets it: the scan has let its mutex go by then.
int ask_mount_point(void* cookie, uint32_t, const void* payload, uint32_t) {
  BcmMediaStatusInfo info{};
  std::memcpy(&info, payload, sizeof info);
  char* out = static_cast<char*>(cookie);
  // Asked only for a mount: after a removal the slot no longer has the id, and the last mount
  // point stays in the buffer for the test to check.
  if (info.status == BCM_MEDIA_STATUS_MOUNTED) BCM_GetMediaMountPoint(static_cast<uint32_t>(info.mediaId), out);
  return 0;
}

// One thread asks by id without pause while the test's thread mounts and removes two sticks in
// each of five rounds, so that the records change under the operations.
TEST_F(Usb, ScansAndTheOperationsByIdDoNotMeet) {
  char asked[81] = {};
  ASSERT_EQ(BCM_SubscribeEvent(BCM_EVENT_MEDIA_STATUS_CHANGED, ask_mount_point, asked), 0);
  std::atomic<bool> done{false};
  std::atomic<int> answers{0};
  std::thread api([&] {
    char point[81];
    int32_t present = 0;
    uint32_t state = 0;
    while (!done) {
      // Two new ids in each of five rounds reach 10, so 1 to 11 covers each id given out and one
      // that is not.
      for (uint32_t id = 1; id < 12; ++id) {
        if (BCM_GetMediaMountPoint(id, point) == 0) ++answers;
        BCM_IsMediaIdPresent(static_cast<int32_t>(id), &present);
        BCM_GetMediaStatus(id, &state);
      }
    }
  });
  for (int round = 0; round < 5; ++round) {
    ASSERT_GE(board::usb_plug(fat32_.c_str(), 0), 0);
    ASSERT_GE(board::usb_plug(whole_.c_str(), 1), 0);
    scan_scsi_dev();
    ASSERT_EQ(board::usb_unplug(0), 0);
    ASSERT_EQ(board::usb_unplug(1), 0);
    scan_scsi_dev();
  }
  done = true;
  api.join();
  // Two mounts and two removals a round, five rounds: 20 events, none lost or doubled.
  EXPECT_EQ(media().size(), 20u);
  EXPECT_EQ(std::string(asked).rfind("/mnt/sd", 0), 0u) << asked;
  // The cookie is this test's local buffer, so the subscription must end before the test returns.
  BCM_UnsubscribeEvent(BCM_EVENT_MEDIA_STATUS_CHANGED, ask_mount_point);
}

}  // namespace
