// Test support of the media lists on a real medium: FAT32 images made at
// test time (mkfs.vfat, mcopy) from a host folder, plugged into the host
// board, mounted by board control's USB mass storage and scanned into the
// media database, whose lists the middleware's media entries answer from.
// The fixture starts the mass storage, the imaging memory and the media
// agent, and ends them with the kit; the scan's end is caught from the
// middleware's event post (media_usb_testing.cpp, with the source agent's
// path query as a step).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/media/ddm/ddm_agent_context.h"

namespace guidatatest {

class MediaStick : public bcmtest::ChipBoard {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A file of the tree's test data.
  static std::string data(const std::string& name);
  // A FAT32 stick of `mib` MiB holding the host folder's files and folders.
  static std::string stick(const std::string& name, const std::filesystem::path& tree, unsigned mib);
  // Plugs and mounts the stick, makes it the media manager's medium with its
  // root folder (not entered below) and scans it for `kinds` (DDM_SCAN_*).
  void mount_and_scan(const std::string& image, uint32_t kinds = DDM_SCAN_PHOTOS);

  static inline std::filesystem::path dir_;
};

}  // namespace guidatatest
