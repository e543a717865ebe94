// The overlay frame engine, the overlay-to-display programming and the
// loopback readers on the display service's board: the ring's rule, the
// field line count, the latch wait on a standing counter, the flush and the
// muted output; the programming's reset, fuzz and colour-matrix rules; the
// reader's increments, even top line and 1:1 check; and a frame of
// ffmpeg's testsrc in the ring shown on the panel against ffmpeg's own
// bilinear scaling, with a graphics plane blended over it.
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/loopback/ovl_vlb0r.h"
#include "hwaccess/hkd/ovl/engine/ovl_program.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "hwaccess/hkd/ovl/testing/wfrc_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/chip/models/video/screen_model.h"
#include "platform/steps/step_journal.h"

namespace ovlk {
namespace {

constexpr uint32_t kNew = vyr::kDeviceWordM433Rev3;
// Display 0's active window on the 2200 x 1125 raster.
constexpr uint32_t kHStart = 192, kHEnd = 2111, kYStart = 41, kYEnd = 1120;

// Shared ground for the tests. The order matters: picture() fills surface_ and out_, a test may
// then alter out_, and ring() copies out_ into a slot by value. A change to out_ after ring()
// never reaches the ring, while the copied DisplaySurface still points at this fixture's surface_.
class FrameEngine : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    info()->chip_id = kNew;
    display_timing(0, kHStart, kHEnd, kYStart, kYEnd);
    // Both window registers carry the line in the upper half and the pixel in the lower. 192 to
    // 2111 and 41 to 1120 are inclusive, giving 1920 x 1080, and the expected positions further
    // down are these starts plus a panel offset.
    chip::reg_write(0x1004, kYStart << 16 | kHStart);
    chip::reg_write(0x1008, kYEnd << 16 | kHEnd);
    chip::reg_write(0x1034, 100);
    steps::clear();
  }
  // A 720 x 480 decoder picture (format 13, pitch 768) at fresh video memory.
  void picture(const std::vector<uint8_t>& nv12) {
    uint8_t* at = nullptr;
    // 768 x 720 bytes hold both planes: 480 luma lines, then 240 lines of interleaved chroma at
    // half the vertical resolution.
    const uint32_t base = video_block(kPitch * 720, &at);
    // An empty vector leaves the block's contents as they are, which is enough for tests that look
    // only at registers and state.
    if (!nv12.empty()) {
      for (uint32_t y = 0; y < 480; ++y) std::memcpy(at + y * kPitch, &nv12[y * 720], 720);
      for (uint32_t y = 0; y < 240; ++y) std::memcpy(at + (480 + y) * kPitch, &nv12[720 * 480 + y * 720], 720);
    }
    surface_ = {};
    surface_.Format = 13;
    surface_.Width = 720;
    surface_.Height = 480;
    surface_.LumaBase = base;
    surface_.ChromaBase = base + 480 * kPitch;
    surface_.LumaPitch = surface_.ChromaPitch = kPitch;
    surface_.LumaHeight = 480;
    surface_.ChromaHeight = 240;
    out_ = {};
    out_.DisplaySurface = &surface_;
    out_.SrcWidth = 720;
    out_.SrcHeight = 480;
    out_.PHYSICAL_Src16 = 1;
    // Source edges are 16.16 fixed point, so 720.0 is 0x02D00000. The destination edges are whole
    // panel pixels and inclusive: 1919 and 1079 are the last column and line.
    out_.PHYSICAL_Src16Right = 720u << 16;
    out_.PHYSICAL_Src16Bottom = 480u << 16;
    out_.PHYSICAL_DestRight = 1919;
    out_.PHYSICAL_DestBottom = 1079;
    out_.VideoImageType = 3;
    out_.OVERLAY_ENABLE = 1;
    out_.HORZ_TEN_TAP_MODE = 1;
    out_.HorzFuzzFactor = out_.VertFuzzFactor = 100;
    out_.DirectRead = 1;
  }
  // Unit 0 on display 0 with a ring of four buffers at R = 6, W = 1, the
  // picture in buffer 2.
  void ring() {
    disptest::kernel([&] {
      ovl_overlay_display[0] = 0;
      OvlhkiOverlayState& s = unit(0);
      s.DisplayOutputs = g_ovlhki.DisplayBuffers[0];
      s.NumOfDisplayBuffers = 4;
      // R and W run from 0 to 2N - 1, so that an empty ring (R = W) differs from a full one. With
      // N = 4 the fullness is (1 - 6) mod 8 = 3, and the slot read next is 6 mod 4 = 2.
      s.DisplayBufRead = 6;
      s.DisplayBufWrite = 1;
      s.TotalNumOfPasses = 0;
      // Only slot 2 is filled. A test that reads further than one buffer has to fill the other
      // slots itself.
      s.DisplayOutputs[2] = out_;
      return 0;
    });
  }
  // Reduces a write log to the registers touched. Repeats and order are lost, so comparing two
  // sets shows which registers were written, not how often or in what sequence.
  static std::set<uint32_t> offsets(const std::vector<chip::display::DisplayWrite>& w) {
    std::set<uint32_t> out;
    for (const auto& x : w) out.insert(x.offset);
    return out;
  }
  static constexpr uint32_t kPitch = 768;
  VideoSurface surface_{};
  DisplayOutput out_{};
};

// ---- The ring and the raster -------------------------------------------------------------

