// PTS/STC synchronisation and the display genlock against the overlay
// stand-in, whose STC and raster move with the manual clock and whose rate
// adjustment records its steps.
#include <gtest/gtest.h>

#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/vdc/testing/vdc_harness.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"

namespace vdctest {
namespace {

constexpr uint32_t kNominal = 27000000;  // 858 x 525 dots at 59.94 Hz
constexpr uint64_t kRefreshNs = 16683333;

class Sync : public Harness {
 protected:
  void SetUp() override {
    Harness::SetUp();
    ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
    ASSERT_EQ(send(vdc(VDC_SYNC_REPORTS_ON)), 0);
    ASSERT_EQ(send(vdc(VDC_SET_SYNCH, 0, 1)), 0);  // also the reset of the synchronisation
    kernel([this] {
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
  // STC 0 reads `stc` (90 kHz) now.
  void set_stc(uint32_t stc) {
    kernel([this, stc] {
      ovl_stc_offset[0] = int64_t{stc} * 300 - static_cast<int64_t>(hkd_timestamp64_of(info()));
      return 0;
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
  // The rate adjustments applied so far: their steps.
  std::vector<int32_t> applied_steps() {
    std::vector<int32_t> out;
    std::vector<steps::Entry> all(steps::kMaxEntries);
    all.resize(steps::entries(all.data(), all.size()));
    for (const steps::Entry& e : all) {
      if (std::string(e.name) == "ovl_adjrrate" && e.words[3] == 1) out.push_back(static_cast<int32_t>(e.words[2]));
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
  kernel([this] {
    ovl_set_present_speed(info(), 0, kNominal);
    ovl_stc_ppm[0] = 50;  // the STC runs fast against the display
    return 0;
  });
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
  const std::vector<uint32_t> r = last_report();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], 1u) << "a genlock step";
}

TEST_F(Sync, At119PpmAStepOfOneGoesThroughAndAt120NoRiseIs) {
  kernel([this] {
    ovl_set_present_speed(info(), 0, kNominal + 119 * 27);
    ovl_stc_ppm[0] = 300;
    return 0;
  });
  for (int i = 0; i < 60 && applied_steps().empty(); ++i) servo(1);
  ASSERT_EQ(applied_steps(), std::vector<int32_t>{1});
  EXPECT_EQ(kernel([] { return ovl_raster[0].speed_hz; }), kNominal + 119 * 27 + 27u) << "120 ppm";
  EXPECT_NE(hkdtest::tap_text().find("SumTotal 119"), std::string::npos);
  servo(60);
  EXPECT_EQ(applied_steps(), std::vector<int32_t>{1}) << "no rise beyond 120";
  EXPECT_NE(hkdtest::tap_text().find("SumTotal 120"), std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("Cannot pull the clock any further"), std::string::npos);
}

TEST_F(Sync, APresentSpeedOfZeroAssertsAndZeroTotalsSkipTheStep) {
  kernel([this] {
    ovl_set_present_speed(info(), 0, kNominal);
    ovl_stc_ppm[0] = 50;
    return 0;
  });
  const uint32_t zero = 0;
  steps::output("ovl_adjrrate", 5, &zero, sizeof zero);
  servo(30);
  EXPECT_NE(hkdtest::tap_text().find("PresentSpeed is Zero!"), std::string::npos);
  EXPECT_TRUE(applied_steps().empty());

  steps::clear();
  kernel([] {
    ovl_display_record[0].vtotal_minus1 = 0xFFFFFFFFu;  // 0 lines
    return 0;
  });
  servo(30);
  check(800000, 0);
  EXPECT_EQ(steps::count("ovl_adjrrate"), 0u);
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
