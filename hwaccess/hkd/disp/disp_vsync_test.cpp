// The displays' vertical sync: field timing in 27 MHz ticks, the CRC
// reports of the panel output and of display 1, refresh-rate nudges, the
// phase between the displays, the requested vertical total, the SD1
// resynchronisation bit and the overlays' scan hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/steps/step_journal.h"

namespace disptest {
namespace {

// Both displays' interrupts on, as their vertical-blank messages leave them.
class DispVsync : public DispBoard {
 protected:
  // The base set-up goes first, then both displays' interrupts, so each test below can raise a
  // vsync on either display without enabling it itself.
  void SetUp() override {
    DispBoard::SetUp();
    enable_vblank(0);
    enable_vblank(1);
  }
};

// Expected values follow lines * field ticks / total lines: 125 lines of a 625-line, 540,000-tick
// field give 125 * 540000 / 625 = 108,000. Passing the whole total gives back the field constant
// itself.
TEST_F(DispVsync, FieldTicksFollowTheModeKindAndRate) {
  struct Case {
    uint32_t mode, vtotal, lines, ticks;
  } cases[] = {
      {58, 625, 625, 540000},    // 625/50 standard definition: a field is 540,000 ticks
      {17, 1125, 1125, 540000},  // a 50 Hz panel mode
      {41, 1125, 1125, 450000},  // 60 Hz HD
      {40, 525, 525, 450450},    // 59.94 Hz HD
      {54, 525, 525, 450450},    // 525-line standard definition
      {58, 625, 125, 108000},    // a fifth of the field
      {0, 525, 525, 450450},     // no kind
  };
  for (const Case& c : cases) {
    ModeInfo m = {};
    m.ulModeIndex = c.mode;
    // The mode record holds the vertical total minus one, which the function adds back before it
    // divides.
    m.uwVTotal = c.vtotal - 1;
    EXPECT_EQ(disphki_get_27M_ticks(&m, c.lines), c.ticks) << c.mode;
  }
  ModeInfo zero = {};
  // All ones wraps to 0 when one is added, so this reaches the guard in front of the division: the
  // answer is 0 and a message is printed.
  zero.uwVTotal = 0xFFFFFFFFu;
  EXPECT_EQ(kernel([&] { return disphki_get_27M_ticks(&zero, 100); }), 0u);
  EXPECT_NE(hkdtest::tap_text().find("disphki_get_27M_ticks: ModeInfo->uwVTotal+1 is ZERO"), std::string::npos);
}

// The panel path steps a small state at each vsync. The first vsync starts the unit and reports
// zeros, the next reports nothing, and from then on reading and skipping alternate, so fields 0, 2
// and 4 report.
TEST_F(DispVsync, ThePanelCrcReportsTwoZeroSignaturesFirstThenOneEverySecondField) {
  Timing t;
  t.mode = 13;  // the panel output
  ASSERT_EQ(send_timing(0, t), 0u);
  ASSERT_EQ(parse(0, DISP_HKI_SET_CONFIG, {1}), 0u);
  EXPECT_EQ(chip::reg_peek(0xA28) & 4u, 4u) << "display 0's vsync";
  std::vector<std::vector<uint32_t>> reports;
  for (int field = 0; field < 5; ++field) {
    forget();
    // The vsync comes before the register is poked because the first one writes ones into the low
    // 24 bits. A signature poked in one pass is therefore read by a later pass: that of field 1 is
    // reported at field 2.
    raise(DISP_VSYNC_BIT[0]);
    // What the panel's CRC unit computed over the field.
    chip::reg_poke(0x1780, (chip::reg_peek(0x1780) & ~0xFFFFFFu) | 0x00332211);
    const std::vector<Sent> r = sent(DISP_NOTICE_CRC);
    reports.push_back(r.empty() ? std::vector<uint32_t>{} : r[0].payload);
  }
  // In 8-bit mode the channels still sit 10 bits apart, so each byte is placed at bit 0, 10 or 20
  // with two zero bits above it.
  const uint32_t sig = 0x11 | 0x22u << 10 | 0x33u << 20;
  EXPECT_EQ(reports[0], (std::vector<uint32_t>{0, 0, 0xFF}));
  EXPECT_TRUE(reports[1].empty());
  EXPECT_EQ(reports[2], (std::vector<uint32_t>{sig, 0, 0xFF}));
  EXPECT_TRUE(reports[3].empty());
  EXPECT_EQ(reports[4], (std::vector<uint32_t>{sig, 0, 0xFF}));
  EXPECT_EQ(chip::reg_peek(0x1780) >> 24 & 7u, 7u) << "the three channels on";
  EXPECT_NE(hkdtest::tap_text().find("DISP0 uCRC_SIG0 0 uCRC_SIG1 0 SCH ff"), std::string::npos);
  // 10-bit mode: the two extra bits of each channel below its byte.
  chip::reg_poke(0x176C, 1u << 22);
  // Two extra bits for each channel, lowest channel first: 1, 2 and 3.
  chip::reg_poke(0x1798, 1u | 2u << 2 | 3u << 4);
  // Field 4 has just reported, so this vsync is a silent one; the raise after it reports.
  raise(DISP_VSYNC_BIT[0]);
  forget();
  raise(DISP_VSYNC_BIT[0]);
  ASSERT_EQ(sent(DISP_NOTICE_CRC).size(), 1u);
  // The byte moves up two places and the extra bits fill the gap: 0x11 with 1 gives 0x45, 0x22
  // with 2 gives 0x8A and 0x33 with 3 gives 0xCF.
  EXPECT_EQ(sent(DISP_NOTICE_CRC)[0].payload[0], (0x11u << 2 | 1) | (0x22u << 2 | 2) << 10 | (0x33u << 2 | 3) << 20);
}

// Display 1 has three outcomes at a vsync: not armed, so it arms and sends nothing; armed but not
// valid, so it sends the missing notice; armed and valid, so it sends the signature.
TEST_F(DispVsync, Display1sCrcIsArmedThenReportedOrReportedAsMissing) {
  Timing t;
  t.y_end = 480;
  program_raster(1, t, 490);
  ASSERT_EQ(send_timing(1, t), 0u);
  chip::display_raster::set_crc(1, 0x0ABCDEF1, 0);
  // With the raster held, the raises below are the vsyncs the handler sees, and no field completes
  // in between to make the CRC valid.
  chip::display_raster::hold(1);
  ASSERT_EQ(parse(1, DISP_HKI_SET_CONFIG, {1}), 0u);
  raise(DISP_VSYNC_BIT[1]);
  EXPECT_TRUE(sent(1).empty() && sent(DISP_NOTICE_NO_CRC).empty()) << "the first vsync arms the CRC";
  EXPECT_NE(chip::reg_peek(0x1874) & 1u << 31, 0u);
  raise(DISP_VSYNC_BIT[1]);
  ASSERT_EQ(sent(DISP_NOTICE_NO_CRC).size(), 1u) << "no vertical blank since: no CRC";
  // Display 1 in bit 12 joined with 0x801 is 0x1801; shifted up by 5 it is 0x30020, so the whole
  // word is 0x1230020. This notice has no payload.
  EXPECT_EQ(sent(DISP_NOTICE_NO_CRC)[0].word, 0x1200000u | ((1u << 12 | 0x801u) << 5));
  // Running, the raster's own vsync reports the signature.
  forget();
  chip::display_raster::run(1);
  fields(1, t, 1.0);
  const std::vector<Sent> r = sent(DISP_NOTICE_CRC);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].word, disp_notice_word(1, 1, 3));
  // The signature fits in the 30 bits the handler keeps, so it arrives unchanged. The last word is
  // 0xFF because no overlay is running on the display.
  EXPECT_EQ(r[0].payload, (std::vector<uint32_t>{0x0ABCDEF1, 0, 0xFF}));
  EXPECT_NE(hkdtest::tap_text().find("DISP1 uCRC_SIG0 abcdef1 uCRC_SIG1 0 SCH ff"), std::string::npos);
}

