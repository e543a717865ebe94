// Display snapshots, clock adjustment and genlock on the chip model: the
// snapshot and its STC from the rasters' latches and the kept hardware
// latch, the refresh adjustment by PLL, DTO, synthesiser or vertical total,
// and the genlock state machine with its reports.
#include "hwaccess/hkd/disp/ovl_gnlk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"

namespace disptest {
namespace {

// Each test drives the adjustment, the state machine or the snapshots directly with the CPU held
// and interrupts off, then checks the result in the request, the kernel's records, the model's
// registers and the log tap. Time moves only when a test advances the manual clock, so raster
// positions and STC values can be compared exactly. The helpers take a display's timing from
// disp_mode_info, so a test that depends on it sends the timing message first.
class Genlock : public DispBoard {
 protected:
  // The request starts zeroed, so ref_freq 0 selects the device's own reference. The same
  // structure comes back with applied and frequency filled in; what those two hold depends on how
  // the display is clocked.
  AdjRRateRequest adjust(uint32_t display, int32_t amount, uint32_t vtotal_mode = 0) {
    AdjRRateRequest r = {};
    r.display = display;
    r.amount = amount;
    r.vtotal_mode = vtotal_mode;
    r.timing = disp_mode_info(display);
    kernel([&] {
      ovl_adjrrate(info(), &r);
      return 0;
    });
    return r;
  }
  void event(uint32_t display, uint32_t e) {
    kernel([&] {
      GenlockStateMachine(info(), display, e);
      return 0;
    });
  }
  // latched works both ways: 1 on entry asks for a latched snapshot, and on return it tells
  // whether words 12 to 14 hold one. A caller must test it before reading latched_line.
  SS_Struct snapshot(uint32_t display, uint32_t kind, uint32_t latched) {
    SS_Struct ss = {};
    ss.WhichDisplay = display;
    ss.kind = kind;
    ss.latched = latched;
    ss.timing = disp_mode_info(display);
    kernel([&] {
      ovl_snapshot(info(), &ss);
      return 0;
    });
    return ss;
  }
  // Collects the first payload word, the event number, of the display's four-word genlock notices.
  // Notices of another length are passed over.
  std::vector<uint32_t> reported(uint32_t display) {
    std::vector<uint32_t> out;
    for (const Sent& s : sent(DISP_NOTICE_GENLOCK)) {
      if (s.display() == display && s.payload.size() == 4) out.push_back(s.payload[0]);
    }
    return out;
  }
};

// ---- The state machine ----

TEST_F(Genlock, ARepeatedEventIsIgnoredButARepeatedEnableIsProcessedAgain) {
  event(0, 1);
  EXPECT_EQ(ovl_genlock[0].state, 1u);
  event(0, 10);
  EXPECT_EQ(ovl_genlock[0].state, 2u) << "steady: locked";
  // Event 5 takes the machine from locked back to searching here because the follow bit is set;
  // the bit is set by hand to avoid sending another event first.
  ovl_genlock[0].conditions |= GENLOCK_FOLLOWS_OTHER;
  event(0, 5);
  EXPECT_EQ(ovl_genlock[0].state, 1u);
  // Forcing the state back to 2 makes a repeat visible: if the second 5 were processed, the state
  // would drop to 1 again as it did above.
  ovl_genlock[0].state = 2;
  event(0, 5);
  EXPECT_EQ(ovl_genlock[0].state, 2u) << "the same event again does nothing";
  event(0, 1);
  event(0, 1);
  EXPECT_EQ(ovl_genlock[0].last_event, 1u);
  EXPECT_NE(ovl_genlock[0].conditions & GENLOCK_REQUESTED, 0u);
  // Event 0 clears the request bit and the state but leaves last_event at 1. An enable that
  // follows therefore equals the last event, which is why a repeated enable must not be ignored.
  event(0, 0);
  EXPECT_EQ(ovl_genlock[0].state, 0u);
  EXPECT_EQ(ovl_genlock[0].conditions & GENLOCK_REQUESTED, 0u);
  EXPECT_EQ(ovl_genlock[0].last_event, 1u) << "a disable is not kept as the last event";
}

TEST_F(Genlock, TenWhileFollowingTheOtherDisplayLeavesTheMachineSearching) {
  event(1, 1);
  // Event 6 sets the follow bit and 7 clears it. While it is set, a 10 cannot lock the machine;
  // the 7 in between also keeps the second 10 from counting as a repeat.
  event(1, 6);
  EXPECT_NE(ovl_genlock[1].conditions & GENLOCK_FOLLOWS_OTHER, 0u);
  event(1, 10);
  EXPECT_EQ(ovl_genlock[1].state, 1u);
  event(1, 7);
  event(1, 10);
  EXPECT_EQ(ovl_genlock[1].state, 2u);
  EXPECT_EQ(ovl_genlock[1].conditions & (GENLOCK_NO_UNDERFLOW | GENLOCK_NO_IRREGULAR_DROP),
            GENLOCK_NO_UNDERFLOW | GENLOCK_NO_IRREGULAR_DROP);
  event(1, 4);
  EXPECT_EQ(ovl_genlock[1].state, 2u) << "an underflow while not following stays locked";
  EXPECT_EQ(ovl_genlock[1].conditions & GENLOCK_NO_UNDERFLOW, 0u);
}

TEST_F(Genlock, WithTheReportFlagTheEnableGoesUnreportedAndALaterTenIsReported) {
  // The second payload word turns genlock on when it is 2 and off when it is 0, as in the later
  // message. The enable moves the state to 1 without a notice.
  ASSERT_EQ(parse(0, DISP_HKI_ENABLE_GENLOCK, {0, 2, 1}), 0u);
  EXPECT_EQ(ovl_genlock[0].state, 1u);
  EXPECT_TRUE(reported(0).empty());
  event(0, 10);
  EXPECT_EQ(reported(0), std::vector<uint32_t>{10});
  const Sent s = sent(DISP_NOTICE_GENLOCK).back();
  EXPECT_EQ(s.word, disp_notice_word(0, 10, 4));
  EXPECT_EQ(s.payload[1], 2u) << "the new state";
  ASSERT_EQ(parse(0, DISP_HKI_ENABLE_GENLOCK, {0, 0, 1}), 0u);
  event(0, 4);
  EXPECT_EQ(reported(0), std::vector<uint32_t>{10}) << "disabled: no more reports";
}

// ---- The clock adjustment ----

TEST_F(Genlock, APllAnswering55Then1ForPlus3EndsWithFive) {
  Timing t;
  program_raster(0, t);
  ASSERT_EQ(send_timing(0, t), 0u);  // clocked by its PLL
  // Two refusals are scripted, so the third request reaches the real library and the model's PLL
  // really moves.
  script_pll_answers({OVL_PLL_TOO_SMALL, OVL_PLL_TOO_SMALL});
  const AdjRRateRequest r = adjust(0, 3);
  EXPECT_EQ(r.applied, 5);
  // Requests are in tenths of a ppm: 3 ppm is asked for as 30, then each refusal adds 10, giving
  // 40 and 50. At 27 MHz one ppm is 27 Hz, so the final 5 ppm add 135 Hz.
  EXPECT_EQ(pll_set_requests(), (std::vector<int32_t>{30, 40, 50})) << "widened by a ppm each time";
  EXPECT_EQ(r.frequency, 27000000u + 27 * 5) << "the PLL's new frequency";
  EXPECT_NEAR(chip::display_raster::dot_hz(0), 27000135.0, 1.0) << "the raster follows";
  EXPECT_EQ(hkdtest::tap_count("pllResult: 5"), 2u);
  EXPECT_NE(hkdtest::tap_text().find("dwCurrentFrequency: 27000135, ActualAmountOfAdjustInppm: 5"), std::string::npos);
  // Downwards the widening goes away from zero too.
  script_pll_answers({OVL_PLL_TOO_SMALL});
  // Scripting new answers also cleared the recorded requests, so the list below holds just this
  // call: -20 is refused and -30 goes through.
  EXPECT_EQ(adjust(0, -2).applied, -3);
  EXPECT_EQ(pll_set_requests(), (std::vector<int32_t>{-20, -30}));
}

// Mended: a PLL that never takes the change was asked again and again, the
// amount widening without end with interrupts off; the retries stop at a
// bound and the frequency reported is the PLL's unchanged one.
TEST_F(Genlock, APllThatNeverTakesTheChangeIsAskedAtMostThreeTimes) {
  Timing t;
  program_raster(0, t);
  ASSERT_EQ(send_timing(0, t), 0u);
  // Far more refusals than the bound allows, so the loop can end only by its own count: one first
  // request plus OVL_PLL_WIDENINGS, which is 2, makes three.
  script_pll_answers(std::vector<int>(100, OVL_PLL_TOO_SMALL));
  const AdjRRateRequest r = adjust(0, 3);
  EXPECT_EQ(pll_set_requests(), (std::vector<int32_t>{30, 40, 50}));
  // applied holds the last amount asked for even though the PLL refused it. The unchanged
  // frequency is what shows that the clock did not move.
  EXPECT_EQ(r.applied, 5);
  EXPECT_EQ(r.frequency, 27000000u) << "nothing moved";
  EXPECT_DOUBLE_EQ(chip::display_raster::dot_hz(0), 27000000.0);
}

TEST_F(Genlock, ADtoOfOneMillionAtMinusTenPpmGives999990AndTheRasterSlowsTenPpm) {
  Timing t;
  // This selects the DTO path. There the request's frequency field returns the new increment, not
  // hertz, and the register is left alone until the caller writes it.
  t.dto_clock = 1;
  program_raster(0, t);
  ASSERT_EQ(send_timing(0, t), 0u);
  chip::reg_write(0x1060, 1u << 24 | 1000);
  chip::reg_write(0x1064, 1000000);
  chip::reg_write(0x1068, 0);
  const double before = chip::display_raster::dot_hz(0);
  const AdjRRateRequest r = adjust(0, -10);
  // Minus 10 ppm of 1000000 is a change of -10, giving 999990.
  EXPECT_EQ(r.frequency, 999990u);
  EXPECT_EQ(r.applied, -10);
  EXPECT_EQ(chip::reg_peek(0x1064), 1000000u) << "the caller programs it";
  EXPECT_NE(hkdtest::tap_text().find("Error, DTO0 increment value may be programmed incorrectly"), std::string::npos);
  chip::reg_write(0x1064, r.frequency);
  EXPECT_NEAR(chip::display_raster::dot_hz(0) / before, 1.0 - 10e-6, 1e-12);
  // A second of the raster is ten parts per million shorter.
  const chip::display_raster::RasterPosition a = chip::display_raster::position(0);
  // Exactly one second passes, so the number of dots counted between the two positions equals the
  // dot clock in hertz.
  pc::advance(1000000000);
  const chip::display_raster::RasterPosition b = chip::display_raster::position(0);
  // Frames, lines and dots are flattened with 858 dots a line and 525 lines a frame. Converting to
  // double before subtracting lets a later position with a smaller line or dot give a negative
  // term instead of wrapping.
  const double dots =
      (static_cast<double>(b.frame) - a.frame) * 858 * 525 + (double(b.scan) - a.scan) * 858 + (double(b.dot) - a.dot);
  EXPECT_NEAR(dots, before * (1.0 - 10e-6), 1.0);
  // Without the high-precision bit: a warning; no increment: no result.
  chip::reg_write(0x1060, 1000);
  chip::reg_write(0x1064, 0);
  const AdjRRateRequest z = adjust(0, 4);
  EXPECT_EQ(z.frequency, 0u);
  EXPECT_EQ(z.applied, 0);
  EXPECT_NE(hkdtest::tap_text().find("Warning! DTO High Precision Mode is not turned on in DTO0."), std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("preDTOparam.Cur_DTO_INC = 0 in ovl_adjrrate of ovl_gnlk DTO"), std::string::npos);
}

TEST_F(Genlock, AdjustDtoRoundsTheChange) {
  // The change is increment times ppm over a million, rounded to the nearest whole: 3 at 200000
  // ppm changes by 0.6, which becomes 1, while at 100000 ppm 0.3 becomes 0. For 0x80000000 at 1
  // ppm the change is 2147.48, so 2147; that row also needs a product wider than 32 bits.
  struct Case {
    uint32_t increment;
    int32_t ppm;
    uint32_t result;
  } cases[] = {{1000000, -10, 999990},
               {1000000, 10, 1000010},
               {3, 200000, 4},
               {3, 100000, 3},
               {0x80000000u, 1, 0x80000000u + 2147}};
  for (const Case& c : cases) {
    tag_ADJUST_DTO d = {0, c.increment, 0, c.ppm};
    AdjustDTO(&d);
    EXPECT_EQ(d.new_increment, c.result) << c.increment << " " << c.ppm;
    // The result replaces the input increment too, so calling again with the same structure
    // adjusts the already adjusted value.
    EXPECT_EQ(d.increment, c.result);
  }
}

TEST_F(Genlock, TheVerticalTotalModeProgramsTheNewTotalEvenWhenTooSmall) {
  Timing t;
  ASSERT_EQ(send_timing(1, t), 0u);
  // The total less one sits from bit 16 up. The low bits and bit 28 are filled so the check below
  // proves that the adjustment keeps the neighbouring fields.
  chip::reg_poke(0x1800, 0xABC | 524u << 16 | 1u << 28);
  chip::display::set_status(0x1828, 400u << 21);
  adjust(1, 5, 1);
  EXPECT_EQ(chip::reg_peek(0x1800), 0xABC | 529u << 16 | 1u << 28);
  EXPECT_EQ(hkdtest::tap_count("Invalid New VTotal"), 0u);
  chip::display::set_status(0x1828, 515u << 21);
  adjust(1, -20, 1);
  // The base is the mode's total, not the register's current value: 524 - 20 is 504, whereas
  // starting from the 529 just programmed would give 509. Since 504 is below the 515 in the status
  // word, a message is logged, but the total is still written.
  EXPECT_EQ(chip::reg_peek(0x1800) >> 16 & 0x7FF, 504u);
  EXPECT_EQ(hkdtest::tap_count("Invalid New VTotal"), 1u);
}

TEST_F(Genlock, TheSynthesiserModeMovesTheWaveGeneratorOnlyOnItsChips) {
  Timing t;
  std::vector<uint32_t> w = crtc_words(t);
  w[27] = 1;         // the synthesiser drives the clock
  w[29] = 74250000;  // nominal pixel frequency
  ASSERT_EQ(parse(0, DISP_HKI_SEND_CRTC_INFO, w), 0u);
  const uint32_t c = 0x6C000000;
  chip::reg_poke(0x1084, c);
  adjust(0, 2);
  EXPECT_EQ(chip::reg_peek(0x1084), c) << "not on this chip";
  const uint32_t chip_id = vyr_dev.info.chip_id;
  // The chip id is changed just around the call and put back, so that the rest of the test and the
  // teardown see the board's own id.
  vyr_dev.info.chip_id = 0x114865;
  const AdjRRateRequest r = adjust(0, 2);
  vyr_dev.info.chip_id = chip_id;
  // The control word is a 32-bit fraction of 175999581 Hz: 0x6C000000 is 0.421875 of it, or
  // 74249823 Hz. Two ppm of the nominal 74.25 MHz add 148.5 Hz.
  const double f = static_cast<double>(uint64_t{c} * 175999581u >> 32) + 74250000.0 * 2 / 1e6;
  // The divisor 175999584 is 175999581 rounded to single precision, where neighbouring values are
  // 16 apart. The expected word must go through the same float steps, or its low bits would differ
  // from the register.
  const uint32_t want = static_cast<uint32_t>(static_cast<float>(f * 4294967296.0) / 175999584.0f);
  EXPECT_EQ(chip::reg_peek(0x1084), want);
  // In this mode applied returns the resulting pixel frequency in hertz rather than a ppm amount.
  EXPECT_EQ(static_cast<uint32_t>(r.applied), static_cast<uint32_t>(uint64_t{want} * 175999581u >> 32));
  // The PLL out of reset: N 2, M 44, no slip, P 8.
  const uint64_t wg = uint64_t{want} * 1759995810u >> 32;
  // wg is in tenths of a hertz, so 440 / 200 is M over N, 44 / 2, with the factor of ten removed.
  // About 74.25 MHz times 22 over 8 gives roughly 204.2 MHz.
  EXPECT_EQ(r.frequency, static_cast<uint32_t>(wg * 440 / 200 / 1 / 8));
}

// ---- Snapshots ----

TEST_F(Genlock, AHardwareLatchKeptByTheInterruptPathIsReturnedOnce) {
  Timing t;
  program_raster(1, t);
  ASSERT_EQ(send_timing(1, t), 0u);
  chip::reg_write(0x1858, 5);  // latch at line 5 of every field
  fields(1, t, 0.5);
  ASSERT_NE(chip::reg_peek(0x185C) & 1u << 24, 0u) << "latched at line 5";
  const SS_Struct isr = snapshot(1, 0, 1);
  EXPECT_EQ(isr.latched, 1u);
  EXPECT_EQ(isr.latched_line, 5u);
  EXPECT_EQ(chip::reg_peek(0x185C) & 3u << 24, 0u) << "the latch taken";
  EXPECT_EQ(ovl_kept_snapshot[1].valid, 1u);
  const SS_Struct reader = snapshot(1, 2, 1);
  EXPECT_EQ(reader.latched, 1u) << "the kept snapshot";
  EXPECT_EQ(reader.latched_line, 5u);
  EXPECT_EQ(reader.latched_frame, 0u);
  EXPECT_EQ(ovl_kept_snapshot[1].valid, 0u);
  const SS_Struct again = snapshot(1, 2, 1);
  EXPECT_EQ(again.latched, 0u) << "returned once";
  EXPECT_NE(again.line, 5u) << "a snapshot of now instead";
  EXPECT_EQ(chip::reg_peek(0x1858), 2u) << "kind 2 programs the trigger";
}

TEST_F(Genlock, ASnapshotCarriesTheSelectedStcAndTheRaster) {
  Timing t;
  program_raster(0, t);
  // 2.25 progressive fields of 525 lines are 1181.25 lines: two whole frames and 131 lines.
  fields(0, t, 2.25);
  // The 299 fills the 27 MHz extension to its highest value. The base is 90000000, so stc should
  // read 45000000, stc_flag 0 and stc_count 299.
  chip::tps::set_stc(9, 27000000ull * 1000 + 299);  // unit 3
  SS_Struct ss = {};
  ss.WhichDisplay = 0;
  ss.stc_select[0] = 3;
  kernel([&] {
    ovl_snapshot(info(), &ss);
    return 0;
  });
  const uint64_t stc = chip::tps::stc_now(9);
  // Rebuilds the 27 MHz count: the base is stc shifted left with its lowest bit put back, times
  // 300, plus the extension.
  EXPECT_EQ((uint64_t{ss.stc} << 1 | ss.stc_flag) * 300 + ss.stc_count, stc);
  EXPECT_EQ(ss.frame, 2u);
  EXPECT_EQ(ss.line, 131u);
  EXPECT_EQ(ss.raw_position, ss.pixel | ss.line << 16);
  EXPECT_EQ(chip::reg_peek(0x711C) >> 24 & 0x3F, 0u | 3u << 2) << "display 0, unit 3, group 0";
  // Display 2 does not exist: served as display 0, with an assertion.
  const SS_Struct bad = snapshot(2, 0, 0);
  EXPECT_EQ(bad.frame, 2u);
  EXPECT_NE(hkdtest::tap_text().find("SS_Struct->WhichDisplay is not less than NO_DISPLAYS"), std::string::npos);
}

TEST_F(Genlock, TheFieldAfterTheVblankAndTheEncoderFieldCount) {
  ModeInfo m = {};
  m.uwInterlaceEn = 1;
  m.ulYEnd = 500;
  SS_Struct ss = {};
  ss.timing = &m;
  ss.line = 100;
  EXPECT_EQ(kernel([&] { return ovl_getNextFieldAfterCurrentVBlank(info(), ss); }), 0u);
  ss.line = 498;
  EXPECT_EQ(kernel([&] { return ovl_getNextFieldAfterCurrentVBlank(info(), ss); }), 1u) << "past the blank: inverted";
  // ss is copied for each call but points at m, so changing m is enough to change what the next
  // call sees.
  m.uwInterlaceEn = 0;
  EXPECT_EQ(kernel([&] { return ovl_getNextFieldAfterCurrentVBlank(info(), ss); }), 0u);
  m.uwInterlaceEn = 1;
  chip::display::set_status(0x1410, 5u << 16 | 499);
  chip::reg_poke(0x1408, 0xFu << 16);
  // The 5 placed from bit 16 up in the encoder's status word comes back as 6, the count after the
  // blank.
  EXPECT_EQ(kernel([&] { return ovl_getNextFieldCountAfterCurrentVBlank(info(), 0, ss); }), 6u);
  EXPECT_NE(hkdtest::tap_text().find("Inconsistent Field polarity between display and SD encoder"), std::string::npos);
}

}  // namespace
}  // namespace disptest
