// The media lists on a real medium: FAT images made at test time
// (mkfs.vfat, mcopy) are plugged into the host board, mounted by board
// control's USB mass storage and scanned by the media scan into the media
// database, and the GUI's lists walk the folder through the middleware's
// media entries and the media agent's queries behind them. mdir is the
// oracle of what the folder holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/disk_images_testing.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/media/ddm/ddm_agent.h"
#include "tvapp/media/ddm/ddm_agent_context.h"
#include "tvapp/media/ddm/ddm_api.h"
#include "tvapp/media/ddm/ddm_probe_testing.h"
#include "tvapp/media/imaging/img_mem.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
int g_scans_done = 0;

}  // namespace

// The scan's events: the test waits for its end.
VYR_STANDIN(void, tmw_post_event, (uint32_t window, uint32_t event, uint32_t length, const void* payload)) {
  (void)window;
  (void)length;
  (void)payload;
  if (event != TMW_EVENT_MEDIA_SCAN_DONE) return;
  std::lock_guard<std::mutex> g(g_lock);
  ++g_scans_done;
  g_changed.notify_all();
}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t path)) {
  return steps::step("source_agent_get_path_source_info", path);
}

namespace {

using disktest::kFirstSector;

std::string data(const std::string& name) { return std::string(VYR_DATA_DIR) + "/" + name; }

class MediaListsOnAStick : public bcmtest::ChipBoard {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("vyr-gui-media-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    ChipBoard::SetUp();
    if (HasFatalFailure()) return;
    g_scans_done = 0;
    ASSERT_EQ(usb_msd_Init(), 0);
    if (mem_kind() == 0) {
      ASSERT_EQ(mem_init(1), 0);
    }
    ASSERT_EQ(ddm_agent_init(0), 0);
    tmw_set_initialized();  // the middleware started and awake: its media entries answer
  }
  void TearDown() override {
    kit_shutdown();
    ddm_agent_HostEnd();
    int32_t word = 0;
    DDM_Initialize(&word);  // frees what the lists hold
    mem_shutdown();
    usb_msd_Terminate();
    board::usb_unplug_all();
    ChipBoard::TearDown();
  }

  // A FAT32 stick of the host folder's files and folders.
  static std::string stick(const std::string& name, const fs::path& tree, unsigned mib) {
    const std::string image = (dir_ / name).string();
    std::string out;
    EXPECT_TRUE(disktest::fat32_stick(image, tree.string(), mib, &out)) << out;
    return image;
  }

  // Plugs and mounts the stick, makes it the media manager's medium with its
  // root folder (not entered below) and scans it for photos.
  void mount_and_scan(const std::string& image) {
    ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
    scan_scsi_dev();
    uint32_t status = 0;
    ASSERT_EQ(BCM_GetMediaStatus(1, &status), 0);
    ASSERT_EQ(status, 2u) << "mounted";
    char mount_point[80] = {};
    ASSERT_EQ(BCM_GetMediaMountPoint(1, mount_point), 0);
    DdmAgentContext& c = ddm_agent_context();
    Ace_LockMutex(&c.mutex);
    c.selector = 0;
    c.media_id = 1;
    c.media_type = 1;
    std::snprintf(c.mount_point, sizeof c.mount_point, "%s", mount_point);
    std::snprintf(c.directory, sizeof c.directory, "%s", "/");
    c.recursive = 0;
    c.scan_complete = 0;
    ddm_create_media_list(1, 1);
    Ace_UnlockMutex(&c.mutex);
    ASSERT_EQ(ddm_agent_start_scan(DDM_SCAN_PHOTOS), 0);
    std::unique_lock<std::mutex> g(g_lock);
    ASSERT_TRUE(g_changed.wait_for(g, std::chrono::seconds(300), [] { return g_scans_done > 0; }));
  }

  // The photo and folder names of the entries, by the database's records.
  static std::string name_of(int32_t entry) {
    if (entry & kMediaFolderBit) {
      DdmDirRecord r{};
      EXPECT_EQ(DDM_GetPhotoDirInfo(entry & 0x7FFF, &r), 0);
      return std::string(r.name) + "/";
    }
    DdmPhotoRecord r{};
    EXPECT_EQ(DDM_GetPhotoInfo(DDM_LIST_PHOTO, entry, &r), 0);
    const std::string path = r.path ? r.path : "";
    return path.substr(path.rfind('/') + 1);
  }

