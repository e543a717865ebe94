// The video-delay reports of a unit (overlay part from the engine, source
// part from the decoder's PTS-STC difference or the capture's due line)
// and the component's frame-rate-change and cadence notices.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "hwaccess/hfw/pulldown/hfw_pulldown.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"
#include "hwaccess/hkd/ovl/deint/deint_finished.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

// The cadence analyser's decision, as a test scripts it.
namespace {
int32_t g_cadence_32 = 0;
int32_t g_cadence_22 = 0;
int32_t g_cadence_mode = 0;
}  // namespace
// Replaces the real analyser: it copies the scripted decision into the caller's state, reports no
// animation and returns 0, so the code around it runs unchanged.
VYR_STANDIN(int, PulldownGlobalDataAnalyzer,
            (tag_HKD_DEVICE_INFO*, uint32_t, M450CDStruct* state, M450CDParamsStruct*)) {
  state->mode_is_32 = g_cadence_32;
  state->mode_is_22 = g_cadence_22;
  state->mode_is_animation = 0;
  state->mode = g_cadence_mode;
  return 0;
}

namespace ovlk {
namespace {

// Each test routes a source to a unit, subscribes with a cookie and a threshold, then plays one
// field at a time and looks at the notices it produced.
class VideoDelay : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    steps::clear();
    disptest::kernel([&] {
      // The decoder state is global, so the old count is kept here and put back in TearDown.
      physical_count_ = g_vdc.physical_count;
      g_vdc.physical_count = 1;
      return 0;
    });
  }
  void TearDown() override {
    disptest::kernel([&] {
      g_vdc.physical_count = physical_count_;
      // field() leaves its last difference in the decoder's context, and it would otherwise enter
      // the next test's delay.
      vdc_context(0, 0)->pts_minus_stc_ms = 0;
      return 0;
    });
    OvlBoard::TearDown();
  }
  void route(uint32_t unit, uint32_t component) {
    // The index word carries the unit from bit 24 and the source component from bit 8.
    ASSERT_EQ(parse(unit, ovlhki::OVL_HKI_SET_INDEX, {unit << 24 | component << 8}), 0u);
  }
  void subscribe(uint32_t unit, uint32_t cookie, uint32_t threshold) {
    ASSERT_EQ(parse(unit, ovlhki::OVL_HKI_SET_VIDEO_DELAY, {cookie, threshold, 0xFFFFFFFFu}), 0u);
  }
  // One field: the engine's overlay part c and the decoder's PTS - STC.
  std::vector<Notice> field(uint32_t unit, int32_t c, int32_t pts_minus_stc = 0) {
    // Earlier notices are dropped first, so the returned list holds only what this field caused.
    forget();
    // The engine's answer is scripted, so the overlay part is exactly c and only the source part
    // is computed.
    steps::answer("ovlhki_get_video_delay", c);
    disptest::kernel([&] {
      vdc_context(0, 0)->pts_minus_stc_ms = pts_minus_stc;
      ovlhki_video_delay_handler(info(), unit);
      return 0;
    });
    return notices();
  }
  uint8_t physical_count_ = 0;
};

TEST_F(VideoDelay, AConstantDelayAtThreshold0IsReportedOnce) {
  route(0, DLM_SOURCE_VDC);
  subscribe(0, 0xC0C0, 0);
  std::vector<Notice> n = field(0, 33);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].opcode(), ovlhki::OVL_HKI_VIDEO_DELAY_EVENT);
  EXPECT_EQ(n[0].physical(), 0u);
  EXPECT_EQ(n[0].slot(), 0u) << "unsolicited";
  // The payload is the cookie, the threshold and the total delay in milliseconds.
  EXPECT_EQ(n[0].payload, (std::vector<uint32_t>{0xC0C0, 0, 33}));
  EXPECT_EQ(trace_count("OVL0 Delay 33 ms\n"), 1u);
  EXPECT_EQ(trace_count("ovlhki_video_delay_handler: 33 (33 Overlay + 0 Genlock) (valid)\n"), 1u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(field(0, 33).empty()) << "unchanged";
  // With a threshold of 0 any change is enough, even 1 ms.
  EXPECT_EQ(field(0, 34).size(), 1u) << "moved by 1";
  // One first field and three unchanged ones trace this text; the field with 34 traces a different
  // one.
  EXPECT_EQ(trace_count("ovlhki_video_delay_handler: 33 (33 Overlay + 0 Genlock) (valid)\n"), 4u)
      << "traced every field";
}