TEST_F(FrameEngine, ARingOfFourAtSixAndOneHasThreeAndShowsBufferTwo) {
  picture({});
  ring();
  log_writes();
  disptest::kernel([&] {
    EXPECT_EQ(ovlhki_display_buf_fullness(0, &unit(0)), 3);
    ovlhki_process_vblank(info(), nullptr, 0);
    return 0;
  });
  // The read index goes up by one and is not reduced to a slot number. It wraps only after 7, at
  // 2N = 8.
  EXPECT_EQ(unit(0).DisplayBufRead, 7u);
  EXPECT_EQ(unit(0).DirectRead, 1u);
  // Buffer 2's luma base reached OV0's first buffer register.
  EXPECT_EQ(chip::reg_peek(0x1240) & 0x0FFFFFC0u, surface_.LumaBase);
  // The trace gives N, W and R in brackets. It appears twice because the direct call above leaves
  // R at 6 and the vertical blank then asks for the fullness again before it takes the buffer.
  EXPECT_EQ(trace_count("DisplayBufFullness0 3 (4 1 6)\n"), 2u);
  // R = W: empty, nothing programmed; a loop-backed overlay's direct read cleared.
  disptest::kernel([&] {
    // Equal indices are an empty ring whatever their value. DirectRead is set beforehand so that
    // the zero checked below can only come from the vertical blank's handling.
    unit(0).DisplayBufRead = unit(0).DisplayBufWrite = 1;
    unit(0).TotalNumOfPasses = 1;
    unit(0).DirectRead = 1;
    return 0;
  });
  log_writes();
  disptest::kernel([&] {
    ovlhki_process_vblank(info(), nullptr, 0);
    return 0;
  });
  EXPECT_TRUE(writes(0x1200, 0x12FF).empty());
  EXPECT_EQ(unit(0).DirectRead, 0u);
}

TEST_F(FrameEngine, NoBuffersIsReportedAndNoDisplayDoesNothing) {
  disptest::kernel([&] {
    ovl_overlay_display[0] = 0;
    unit(0).NumOfDisplayBuffers = 0;
    ovlhki_process_vblank(info(), nullptr, 0);
    // Overlay 1 has no buffers either, but also no display. One report in total, not two, shows
    // that the missing display ends the call before the buffer count is looked at.
    ovl_overlay_display[1] = 0xFFFF;
    unit(1).NumOfDisplayBuffers = 0;
    ovlhki_process_vblank(info(), nullptr, 1);
    return 0;
  });
  EXPECT_EQ(trace_count("ovlhki_process_vblank: NumOfDisplayBuffers = 0, div. by zero!!"), 1u);
}

TEST_F(FrameEngine, FieldLineCounts) {
  struct Case {
    uint32_t bottom, top, polarity, lines;
  };
  for (const Case& c : {Case{100, 11, 0, 45}, Case{101, 10, 0, 46}, Case{100, 10, 0, 45}, Case{100, 10, 1, 46},
                        Case{101, 11, 1, 45}, Case{1079, 0, 1, 540}}) {
    EXPECT_EQ(CalcNumOfLines(c.bottom, c.top, c.polarity), c.lines) << c.bottom << " " << c.top << " " << c.polarity;
  }
}

TEST_F(FrameEngine, AFlushEmptiesTheRingBeforeTheReaderLooks) {
  picture({});
  ring();
  disptest::kernel([&] {
    unit(0).TotalNumOfPasses = 1;
    unit(0).DirectRead = 0;
    // Three buffers are waiting, so without the request slot 2 would be taken. The flush brings R
    // up to W first, the reader then finds an empty ring, and -1 records that no buffer is being
    // read.
    unit(0).FlushRequest = 1;
    ovlhki_process_lb(info(), nullptr, 0);
    return 0;
  });
  EXPECT_EQ(unit(0).DisplayBufRead, unit(0).DisplayBufWrite);
  EXPECT_EQ(unit(0).CurrentReadBuffer, -1);
}

TEST_F(FrameEngine, AMutedOutputDisablesTheReadersAndNoOutputScansTheDummy) {
  picture({});
  // Set between picture() and ring(), because the engine sees the copy in the slot and not out_.
  out_.Muted = 1;
  ring();
  // Both readers on: the overlay's own (bit 12 of its control register) and
  // the loopback reader (bit 0 of its disable register).
  chip::reg_poke(0x1220, chip::reg_peek(0x1220) | 1u << 12);
  chip::reg_poke(0x1300, chip::reg_peek(0x1300) | 1u);
  log_writes();
  disptest::kernel([&] {
    ovlhki_setup_reader(info(), nullptr, 0, 1);
    return 0;
  });
  EXPECT_EQ(writes(0x1300, 0x1300).size(), 1u) << "the loopback reader is switched off";
  EXPECT_EQ(chip::reg_peek(0x1300) & 1u, 0u);
  EXPECT_EQ(writes(0x1220, 0x1220).size(), 1u) << "the overlay's direct reader is switched off";
  EXPECT_EQ(chip::reg_peek(0x1220) & 1u << 12, 0u);
  // The single write in OV0's block is the one to 0x1220 already counted above, so no address,
  // size or scaling register was touched for the muted buffer.
  EXPECT_EQ(writes(0x1200, 0x12FF).size(), 1u) << "the muted buffer is not programmed";
  // No output at all: the same.
  chip::reg_poke(0x1220, chip::reg_peek(0x1220) | 1u << 12);
  chip::reg_poke(0x1300, chip::reg_peek(0x1300) | 1u);
  disptest::kernel([&] {
    // R = W leaves nothing to fetch. Both enable bits were raised again just before, so this call
    // has to clear them itself.
    unit(0).DisplayBufRead = unit(0).DisplayBufWrite;
    ovlhki_setup_reader(info(), nullptr, 0, 1);
    return 0;
  });
  EXPECT_EQ(chip::reg_peek(0x1300) & 1u, 0u);
  EXPECT_EQ(chip::reg_peek(0x1220) & 1u << 12, 0u);
  // The dummy picture: 128 x 128 of format 11 over the overlay's window.
  disptest::kernel([&] {
    // The window is relative to the panel, and the programmed ends are inclusive. Left is 192 +
    // 100 = 292 and right 292 + 640 - 1 = 931; top is 41 + 50 = 91 and bottom 91 + 360 - 1 = 450.
    words(0).Window.DstX = 100;
    words(0).Window.DstY = 50;
    words(0).Window.DstWidth = 640;
    words(0).Window.DstHeight = 360;
    EXPECT_EQ(ovlhki_setup_dummy_scan(info(), 0), 0u);
    ovl_overlay_display[2] = 0xFFFF;
    EXPECT_EQ(ovlhki_setup_dummy_scan(info(), 2), 0xFFFFu);
    return 0;
  });
  EXPECT_EQ(chip::reg_peek(0x1220) >> 8 & 0xF, 11u);
  EXPECT_EQ(chip::reg_peek(0x1210), (kYStart + 50) << 16 | (kHStart + 100));
  EXPECT_EQ(chip::reg_peek(0x1214), (kYStart + 409) << 16 | (kHStart + 739));
}

