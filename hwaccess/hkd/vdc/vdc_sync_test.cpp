// PTS/STC synchronisation and the display genlock against the chip model:
// display 0's raster runs from its PLL at the programmed totals, the STC
// counters run at their programmed rate, both with the manual clock; the
// display clock moves through the PLL as the rate adjustment programs it,
// and the servo's steps are read from its synchronisation reports.
#include <gtest/gtest.h>

#include <cmath>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/vdc/testing/vdc_testing.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"

namespace vdctest {
namespace {

constexpr uint32_t kNominal = 27000000;  // 858 x 525 dots at 59.94 Hz
constexpr uint64_t kRefreshNs = 16683333;
// The STC's increment over the XCLK (202.5 MHz) that runs it at 27 MHz.
constexpr double kStcNominalIncrement = 8947848;

void pll_write(uint32_t index, uint32_t value) {
  chip::reg_write(chip::pll::kIndexReg, index);
  chip::reg_write(chip::pll::kDataReg, value);
}

class Sync : public Harness {
 protected:
  void SetUp() override {
    Harness::SetUp();
    ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
    ASSERT_EQ(send(vdc(VDC_SYNC_REPORTS_ON)), 0);
    ASSERT_EQ(send(vdc(VDC_SET_SYNCH, 0, 1)), 0);  // also the reset of the synchronisation
    // Display 0: 858 x 525 dots, progressive, from its PLL at 27 MHz (N 2,
    // M 24, P 24); the clock DTO passes the PLL through. Its timing
    // message names the PLL as its clock.
    pll_write(3, 0x00010002);
    pll_write(4, 24 | 1u << 16 | 24u << 27);
    chip::reg_write(0x1060, 1u << 24);
    chip::reg_write(0x1064, 0);
    chip::reg_write(0x1068, 0x80000000u);
    chip::reg_write(0x1000, 857 | 524u << 16);
    chip::reg_write(0x50, chip::reg_read(0x50) | 1u << 16);
    ASSERT_EQ(send_timing(0), 0);
    kernel([this] {
      // The overlay engine's refresh is not run here: the tests call the
      // synchronisation themselves.
      hki_remove_vblank_callback(info(), ovlhki_refresh, 0, 0);
      ovl_overlay_display[0] = 0;
      HKI_RouteDispList(info(), 0, DLM_SOURCE_VDC, kIndex);
      HKI_EnableOverlay(info(), 0, 1);
      tag_OVL_DISPLAY_RECORD& r = ovl_display_record[0];
      r = {};
      r.htotal_minus1 = 857;
      r.vtotal_minus1 = 524;
      r.second_field_line = 525;  // progressive: one field per refresh
      r.nominal_speed = kNominal;
      // As the restart and the buffer manager leave them for a stream.
      context()->frame_rate_code = 4;
      context()->frame_period = 3003;
      context()->sync_active = 1;
      return 0;
    });
    forget();
  }
  // Display 0's timing message: clocked by its PLL (0) or its DTO (1).
  int send_timing(uint32_t dto_clock) {
    std::vector<uint32_t> w(DISP_CRTC_INFO_WORDS, 0);
    w[0] = 857;
    w[1] = 524;
    w[14] = dto_clock;
    w[16] = w[20] = kNominal;
    return send(0x80000000u | DISP_COMPONENT << 21 | DISP_HKI_SEND_CRTC_INFO << 5 | DISP_CRTC_INFO_WORDS, w);
  }
  // STC 0 (the decoder's) reads `stc` (90 kHz) now.
  void set_stc(uint32_t stc) { chip::tps::set_stc(0, uint64_t{stc} * 300); }
  // STC 0 runs `ppm` fast (its PCR configuration clocked by the XCLK).
  void stc_fast(double ppm) {
    chip::reg_write(0x70B8, 6u << 2);
    chip::reg_write(0x70D8, static_cast<uint32_t>(std::lround(kStcNominalIncrement * (1 + ppm / 1e6))));
  }
  // The display clock as the rate adjustment reads it.
  uint32_t present_speed() {
    return kernel([this] {
      AdjRRateRequest r = {};
      r.timing = disp_mode_info(0);
      ovl_adjrrate(info(), &r);
      return r.frequency;
    });
  }
  tag_PICT_DESC picture(uint32_t pts) {
    tag_PICT_DESC p = {};
    p.physical_decoder = kPhys;
    p.virtual_decoder = kVirt;
    p.pts_valid = 1;
    p.pts = pts >> 1;
    p.pts_bit0 = pts & 1u;
    return p;
  }
  // The PTS check of a picture whose PTS is `e` ticks ahead of the STC at
  // the display's next refresh (half a period from now: the raster stands
  // at line 0).
  void check(uint32_t pts, int32_t e) {
    set_stc(pts - 1501 - static_cast<uint32_t>(e));
    tag_PICT_DESC p = picture(pts);
    kernel([&] {
      ComparePtsToStc(info(), &p, nullptr, 0, kIndex, 2);
      return 0;
    });
  }
  std::vector<uint32_t> last_report() {
    std::vector<Sent> reports = sent(VDC_SYNC_REPORT);
    return reports.empty() ? std::vector<uint32_t>{} : reports.back().payload;
  }
  // The rate adjustments applied so far: the steps of the servo's reports.
  std::vector<int32_t> applied_steps() {
    std::vector<int32_t> out;
    for (const Sent& r : sent(VDC_SYNC_REPORT)) {
      if (r.payload.size() == 6 && r.payload[0] == 1 && r.payload[4] != 0)
        out.push_back(static_cast<int32_t>(r.payload[4]));
    }
    return out;
  }
  // The genlock servo once per refresh for `refreshes` refreshes.
  void servo(int refreshes) {
    for (int i = 0; i < refreshes; ++i) {
      pc::advance(kRefreshNs);
      kernel([this] {
        ComparePtsToStc(info(), nullptr, nullptr, 0, kIndex, 2);
        return 0;
      });
    }
  }
};

TEST_F(Sync, APictureOneTickMoreThanAFramePeriodAndNinetyEarlyWaits) {
  constexpr uint32_t pts = 900000;
  kernel([this] {
    VdcCntxt* c = context();
    c->sync_active = 1;
    c->refresh_cycle = 10;
    c->waiting = &c->buffers[0];
    c->waiting->desc = picture(pts);
    return 0;
  });
  struct Case {
    uint32_t ahead;
    uint32_t waits;
  };
  const uint32_t limit = 270000 - 3003 * 10 / 2;
  for (Case k : {Case{3003 + 90, 0}, Case{3003 + 91, 1}, Case{limit - 1, 1}, Case{limit, 0}, Case{0, 0}}) {
    SCOPED_TRACE(k.ahead);
    set_stc(pts - k.ahead);
    EXPECT_EQ(kernel([this] { return SyncDelay(info(), context()); }), k.waits);
  }
  EXPECT_EQ(hkdtest::tap_count("VDC 1 SyncDelay PTS 10.000 STC 9.965"), 1u) << hkdtest::tap_text();
  // A picture late by a wrapped amount is never postponed either.
  set_stc(pts + 0x80000000u);
  EXPECT_EQ(kernel([this] { return SyncDelay(info(), context()); }), 0u);
}

TEST_F(Sync, APtsStepOf63000IsNormalAndOneTickMoreADiscontinuity) {
  const uint32_t p0 = 500000;
  struct Case {
    uint32_t pts;
    uint32_t kind;
  };
  for (Case k : {Case{p0, 4}, Case{p0 + 63000, 0}, Case{p0 + 63000 + 63001, 4}, Case{p0 + 126001, 4}}) {
    SCOPED_TRACE(k.pts);
    check(k.pts, 0);
    const std::vector<uint32_t> r = last_report();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], k.kind);
    EXPECT_EQ(r[2], k.pts);
  }
  EXPECT_EQ(kernel([this] { return context()->last_pts_low; }), p0 + 126001);
}

