// The overlay set-up: the 16.16 source rectangle, the base shift, the line
// buffer's fit and step-by requests, the increments, the destination and
// compression checks, the request interval, and the horizontal filters it
// builds and writes (none in the four-tap mode; no chroma table for a
// chroma line of no width).
#include "hwaccess/hkd/ovl/engine/setovr.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/bandwidth/calch.h"
#include "hwaccess/hkd/ovl/filter/sethfilt.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace {

// What the increment calculator was asked.
struct CalcCall {
  uint32_t format, dest, source, luma_request, chroma_request;
};
std::vector<CalcCall> g_calc;

}  // namespace

VYR_STANDIN(
    void, Calc_H_INC_STEP_BY_INT,
    (uint32_t format, uint32_t dest_width, uint32_t src_width, uint32_t luma_mode, uint32_t chroma_mode,
     uint32_t predownscale_allowed, uint32_t predownscale_forced, uint32_t* p1_h_inc, uint32_t* p1_step_by,
     uint32_t* p23_h_inc, uint32_t* p23_step_by, uint32_t* width_code, uint32_t* p1_step_factor,
     uint32_t* p23_step_factor, uint32_t* p1_predownscale, uint32_t* p23_predownscale, const OvlDisplayMode* mode)) {
  g_calc.push_back({format, dest_width, src_width, luma_mode, chroma_mode});
  VYR_REAL(
      Calc_H_INC_STEP_BY_INT)(format, dest_width, src_width, luma_mode, chroma_mode, predownscale_allowed,
                         predownscale_forced, p1_h_inc, p1_step_by, p23_h_inc, p23_step_by, width_code, p1_step_factor,
                         p23_step_factor, p1_predownscale, p23_predownscale, mode);
}

namespace ovlk {
namespace {

constexpr uint32_t kActiveLines = 1079;

class OverlaySetUp : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    g_calc.clear();
    steps::clear();
    // Both displays 1920 x 1080, 74.25 MHz.
    chip::reg_write(OVL_ACTIVE_AREA_END_REG[0], kActiveLines << 16 | 1919);
    chip::reg_write(OVL_ACTIVE_AREA_END_REG[1], kActiveLines << 16 | 1919);
    mode_ = {};
    mode_.uwHTotal = 2199;
    mode_.uwVTotal = 1124;
    mode_.ulDclkHz = 74250000;
    mode_.ulXclkHz = 200000000;
    mode_.uwFmultNumerator = mode_.uwFmultDenominator = 1;
    mode_.DisplayTypeMask = 1u << 8;
    d_ = {};
    d_.OVERLAY_ENABLE = d_.SourceEnable = 1;
    d_.SURFACE_FORMAT = 12;
    source(0, 720, 0, 480);
    dest(0, 1919, 20, 1059);
    d_.SurfacePitch = 1536;
    d_.P1_MAX_LN_IN_PER_LN_OUT = d_.P23_MAX_LN_IN_PER_LN_OUT = 2;
    d_.HorzFuzzFactor = d_.VertFuzzFactor = 100;
    d_.HORZ_TEN_TAP_MODE = 1;
    d_.VideoImageType = 3;
    r_ = {};
  }
  void source(double left, double right, double top, double bottom) {
    d_.PHYSICAL_Src16 = 0;
    d_.PHYSICAL_SrcLeft = left;
    d_.PHYSICAL_SrcRight = right;
    d_.PHYSICAL_SrcTop = top;
    d_.PHYSICAL_SrcBottom = bottom;
    d_.SrcWidth = static_cast<uint32_t>(right);
    d_.SrcHeight = static_cast<uint32_t>(bottom);
  }
  void dest(uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    d_.PHYSICAL_DestLeft = left;
    d_.PHYSICAL_DestRight = right;
    d_.PHYSICAL_DestTop = top;
    d_.PHYSICAL_DestBottom = bottom;
  }
  void run(uint32_t block = 0, uint32_t chip = vyr::kDeviceWordM433Rev3) {
    info()->chip_id = chip;
    SetupOverlay_Params p{block, &mode_, &d_, &r_, g_ovl_scaler_filters[block]};
    disptest::kernel([&] {
      SetupOverlay(info(), &p);
      return 0;
    });
  }
  void horz_filter(uint32_t block, uint32_t chip) {
    info()->chip_id = chip;
    SetupOverlay_Params p{block, &mode_, &d_, &r_, g_ovl_scaler_filters[block]};
    disptest::kernel([&] {
      SetupHorzVideoFilter(info(), &p);
      return 0;
    });
  }
  // The writes into the horizontal coefficient and phase registers.
  std::vector<chip::display::DisplayWrite> coefficient_writes() const {
    std::vector<chip::display::DisplayWrite> out;
    for (const auto& w : writes()) {
      const uint32_t o = w.offset;
      if ((o >= 0x11F0 && o <= 0x11FC) || o == 0x1270 || (o >= 0x6700 && o <= 0x6708) || o == 0x1A70 ||
          (o >= 0x1A94 && o <= 0x1A9C) || o == 0x1670 || (o >= 0x1694 && o <= 0x169C)) {
        out.push_back(w);
      }
    }
    return out;
  }
  // The horizontal builders' searches of the built-in ten-tap tables: the
  // ratio (4.12) of each, and whether the plain family was searched.
  struct HorzPick {
    uint32_t ratio;
    bool plain;
  };
  static std::vector<HorzPick> horz_picks() {
    std::vector<steps::Entry> e(steps::kMaxEntries);
    e.resize(steps::entries(e.data(), e.size()));
    std::vector<HorzPick> out;
    const auto address = [](const VideoCoefSet* t) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t)); };
    for (const auto& x : e) {
      if (std::string(x.name) != "PickVideoCoefSet") continue;
      const uint32_t table = x.words[2];
      if (table == address(kTenTapSharpened) || table == address(kTenTapPlain) || table == address(kTenTap32Phase)) {
        out.push_back({x.words[0], table == address(kTenTapPlain)});
      }
    }
    return out;
  }
  // The planes whose phases were selected on a phase register: bit 0 luma, bit 1 chroma.
  uint32_t selected_planes(uint32_t select_register) const {
    uint32_t planes = 0;
    for (const auto& w : coefficient_writes()) {
      if (w.offset == select_register) planes |= (w.stored >> 16) & 1 ? 2u : 1u;
    }
    return planes;
  }
  ModeInfo mode_{};
  OverlayDescriptor d_{};
  OverlayRegFields r_{};
};

