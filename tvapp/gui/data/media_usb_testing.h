// Test support of the media lists on a real medium: FAT32 images made at
// test time (mkfs.vfat, mcopy) from a host folder, plugged into the host
// board, mounted by board control's USB mass storage and scanned into the
// media database, whose lists the middleware's media entries answer from.
// The fixture starts the mass storage, the imaging memory, the media agent
// and the middleware's event service, and ends them with the kit; the
// middleware's event post goes on to the event service's subscribers (the
// GUI's bridge where a fixture subscribes it), the scan's end also counted
// on the way (media_usb_testing.cpp, with the source agent's path query as
// a step). The same start and end serve fixtures on other boards whose
// machine is on with board events running (start_media, end_media).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"

namespace guidatatest {

// The media side on a board whose machine, chip library core and board
// events run: USB mass storage, the imaging memory, the media agent, the
// middleware's event service, its media entries answering; end_media
// stops the walk, ends them and pulls every stick.
void start_media();
void end_media();
// A file of the tree's test data.
std::string test_data(const std::string& name);
// A FAT32 stick `image` of `mib` MiB holding the host folder's files and folders.
std::string fat32_stick(const std::string& image, const std::filesystem::path& tree, unsigned mib);
// The scans ended (TMW_EVENT_MEDIA_SCAN_DONE posted) since start_media, and
// a bounded wait until there are `n`.
int scans_done();
bool wait_scans_done(int n);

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