// The third payload word is the colour field only if an overlay assigned to the display has bit 12
// set in its own control register and is reported as running; otherwise it is 0xFF.
TEST_F(DispVsync, TheCrcCarriesTheColourFieldOfARunningOverlay) {
  Timing t;
  t.mode = 54;
  ASSERT_EQ(send_timing(1, t), 0u);
  ASSERT_EQ(parse_value(1, DISP_HKI_ENABLE_VBLANK, 0), 0u);
  enable_vblank(1);  // the colour-field sequence of the mode
  ASSERT_EQ(parse(1, DISP_HKI_SET_CONFIG, {1}), 0u);
  chip::reg_poke(0x1874, 1u << 31 | 1u << 16);  // armed and valid
  chip::display_raster::set_crc(1, 5, 0);
  steps::answer("ovlhki_overlay_running", 1);
  // Three vertical blanks bring display 1's colour-field counter to 3, the value the matching
  // cases expect.
  for (int i = 0; i < 3; ++i) raise(DISP_VBLANK_BIT[1]);
  // Each overlay's control register: OV1's at 0x1A20, OV2's at 0x1620; the
  // other overlay's enable bit does not count.
  struct Case {
    uint32_t overlay, enabled_reg, field;
  };
  for (const Case& c : {Case{1, 0x1A20, 3}, Case{1, 0x1620, 0xFF}, Case{2, 0x1620, 3}, Case{2, 0x1A20, 0xFF},
                        Case{0, 0x1220, 3}, Case{0, 0x1A20, 0xFF}}) {
    // One overlay is assigned to display 1 and the others hold 0xFFFF, which matches no display.
    // One register at a time has its enable bit set, so a mix-up between overlays and registers
    // would show as 3 in place of 0xFF.
    for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) ovl_overlay_display[o] = o == c.overlay ? 1 : 0xFFFF;
    for (const uint32_t reg : {0x1220u, 0x1620u, 0x1A20u}) chip::reg_poke(reg, reg == c.enabled_reg ? 1u << 12 : 0);
    forget();
    // The message function is called directly, so each case yields one report without depending on
    // the vsync's own CRC steps.
    kernel([&] {
      disphki_crc_message(info(), 1, 1, 5, 0);
      return 0;
    });
    ASSERT_EQ(sent(DISP_NOTICE_CRC).size(), 1u);
    EXPECT_EQ(sent(DISP_NOTICE_CRC)[0].payload[2], c.field)
        << "OV" << c.overlay << " with bit 12 of " << std::hex << c.enabled_reg
        << " (3: the fourth field of the 525-line sequence)";
  }
  steps::answer("ovlhki_overlay_running", 0);
}