TEST_F(OverlaySetUp, TheSixteenSixteenRectangleComesFromTheDoublesUnlessGiven) {
  source(10.5, 720, 0.25, 480);
  run();
  EXPECT_EQ(d_.PHYSICAL_Src16Left, 688128);
  EXPECT_EQ(d_.PHYSICAL_Src16Right, 720 * 65536);
  EXPECT_EQ(d_.PHYSICAL_Src16Top, 16384);
  EXPECT_EQ(r_.val_OV0_SOURCE_X_START, 10u) << "whole pixels";
  // Given: the doubles are not read.
  d_.PHYSICAL_Src16 = 1;
  d_.PHYSICAL_Src16Left = 20 << 16;
  d_.PHYSICAL_SrcLeft = 99.0;
  run();
  EXPECT_EQ(d_.PHYSICAL_Src16Left, 20 << 16);
  EXPECT_EQ(r_.val_OV0_SOURCE_X_START, 20u);
}

TEST_F(OverlaySetUp, ABottomBelowLine8192MovesTheBasesDown) {
  // Format 13 (4:2:0): luma buffers 0 and 2, chroma 1 and 3; 2 KB pages of
  // 64-byte units on the newer chips.
  d_.SURFACE_FORMAT = 13;
  d_.SurfacePitch = 2048;
  const uint32_t base[4] = {0x100000, 0x900000, 0x1100000, 0x1900000};
  for (uint32_t i = 0; i < 4; ++i) d_.BaseOffsetOfSurface[i] = base[i];
  auto address = [&](uint32_t i) {
    const uint32_t page[4] = {r_.val_OV0_VID_BUF0_PAGE, r_.val_OV0_VID_BUF1_PAGE, r_.val_OV0_VID_BUF2_PAGE,
                              r_.val_OV0_VID_BUF3_PAGE};
    const uint32_t offset[4] = {r_.val_OV0_VID_BUF0_OFFSET, r_.val_OV0_VID_BUF1_OFFSET, r_.val_OV0_VID_BUF2_OFFSET,
                                r_.val_OV0_VID_BUF3_OFFSET};
    return page[i] << 11 | offset[i] << 6;
  };
  const struct {
    uint32_t bottom, luma_shift, chroma_shift;
  } cases[] = {{8192, 0, 0}, {8200, 256, 128}};
  for (const auto& c : cases) {
    source(0, 720, 8000, c.bottom);
    r_ = {};
    run();
    EXPECT_EQ(address(0), base[0] + 2048 * c.luma_shift) << c.bottom;
    EXPECT_EQ(address(1), base[1] + 2048 * c.chroma_shift) << c.bottom;
    EXPECT_EQ(address(2), base[2] + 2048 * c.luma_shift) << c.bottom;
    EXPECT_EQ(address(3), base[3] + 2048 * c.chroma_shift) << c.bottom;
    EXPECT_EQ(r_.val_OV0_SOURCE_Y_START, 8000 - c.luma_shift) << "the lines follow the base";
    EXPECT_EQ(r_.val_OV0_SOURCE_Y_END, c.bottom - 1 - c.luma_shift) << c.bottom;
  }
  EXPECT_EQ(trace_count("OverlayRegFields->val_OV0_SOURCE_Y_START value too large"), 0u);
}