TEST_F(Sync, AfterAResetThreePicturesChangeNothingAndTwoEarlyPicturesGiveSixRefreshes) {
  const int32_t early = 7508;  // 2.5 frame periods
  uint32_t pts = 600000;
  for (int i = 0; i < 3; ++i, pts += 3003) {
    SCOPED_TRACE(i);
    check(pts, early);
    EXPECT_EQ(kernel([this] { return context()->pending_sync_delay; }), 0);
    EXPECT_EQ(kernel([this] { return context()->delay_confirmation; }), 0);
  }
  EXPECT_EQ(kernel([this] { return context()->settle; }), 0);
  check(pts, early);
  EXPECT_EQ(kernel([this] { return context()->pending_sync_delay; }), 0) << "the first only confirms";
  EXPECT_EQ(kernel([this] { return context()->delay_confirmation; }), 6);
  EXPECT_EQ(last_report(), (std::vector<uint32_t>{0, 7508, pts, 0, 0, 0}));
  pts += 3003;
  check(pts, early);
  EXPECT_EQ(kernel([this] { return context()->pending_sync_delay; }), 6);
  EXPECT_EQ(kernel([this] { return context()->settle; }), 3);
  EXPECT_EQ(last_report(), (std::vector<uint32_t>{0, 7508, pts, 0, 0, 6}));
  EXPECT_EQ(kernel([this] { return context()->pts_minus_stc_ms; }), 7508 / 90);
}

TEST_F(Sync, ErrorsAtThirtyAndMinusOneHundredFiftyPeriodsLieOutsideTheWindow) {
  uint32_t pts = 700000;
  for (int i = 0; i < 4; ++i, pts += 3003) check(pts, 0);  // past the settle counter
  for (int32_t e : {30 * 3003, -150 * 3003}) {
    SCOPED_TRACE(e);
    check(pts, e);
    pts += 3003;
    EXPECT_EQ(kernel([this] { return context()->delay_confirmation; }), 0) << "nothing confirmed";
    EXPECT_EQ(last_report().at(5), 0u);
  }
  check(pts, 30 * 3003 - 1);
  EXPECT_NE(kernel([this] { return context()->delay_confirmation; }), 0) << "just inside";
}

