// USB sticks of the media tests: FAT32 images made from a host folder by
// mkfs.vfat and mcopy (one partition at the first sector sfdisk gives), for
// the host board to plug and board control to mount.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/board/disk_images_testing.h"

namespace ddmtest {

inline void copy_file(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The image `image` of `mib` MiB holding every file and folder below `tree`.
inline std::string fat_stick(const std::string& image, const std::filesystem::path& tree, unsigned mib) {
  EXPECT_TRUE(disktest::blank(image, mib));
  EXPECT_TRUE(disktest::partition(image, {"start=2048, type=0c"}));
  EXPECT_TRUE(disktest::mkfat(image, disktest::kFirstSector, (mib - 2) * 1024));
  std::string out;
  EXPECT_TRUE(disktest::run("mcopy -s -i " + disktest::at(image, disktest::kFirstSector) + " " +
                                disktest::shell_quoted(tree.string()) + "/* ::/",
                            &out))
      << out;
  return image;
}

}  // namespace ddmtest