TEST_F(OverlaySetUp, TheLineBufferFitDecidesTheStepByRequests) {
  const char kTooWide[] = "Image width spans more octwords than supported by hardware.";
  constexpr uint32_t kNew = vyr::kDeviceWordM433Rev3, kOld = 0x14845;
  const struct {
    uint32_t chip, format, width, luma, chroma;
    size_t too_wide;
  } cases[] = {
      {kNew, 11, 1920, 0, 0, 0},  // 240 octwords on OV0 of the newer chips
      {kNew, 11, 1921, 1, 1, 0}, {kNew, 11, 3840, 1, 1, 0},
      {kNew, 11, 3841, 0, 0, 1}, {kNew, 13, 1920, 0, 0, 0},  // 2 x 120 octwords
      {kNew, 13, 2048, 0, 1, 0},                             // the chroma-only step-by
      {kOld, 11, 1440, 0, 0, 0},                             // 180 octwords on the older chips
      {kOld, 11, 1442, 1, 1, 0},
  };
  for (const auto& c : cases) {
    g_calc.clear();
    d_.SURFACE_FORMAT = c.format;
    source(0, c.width, 0, 480);
    d_.SurfacePitch = (c.width * 2 + 63) / 64 * 64;
    const size_t before = trace_count(kTooWide);
    run(0, c.chip);
    ASSERT_EQ(g_calc.size(), 1u);
    EXPECT_EQ(g_calc[0].luma_request, c.luma) << c.format << " " << c.width;
    EXPECT_EQ(g_calc[0].chroma_request, c.chroma) << c.format << " " << c.width;
    EXPECT_EQ(trace_count(kTooWide) - before, c.too_wide) << c.format << " " << c.width;
  }
}

TEST_F(OverlaySetUp, TheOlderChipsAddressIn4KPagesTheNewerIn64ByteUnits) {
  d_.BaseOffsetOfSurface[0] = 0x123040;
  run(0, vyr::kDeviceWordM433Rev3);
  EXPECT_EQ(r_.val_OV0_VID_BUF0_PAGE, 0x123040u >> 11);
  EXPECT_EQ(r_.val_OV0_VID_BUF0_OFFSET, (0x123040u >> 6) & 31);
  d_.BaseOffsetOfSurface[0] = 0x123000;
  run(0, 0x14845);
  EXPECT_EQ(r_.val_OV0_VID_BUF0_PAGE, 0x123u);
  EXPECT_EQ(r_.val_OV0_VID_BUF0_OFFSET, 0u);
  EXPECT_EQ(trace_count("BaseOffsetOfSurface (in Bytes) must be a multiple of the BytesPerMinFetch"), 0u);
  d_.BaseOffsetOfSurface[0] = 0x123010;
  run(0, 0x14845);
  EXPECT_EQ(trace_count("BaseOffsetOfSurface (in Bytes) must be a multiple of the BytesPerMinFetch"), 1u);
}

