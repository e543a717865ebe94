// The ATSC fixture from the decoder model to the panel: the decoder host
// plays the stream (the model decodes it into its tiled frame store), hands
// each picture to the display list with the store's surface record, and the
// overlay engine takes it field by field at display 0's vertical blanks and
// programs OV0 to read its buffer. The screen after each new picture is held
// against ffmpeg's decode of the same frame scaled to the 1080-line panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/vdc/testing/vdc_testing.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/video/screen_model.h"
#include "platform/clock/clock.h"

namespace vdctest {
namespace {

const std::string kAtsc = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
constexpr uint32_t kAtscPid = 0x31;
constexpr uint32_t kPanelW = 1920, kPanelH = 1080;
// Display 0's 1080-line raster: 2200 x 1125 at 148.5 MHz, active from
// column 192 and line 41.
constexpr uint32_t kHStart = 192, kHEnd = 2111, kYStart = 41, kYEnd = 1120;

class Screen : public Harness {
 protected:
  // The overlay engine itself clocks OV0 at display 0's vertical blanks (its
  // heartbeat runs the decoder's play control), in place of the refresh the
  // decoder's own tests hang there.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Harness::SetUp());
    kernel([&] { return hki_remove_vblank_callback(info(), ovlhki_refresh, 0, 0); });
    ASSERT_NO_FATAL_FAILURE(overlay_on_display());
  }
  // Display 0's timing through the display service, the overlay engine's
  // records with the delay lines, and OV0 showing the decoder on display 0.
  void overlay_on_display() {
    std::vector<uint32_t> w(DISP_CRTC_INFO_WORDS + 1, 0);
    w[0] = 2200 - 1;
    w[1] = 1125 - 1;
    w[3] = kHStart;
    w[4] = kYStart;
    w[5] = kHEnd;
    w[6] = kYEnd;
    w[16] = w[20] = 148500000;
    const uint32_t word = 0x80000000u | DISP_COMPONENT << 21 | DISP_HKI_SEND_CRTC_INFO << 5 | DISP_CRTC_INFO_WORDS;
    ASSERT_EQ(kernel([&] { return HkiDispParseMsg(info(), word, w.data()); }), 0u);
    chip::reg_write(0x1004, kYStart << 16 | kHStart);
    chip::reg_write(0x1008, kYEnd << 16 | kHEnd);
    chip::reg_write(0x1034, 100);  // no resync delay
    kernel([&] {
      ovl_overlay_display[0] = 0;
      HKI_RouteDispList(info(), 0, DLM_SOURCE_VDC, kIndex);
      HKI_EnableOverlay(info(), 0, 1);
      ovl_engine_records_init(info());
      for (uint32_t o = 0; o < OVL_UNITS; ++o) {
        g_ovlhki.unit[o].DelayLineMode = 1;
        dl_init(o, g_ovlhki.unit[o].FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor));
      }
      ovlhki_enable_overlay(info(), 0, 1, 0, 1);
      return 0;
    });
  }
  // One field of display 0: the board clock of a refresh, its vertical
  // blank, then the vertical line the overlay engine set up on it.
  void field() {
    pc::advance(kRefreshPeriodNs);
    refresh();
    chip::intc::set_status(GEN_INT_STATUS, DISP_VLINE_BIT[0]);
  }
  // OV0's source as the screen reads it: store base and buffer numbers.
  static uint64_t programmed() {
    return uint64_t{chip::reg_peek(0x1240)} << 32 | (chip::reg_peek(0x1250) & 0x33u) | (chip::reg_peek(0x1220) & 0x80u);
  }
};

TEST_F(Screen, EachAtscPictureReachesThePanelFieldByFieldInStreamOrderAsFfmpegDecodesIt) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  ASSERT_EQ(stream.pictures.size(), 90u);
  start(3, true, true);
  feed(stream.pes);
  ovlk::FfmpegFrames ffmpeg(kAtsc, kPanelW, kPanelH);
  std::vector<uint8_t> previous, current = ffmpeg.next(), following = ffmpeg.next();
  ASSERT_FALSE(current.empty());
  std::vector<uint32_t> panel(size_t{kPanelW} * kPanelH);
  uint64_t last = programmed();
  std::vector<uint32_t> buffers;  // the buffer OV0 reads, each time it takes a new picture
  size_t k = 0;
  // The stream's last anchor waits for the one after it and is never shown.
  constexpr size_t kShown = 89;
  for (int refresh = 0; refresh < 2400 && k < kShown; ++refresh) {
    field();
    const uint64_t now = programmed();
    if (now == last || !(now & 0x80u)) continue;
    last = now;
    buffers.push_back(static_cast<uint32_t>(now & 3u));
    // The screenshot of every eighth picture and the last (each takes
    // seconds): ffmpeg's frame k, nearer it than the frames beside it.
    if (k % 8 == 0 || k + 1 == kShown) {
      ASSERT_EQ(chip::screen::compose(kPanelW, kPanelH, panel.data()), 0);
      const double db = ovlk::panel_psnr(panel, current);
      std::printf("picture %zu on the panel against ffmpeg's frame: %.2f dB\n", k, db);
      EXPECT_GE(db, 30.0) << "picture " << k;
      if (!previous.empty()) {
        EXPECT_LT(ovlk::panel_psnr(panel, previous), db) << "picture " << k << " is not the one before";
      }
      if (!following.empty()) {
        EXPECT_LT(ovlk::panel_psnr(panel, following), db) << "picture " << k << " is not the one after";
      }
    }
    previous = std::move(current);
    current = std::move(following);
    following = ffmpeg.next();
    ++k;
    if (current.empty()) break;
  }
  ASSERT_EQ(k, kShown) << "a new picture on OV0 for each picture shown";
  // OV0 took them in the order the decoder handed them to the display list,
  // each one: the same buffers one after the other.
  const std::vector<Shown> handed = shown();
  ASSERT_GE(handed.size(), kShown);
  for (size_t i = 0; i < kShown; ++i) EXPECT_EQ(buffers[i], handed[i].buffer) << "picture " << i;
  EXPECT_EQ(hkdtest::tap_count("PictureDesc surface format does not match"), 0u);
}

}  // namespace
}  // namespace vdctest
