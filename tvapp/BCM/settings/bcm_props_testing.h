// Test helpers of the property store and its application: a board with the
// NVM partitions mounted, the built-in tuning data, the destinations and
// the store started on an empty settings file, and the source manager's
// answers (the path's physical input, its signal information) scripted.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/nvm/bcm_testing.h"

namespace bcmtest {

class PropsBoard : public NvmBoard {
 protected:
  void SetUp() override {
    NvmBoard::SetUp();
    if (HasFatalFailure()) return;
    bcm_storage_HostForget();
    bcm_dtt_HostForget();
    bcm_dtt_RecoverAv();
    bcm_dest_Init();
    sources_HostForget();
    ASSERT_EQ(sources_Init(), 0);
    ASSERT_EQ(bcm_storage_Init(), 0);
    steps::clear();
  }
  void TearDown() override {
    sources_HostForget();
    bcm_dtt_HostForget();
    NvmBoard::TearDown();
  }

  // Both paths show the source of this physical input from now on.
  static void on_input(uint32_t input) {
    int32_t source = BCM_SOURCE_NONE;
    for (int32_t s = 0; s < 17 && source == BCM_SOURCE_NONE && input != 0; ++s)
      if (sources_GetInputId(s) == input) source = s;
    ASSERT_TRUE(input == 0 || source != BCM_SOURCE_NONE) << "no source selects input " << input;
    sources_HostSetSource(0, source);
    sources_HostSetSource(1, source);
  }
  // Path 0 shows the USB source (always locked), whose signal information
  // reports this video mode (the VGA mode index).
  static void video_mode(uint32_t mode) {
    sources_HostSetSource(0, BCM_SOURCE_USB);
    VideoSignalInfo info{};
    info.VideoWindow.width = 720;
    info.VideoWindow.height = 480;
    info.VgaMode = mode;
    ASSERT_EQ(sources_SetInputVideoSignalInfo(0, &info), 0);
  }
  static int32_t get(uint32_t path, uint32_t id) {
    int32_t v = -12345;
    EXPECT_EQ(bcm_path_storage_Get(path, id, &v), 0) << "id " << id;
    return v;
  }
  static uint64_t mark() { return steps::count(); }
  // The empty steps called since the mark: "name w0 w1 ...", with the
  // source manager's answers left out.
  static std::vector<std::string> calls(uint64_t after, uint32_t words = 3) {
    std::vector<steps::Entry> e(steps::kMaxEntries);
    e.resize(steps::entries(e.data(), e.size(), after));
    std::vector<std::string> out;
    for (const steps::Entry& x : e) {
      const std::string name = x.name;
      // The receivers' answers to the source manager are left out.
      if (name.rfind("HDMI_", 0) == 0 || name.rfind("VGA_Get", 0) == 0 || name.rfind("vga_", 0) == 0 ||
          name.rfind("bcm_hdmi_", 0) == 0)
        continue;
      std::string s = name;
      for (uint32_t i = 0; i < x.count && i < words; ++i) s += " " + std::to_string(static_cast<int32_t>(x.words[i]));
      out.push_back(s);
    }
    return out;
  }
  Bytes record_file() const { return read_host("/mnt/nvram/BCM_NVRAM.dat"); }
  static int32_t word_at(const Bytes& b, size_t offset) {
    int32_t v = 0;
    if (offset + 4 <= b.size()) std::memcpy(&v, b.data() + offset, 4);
    return v;
  }
};

}  // namespace bcmtest