TEST_F(FrameEngine, AnOverlayWithoutADisplayTakesTheOutputButProgramsNothing) {
  picture({});
  out_.FieldPolarityOfDispBuffer = 1;
  struct Case {
    uint32_t overlay, wfrc, read_after;  // frame-rate conversion: one output further
  };
  // Without conversion R goes from 6 to 7. In mode 2 overlay 1 is asked for field 2, the
  // conversion turns that into field 1, and the following buffer is of field 1, so it is taken as
  // well: R goes 6, 7, then wraps to 0.
  for (const Case& c : {Case{0, 0, 7}, Case{2, 0, 7}, Case{1, 2, 0}}) {
    disptest::kernel([&] {
      ovltest::set_wfrc_mode(c.wfrc);
      ovl_overlay_display[c.overlay] = 0xFFFF;
      OvlhkiOverlayState& s = unit(c.overlay);
      s.DisplayOutputs = g_ovlhki.DisplayBuffers[c.overlay];
      s.NumOfDisplayBuffers = 4;
      s.DisplayBufRead = 6;
      s.DisplayBufWrite = 1;
      s.LoopbackEnabled = 1;
      // The conversion step looks at the buffer after the one fetched, slot 3 here, so each slot
      // gets a valid output of the same field.
      for (uint32_t b = 0; b < 4; ++b) s.DisplayOutputs[b] = out_;
      return 0;
    });
    log_writes();
    disptest::kernel([&] {
      ovlhki_setup_reader(info(), nullptr, c.overlay, 2);
      return 0;
    });
    EXPECT_TRUE(writes().empty()) << "OV" << c.overlay << ": no register written";
    EXPECT_EQ(unit(c.overlay).DisplayBufRead, c.read_after) << "OV" << c.overlay;
    // ShownPolarity was 0 in the copied output and the call passes polarity 2, so a zero
    // afterwards means the buffer's set-up was never reached.
    EXPECT_EQ(g_ovlhki.DisplayBuffers[c.overlay][2].ShownPolarity, 0u) << "OV" << c.overlay << ": not set up";
    EXPECT_EQ(trace_count("Setup dummy LB scan for missing ReadBuffer\n"), 0u);
  }
  // The last case leaves conversion mode 2 set, so it is put back to 0.
  disptest::kernel([] {
    ovltest::set_wfrc_mode(0);
    return 0;
  });
}

TEST_F(FrameEngine, AVbiPassThroughBufferSetsItsDisplaysVbiOffset) {
  picture({});
  struct Case {
    bool reader;  // through SetupLBR (a muted loopback buffer), else SetupOV
    uint16_t display;
    uint32_t enable, reg;
  };
  const Case cases[] = {{false, 0, 1, 0x1334}, {false, 1, 1, 0x1B34}, {true, 0, 1, 0x1334},
                        {true, 1, 1, 0x1B34},  {false, 0, 0, 0},      {true, 1, 0, 0}};
  ModeInfo mode = *disp_mode_info(0);
  uint32_t offset = 0x00ABC000;
  for (const Case& c : cases) {
    // Both registers are filled with ones before each case, so a write to the wrong display's
    // register shows as well as a missing one. A case whose reg is 0 expects both to keep the
    // ones.
    chip::reg_write(0x1334, 0xFFFFFFFF);
    chip::reg_write(0x1B34, 0xFFFFFFFF);
    DisplayOutput d = out_;
    d.VbiPassThroughEnable = c.enable;
    // Each case gets its own offset, so a value left by an earlier case cannot match. The count
    // rises before use: the fourth case, display 1 through the reader, writes 0xABC004, the value
    // looked for in the trace.
    d.VbiPassThroughOffset = ++offset;
    d.DirectRead = c.reader ? 0 : 1;
    disptest::kernel([&] {
      ovl_overlay_display[0] = c.display;
      if (c.reader) {
        SetupLBR(info(), &d, 0, &mode);
      } else {
        SetupOV(info(), &d, 0, &mode);
      }
      return 0;
    });
    const char* path = c.reader ? "SetupLBR" : "SetupOV";
    EXPECT_EQ(chip::reg_peek(0x1334), c.reg == 0x1334 ? offset : 0xFFFFFFFFu) << path << " display " << c.display;
    EXPECT_EQ(chip::reg_peek(0x1B34), c.reg == 0x1B34 ? offset : 0xFFFFFFFFu) << path << " display " << c.display;
  }
  EXPECT_EQ(trace_count("ovlhki_set_vbi_offset Disp1 nVBI_Offset = abc004\n"), 1u);
  // An overlay without a display: reported, nothing written.
  disptest::kernel([&] {
    ovl_overlay_display[2] = 0xFFFF;
    ovlhki_set_vbi_offset(info(), 2, 0x1000);
    return 0;
  });
  EXPECT_EQ(trace_count("Unsupported display for VBI passthrough."), 1u);
  EXPECT_EQ(chip::reg_peek(0x1334), 0xFFFFFFFFu);
  EXPECT_EQ(chip::reg_peek(0x1B34), 0xFFFFFFFFu);
}

