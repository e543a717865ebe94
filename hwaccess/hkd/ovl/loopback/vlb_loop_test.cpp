// A 1080i capture picture through the whole loopback on the display
// service's board: pan-and-scan, the plan, the layout, the list generator,
// the writer's enable and the register dispatch into the chip model's
// loopback writer (which runs the pass), the frame engine's loopback reader,
// and the panel: each 540-line field of ffmpeg's testsrc reaches the screen
// as a 1080-line progressive frame, held against ffmpeg's own bob of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"
#include "hwaccess/hkd/ovl/loopback/vlbbuf.h"
#include "hwaccess/hkd/ovl/loopback/vlbgen.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/loopback_model.h"
#include "platform/chip/models/video/screen_model.h"

namespace ovlk {
namespace {

// An even first active line: the loopback reader starts its destination on one.
constexpr uint32_t kHStart = 192, kHEnd = 2111, kYStart = 42, kYEnd = 1121;
constexpr uint32_t kFieldPitch = 1920 * 2;
constexpr uint32_t kRegion = 6u << 20;

class LoopbackToScreen : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    info()->chip_id = vyr::kDeviceWordM433Rev3;
    display_timing(0, kHStart, kHEnd, kYStart, kYEnd);
    chip::reg_write(0x1004, kYStart << 16 | kHStart);
    chip::reg_write(0x1008, kYEnd << 16 | kHEnd);
    chip::reg_write(0x1034, 100);
    chip::loopback::set_run_passes(true);
  }
  void TearDown() override {
    chip::loopback::set_run_passes(false);
    OvlBoard::TearDown();
  }
  // One field of a packed 4:2:2 frame (top: the even lines) as a capture
  // picture of 1920 x 540.
  void field_picture(const std::vector<uint8_t>& yuyv, uint32_t parity, tag_PICT_DESC* pic, VideoSurface* surface) {
    uint8_t* at = nullptr;
    const uint32_t base = video_block(kFieldPitch * 540, &at);
    for (uint32_t y = 0; y < 540; ++y) {
      std::memcpy(at + y * kFieldPitch, &yuyv[(2 * y + (parity == 2 ? 1 : 0)) * kFieldPitch], kFieldPitch);
    }
    *surface = {};
    surface->Format = 11;
    surface->Width = 1920;
    surface->Height = 540;
    surface->LumaBase = base;
    surface->LumaPitch = kFieldPitch;
    surface->LumaHeight = 540;
    surface->BufferCount = 2;
    *pic = {};
    pic->coded_width = pic->display_width = 1920;
    pic->coded_height = pic->display_height = 540;
    pic->nFieldSequenceLength = 1;
    pic->nFieldSequence = static_cast<uint8_t>(parity);
    pic->surface = surface;
  }
};