  static inline fs::path dir_;
};

TEST_F(MediaListsOnAStick, ThreePhotosAndTwoFoldersAreFiveEntriesTheFoldersLastWithBitFifteen) {
  const fs::path tree = dir_ / "five";
  fs::create_directories(tree / "2007");
  fs::create_directories(tree / "Trips");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) fs::copy_file(data("jpeg/jpg-size-16x16.jpg"), tree / name);
  fs::copy_file(data("jpeg/jpg-size-16x16.jpg"), tree / "Trips" / "inside.jpg");
  const std::string image = stick("five.img", tree, 40);
  mount_and_scan(image);
  if (HasFatalFailure()) return;

  auto* photos = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, nullptr));
  ASSERT_EQ(kit_add_root(photos), 0);
  int32_t photo_count = -1;
  EXPECT_EQ(TMW_GetNumPhotos(&photo_count), 0);
  EXPECT_EQ(photo_count, 3);
  EXPECT_EQ(TMW_Photos_GetTotalCount(photos), 5);
  EXPECT_EQ(photos->FileCount, 3);
  EXPECT_EQ(photos->FolderCount, 2);
  ASSERT_NE(TMW_Photos_GetEntry(photos, 4, 1), -1);
  EXPECT_EQ(photos->LastIndex, 4) << "index 4 first fills the five entries";
  std::set<std::string> names;
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const int32_t id = photos->Ids[i];
    EXPECT_EQ((id & kMediaFolderBit) != 0, i >= 3) << "photos first, then the folders with bit 15";
    names.insert(name_of(id));
  }
  // What mdir lists of the stick's root folder (names as the medium shows them, in any case).
  std::set<std::string> listed;
  for (const std::string& n : disktest::listing(image, kFirstSector)) {
    std::string lower = n;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    listed.insert(lower);
  }
  std::set<std::string> lowered;
  for (const std::string& n : names) {
    std::string lower = n;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    lowered.insert(lower);
  }
  EXPECT_EQ(lowered, listed);
  EXPECT_EQ(TMW_Photos_QueryLastEntry(photos, 1), photos->Ids[4]);
  EXPECT_EQ(TMW_Photos_QueryLastEntry(photos, 0), photos->Ids[2]);

  // Without folders the photo walk ends after the third.
  auto* plain = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, nullptr));
  ASSERT_EQ(kit_add_root(plain), 0);
  EXPECT_EQ(TMW_Photos_GetEntry(plain, 3, 0), -1);
  EXPECT_EQ(plain->LastIndex, 2);

  // The folder chain of a folder below the medium.
  auto* chain =
      static_cast<Structures::TMW_FolderPatrilineage*>(kit_new(&Structures::TMW_FolderPatrilineageClass, nullptr));
  ASSERT_EQ(kit_add_root(chain), 0);
  TMW_FolderPatrilineage_SetPath(chain, kit_string_c("/usb/photos/2007"));
  ASSERT_EQ(chain->PathCount, 3);
  EXPECT_EQ(kit_string_equal(chain->Paths[0], kit_string_c("/")), 1);
  EXPECT_EQ(kit_string_equal(chain->Paths[1], kit_string_c("/usb")), 1);
  EXPECT_EQ(kit_string_equal(chain->Paths[2], kit_string_c("/usb/photos")), 1);
}

TEST_F(MediaListsOnAStick, AFolderOfThreeThousandPhotosAndAHundredFoldersStopsAtThreeThousand) {
  const fs::path tree = dir_ / "many";
  fs::create_directories(tree);
  for (int i = 0; i < 3000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    fs::copy_file(data("jpeg/jpg-size-16x16.jpg"), tree / name);
  }
  for (int i = 0; i < 100; ++i) fs::create_directories(tree / ("d" + std::to_string(i)));
  mount_and_scan(stick("many.img", tree, 48));
  if (HasFatalFailure()) return;

  auto* photos = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, nullptr));
  ASSERT_EQ(kit_add_root(photos), 0);
  EXPECT_EQ(TMW_Photos_GetTotalCount(photos), 3100) << "3,100 files and folders";
  EXPECT_EQ(TMW_Photos_GetEntry(photos, 3099, 1), -1) << "past the list's 3,000 entries";
  EXPECT_EQ(photos->LastIndex, 2999);
  EXPECT_EQ(TMW_Photos_GetEntry(photos, 2999, 1) & kMediaFolderBit, 0) << "the 3,000th entry is a photo";
  EXPECT_EQ(TMW_Photos_GetEntry(photos, 3000, 1), -1);
  EXPECT_EQ(TMW_Photos_IndexOf(photos, photos->Ids[2999]), 2999);
}

}  // namespace
