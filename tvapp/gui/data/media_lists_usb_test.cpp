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

#include "platform/board/disk_images_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/data/media_usb_testing.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/QE/agents/media/ddm_probe_testing.h"

namespace fs = std::filesystem;

namespace {

using disktest::kFirstSector;

class MediaListsOnAStick : public guidatatest::MediaStick {
 protected:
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
  EXPECT_EQ(Structures::TMW_Photos::GetTotalCount(photos), 5);
  EXPECT_EQ(photos->FileCount, 3);
  EXPECT_EQ(photos->FolderCount, 2);
  ASSERT_NE(Structures::TMW_Photos::GetEntry(photos, 4, 1), -1);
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
  EXPECT_EQ(Structures::TMW_Photos::QueryLastEntry(photos, 1), photos->Ids[4]);
  EXPECT_EQ(Structures::TMW_Photos::QueryLastEntry(photos, 0), photos->Ids[2]);

  // Without folders the photo walk ends after the third.
  auto* plain = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, nullptr));
  ASSERT_EQ(kit_add_root(plain), 0);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(plain, 3, 0), -1);
  EXPECT_EQ(plain->LastIndex, 2);

  // The folder chain of a folder below the medium.
  auto* chain =
      static_cast<Structures::TMW_FolderPatrilineage*>(kit_new(&Structures::TMW_FolderPatrilineageClass, nullptr));
  ASSERT_EQ(kit_add_root(chain), 0);
  Structures::TMW_FolderPatrilineage::SetPath(chain, kit_string_c("/usb/photos/2007"));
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
  EXPECT_EQ(Structures::TMW_Photos::GetTotalCount(photos), 3100) << "3,100 files and folders";
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos, 3099, 1), -1) << "past the list's 3,000 entries";
  EXPECT_EQ(photos->LastIndex, 2999);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos, 2999, 1) & kMediaFolderBit, 0) << "the 3,000th entry is a photo";
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos, 3000, 1), -1);
  EXPECT_EQ(Structures::TMW_Photos::IndexOf(photos, photos->Ids[2999]), 2999);
}

}  // namespace