TEST_F(FrameEngine, TheFrameRateConversionModeAndTheBoundOverlay) {
  struct Case {
    uint32_t mask, request, partner, mode;
  };
  // Mode 1 needs bit 13 of OV1's feature mask together with a request that is not zero; 5 counts
  // the same as 1. An active partner raises that to mode 2, but with the mask bit clear the answer
  // stays 0 whatever the partner.
  const Case cases[] = {{0, 0, 0, 0},        {1u << 13, 0, 0, 0},     {0, 1, 1, 0},
                        {1u << 13, 1, 0, 1}, {1u << 13 | 1, 5, 0, 1}, {1u << 13, 1, 1, 2}};
  for (const Case& c : cases) {
    const uint32_t mode = disptest::kernel([&] {
      unit(1).LoopbackFeatureMask = c.mask;
      g_ovlhki.WfrcRequest = c.request;
      unit(1).PartnerActive = c.partner;
      return ovlhki_get_wfrc_mode(info());
    });
    EXPECT_EQ(mode, c.mode) << "mask " << c.mask << " request " << c.request << " partner " << c.partner;
    EXPECT_EQ(disptest::kernel([] { return ovlhki_get_wfrc_mode(nullptr); }), 0u) << "no device";
  }
  disptest::kernel([] {
    ovltest::set_wfrc_mode(0);
    return 0;
  });
  // The bound overlay: the partner, else the overlay itself; 11 past OV2.
  uint32_t bound = 77;
  EXPECT_EQ(disptest::kernel([&] { return ovlhki_get_bound_overlay(info(), 2, &bound); }), 0u);
  EXPECT_EQ(bound, 2u);
  EXPECT_EQ(disptest::kernel([&] {
              unit(0).PartnerActive = 1;
              unit(0).PartnerOverlay = 1;
              const uint32_t r = ovlhki_get_bound_overlay(info(), 0, &bound);
              // The partner is switched off again inside the same call, after the answer has been
              // taken, so overlay 0 stands alone afterwards.
              unit(0).PartnerActive = 0;
              return r;
            }),
            0u);
  EXPECT_EQ(bound, 1u);
  // 77 is no overlay number. Finding it unchanged shows that a refused overlay leaves the caller's
  // variable alone; a null pointer, tried last, is accepted and answered with 0.
  bound = 77;
  EXPECT_EQ(disptest::kernel([&] { return ovlhki_get_bound_overlay(info(), 3, &bound); }), 11u);
  EXPECT_EQ(bound, 77u);
  EXPECT_EQ(disptest::kernel([&] { return ovlhki_get_bound_overlay(info(), 1, nullptr); }), 0u);
}

TEST_F(FrameEngine, FrameRateCompensationSetsOV1sReaderUpAgainForPolarityZero) {
  picture({});
  // A value other than the expected 0 is put in the buffer first, so the later check proves that
  // the set-up wrote polarity 0 into it.
  out_.ShownPolarity = 2;
  disptest::kernel([&] {
    ovl_overlay_display[1] = 0;
    OvlhkiOverlayState& s = unit(1);
    s.DisplayOutputs = g_ovlhki.DisplayBuffers[1];
    s.NumOfDisplayBuffers = 4;
    s.DisplayBufRead = 6;
    s.DisplayBufWrite = 1;
    s.DisplayOutputs[2] = out_;
    ovlhki_frc_compensate(info());
    return 0;
  });
  EXPECT_EQ(unit(1).DisplayBufRead, 7u);
  EXPECT_EQ(g_ovlhki.DisplayBuffers[1][2].ShownPolarity, 0u);
  // OV1's registers lie 0x800 above OV0's, so this is the counterpart of 0x1240. The mask compares
  // address bits 6 to 27 only.
  EXPECT_EQ(chip::reg_peek(0x1A40) & 0x0FFFFFC0u, surface_.LumaBase) << "OV1 programmed for the buffer";
  // Nothing in the ring: OV1 on a display is muted, its loopback reader off.
  chip::reg_poke(0x1B00, chip::reg_peek(0x1B00) | 1u);
  disptest::kernel([&] {
    // R stands at 7 after the first call, so W = 7 empties the ring. R must then stay where it is,
    // since no buffer was taken.
    unit(1).DisplayBufWrite = 7;
    ovlhki_frc_compensate(info());
    return 0;
  });
  EXPECT_EQ(unit(1).DisplayBufRead, 7u);
  EXPECT_EQ(chip::reg_peek(0x1B00) & 1u, 0u) << "OV1's loopback reader switched off";
}

TEST_F(FrameEngine, AStandingCounterEndsTheLatchWait) {
  // The raster held on the last active line and the clock standing: the
  // wait returns instead of spinning.
  chip::display_raster::set_status(0x1028, (kYEnd - 1) << 21);
  ModeInfo mode = *disp_mode_info(0);
  mode.ulYEnd = kYEnd;
  const uint32_t counter = chip::reg_peek(OVL_COUNTER_27M);
  // The line is read in the same kernel call, straight after the wait and before run(0) releases
  // the held raster. 200 us would be 5400 ticks of the 27 MHz counter, and none pass here, so the
  // wait cannot rely on the limit running out.
  const uint32_t line = disptest::kernel([&] {
    ovlhki_wait_vblank(info(), &mode, 0, 200);
    return lld_rd32(info()->regbase, OVL_CRNT_FRAME_VLINE[0]) >> 21;
  });
  chip::display_raster::run(0);
  EXPECT_EQ(line, kYEnd - 1) << "still inside the window: the standing counter ended the wait";
  EXPECT_EQ(chip::reg_peek(OVL_COUNTER_27M), counter);
  EXPECT_EQ(trace_count("Unable to wait for vblank event."), 0u) << "no time-out";
}

TEST_F(FrameEngine, FieldPolarityFromTheRaster) {
  chip::reg_write(0x50, chip::reg_peek(0x50) & ~1u);
  EXPECT_EQ(disptest::kernel([&] { return hki_get_display_field_polarity(info(), 0); }), 3u);
  EXPECT_EQ(disptest::kernel([&] { return hki_get_display_field_polarity(info(), 5); }), 0u);
  chip::reg_write(0x50, chip::reg_peek(0x50) | 1u);
  // First active line 41 (odd): an even line early in the frame is field 2.
  chip::display_raster::set_status(0x1028, 100u << 21);
  EXPECT_EQ(disptest::kernel([&] { return hki_get_display_field_polarity(info(), 0); }), 2u);
  chip::display_raster::set_status(0x1028, 101u << 21);
  EXPECT_EQ(disptest::kernel([&] { return hki_get_display_field_polarity(info(), 0); }), 1u);
  EXPECT_EQ(disptest::kernel([&] { return hki_get_display_field_polarity(info(), 2); }), 1u) << "as display 0";
  chip::display_raster::run(0);
  // Display 2 in WFRC mode 2 with display 0 progressive alternates.
  chip::reg_write(0x50, chip::reg_peek(0x50) & ~1u);
  std::vector<uint32_t> seen;
  disptest::kernel([&] {
    ovltest::set_wfrc_mode(2);
    g_ovlhki.Display2Polarity = 2;
    // Asking changes the answer in this mode: each call flips the stored polarity and returns the
    // new value, so starting from 2 gives 1, 2, 1, 2. An extra call anywhere would shift the
    // sequence.
    for (int i = 0; i < 4; ++i) seen.push_back(hki_get_display_field_polarity(info(), 2));
    ovltest::set_wfrc_mode(0);
    g_ovlhki.Display2Mode = 1;
    seen.push_back(hki_get_display_field_polarity(info(), 2));
    g_ovlhki.Display2Mode = 0;
    return 0;
  });
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 1, 2, 3}));
}