TEST_F(OverlaySetUp, TheDecoderBufferWordsFollowTheFormatAndTheImageType) {
  constexpr uint32_t kUnchanged = 0xEE;
  const struct {
    const char* what;
    uint32_t format, controlled, type, adaptive, deint_e, field_pair;
    // woven, software control, spacing, field select, decoder control, even, odd
    std::array<uint32_t, 7> words;
  } cases[] = {
      {"13 under the decoder's control", 13, 1, 3, 0, 0, 0, {0, 0, 240, 0, 0x77, 4, 5}},
      {"13, top field", 13, 0, 1, 0, 0, 0, {1, 1, 240, 1, 0, 4, 5}},
      {"13, bottom field", 13, 0, 2, 0, 0, 0, {1, 1, 240, 0, 0, 4, 5}},
      {"13, frame", 13, 0, 3, 0, 0, 0, {1, 1, 240, 1, 0, 4, 5}},
      {"13, frame, adaptive with word E", 13, 0, 0, 1, 6, 0, {1, 1, 240, 0, 0, 4, 5}},
      {"16: all seven 0", 16, 0, 3, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"12: the control word only",
       12,
       0,
       3,
       0,
       0,
       0,
       {0, kUnchanged, kUnchanged, kUnchanged, 0x99, kUnchanged, kUnchanged}},
      {"12, field pair: the frame rule", 12, 0, 2, 0, 0, 1, {0, kUnchanged, kUnchanged, 1, 0, 4, 5}},
  };
  for (const auto& c : cases) {
    r_ = {};
    r_.val_OV0_MPEG_SW_CNTRL_MODE = r_.val_OV0_MPEG_BUF_VERT_SPACING = r_.val_OV0_MPEG_FIELD_SELECT = kUnchanged;
    r_.val_OV0_EVEN_FLD_BUF_NO = r_.val_OV0_ODD_FLD_BUF_NO = kUnchanged;
    d_.SURFACE_FORMAT = c.format;
    d_.bDecoderBufferControlled = c.controlled;
    d_.VideoImageType = c.type;
    d_.AdaptiveDeintActive = c.adaptive;
    d_.DeintWordE = c.deint_e;
    d_.FieldPairSource = c.field_pair;
    d_.rfv_UV_PLANE_IS_WOVEN = c.format == 13 ? 1 : 0;
    d_.MpegBufVertSpacing = 240;
    d_.DecoderFieldWord = 0x77;
    d_.DecoderCtrlWord = 0x99;
    d_.EvenBufferNumber = 4;
    d_.OddBufferNumber = 5;
    run();
    const std::array<uint32_t, 7> got = {r_.val_OV0_UV_PLANE_IS_WOVEN,     r_.val_OV0_MPEG_SW_CNTRL_MODE,
                                         r_.val_OV0_MPEG_BUF_VERT_SPACING, r_.val_OV0_MPEG_FIELD_SELECT,
                                         r_.val_OV0_DECODER_CTRL,          r_.val_OV0_EVEN_FLD_BUF_NO,
                                         r_.val_OV0_ODD_FLD_BUF_NO};
    EXPECT_EQ(got, c.words) << c.what;
  }
  EXPECT_EQ(trace_count("UV woven only in format 13"), 0u);
}

TEST_F(OverlaySetUp, TheIncrementsAreSourceOverDestinationRounded) {
  const struct {
    uint32_t source, dest;
  } cases[] = {{720, 1920}, {1920, 960}, {1440, 1920}};
  for (const auto& c : cases) {
    source(0, c.source, 0, 480);
    d_.SurfacePitch = (c.source * 2 + 63) / 64 * 64;
    dest(0, c.dest - 1, 20, 1059);
    r_ = {};
    run();
    // Rounded to nearest, halves up; chroma at half the luma's resolution.
    const uint32_t luma = (c.source * 4096 + c.dest / 2) / c.dest;
    const uint32_t chroma = (c.source * 4096 + c.dest) / (2 * c.dest);
    EXPECT_EQ(r_.val_OV0_P1_H_INC, luma) << c.source << " to " << c.dest;
    EXPECT_EQ(r_.val_OV0_P23_H_INC, chroma) << c.source << " to " << c.dest;
    EXPECT_EQ(r_.val_OV0_P1_H_STEP_BY, 0u);
    EXPECT_EQ(r_.val_OV0_P1_PREDWNSC, 0u);
    // Vertically 480 lines onto 1040.
    EXPECT_EQ(r_.val_OV0_V_INC, (480u * 4096 + 520) / 1040);
  }
  EXPECT_EQ(trace_count("Calculated an illegal value"), 0u);
}