TEST_F(DispVsync, ANudgeAppliesItsAmountAndTakesItBackCountdownFieldsLater) {
  Timing t;
  program_raster(0, t);
  ASSERT_EQ(send_timing(0, t), 0u);  // clocked by its PLL
  // The raster is held so that the nudge advances by the raised vsyncs alone.
  chip::display_raster::hold(0);
  // The nudge adds to the second element; the first is not touched.
  int32_t accumulator[2] = {0, 0};
  tag_DISP_NUDGE& n = g_hkd_disp.display[0].nudge;
  // Amount 3, countdown 2. The first vsync applies +3 and turns the countdown to -2, the second
  // brings it to -1, and the third reaches 0 and applies -3, which ends the nudge.
  n = {3, 2, accumulator};
  std::vector<int32_t> after;
  for (int field = 0; field < 5; ++field) {
    raise(DISP_VSYNC_BIT[0]);
    after.push_back(accumulator[1]);
  }
  EXPECT_EQ(after, (std::vector<int32_t>{3, 3, 0, 0, 0})) << "+3 at once, -3 two fields later";
  EXPECT_EQ(pll_set_requests(), (std::vector<int32_t>{30, -30})) << "tenths of a ppm to the PLL";
  EXPECT_EQ(n.amount, 0);
  // A countdown of 0 applies only the negated amount.
  script_pll_answers({});
  // The second vsync must find the amount already zero, so one PLL request of -40 is expected and
  // not two.
  n = {4, 0, accumulator};
  raise(DISP_VSYNC_BIT[0]);
  raise(DISP_VSYNC_BIT[0]);
  EXPECT_EQ(pll_set_requests(), std::vector<int32_t>{-40});
  EXPECT_EQ(accumulator[1], -4);
}

// With 1125 lines in 450,000 ticks a line lasts 400 ticks. In the last case display 0 is 1000
// lines in, or 400,000 ticks, and display 1 at 0; twice that distance exceeds the field, so the
// phase is 450,000 - 400,000 = 50,000.
TEST_F(DispVsync, Display1sVsyncMeasuresItsPhaseAgainstDisplay0) {
  struct Case {
    uint32_t line0, line1, phase;
  } cases[] = {
      {100, 110, 4000},                  // 10 lines of 400 ticks later
      {110, 100, 4000},                  // 10 lines earlier: the distance either way
      {1100, 100, 450000 - 400000 + 0},  // more than half a field apart: the other way round
  };
  for (uint32_t d = 0; d < 2; ++d) {
    ModeInfo& m = g_hkd_disp.display[d].mode;
    m.ulModeIndex = 41;  // 60 Hz: 450,000 ticks a field
    m.uwVTotal = 1124;
    m.uwYStart = 100;
  }
  for (const Case& c : cases) {
    chip::display::set_status(0x1028, c.line0 << 21);
    chip::display::set_status(0x1828, c.line1 << 21);
    raise(DISP_VSYNC_BIT[1]);
    // Starting from a non-zero value shows that the call really writes the result; the display 0
    // check below relies on the same thing.
    uint32_t phase = 1;
    EXPECT_EQ(kernel([&] { return disp_time_get(info(), 1, &phase); }), 1u);
    EXPECT_EQ(phase, c.phase) << c.line0 << " " << c.line1;
    EXPECT_EQ(kernel([&] { return disp_time_get(info(), 0, &phase); }), 1u);
    EXPECT_EQ(phase, 0u) << "display 0 has no phase";
  }
  // 4,000 ticks at 27 to the microsecond is 148, with the fraction dropped.
  EXPECT_NE(hkdtest::tap_text().find("DISP_EVENT_01_PHASE (DISP0-DISP1) 148 us"), std::string::npos);
}