TEST_F(FrameEngine, PictureAvailabilityNeedsTheDelayLineMode) {
  uint32_t flag = 7;
  // Overlay 3 and a unit without the delay-line mode are both refused with 11, and the flag keeps
  // its 7. Callers must look at the return value before the flag.
  EXPECT_EQ(disptest::kernel([&] { return ovlhki_is_picture_available(info(), 3, &flag); }), 11u);
  EXPECT_EQ(disptest::kernel([&] {
              unit(0).DelayLineMode = 0;
              return ovlhki_is_picture_available(info(), 0, &flag);
            }),
            11u);
  EXPECT_EQ(flag, 7u);
  // The input descriptor as a new picture leaves it (field 0, no repeat,
  // not waiting), then as the following fields leave it.
  struct Case {
    uint32_t length, field, waiting, repeat, width, available;
    const char* what;
  };
  // A field remains when FieldIndex + 1 is below the sequence length: index 0 of 2 and index 1 of
  // 3 do, index 1 of 2 does not. A waiting picture marked for repeat counts even at its last
  // field, but only if the descriptor is valid, which the final two rows fail by zero width and by
  // index 2 of 2.
  const Case cases[] = {
      {2, 0, 0, 0, 720, 1, "the second field of a two-field picture remains"},
      {3, 1, 0, 0, 720, 1, "the third field of a three-field picture remains"},
      {2, 1, 0, 0, 720, 0, "the last field of the picture"},
      {1, 0, 0, 0, 720, 0, "a one-field picture"},
      {1, 0, 1, 1, 720, 1, "the waiting picture is taken again"},
      {2, 0, 0, 0, 0, 0, "a picture without a size is not valid"},
      {2, 2, 1, 1, 720, 0, "a field index past the sequence is not valid"},
  };
  for (const Case& c : cases) {
    flag = 7;
    const uint32_t r = disptest::kernel([&] {
      // The refusal checked above cleared this mode, so each case turns it on again; otherwise the
      // answer would be 11 and the flag would stay at 7.
      unit(0).DelayLineMode = 1;
      OvlFieldDescriptor& in = g_ovl_fd[0].Input;
      in = {};
      in.Valid = 1;
      in.Picture.nFieldSequenceLength = static_cast<uint8_t>(c.length);
      in.Picture.nFieldSequence = c.length == 2 ? 6 : 3;
      in.Picture.coded_width = in.Picture.display_width = static_cast<uint16_t>(c.width);
      in.Picture.coded_height = in.Picture.display_height = 480;
      in.FieldIndex = c.field;
      in.Waiting = c.waiting;
      in.Repeat = c.repeat;
      return ovlhki_is_picture_available(info(), 0, &flag);
    });
    EXPECT_EQ(r, 0u) << c.what;
    EXPECT_EQ(flag, c.available) << c.what;
  }
  // An invalid input descriptor: nothing available.
  flag = 7;
  disptest::kernel([&] {
    g_ovl_fd[0].Input.Valid = 0;
    return ovlhki_is_picture_available(info(), 0, &flag);
  });
  EXPECT_EQ(flag, 0u);
}

// ---- The programming ---------------------------------------------------------------------

TEST_F(FrameEngine, AResetWritesEveryRegisterOfThePlane) {
  // The reset is asked for with bit 7 plus the overlay number, 0x81 for OV1, and needs neither an
  // output nor a mode. The sets must be equal, so a register added to or dropped from the writer
  // has to be changed here too.
  const std::set<uint32_t> plane1 = {
      0x1A00, 0x1A04, 0x1A50, 0x1A10, 0x1A14, 0x1AB0, 0x1AB4, 0x1A20, 0x1A24, 0x1A28, 0x1A2C, 0x1A30, 0x1A34, 0x1A38,
      0x1A3C, 0x1A40, 0x1A44, 0x1A48, 0x1A4C, 0x1A58, 0x1A5C, 0x1A60, 0x1A64, 0x1A70, 0x1A80, 0x1A84, 0x1A88, 0x1A8C,
      0x1A90, 0x1AEC, 0x1A74, 0x1A7C, 0x1AFC, 0x1A78, 0x1AF0, 0x1B78, 0x1B7C, 0x1B80, 0x1B84, 0x1B88, 0x1A54};
  log_writes();
  EXPECT_EQ(disptest::kernel([&] { return ProgramOverlayToDisplay(info(), 0x81, nullptr, nullptr); }), 1u);
  EXPECT_EQ(offsets(writes(0x1A00, 0x1BFF)), plane1);
  // OV0's reset, then its writer again with nothing changed and the force
  // cleared: only 0x126C and the coefficient load.
  disptest::kernel([&] { return ProgramOverlayToDisplay(info(), 0x80, nullptr, nullptr); });
  // The log starts after the reset, so only the second pass is seen. The writer skips fields that
  // have not changed, and the four offsets expected below are those it writes regardless.
  log_writes();
  disptest::kernel([&] {
    ovl_program_regfields()->Force = 0;
    WriteOverlayFields_OV0(info(), ovl_program_regfields());
    return 0;
  });
  EXPECT_EQ(offsets(writes(0x1000, 0x1FFF)), (std::set<uint32_t>{0x126C, 0x13B4, 0x13B8, 0x13BC}));
}