TEST_F(OverlaySetUp, TopLinesZeroToTwoAreProgrammedAndReported) {
  const char kReport[] = "CRTC will not work unless OV0_DEST_Y_START is greater than two";
  for (uint32_t top = 0; top <= 3; ++top) {
    dest(0, 1919, top, 1059);
    const size_t before = trace_count(kReport);
    run();
    EXPECT_EQ(r_.val_OV0_DEST_Y_START, top);
    EXPECT_EQ(trace_count(kReport) - before, top < 3 ? 1u : 0u) << top;
  }
  // A bottom below the display's active area is clamped, in the request too.
  dest(0, 1919, 20, 1200);
  run();
  EXPECT_EQ(r_.val_OV0_DEST_Y_END, kActiveLines);
  EXPECT_EQ(d_.PHYSICAL_DestBottom, kActiveLines);
}

TEST_F(OverlaySetUp, AnUnsupportedLossyAlgorithmChangesNeitherCompressionField) {
  const struct {
    uint32_t algorithm, expected;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 7}};
  for (const auto& c : cases) {
    r_.val_OV0_Y_COMPRESSED = r_.val_OV0_UV_COMPRESSED = 7;
    d_.LossyAlgorithmNumber = c.algorithm;
    const size_t before = trace_count("Unsupported Lossy Format");
    run();
    EXPECT_EQ(r_.val_OV0_Y_COMPRESSED, c.expected) << c.algorithm;
    EXPECT_EQ(r_.val_OV0_UV_COMPRESSED, c.expected) << c.algorithm;
    EXPECT_EQ(trace_count("Unsupported Lossy Format") - before, c.algorithm == 3 ? 1u : 0u);
  }
}

TEST_F(OverlaySetUp, TheCopiesAndTheRequestInterval) {
  d_.SURFACE_FORMAT = 16;
  d_.Spare = 0x55;
  d_.AdaptiveDeintActive = 1;
  d_.DeintBits = 2;
  d_.ExtFieldA = 9;
  d_.BACKGND_COLOR_Y = 0x10;
  run();
  EXPECT_EQ(r_.val_OV0_SURFACE_FORMAT, 13u) << "16 is written as 13";
  EXPECT_EQ(r_.val_OV0_SPARE, 0x55u);
  EXPECT_EQ(r_.val_OV0_DEINT_ADAPTIVE_SEL, 1u);
  EXPECT_EQ(r_.val_OV0_DEINT_BIT0, 0u);
  EXPECT_EQ(r_.val_OV0_DEINT_BIT1, 1u);
  EXPECT_EQ(r_.val_OV0_EXT_A, 9u);
  EXPECT_EQ(r_.val_OV0_BACKGND_COLOR_Y, 0x10u);
  EXPECT_EQ(r_.val_OV0_REQ_INTERVAL_EN, 1u);
  const uint32_t interval = r_.val_OV0_REQ_INTERVAL;
  EXPECT_GE(interval, 1u);
  EXPECT_LE(interval, 255u);
  EXPECT_EQ(trace_count("OVx_REQ_INTERVAL doesn't seem to be reasonable"), 0u);
  d_.HalveRequestInterval = 1;
  run();
  EXPECT_EQ(r_.val_OV0_REQ_INTERVAL, interval / 2);
  // The extended fields only on the chips that have them; no request
  // interval on the older chips.
  r_ = {};
  run(0, 0x14845);
  EXPECT_EQ(r_.val_OV0_EXT_A, 0u);
  EXPECT_EQ(r_.val_OV0_REQ_INTERVAL_EN, 0u);
  // A display of no clock gives no interval, reported, and still enabled.
  r_ = {};
  mode_.ulDclkHz = 0;
  run();
  EXPECT_EQ(r_.val_OV0_REQ_INTERVAL_EN, 1u);
  EXPECT_EQ(trace_count("OVx_REQ_INTERVAL doesn't seem to be reasonable"), 1u);
}