TEST_F(VideoDelay, TheDecodersLeadCountsWithin100Ms) {
  route(2, DLM_SOURCE_VDC);
  subscribe(2, 9, 5);
  // PTS - STC of 150 ms: outside the window, source part 0.
  std::vector<Notice> n = field(2, 20, 150);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].physical(), 2u);
  EXPECT_EQ(n[0].payload, (std::vector<uint32_t>{9, 5, 20}));
  // -40 ms: the picture is late by 40, which adds.
  n = field(2, 20, -40);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].payload[2], 60u);
  EXPECT_EQ(trace_count("ovlhki_video_delay_handler: 60 (20 Overlay + 40 Genlock) (valid)\n"), 1u);
  // Within the threshold of 5: no report.
  EXPECT_TRUE(field(2, 25, -40).empty());
  // The last report was 60. A total of 65 differs by exactly the threshold and is held back, while
  // 66 differs by 6 and is sent. The comparison is with the last reported value, not with the last
  // field.
  EXPECT_EQ(field(2, 26, -40).size(), 1u);
}

TEST_F(VideoDelay, NegativeOrUnknownTotalsAreTracedInvalidAndNeverReported) {
  route(1, DLM_SOURCE_VDC);
  subscribe(1, 1, 0);
  // A decoder leading by 100 ms against an overlay part of 30: -70.
  EXPECT_TRUE(field(1, 30, 100).empty());
  // The total is 30 - 100 = -70. The trace prints it without its sign, so only the word invalid
  // tells it from a real 70.
  EXPECT_EQ(trace_count("ovlhki_video_delay_handler: 70 (30 Overlay + -100 Genlock) (invalid)\n"), 1u);
  EXPECT_TRUE(field(1, -5, 0).empty());
  EXPECT_TRUE(field(1, OVL_DELAY_UNKNOWN, 0).empty());
  EXPECT_TRUE(field(1, 10, VDC_PTS_UNKNOWN).empty());
  EXPECT_EQ(trace_count("(invalid)\n"), 4u);
  // -1 means nothing has been reported yet. Invalid totals must leave it so, or the next valid
  // total would be compared with a delay nobody received.
  EXPECT_EQ(disptest::kernel([&] { return unit(1).VideoDelayReported; }), -1);
  EXPECT_EQ(field(1, 10, 0).size(), 1u) << "a valid total after them";
}

TEST_F(VideoDelay, ACookieOf0StopsReportsAndTraces) {
  route(0, DLM_SOURCE_VDC);
  subscribe(0, 0, 0);
  EXPECT_TRUE(field(0, 40).empty());
  EXPECT_EQ(trace_count("ovlhki_video_delay_handler:"), 0u);
  // A cookie of 0 ends the handler before it even asks the engine for the overlay part.
  EXPECT_EQ(steps::count("ovlhki_get_video_delay"), 0u);
}