TEST_F(FrameEngine, AZeroFuzzIsProgrammedAsAHundredAndTheReaderIsSwitchedOff) {
  picture({});
  out_.HorzFuzzFactor = 0;
  out_.VertFuzzFactor = 0;
  // The reader's two low bits and bits 23 and 24 of 0x1324 are raised first, so that the
  // programming has something to clear. 0x1324 is compared as a whole: both bits must go and bit
  // 19 alone remains.
  chip::reg_write(0x1300, 3);
  chip::reg_write(0x1324, 1u << 23 | 1u << 24);
  surface_.Chroma422 = 1;
  ModeInfo mode = *disp_mode_info(0);
  disptest::kernel([&] {
    ovl_overlay_display[0] = 0;
    return ProgramOverlayToDisplay(info(), 0, &out_, &mode);
  });
  EXPECT_EQ(ovl_program_descriptor()->HorzFuzzFactor, 100u);
  EXPECT_EQ(ovl_program_descriptor()->VertFuzzFactor, 100u);
  // The descriptor holds raster positions, not panel ones. The display's first active pixel and
  // line are added: left 0 + 192, bottom 1079 + 41 = 1120, the last active line.
  EXPECT_EQ(ovl_program_descriptor()->PHYSICAL_DestLeft, kHStart);
  EXPECT_EQ(ovl_program_descriptor()->PHYSICAL_DestBottom, kYStart + 1079);
  EXPECT_EQ(chip::reg_peek(0x1300) & 3u, 0u);
  EXPECT_EQ(chip::reg_peek(0x1324), 1u << 19);
}

TEST_F(FrameEngine, TheThirdOverlayIsNotProgrammedDirectly) {
  // Its writer does nothing: the programming leaves OV2's scaler registers
  // and switches only its loopback reader off.
  picture({});
  ModeInfo mode = *disp_mode_info(0);
  log_writes();
  disptest::kernel([&] { return ProgramOverlayToDisplay(info(), 2, &out_, &mode); });
  EXPECT_TRUE(writes(0x1600, 0x16FF).empty());
  EXPECT_EQ(offsets(writes(0x1F00, 0x1FFF)), (std::set<uint32_t>{0x1F00, 0x1F24, 0x1F64}));
}

TEST_F(FrameEngine, ColourMatricesAboveEightAreMatrixOne) {
  disptest::kernel([&] {
    OvlhkiOverlayState& s = unit(0);
    s.ColConMap[1] = 0x103;  // the low byte is the setting
    DisplayOutput d{};
    // Id 12 is above 8 and becomes 1. ColConMap[1] is 0x103, whose low byte is 3, so setting 3 is
    // answered. Id 8 is the highest used as it stands, and 9 falls back in the same way as 12.
    d.ColConMatrixId = 12;
    EXPECT_EQ(GetColConSetting(&d, &s), &s.ColConSettings[3]);
    d.ColConMatrixId = 8;
    s.ColConMap[8] = 5;
    EXPECT_EQ(GetColConSetting(&d, &s), &s.ColConSettings[5]);
    d.ColConMatrixId = 9;
    EXPECT_EQ(GetColConSetting(&d, &s), &s.ColConSettings[3]) << "9 is above eight";
    // A map byte past the nine settings never reads beyond them: it takes the first.
    d.ColConMatrixId = 8;
    for (const auto& [byte, setting] : {std::pair{8u, 8u}, std::pair{9u, 0u}, std::pair{0xFFu, 0u}}) {
      s.ColConMap[8] = byte;
      EXPECT_EQ(GetColConSetting(&d, &s), &s.ColConSettings[setting]) << "map byte " << byte;
    }
    return 0;
  });
}

TEST_F(FrameEngine, AColourSettingReachesTheConverterRegisters) {
  ColConSetting c{};
  c.Kind = 2;
  for (uint32_t i = 0; i < 6; ++i) c.Coef[i] = 0x100 + i;
  c.Control[0] = 0x11;
  c.Control[1] = 0x22;
  c.Control[2] = 0x33;
  chip::reg_write(0x1A78, 0x7F000000);
  disptest::kernel([&] {
    SetColConRegister(info(), &c, 1);
    return 0;
  });
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(chip::reg_peek(0x1AC0 + 4 * i), 0x100 + i);
  // The three control values are packed from the low byte upwards, giving 0x332211. The top byte
  // held 0x7F before the call and reads 0xFF after it, so the call sets at least bit 31.
  EXPECT_EQ(chip::reg_peek(0x1A78), 0xFF332211u);
  // Kind 0 and a fourth scaler write nothing; the bypass kind with option bit
  // 21 writes zeros and leaves the control register.
  log_writes();
  c.Kind = 0;
  disptest::kernel([&] {
    SetColConRegister(info(), &c, 0);
    c.Kind = 2;
    SetColConRegister(info(), &c, 3);
    return 0;
  });
  EXPECT_TRUE(writes().empty());
  c.Kind = 7;
  disptest::kernel([&] {
    words(0).UserOptions |= 1u << 21;
    SetColConRegister(info(), &c, 0);
    return 0;
  });
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(chip::reg_peek(0x12C0 + 4 * i), 0u);
  // 0x1278 is the control register of OV0, 0x800 below the one checked for OV1 above.
  EXPECT_EQ(offsets(writes()).count(0x1278), 0u);
}

// ---- The loopback reader -----------------------------------------------------------------

class LoopbackReader : public FrameEngine {
 protected:
  void SetUp() override {
    FrameEngine::SetUp();
    mode_ = *disp_mode_info(0);
    d_ = {};
    d_.VIDEOLB_ENABLE = 1;
    d_.VIDEOLB_FORMAT = 1;
    d_.VideoLBBaseOffset = 0x0E700000;
    d_.VideoLBSourcePitch = 1536;
    d_.SrcWidth = 720;
    d_.SrcHeight = 1080;
    d_.PHYSICAL_Src16 = 1;
    d_.PHYSICAL_Src16Right = 720u << 16;
    d_.PHYSICAL_Src16Bottom = 1080u << 16;
    d_.PHYSICAL_DestLeft = kHStart;
    d_.PHYSICAL_DestRight = kHStart + 1919;
    d_.PHYSICAL_DestTop = kYStart + 1;
    d_.PHYSICAL_DestBottom = kYStart + 1080;
    d_.HorzFuzzFactor = 100;
  }
  void setup() {
    disptest::kernel([&] {
      SetupVideoLB0R(info(), &d_, &mode_);
      return 0;
    });
  }
  ModeInfo mode_{};
  VLB0RDescriptor d_{};
};