TEST_F(OverlaySetUp, FourTapModeWritesNoCoefficientRegister) {
  d_.HORZ_TEN_TAP_MODE = 0;
  log_writes();
  run(0, vyr::kDeviceWordM433Rev3);
  run(1, vyr::kDeviceWordM433Rev3);
  run(2, 0x14865);
  EXPECT_TRUE(coefficient_writes().empty());
  EXPECT_TRUE(horz_picks().empty());
  // In ten-tap mode both planes of OV0's 32-phase scaler are written.
  d_.HORZ_TEN_TAP_MODE = 1;
  log_writes();
  run(0, vyr::kDeviceWordM433Rev3);
  EXPECT_EQ(horz_picks().size(), 2u);
  EXPECT_EQ(selected_planes(0x1270), 3u);
}

TEST_F(OverlaySetUp, TheFilterRequestTakesRatioSharpnessAndFamily) {
  // 2:1 on OV1 of the 0x4865 chip: 50 percent, so the 8192 set.
  d_.PHYSICAL_Src16 = 1;
  d_.PHYSICAL_Src16Left = 0;
  d_.PHYSICAL_Src16Right = 1920 << 16;
  dest(0, 959, 20, 559);
  d_.bHCoefUVSelected = 1;
  d_.SelectedHCoefUV = 40;
  d_.SelectedHCoefY = 77;  // not selected
  log_writes();
  horz_filter(1, 0x14865);
  std::vector<HorzPick> picks = horz_picks();
  ASSERT_EQ(picks.size(), 1u) << "the chroma table is a sharpness row";
  EXPECT_EQ(picks[0].ratio, 8192u);
  EXPECT_FALSE(picks[0].plain) << "display kind 8 has no bit of 0x1F406";
  EXPECT_EQ(selected_planes(0x1A70), 3u);
  // Format 12's chroma: half the samples onto the whole width (kind 8 has a
  // bit of 0x1F303), so 1:1; a kind with a bit of 0xCFC only (2) halves the
  // destination, and its bit of 0x1F406 takes the plain family.
  d_.bHCoefUVSelected = 0;
  const struct {
    uint32_t kind, chroma_ratio;
    bool plain;
  } cases[] = {{8, 4096, false}, {2, 8192, true}};
  for (const auto& c : cases) {
    steps::clear();
    mode_.DisplayTypeMask = 1u << c.kind;
    horz_filter(1, 0x14865);
    picks = horz_picks();
    ASSERT_EQ(picks.size(), 2u) << c.kind;
    EXPECT_EQ(picks[0].ratio, 8192u) << c.kind;
    EXPECT_EQ(picks[1].ratio, c.chroma_ratio) << c.kind;
    EXPECT_EQ(picks[0].plain, c.plain) << c.kind;
  }
  // No frequency multiplier: nothing is built.
  steps::clear();
  log_writes();
  mode_.uwFmultNumerator = 0;
  horz_filter(1, 0x14865);
  EXPECT_TRUE(horz_picks().empty());
  EXPECT_TRUE(coefficient_writes().empty());
  EXPECT_EQ(trace_count("SetupHorzVideoFilter: uwFmultNumerator = 0, div. by zero!!"), 1u);
}

