// The overlays' scan timing and scan events on the display service's board:
// the line factor with and without the clock generator, the interlaced
// halving, the window's start and duration worked by hand, the index error,
// and the decoder picture's two events with their start address and time.
#include "hwaccess/hkd/ovl/engine/ovl_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "platform/chip/chip.h"

namespace ovlk {
namespace {

constexpr uint32_t kNew = vyr::kDeviceWordM433Rev3;
constexpr uint32_t kOld = 0x14845;

// The raw event records: id, time (high, low), value.
struct TimedEvent {
  uint32_t id, value;
  uint64_t time;
};

class ScanTiming : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    info()->chip_id = kNew;
    // Display 0: 2200 x 1125 at 148.5 MHz, the second nominal speed too.
    disptest::Timing t;
    t.htotal = 2200;
    t.vtotal = 1125;
    t.y_start = 41;
    t.y_end = 1120;
    t.dclk = 148500000;
    std::vector<uint32_t> w = disptest::crtc_words(t);
    w[29] = 148500000;
    ASSERT_EQ(DispBoard::parse(0, DISP_HKI_SEND_CRTC_INFO, w), 0u);
    chip::reg_write(0x1000, 2199);  // Hr
    chip::reg_write(0x50, 0);
    // OV0's window: line 41 pixel 192 to line 1121.
    chip::reg_write(0x1210, 41u << 16 | 192);
    chip::reg_write(0x1214, 1121u << 16);
  }
  OvlScanTiming timing(uint32_t overlay = 0) {
    OvlScanTiming t{0xAAAA, 0xBBBB, 0xCCCC};
    disptest::kernel([&] {
      OvlHki_CalculateScanTiming(info(), 0, overlay, &t);
      return 0;
    });
    return t;
  }
  // The event ring afresh, every event enabled (call with the CPU held).
  void start_events() {
    if (!mask_) mask_offset_ = video_block(kMaskBytes, &mask_);
    std::memset(mask_, 0xFF, kMaskBytes);
    hkd_config_event_mask_buffer(&mask_offset_);
    hkdtest::event_tap_start();
  }
  std::vector<TimedEvent> events() {
    return disptest::kernel([] {
      std::vector<TimedEvent> out;
      volatile uint32_t* r = hkdtest::event_ring();
      for (uint32_t at = hkdtest::kEventTapFirst; at < r[0]; at += 16) {
        out.push_back({r[at / 4], r[at / 4 + 3], static_cast<uint64_t>(r[at / 4 + 1]) << 32 | r[at / 4 + 2]});
      }
      return out;
    });
  }

 private:
  static constexpr uint32_t kMaskBytes = 8192;  // a bit per event id
  uint8_t* mask_ = nullptr;
  uint32_t mask_offset_ = 0;
};

TEST_F(ScanTiming, WithoutTheClockGeneratorTheFactorIsTheLineTotalTimesAMillion) {
  const OvlScanTiming t = timing();
  EXPECT_EQ(t.LineFactor, 2200ull * 1000000);
  // 1080 lines of 2200 dots at 148.5 MHz: 16 ms.
  EXPECT_EQ(t.Duration, 16000u);
  // (41 x 2.2e9 + 192 x 2.2e9 / 2199) / 148.5e6 = 90,392,087,312 / 148.5e6 = 608.7
  EXPECT_EQ(t.Start, 608u);
}

TEST_F(ScanTiming, AnInterlacedDisplayHalvesTheLinesAndTheStartLine) {
  chip::reg_write(0x50, 1);
  const OvlScanTiming t = timing();
  EXPECT_EQ(t.LineFactor, 2200ull * 1000000);
  EXPECT_EQ(t.Duration, 8000u);
  // (20 x 2.2e9 + 192,087,312) / 148.5e6 = 297.6
  EXPECT_EQ(t.Start, 297u);
  chip::reg_write(0x50, 1u << 8);
  EXPECT_EQ(timing().Duration, 16000u) << "display 1's bit leaves display 0 progressive";
}