TEST_F(LoopbackReader, TheIncrementsOf720To1920InFormatOne) {
  setup();
  // Increments are source pixels per output pixel with 12 fraction bits: 720 / 1920 x 4096 = 1536
  // for luma, and half of that for chroma, which has half the samples across. Base and pitch count
  // units of 128 bytes, so 1536 becomes 12.
  EXPECT_EQ(d_.VLB0RRegFields.rv_P23_H_INC, 768u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_P1_H_INC, 1536u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_VIDEOLB_BASE, 0x0E700000u >> 7);
  EXPECT_EQ(d_.VLB0RRegFields.rv_VIDEOLB_PITCH, 12u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_SOURCE_X_END, 719u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_SOURCE_Y_END, 1079u);
  // The writer: the reader block, the OV0 scaler's increments, enable last.
  log_writes();
  disptest::kernel([&] {
    WriteVideoLB0RegFields(info(), &d_.VLB0RRegFields);
    return 0;
  });
  const auto w = writes(0x1200, 0x13FF);
  ASSERT_FALSE(w.empty());
  // The enable register must come last, so that the reader starts only when its addresses and
  // increments are in place.
  EXPECT_EQ(w.back().offset, 0x1300u);
  EXPECT_EQ(chip::reg_peek(0x1300) & 1u, 1u);
  // Chroma sits in the upper half and luma in the lower. The reader and the OV0 scaler (0x1230)
  // must hold the same pair.
  EXPECT_EQ(chip::reg_peek(0x1344), 768u << 16 | 1536u);
  EXPECT_EQ(chip::reg_peek(0x1230), 768u << 16 | 1536u);
  EXPECT_EQ(chip::reg_peek(0x1310), 0x0E700000u);
}

TEST_F(LoopbackReader, AnOddTopLineStartsOneLineHigher) {
  d_.PHYSICAL_DestTop = 101;
  d_.PHYSICAL_DestBottom = 101 + 1079;
  setup();
  // Both ends move up by one, 101 to 100 and 1180 to 1179, so the height stays at 1080 lines.
  EXPECT_EQ(d_.VLB0RRegFields.rv_DEST_Y_START, 100u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_DEST_Y_END, 1179u);
}

TEST_F(LoopbackReader, AnInterlacedDestinationOf540LinesReads270) {
  d_.CRTCInterlaceEnable = 1;
  // 42 is even, which keeps the odd-top rule out of this test. 540 destination lines make 270 in
  // each field, so 270 source lines are 1:1 and end at 269; one line more brings the message but
  // still goes through with 270 as its end.
  d_.PHYSICAL_DestTop = 42;
  d_.PHYSICAL_DestBottom = 42 + 539;
  d_.PHYSICAL_Src16Bottom = 270u << 16;
  setup();
  EXPECT_EQ(trace_count("1:1 vertical scaling"), 0u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_SOURCE_Y_END, 269u);
  d_.PHYSICAL_Src16Bottom = 271u << 16;
  setup();
  EXPECT_EQ(trace_count("VLB0RDescriptor->PHYSICAL_Src16Top must set to achieve 1:1 vertical scaling"), 1u);
  EXPECT_EQ(d_.VLB0RRegFields.rv_SOURCE_Y_END, 270u) << "programmed anyway";
}

TEST_F(LoopbackReader, WithoutTheTenTapModeNoCoefficientIsWritten) {
  d_.HORZ_TEN_TAP_MODE = 0;
  log_writes();
  setup();
  EXPECT_TRUE(writes().empty());
}

// ---- The panel ---------------------------------------------------------------------------

TEST_F(FrameEngine, ADecoderFrameInTheRingReachesThePanel) {
  const std::vector<uint8_t> nv12 = ffmpeg_frame("testsrc=size=720x480", "", "nv12");
  // The size is asserted before picture() indexes the vector by line; a short result would
  // otherwise be read past its end. NV12 takes one and a half bytes a pixel.
  ASSERT_EQ(nv12.size(), 720u * 480 * 3 / 2);
  const std::vector<uint8_t> want =
      ffmpeg_frame("testsrc=size=720x480", "format=nv12,scale=1920:1080:flags=bilinear", "rgb24");
  ASSERT_EQ(want.size(), 1920u * 1080 * 3);
  picture(nv12);
  ring();
  disptest::kernel([&] {
    ovlhki_process_vblank(info(), nullptr, 0);
    return 0;
  });
  std::vector<uint32_t> frame(1920 * 1080);
  ASSERT_EQ(chip::screen::compose(1920, 1080, frame.data()), 0);
  const double db = panel_psnr(frame, want);
  // The scaler and the colour conversion are not bit-exact with ffmpeg's, so closeness is measured
  // as a signal-to-noise ratio and not by equal bytes.
  EXPECT_GE(db, 30.0);
  std::printf("panel against ffmpeg's bilinear scaling: %.2f dB\n", db);

  // Graphics plane 1 above it: a 64 x 32 ARGB block at half global alpha.
  uint8_t* at = nullptr;
  const uint32_t base = video_block(256 * 32, &at);
  for (uint32_t i = 0; i < 64 * 32; ++i) {
    const uint32_t blue = 0xFF0000FF;
    std::memcpy(at + (i / 64) * 256 + (i % 64) * 4, &blue, 4);
  }
  chip::reg_write(0x1104, 64u << 16 | 32u);
  chip::reg_write(0x100C, (kYStart + 100) << 16 | (kHStart + 200));
  // The plane's end position is exclusive, unlike the overlay's: 200 + 64 = 264, while 263 is the
  // last column covered and is one of those sampled below.
  chip::reg_write(0x1010, (kYStart + 132) << 16 | (kHStart + 264));
  chip::reg_write(0x1118, base);
  chip::reg_write(0x111C, 256);
  // Bit 0 turns the plane on and bits 8 to 15 hold the global alpha, so this register is written
  // after size, position and address. Writing 0 after the picture is composed turns the plane off
  // again.
  chip::reg_write(0x1100, 1u | 128u << 8 | 1u << 16);
  std::vector<uint32_t> over(1920 * 1080);
  ASSERT_EQ(chip::screen::compose(1920, 1080, over.data()), 0);
  chip::reg_write(0x1100, 0);
  for (uint32_t y : {100u, 116u, 131u}) {
    for (uint32_t x : {200u, 232u, 263u}) {
      const uint32_t below = frame[y * 1920 + x], got = over[y * 1920 + x];
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t b = (below >> (8 * c)) & 0xFF, p = c == 0 ? 255 : 0;
        // The weights 128 and 127 add up to 255, and the extra 127 rounds to nearest. With 100
        // underneath, blue gives (255 x 128 + 100 x 127 + 127) / 255 = 178, and red or green give
        // (100 x 127 + 127) / 255 = 50.
        EXPECT_EQ((got >> (8 * c)) & 0xFF, (p * 128 + b * 127 + 127) / 255) << x << "," << y << " channel " << c;
      }
    }
  }
  EXPECT_EQ(over[99 * 1920 + 200], frame[99 * 1920 + 200]) << "outside the plane the video shows";
}