TEST_F(OverlaySetUp, LoadedSetsOfTheUnitsStoreComeBeforeTheBuiltInOnes) {
  // Loaded sets of ten taps, the identity, for 6144: OV1's store holds nine
  // phases, OV0's seventeen (what its scaler's set-up reads on a nine-phase
  // chip too). The first write of taps 4 and 5: OV1 keeps tap 4 in quarters
  // in bits 0-7, OV0 keeps it whole in bits 16-26.
  const struct {
    uint32_t block, key, tap_register, shift, mask, tap4;
  } cases[] = {
      {1, 0x00A10, 0x1A98, 0, 0xFF, 512 / 4},
      {0, 0x00A20, 0x11F4, 16, 0x7FF, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    // The luma set, and the chroma set of the same size (class 1).
    const uint32_t keys[2] = {c.key, c.key | 0x10000};
    const auto load = [&](uint32_t key) {
      const uint32_t kind = FindFilterSetSlot(key);
      ASSERT_LT(kind, OVL_FILTER_KINDS);
      disptest::kernel([&] {
        ScalerFilterEntry& e = g_ovl_scaler_filters[c.block][kind].entry[0];
        e = {};
        e.key = key;
        e.id = 6144;
        for (auto& row : e.coef) row[4] = 512;
        return 0;
      });
    };
    d_.PHYSICAL_Src16 = 1;
    d_.PHYSICAL_Src16Left = 0;
    d_.PHYSICAL_Src16Right = 1920 << 16;
    dest(0, 959, 20, 559);
    const auto first_tap4 = [&] {
      for (const auto& w : writes()) {
        if (w.offset == c.tap_register) return (w.stored >> c.shift) & c.mask;
      }
      return 0xFFFFFFFFu;
    };
    const auto set_up = [&](uint32_t loaded) {
      d_.bLoadedHCoeffEnable = loaded;
      steps::clear();
      log_writes();
      horz_filter(c.block, 0x14865);
    };
    load(keys[0]);
    set_up(1);
    // The luma table is the loaded set; chroma has none and takes the built-in one.
    std::vector<HorzPick> picks = horz_picks();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].ratio, 4096u) << "the chroma search";
    EXPECT_EQ(first_tap4(), c.tap4) << "tap 4 of the loaded identity";
    load(keys[1]);
    set_up(1);
    EXPECT_TRUE(horz_picks().empty()) << "both planes from the store";
    // Every set-up starts from cleared parameters: without the loaded sets
    // asked for, the built-in sets serve both planes.
    set_up(0);
    picks = horz_picks();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].ratio, 8192u) << "the luma search: 2:1";
    EXPECT_NE(first_tap4(), c.tap4);
    disptest::kernel([&] {
      for (uint32_t key : keys) g_ovl_scaler_filters[c.block][FindFilterSetSlot(key)].entry[0] = {};
      return 0;
    });
  }
}

TEST_F(OverlaySetUp, AChromaLineOfNoWidthIsReportedAndNoChromaTableWritten) {
  d_.SURFACE_FORMAT = 13;
  d_.PHYSICAL_Src16 = 1;
  d_.PHYSICAL_Src16Left = 0;
  d_.PHYSICAL_Src16Right = 1 << 16;  // one pixel, halved by the chroma pre-down-scaler
  r_.val_OV0_P23_PREDWNSC = 1;
  log_writes();
  horz_filter(0, vyr::kDeviceWordM433Rev3);
  EXPECT_EQ(trace_count("**** SetupHorzVideoFilter: UV SourceWidth is ZERO ****\n"), 1u);
  EXPECT_EQ(horz_picks().size(), 1u) << "the luma table only";
  EXPECT_EQ(selected_planes(0x1270), 1u) << "no chroma phase is written";
  // A chroma width of 1 counts as 2: the destination over 1.
  steps::clear();
  log_writes();
  r_.val_OV0_P23_PREDWNSC = 0;
  horz_filter(0, vyr::kDeviceWordM433Rev3);
  const std::vector<HorzPick> picks = horz_picks();
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[1].ratio, 409600u / (1920 * 100));
  EXPECT_EQ(selected_planes(0x1270), 3u);
}

TEST_F(OverlaySetUp, ACorruptRequestIsReportedAndComputedWithoutFault) {
  // Right before left, a decimation of 2^40, a destination of no lines: the
  // set-up reports and goes on, and the filters build nothing for a line of
  // less than no width.
  d_.PHYSICAL_Src16 = 1;
  d_.PHYSICAL_Src16Left = 700 << 16;
  d_.PHYSICAL_Src16Right = 20 << 16;
  d_.PHYSICAL_Src16Top = 0;
  d_.PHYSICAL_Src16Bottom = 480 << 16;
  d_.LOG_V_DECIMATION_FACT = 40;
  dest(100, 50, 600, 500);
  log_writes();
  run();
  EXPECT_EQ(trace_count("rSrcLeft must be less than rSrcRight is out of legal range."), 2u);
  EXPECT_EQ(trace_count("OV0_DEST_X_END must be >= OV0_DEST_X_START"), 1u);
  EXPECT_EQ(trace_count("OV0_DEST_Y_END must be >= OV0_DEST_Y_START"), 1u);
  EXPECT_EQ(trace_count("**** SetupHorzVideoFilter: SourceWidth is ZERO ****\n"), 1u);
  EXPECT_TRUE(coefficient_writes().empty());
}

}  // namespace
}  // namespace ovlk