TEST_F(ScanTiming, TheClockGeneratorScalesTheFactorWhenItsDivisorIsNotOne) {
  // G = 1 with its enable, A = 2^31, B = 0: (G + 1) x 2^31 / (A x G + B) = 2.
  chip::reg_write(0x1060, 1u << 31 | 1);
  chip::reg_write(0x1064, 1u << 31);
  chip::reg_write(0x1068, 0);
  EXPECT_EQ(timing().LineFactor, 2ull * 2200 * 1000000);
  EXPECT_EQ(timing().Duration, 32000u);
  // A divisor of exactly 1 leaves it.
  chip::reg_write(0x1064, 0);
  chip::reg_write(0x1068, 1);
  EXPECT_EQ(timing().LineFactor, 2200ull * 1000000);
  // Without the enable bit nothing scales.
  chip::reg_write(0x1060, 1);
  chip::reg_write(0x1064, 1u << 31);
  chip::reg_write(0x1068, 0);
  EXPECT_EQ(timing().LineFactor, 2200ull * 1000000);
  // The older chips keep the word in 0x1000 itself.
  info()->chip_id = kOld;
  chip::reg_write(0x1060, 1u << 31 | 1);
  EXPECT_EQ(timing().LineFactor, 2200ull * 1000000) << "0x1060 is not read there";
}

TEST_F(ScanTiming, OverlayThreeIsReportedByBothAndTheRecordIsLeft) {
  const OvlScanTiming t = timing(3);
  EXPECT_EQ(t.LineFactor, 0xAAAAu);
  EXPECT_EQ(t.Duration, 0xBBBBu);
  EXPECT_EQ(t.Start, 0xCCCCu);
  disptest::kernel([&] {
    OvlHki_ScanEvents(info(), 0, 3, &t, 0, 0);
    return 0;
  });
  EXPECT_EQ(trace_count("Wrong Physical Overlay index"), 2u);
}

TEST_F(ScanTiming, ADecoderPictureLogsWhereAndWhenTheScanStarted) {
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {0u << 24 | DLM_SOURCE_VDC << 8}), 0u);
  chip::reg_write(0x1240, 0x100000);                 // base
  chip::reg_write(0x1200, 10u << 16);                // first line 10
  chip::reg_write(0x1258, 768);                      // pitch: 12 units of 64 bytes
  chip::reg_write(0x1250, 16u << 12 | 1u << 8 | 2);  // tile height 16, count 2 (bit 8: bits 0-1)
  const OvlScanTiming t = timing();
  disptest::kernel([&] {
    start_events();
    // Line 100, pixel 0 at t = 1,000,000: a line is 400 ticks of 27 MHz.
    OvlHki_ScanEvents(info(), 0, 0, &t, 100u << 16, 1000000);
    return 0;
  });
  const std::vector<TimedEvent> e = events();
  ASSERT_EQ(e.size(), 2u);
  const uint32_t address = 0x100000 + 12 * (16 * 2 + 10) * 64;
  const uint64_t start = 1000000 - 100 * 400 + 608 * 27;
  EXPECT_EQ(e[0].id, OVL_SCAN_EVENT_START);
  EXPECT_EQ(e[1].id, OVL_SCAN_EVENT_END);
  for (const TimedEvent& x : e) {
    EXPECT_EQ(x.value, address);
    EXPECT_EQ(x.time, start);
  }
  // Without bit 8 the count is bits 4-5; on an older chip no tiling counts.
  chip::reg_write(0x1250, 16u << 12 | 1u << 4 | 3);
  disptest::kernel([&] {
    start_events();
    OvlHki_ScanEvents(info(), 0, 0, &t, 100u << 16, 1000000);
    info()->chip_id = kOld;
    OvlHki_ScanEvents(info(), 0, 0, &t, 100u << 16, 1000000);
    return 0;
  });
  const std::vector<TimedEvent> f = events();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].value, 0x100000u + 12 * (16 * 1 + 10) * 64);
  EXPECT_EQ(f[2].value, 0x100000u + 12 * 10 * 64);
}

TEST_F(ScanTiming, OtherSourcesLogNothingAndOverlayOneCountsItsOwnEvents) {
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_INDEX, {1u << 24 | DLM_SOURCE_VDC << 8}), 0u);
  chip::reg_write(0x1A40, 0x200000);
  const OvlScanTiming t = timing();
  disptest::kernel([&] {
    start_events();
    OvlHki_ScanEvents(info(), 0, 0, &t, 0, 1000000);  // overlay 0 shows no decoder
    OvlHki_ScanEvents(info(), 0, 1, &t, 0, 1000000);
    return 0;
  });
  const std::vector<TimedEvent> e = events();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].id, OVL_SCAN_EVENT_START + (1u << 14));
  EXPECT_EQ(e[1].id, OVL_SCAN_EVENT_END + (1u << 14));
  EXPECT_EQ(e[0].value, 0x200000u);
}

}  // namespace
}  // namespace ovlk