TEST_F(DispVsync, TheRequestedVerticalTotalIsProgrammedAtDisplay0sVsync) {
  ASSERT_EQ(parse(0, DISP_HKI_SET_DISP0_VTOTAL, {1200}), 0u);
  // The request alone must leave the register as it was; the write waits for display 0's vsync.
  EXPECT_EQ(chip::reg_peek(0x1000) >> 16 & 0x7FF, 0u);
  raise(DISP_VSYNC_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x1000) >> 16 & 0x7FF, 1200u);
  EXPECT_EQ(g_hkd_disp.vtotal_programmed, 1200u);
}

TEST_F(DispVsync, TheSd1ResyncBitStaysForNineFurtherVsyncsAndOpcode44ClearsItAtOnce) {
  chip::reg_write(0x1C00, 1u << 1);
  // The first vsync that sees the bit loads the countdown with 9 and the next nine count it down,
  // so the bit is still set after the ninth vsync and cleared by the tenth.
  for (int vsync = 1; vsync <= 10; ++vsync) {
    raise(DISP_VSYNC_BIT[1]);
    EXPECT_EQ((chip::reg_peek(0x1C00) >> 1) & 1u, vsync < 10 ? 1u : 0u) << vsync;
  }
  chip::reg_write(0x1C00, 1u << 1);
  raise(DISP_VSYNC_BIT[1]);
  ASSERT_EQ(parse(1, DISP_HKI_CLEAR_SD1_RESYNC_BIT), 0u);
  EXPECT_EQ(chip::reg_peek(0x1C00) & 2u, 0u);
  // The countdown has to go to 0 together with the bit, or a later resynchronisation would start
  // from a partly used count.
  EXPECT_EQ(g_hkd_disp.sd1_resync_countdown, 0u);
}

TEST_F(DispVsync, EachOverlayOnTheDisplayGetsItsScanTimingAndEvents) {
  ovl_overlay_display[1] = 0;
  ovl_overlay_display[2] = 0;
  chip::display::set_status(0x1028, 77u << 21);
  raise(DISP_VSYNC_BIT[0]);
  EXPECT_EQ(steps::count("OvlHki_CalculateScanTiming"), 2u);
  EXPECT_EQ(steps::count("OvlHki_ScanEvents"), 2u);
  steps::Entry e;
  // Overlays are visited in ascending order, so the last recorded call belongs to overlay 2. The
  // words follow the call's arguments: display at 1, overlay at 2, position at 4.
  ASSERT_TRUE(steps::last("OvlHki_ScanEvents", &e));
  EXPECT_EQ(e.words[1], 0u) << "display 0";
  EXPECT_EQ(e.words[2], 2u) << "overlay 2";
  EXPECT_EQ(e.words[4], 77u << 16) << "the snapshot's position word";
}

TEST_F(DispVsync, TheStartCapturesTheNominalIncrementsAndDisarmsTheCrcs) {
  // The top three bits are set on purpose: the start keeps 29 bits, so 0xF5555555 is expected back
  // as 0x15555555.
  chip::reg_poke(0x14F8, 0xF5555555);
  chip::reg_poke(0x1CFC, 0x35555556);
  chip::reg_poke(0x1074, 0xFFFFFFFF);
  chip::reg_poke(0x1758, 1u << 23);
  kernel([&] { return disphki_init(info()); });
  EXPECT_EQ(g_hkd_disp.sc_increment[0], 0x15555555u);
  EXPECT_EQ(g_hkd_disp.sc_increment[3], 0x15555556u);
  EXPECT_EQ(chip::reg_peek(0x1074) & 0xBF000000u, 0u) << "bits 24-29 and 31 cleared";
  EXPECT_EQ(chip::reg_peek(0x1074) & 0x40000000u, 0x40000000u) << "bit 30 kept";
  EXPECT_EQ(chip::reg_peek(0x1758) & 1u << 23, 0u);
  // 0xFFFF marks an unset index, since 0 left by clearing the state would read as a real one.
  EXPECT_EQ(g_hkd_disp.display[0].capture_index, 0xFFFFu);
  EXPECT_EQ(g_hkd_disp.display[1].capture_index, 0xFFFFu);
}

}  // namespace
}  // namespace disptest