TEST_F(LoopbackToScreen, A1080iCapturePictureLoopsThroughTheWriterAndReaderAndReachesThePanelAsAProgressiveFrame) {
  const std::vector<uint8_t> yuyv = ffmpeg_frame("testsrc=size=1920x1080", "", "yuyv422");
  ASSERT_EQ(yuyv.size(), 1920u * 1080 * 2);
  uint8_t* region_at = nullptr;
  const uint32_t region = video_block(kRegion, &region_at);
  tag_PICT_DESC pics[2];
  VideoSurface surfaces[2];
  field_picture(yuyv, 1, &pics[0], &surfaces[0]);
  field_picture(yuyv, 2, &pics[1], &surfaces[1]);
  const char* const kField[2] = {"top", "bottom"};
  std::vector<uint32_t> frames[2];
  for (uint32_t k = 0; k < 2; ++k) {
    disptest::kernel([&] {
      ovl_overlay_display[0] = 0;
      OvlhkiOverlayState& s = unit(0);
      VLB_Info* vlb = ovl_vlb_info(0);
      if (k == 0) {
        s.LoopbackEnabled = 1;
        s.LoopbackMode = 1;
        s.LoopbackFeatureMask = 0;
        s.LoopbackBufferOffset = region;
        s.LoopbackBufferSize = kRegion;
        s.DisplayInterlaced = 0;
        s.CmdListEnabled = 0;
        s.VLBTableRead = s.VLBTableWrite = 0;
        s.DisplayBufRead = s.DisplayBufWrite = 0;
        s.NumOfDisplayBuffers = 0;
        vlb->LoopbackCntrl.RequestedDisplayBuffers = 2;
        ovlhki_enable_vlbw(info(), 0);
      }
      const ModeInfo* mode = disp_mode_info(0);
      PanScanDescriptor ps{};
      ps.picture = &pics[k];
      ps.nDisplayActiveRegionWidth = 1920;
      ps.nDisplayActiveRegionHeight = 1080;
      PanScanAlgorithm(&ps, vlb, mode, kPanScanFromCapture);
      LoopbackAlgorithm(info(), vlb, 0);
      EXPECT_EQ(s.TotalNumOfPasses, 1u);
      EXPECT_EQ(vlb->LoopbackCntrl.PreDwnScalePasses, 1u) << "a wide source is halved";
      EXPECT_EQ(SetLoopBackBuffers(info(), vlb, &ps, mode, 0), 0u);
      EXPECT_EQ(s.NumOfDisplayBuffers, 2u);
      LoopbackListGeneratorEx(info(), vlb, 0);
      EXPECT_EQ((s.VLBTableWrite - s.VLBTableRead) & 0xFFu, 2u) << "the field's pass and the dummy";
      const uint32_t before = chip::loopback::passes_run(0);
      // The field's pass, then (as each accept would) the dummy after it.
      DispatchLoopbackOperation(info(), &s, 0, 0);
      EXPECT_EQ(chip::loopback::passes_run(0), before + 1) << "the writer ran the pass";
      while (s.VLBTableRead != s.VLBTableWrite) DispatchLoopbackOperation(info(), &s, 1, 0);
      ovlhki_process_lb(info(), nullptr, 0);
      return 0;
    });
    EXPECT_EQ(chip::reg_peek(0x1300) & 1u, 1u) << "the loopback reader shows the display buffer";
    EXPECT_EQ(chip::reg_peek(0x1220) & (kVlbwRun | kVlbwDirectReader), kVlbwRun) << "the overlay reads no picture";
    frames[k].assign(1920 * 1080, 0);
    ASSERT_EQ(chip::screen::compose(1920, 1080, frames[k].data()), 0);
    // Every panel line is lit: a progressive frame, not a field's lines.
    uint32_t dark_rows = 0;
    for (uint32_t y = 0; y < 1080; ++y) {
      uint32_t lit = 0;
      for (uint32_t x = 0; x < 1920; x += 16) lit += frames[k][y * 1920 + x] != 0;
      dark_rows += lit == 0;
    }
    EXPECT_EQ(dark_rows, 0u) << kField[k];
    // ffmpeg's bob of the same field: halved to 960 columns and two more
    // (the writer's 962), then scaled to the panel.
    const std::vector<uint8_t> want = ffmpeg_frame("testsrc=size=1920x1080",
                                                   std::string("format=yuyv422,field=") + kField[k] +
                                                       ",scale=960:540:flags=bilinear,pad=962:540:0:0,"
                                                       "scale=1920:1080:flags=bilinear",
                                                   "rgb24");
    ASSERT_EQ(want.size(), 1920u * 1080 * 3);
    const double db = panel_psnr(frames[k], want);
    std::printf("%s field on the panel against ffmpeg's bob: %.2f dB\n", kField[k], db);
    EXPECT_GE(db, 25.0) << kField[k];
  }
  // The two fields are one picture's: nearly the same frame, a line apart.
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_EQ(trace_count("ASSERT:"), 0u) << trace();
}

}  // namespace
}  // namespace ovlk