TEST_F(Sync, TheServoStepsAtMostTwoPpmAndNeverPullsMoreThan120) {
  ASSERT_EQ(present_speed(), kNominal);
  stc_fast(50);  // the STC runs fast against the display
  servo(600);
  const std::vector<int32_t> applied = applied_steps();
  ASSERT_FALSE(applied.empty());
  int32_t total = 0;
  for (int32_t s : applied) {
    EXPECT_LE(s, 2);
    EXPECT_GE(s, -2);
    total += s;
    EXPECT_LE(total, 120);
  }
  EXPECT_GT(total, 20) << "the display follows the STC";
  EXPECT_NEAR(chip::display_raster::dot_hz(0), present_speed(), 1.0) << "the raster runs at the PLL's clock";
  // Each step lands on the PLL's next frequency at or below the target.
  EXPECT_NEAR(static_cast<double>(present_speed()), kNominal * (1 + total / 1e6), 1.0 + applied.size());
  const std::vector<uint32_t> r = last_report();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], 1u) << "a genlock step";
}

TEST_F(Sync, At119PpmAStepOfOneGoesThroughAndAt120NoRiseIs) {
  // The PLL 119 ppm and a fraction fast: the delta-sigma feedback of
  // 24.00287 (M 25, slip 9 tenths, fraction 63657 / 65536 of a tenth).
  pll_write(4, 25 | 1u << 16 | 24u << 27);
  pll_write(9, 9u << 20 | 1u << 24);
  pll_write(97, 1u << 28 | 63657);
  const uint32_t before = present_speed();
  ASSERT_GE(before, kNominal + 119 * 27u);
  ASSERT_LT(before, kNominal + 120 * 27u);
  stc_fast(300);
  for (int i = 0; i < 60 && applied_steps().empty(); ++i) servo(1);
  ASSERT_EQ(applied_steps(), std::vector<int32_t>{1});
  EXPECT_EQ(present_speed(), before + 27) << "one ppm of 27 MHz";
  EXPECT_NEAR(chip::display_raster::dot_hz(0), before + 27.0, 1.0) << "the raster runs at the new clock";
  EXPECT_NE(hkdtest::tap_text().find("SumTotal 119"), std::string::npos);
  servo(60);
  EXPECT_EQ(applied_steps(), std::vector<int32_t>{1}) << "no rise beyond 120";
  EXPECT_NE(hkdtest::tap_text().find("SumTotal 120"), std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("Cannot pull the clock any further"), std::string::npos);
}

TEST_F(Sync, APresentSpeedOfZeroAssertsAndZeroTotalsSkipTheStep) {
  // Display 0 clocked by its DTO, whose increment is 0 (the raster runs on
  // its correction): the rate adjustment reads no speed.
  ASSERT_EQ(send_timing(1), 0);
  stc_fast(50);
  servo(30);
  EXPECT_NE(hkdtest::tap_text().find("PresentSpeed is Zero!"), std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("Cur_DTO_INC = 0"), std::string::npos);
  EXPECT_TRUE(applied_steps().empty());

  kernel([] {
    hkdtest::tap_start();
    ovl_display_record[0].vtotal_minus1 = 0xFFFFFFFFu;  // 0 lines
    return 0;
  });
  forget();
  servo(30);
  check(800000, 0);
  EXPECT_EQ(hkdtest::tap_count("Cur_DTO_INC = 0"), 0u) << "the rate adjustment is not asked";
  EXPECT_EQ(hkdtest::tap_count("PresentSpeed is Zero!"), 0u);
  EXPECT_TRUE(applied_steps().empty());
}

TEST_F(Sync, TheStcCountersMapToTheActiveSynchronisingDecoder) {
  ASSERT_EQ(send(vdc(VDC_ASSIGN_STC, 1), {0x20001}), 0);
  EXPECT_EQ(kernel([this] { return MapStcCounterToVdcIndex(info(), 2, 1); }), 255u) << "not active";
  kernel([this] {
    context()->active = 1;
    context()->sync_active = 1;
    return 0;
  });
  EXPECT_EQ(kernel([this] { return MapStcCounterToVdcIndex(info(), 2, 1); }), kIndex);
  EXPECT_EQ(kernel([this] { return MapStcCounterToVdcIndex(info(), 1, 2); }), 255u);
  EXPECT_EQ(kernel([this] { return VdcPtsMinusSTC(info(), kIndex); }), VDC_PTS_UNKNOWN);
  EXPECT_EQ(kernel([this] { return VdcPtsMinusSTC(info(), 8); }), VDC_PTS_UNKNOWN) << "no such decoder";
  kernel([this] {
    RestartVdcGenlocking(info(), 200, 0);  // refused, no write outside the contexts
    return 0;
  });
}

}  // namespace
}  // namespace vdctest