TEST_F(VideoDelay, ACaptureSourceAddsTheTimeToItsDueLine) {
  display_timing(0, 0, 1919, 41, 1120);
  route(0, DLM_SOURCE_CAPTURE);
  subscribe(0, 3, 0);
  // No display bound: the source part is 0.
  std::vector<Notice> n = field(0, 16);
  // The capture's due line is counted on the unit's display, so without one only the overlay's 16
  // ms remain.
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].payload[2], 16u);
  // On display 0: the due line's share of the frame period.
  ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_SET_DISP_INDEX, 0), 0u);
  const uint32_t expected = disptest::kernel([&] {
    ovl_genlock[0].target_line = 563;
    ovl_genlock[0].state = 1;  // searching: display 0 counts its own line only
    return 563 * (HKI_GetRefreshPeriodIn_us(info(), 0) / 1000) / disp_mode_info(0)->uwVTotal;
  });
  // Guards the next check: with 0 here, a source part that was ignored would pass as well.
  ASSERT_GT(expected, 0u);
  n = field(0, 16);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].payload[2], 16u + expected);
  // A zero vertical total asserts and ends the handler without a report.
  const uint32_t vtotal = disptest::kernel([&] {
    // The display mode is shared state, so the total is saved, set to 0 for one field and restored
    // right after.
    const uint32_t v = disp_mode_info(0)->uwVTotal;
    g_hkd_disp.display[0].mode.uwVTotal = 0;
    return v;
  });
  EXPECT_TRUE(field(0, 50).empty());
  disptest::kernel([&] {
    g_hkd_disp.display[0].mode.uwVTotal = static_cast<uint16_t>(vtotal);
    return 0;
  });
  EXPECT_EQ(trace_count("ovlhki_video_delay_handler: uwVTotal = 0, div. by zero!!"), 1u);
}

TEST_F(VideoDelay, FrameRateAndCadenceNotices) {
  forget();
  EXPECT_EQ(disptest::kernel([&] { return ovl_onfrc_event(info(), 0x1A2, 0x3B); }), 0u);
  const uint32_t code[1] = {4};
  EXPECT_EQ(disptest::kernel([&] { return ovl_CadenceDetection_event(info(), code); }), 0u);
  const std::vector<Notice> n = notices();
  ASSERT_EQ(n.size(), 2u);
  // The header word holds the opcode from bit 5 and the number of payload words in its low bits, 2
  // here and 4 in the cadence notice.
  EXPECT_EQ(n[0].word, 0x80000000u | 13u << 21 | 0x104Bu << 5 | 2u);
  // Only the low byte of each argument is used: 0xA2 from 0x1A2, and 0x3B one byte higher,
  // together 0x3BA2.
  EXPECT_EQ(n[0].payload, (std::vector<uint32_t>{0x3BA2, 0})) << "bytes a and b, the others 0";
  EXPECT_EQ(n[1].word, 0x80000000u | 13u << 21 | 0x1056u << 5 | 4u);
  EXPECT_EQ(n[1].payload, (std::vector<uint32_t>{4, 0, 0, 0}));
}

// The cookie is the test's own counter, handed back by the library with each report.
void count_report(void* cookie, uint32_t, uint32_t, void*) { ++*static_cast<std::atomic<int>*>(cookie); }

// The cadence after each SERA pass: a change is reported once, as an
// opcode-86 notice the chip library's report callback receives.
TEST_F(VideoDelay, ACadenceChangeIsReportedOnceToTheReportCallback) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V1SCALE);
  std::atomic<int> reports{0};
  ASSERT_EQ(HwlOvl_SetReportCallback(h, count_report, &reports), 0);
  OvlhkiOverlayState& s = unit(1);
  auto finished = [&](int32_t is32, int32_t is22) {
    g_cadence_32 = is32;
    g_cadence_22 = is22;
    disptest::kernel([&] {
      LoopbackPulldownDetect(info(), &s, nullptr);
      return 0u;
    });
  };
  // The cadence last reported is remembered between calls, so it is reset first; otherwise the
  // first result might not count as a change.
  disptest::kernel([&] {
    LoopbackCadenceReset();
    return 0u;
  });
  finished(1, 0);
  advance_until([&] { return reports.load() == 1; });
  ASSERT_EQ(reports.load(), 1);
  forget();
  // The same decision again: the comparison with the remembered cadence must stop it before a
  // notice is sent.
  finished(1, 0);
  EXPECT_TRUE(notices().empty()) << "1 to 1 sends nothing";
  // Both flags are set, and the reported code is 2, so 2:2 takes precedence over 3:2.
  finished(1, 1);
  const std::vector<Notice> n = notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].opcode(), 86u);
  EXPECT_EQ(n[0].payload, (std::vector<uint32_t>{2, 0, 0, 0})) << "2:2 film";
  advance_until([&] { return reports.load() == 2; });
  EXPECT_EQ(reports.load(), 2);
  EXPECT_EQ(s.PulldownResult.ResultUpdated, 1u) << "the 3:2 detector ran";
  // The callback's cookie points at a local counter, so it is unregistered before the counter goes
  // out of scope.
  ASSERT_EQ(HwlOvl_SetReportCallback(h, nullptr, nullptr), 0);
}