// OV2 is not programmed directly: its picture comes through its loopback
// reader. A 720 x 1080 packed 4:2:2 loopback buffer of ffmpeg's testsrc in
// OV2's ring, read by LB2 onto the whole 1920 x 1080 panel (one buffer line
// a panel line), against ffmpeg's own bilinear scaling.
TEST_F(FrameEngine, ALoopbackBufferOfTheThirdOverlayReachesThePanelThroughItsReader) {
  // An even first active line, so the reader's destination is not moved up.
  constexpr uint32_t kTop = 42;
  display_timing(0, kHStart, kHEnd, kTop, kTop + 1079);
  chip::reg_write(0x1004, kTop << 16 | kHStart);
  chip::reg_write(0x1008, (kTop + 1079) << 16 | kHEnd);
  // OV2 in the first display's blend (CRTC_OVL_MIX_CNTL bit 7), as the display component routes it there.
  chip::reg_write(0x1044, 1u << 7);
  const std::vector<uint8_t> yuyv = ffmpeg_frame("testsrc=size=720x1080", "", "yuyv422");
  ASSERT_EQ(yuyv.size(), 720u * 1080 * 2);
  const std::vector<uint8_t> want =
      ffmpeg_frame("testsrc=size=720x1080", "format=yuyv422,scale=1920:1080:flags=bilinear", "rgb24");
  ASSERT_EQ(want.size(), 1920u * 1080 * 3);
  constexpr uint32_t kLinePitch = 1536;  // 2 x 720 rounded up to 128 bytes, as the reader's set-up takes it
  uint8_t* at = nullptr;
  const uint32_t base = video_block(kLinePitch * 1080, &at);
  for (uint32_t y = 0; y < 1080; ++y) std::memcpy(at + y * kLinePitch, &yuyv[y * 1440], 1440);
  surface_ = {};
  // The surface supplies only the format. The picture's address travels in the output's
  // LoopbackBaseOffset, and LumaBase stays 0.
  surface_.Format = 11;
  out_ = {};
  out_.DisplaySurface = &surface_;
  out_.SURFACE_FORMAT = 11;
  out_.SrcClipWindow.Right = 719;
  out_.SrcClipWindow.Bottom = 1079;
  out_.PHYSICAL_Src16 = 1;
  out_.PHYSICAL_Src16Right = 720u << 16;
  out_.PHYSICAL_Src16Bottom = 1080u << 16;
  out_.PHYSICAL_DestRight = 1919;
  out_.PHYSICAL_DestBottom = 1079;
  out_.LoopbackImageType = 3;
  out_.OVERLAY_ENABLE = 1;
  out_.HorzFuzzFactor = 100;
  out_.LoopbackBaseOffset = base;
  disptest::kernel([&] {
    ovl_overlay_display[2] = 0;
    OvlhkiOverlayState& s = unit(2);
    s.DisplayOutputs = g_ovlhki.DisplayBuffers[2];
    s.NumOfDisplayBuffers = 4;
    s.DisplayBufRead = 6;
    s.DisplayBufWrite = 1;
    // Here the pass count is 1 and direct reading is off, where ring() has no passes; that
    // combination leaves the buffer to the loopback path that ovlhki_process_lb serves.
    s.TotalNumOfPasses = 1;
    s.DirectRead = 0;
    s.HorzTenTapMode = 1;
    s.DisplayOutputs[2] = out_;
    ovlhki_process_lb(info(), nullptr, 2);
    return 0;
  });
  EXPECT_EQ(unit(2).CurrentReadBuffer, 2);
  EXPECT_EQ(unit(2).DisplayBufRead, 7u);
  EXPECT_EQ(chip::reg_peek(0x1F00) & 1u, 1u) << "LB2 on";
  // The base is compared in units of 128 bytes, bits 7 to 27, so the block has to start on such a
  // boundary for the values to agree.
  EXPECT_EQ(chip::reg_peek(0x1F10) & 0x0FFFFF80u, base);
  EXPECT_EQ(chip::reg_peek(0x1620) & (1u << 6 | 1u << 12), 0u) << "OV2's own source stays off";
  std::vector<uint32_t> frame(1920 * 1080);
  ASSERT_EQ(chip::screen::compose(1920, 1080, frame.data()), 0);
  const double db = panel_psnr(frame, want);
  // 1080 buffer lines meet 1080 panel lines, so the comparison covers the horizontal scaling from
  // 720 to 1920 and the colour conversion, with no vertical filtering in between.
  EXPECT_GE(db, 30.0);
  std::printf("OV2 through LB2 against ffmpeg's bilinear scaling: %.2f dB\n", db);
}

}  // namespace
}  // namespace ovlk