// The chosen field pairing rewrites the buffer words of the last packed
// SERA passes' instructions.
TEST_F(VideoDelay, TheFieldPairingPatchesTheLastSeraInstructions) {
  uint8_t* mem = nullptr;
  // The block holds two instructions of 128 bytes. The table entry gets their offset, while mem is
  // the view the test reads the patched words through.
  const uint32_t at = video_block(2 * 128, &mem);
  std::vector<LOOP_BACK_REG_TABLE> table(VLB_RING_SLOTS);
  OvlhkiOverlayState& s = unit(2);
  s.LBRegTable = table.data();
  // The last dispatched position picks the table entry to patch, so the offsets and buffers go
  // into entry 5.
  s.LBRegLastDispatched = 5;
  LOOP_BACK_REG_TABLE& e = table[5];
  e.LastPassOffset = at;
  e.LastPassOffset2 = at + 128;
  e.PrevBufOffset = 0x00123840;
  e.PPrevBufOffset = 0x00456FC0;
  e.NextBufOffset = 0x00789000;
  e.bCurrBufTop = 1;
  auto word = [&](uint32_t byte) {
    uint32_t w;
    std::memcpy(&w, mem + byte, 4);
    return w;
  };
  struct Case {
    int32_t mode;
    uint32_t at24, at20;
  };
  // Mode 1 pairs with the next buffer and mode 2 with the previous one, both at byte 24. Mode 3
  // also writes the buffer before the previous one at byte 20, which stays 0 in the other modes.
  const Case cases[] = {{1, lb_buffer_word(0x00789000), 0},
                        {2, lb_buffer_word(0x00123840), 0},
                        {3, lb_buffer_word(0x00123840), lb_buffer_word(0x00456FC0)}};
  for (const Case& c : cases) {
    // Cleared for each case, so a word written by the mode before cannot pass for this one's.
    std::memset(mem, 0, 256);
    g_cadence_mode = c.mode;
    disptest::kernel([&] {
      LoopbackPulldownDetect(info(), &s, nullptr);
      return 0u;
    });
    EXPECT_EQ(word(24), c.at24) << c.mode;
    EXPECT_EQ(word(20), c.at20) << c.mode;
    EXPECT_EQ(word(128 + 24), c.at24) << "the second SERA instruction, mode " << c.mode;
  }
  // The word holds the 2048-byte block number in its low bits and the rest, in 64-byte units, from
  // bit 24. For 0x00123840 the block is 0x247 and the rest 0x40, one unit, so the word is
  // 0x01000247.
  EXPECT_EQ(lb_buffer_word(0x00123840), (0x00123840u >> 11) | (0x040u >> 6) << 24);
  // The scripted mode and the table pointer are both global and would reach later tests; the table
  // itself is a local vector.
  g_cadence_mode = 0;
  s.LBRegTable = nullptr;
}

}  // namespace
}  // namespace ovlk
