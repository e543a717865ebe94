// The noise measurement of tasklets 0 and 1: the software scan of ffmpeg's
// noisy fields in video memory against numpy's standard deviations, the
// chip path through the measurement unit's registers and the shared
// algorithm, the control modes with the translation and strength tables,
// the scene-change override, and the built-in tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "hwaccess/lld/lld_os.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace ovlk {
namespace {

// The line distance is 48 bytes wider than the picture, so an offset into placed video memory is l
// * 768 + x, while the same pixel in a luma vector is l * 720 + x.
constexpr uint32_t kWidth = 720, kLines = 240, kSdPitch = 768;

// Shared steps of the tests: put a field in video memory, fill the tasklet's arguments, run it,
// then read the numbered parameters in the unit's record. Unit state is read inside
// disptest::kernel, and parameters are set through the command parser.
class NoiseMeasure : public OvlBoard {
 protected:
  // A field's luma at the SD line distance in video memory: its offset.
  uint32_t place_field(const std::vector<uint8_t>& luma) {
    uint8_t* at = nullptr;
    const uint32_t offset = video_block(kSdPitch * kLines, &at);
    for (uint32_t l = 0; l < kLines; ++l) std::memcpy(at + l * kSdPitch, luma.data() + l * kWidth, kWidth);
    return offset;
  }
  // Arguments for an ordinary SD field, with record pointing at the unit's live state. Tests
  // change single members afterwards, such as luma_low, to shut the scan out.
  NmTaskletArgs args(uint32_t u, uint32_t field) {
    NmTaskletArgs a = {};
    a.info = info();
    a.record = &unit(u).Deint;
    a.field = field;
    a.lines = kLines;
    a.window = 16;
    a.block_width = 32;
    a.width = kWidth;
    a.block_rows = 8;
    a.luma_low = 16;
    a.luma_high = 235;
    a.flatness = 255;
    return a;
  }
  // The tasklet scheduled as a pass schedules it: it runs when kernel code
  // leaves the CPU. Parameter 44 then.
  int32_t run(uint32_t tasklet, const NmTaskletArgs& a) {
    disptest::kernel([&] {
      NmScheduleMeasurement(tasklet, a);
      return 0;
    });
    // The level is read from unit 0 whatever record the arguments name, so a test on another unit
    // has to schedule and read for itself.
    return nr(0, nrp::NOISE_LEVEL);
  }
  int32_t nr(uint32_t u, uint32_t n) {
    return disptest::kernel([&] { return unit(u).Deint.NrParam[n]; });
  }
  void set_nr(uint32_t u, uint32_t n, int32_t v) {
    // A failed ASSERT leaves only this helper and the calling test carries on; the parameter
    // number in the message tells which call it was.
    ASSERT_EQ(parse(u, ovlhki::OVL_HKI_SET_ADVANCED_DEINT, {DEINT_IDX_NR + n, static_cast<uint32_t>(v)}), 0u) << n;
  }
  std::vector<uint8_t> gray_luma(uint32_t noise) {
    std::vector<uint8_t> frame =
        ffmpeg_frame("color=c=0x808080:size=720x240", "noise=alls=" + std::to_string(noise), "nv12");
    // nv12 holds 172800 luma bytes followed by half as many of chroma, 259200 in all. The size is
    // checked before the resize, because resize cuts the chroma off but would also pad a short
    // frame with zeros.
    EXPECT_EQ(frame.size(), kWidth * kLines * 3 / 2) << "ffmpeg's nv12 field";
    frame.resize(kWidth * kLines);
    return frame;
  }
};

// The level runs against the noise: the more a field deviates, the lower it reads. Numpy's figure
// only confirms that the generated fields really are ordered by noise; the levels are compared
// with each other, not with the deviation.
TEST_F(NoiseMeasure, TheLevelsOfFfmpegsNoisyFieldsFollowNumpysStandardDeviations) {
  struct Field {
    uint32_t alls;
    double deviation;
    int32_t level;
  };
  std::vector<Field> fields;
  for (uint32_t alls : {0u, 10u, 30u}) {
    const std::vector<uint8_t> luma = gray_luma(alls);
    ASSERT_EQ(luma.size(), kWidth * kLines);
    const std::string path = scratch_file("nm-field-" + std::to_string(alls) + ".y", luma);
    const std::string out =
        python("import numpy as n; print(n.fromfile(\"" + path + "\", n.uint8).astype(float).std())");
    char* end = nullptr;
    const double deviation = std::strtod(out.c_str(), &end);
    // strtod returns 0.0 for text without a number, which is also the right answer for the flat
    // field. The end pointer tells a failed script from a real zero.
    ASSERT_NE(end, out.c_str()) << out;
    // Each field on a unit just started, its level unsmoothed.
    ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_RESET, 0), 0u);
    set_nr(0, nrp::TIME_CONSTANT, 1);
    // The middle field goes through tasklet 1 and the outer two through tasklet 0, so the ordering
    // below also requires both tasklets to read on the same scale.
    const int32_t level = run(alls == 10 ? 1 : 0, args(0, place_field(luma)));
    EXPECT_GT(nr(0, 21), 0) << "full windows were found";
    fields.push_back({alls, deviation, level});
  }
  EXPECT_EQ(fields[0].deviation, 0.0);
  EXPECT_EQ(fields[0].level, 148) << "a flat field: the smoothed figure's floor of 0.5";
  for (size_t i = 1; i < fields.size(); ++i) {
    EXPECT_GT(fields[i].deviation, fields[i - 1].deviation);
    EXPECT_LT(fields[i].level, fields[i - 1].level)
        << "noise " << fields[i].alls << " (deviation " << fields[i].deviation << ") reads a lower level than noise "
        << fields[i - 1].alls;
  }
}

TEST_F(NoiseMeasure, TheScanReportsItsFiguresAndCanMarkItsSamples) {
  const std::vector<uint8_t> luma = gray_luma(10);
  const uint32_t field = place_field(luma);
  set_nr(0, 63, 1);  // the visible debug pattern
  run(0, args(0, field));
  disptest::kernel([&] {
    const int32_t* p = unit(0).Deint.NrParam;
    EXPECT_GE(p[nrp::MIN_WINDOW], 0);
    EXPECT_GT(p[21], 0);
    // Parameters 58 and 38 have to enclose 128, the gray the field had before noise was added.
    EXPECT_LE(p[58], 128);
    EXPECT_GE(p[38], 128);
    EXPECT_LE(p[33], p[39]);
    // In numbers, the end column lies from 72 up to but not including 612, and parameter 41 is at
    // least 24.
    EXPECT_GE(p[40], static_cast<int32_t>(kWidth * 10 / 100)) << "the column where the scan ended";
    EXPECT_LT(p[40], static_cast<int32_t>(kWidth * 85 / 100));
    EXPECT_GE(p[41], static_cast<int32_t>(kLines * 10 / 100));
    // Bit 0 of parameter 51: the next window length.
    EXPECT_EQ(p[1], p[nrp::MIN_WINDOW] < 8.206651 ? 16 : 4);
    // The tasklet's statistics: the down-counter at its start, no time between starts on the held clock.
    EXPECT_EQ(vb_tx_FIRMWARE_HKD, lld_rd32(info()->regbase, 0x296C));
    EXPECT_EQ(vb_td_i_FIRMWARE_HKD, 0u);
    return 0;
  });
  // Sampled pixels are inverted in video memory; the others are as placed.
  const uint8_t* at = const_cast<const uint8_t*>(vyr_dev.fb_base) + field;
  uint32_t inverted = 0, kept = 0;
  for (uint32_t l = 0; l < kLines; ++l) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t v = at[l * kSdPitch + x], was = luma[l * kWidth + x];
      // 255 - v differs from v for every byte, since 255 is odd: 128 becomes 127. An inverted
      // pixel therefore can't pass as a kept one, though a pixel inverted twice would count as
      // kept.
      if (v == was) {
        ++kept;
      } else {
        EXPECT_EQ(v, 255 - was);
        ++inverted;
      }
    }
  }
  EXPECT_GT(inverted, 0u);
  EXPECT_GT(kept, inverted);
}

TEST_F(NoiseMeasure, AFieldOutsideVideoMemoryIsNotScanned) {
  // A known level is planted first, so that an untouched parameter can be told from one the scan
  // wrote.
  set_nr(0, nrp::NOISE_LEVEL, 77);
  NmTaskletArgs a = args(0, 0xFFFF0000u);
  EXPECT_EQ(run(0, a), 77) << "the level stays";
  EXPECT_GE(trace_count("NM: field ffff0000 outside video memory\n"), 1u);
}

// ---- Control modes ------------------------------------------------------------------------

TEST_F(NoiseMeasure, AutomaticStrengthOfLevelThreeAtNoiseEightyIs138ThroughTheLoopbackEntries) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  HWL_HANDLE lb = nullptr;
  ASSERT_EQ(HwlOvl_LBOpen(h, &lb), 0);
  ASSERT_EQ(HwlOvl_LBNRSetControlMode(lb, kOvlNrControlAutomatic), 0);
  ASSERT_EQ(HwlOvl_LBNRSetAutoLevel(lb, 3), 0);
  // Setting 44 is the noise level that run() returns. Planting 80 here fixes the input of the
  // translation, as the field below yields no measurement of its own.
  ASSERT_EQ(HwlOvl_LBSetDeinterlaceParameter(lb, kOvlNrSettingBase + 44, 80), 0);
  // A field whose pixels all lie outside the luma window: no window, the level stays 80.
  NmTaskletArgs a = args(0, place_field(gray_luma(0)));
  // The lower bound now lies above luma_high, 235, so no pixel value can fall inside the window,
  // whatever the field holds.
  a.luma_low = 250;
  EXPECT_EQ(run(0, a), 80);
  uint32_t luma = 0, chroma = 0, level = 0;
  ASSERT_EQ(HwlOvl_LBGetDeinterlaceParameter(lb, kOvlNrSettingBase + 50, &luma), 0);
  ASSERT_EQ(HwlOvl_LBGetDeinterlaceParameter(lb, kOvlNrSettingBase + 68, &chroma), 0);
  ASSERT_EQ(HwlOvl_LBNRNMGetNoiseLevel(lb, &level), 0);
  // The SD translation table of level 3 holds 138 at noise 80, the same entry the built-in table
  // test checks.
  EXPECT_EQ(luma, 138u);
  EXPECT_EQ(chroma, 138u) << "the chroma table starts as the luma one";
  EXPECT_EQ(level, 80u);
  // Then as mode 2: the curves of strength row 138 of table A (difference mode 0).
  ASSERT_EQ(HwlOvl_LBNRSetDiffMode(lb, 0), 0);
  // The difference mode was changed after the first run, so the tasklet has to run again before
  // the curves can be compared with table 0.
  run(0, a);
  disptest::kernel([&] {
    const int32_t* p = unit(0).Deint.NrParam;
    const int32_t* row = g_nr_strength[0][138];
    EXPECT_EQ(p[nrp::CURVE_STEP], row[0]);
    EXPECT_EQ(p[nrp::CURVE_MIN], row[1]);
    EXPECT_EQ(p[nrp::CURVE_MAX], row[2]);
    EXPECT_EQ(p[nrp::UV_STEP], row[3]);
    EXPECT_EQ(p[nrp::UV_MIN], row[4]);
    EXPECT_EQ(p[nrp::UV_MAX], row[5]);
    EXPECT_EQ(p[nrp::Y_DECAY], row[6]);
    EXPECT_EQ(p[nrp::Y_LOW_BREAK], row[8]);
    EXPECT_EQ(p[nrp::UV_HIGH_BREAK], row[12]);
    return 0;
  });
  HwlOvl_LBClose(lb);
}

// The calls to with_scd form a sequence: a reset carries over into the next field, so reordering
// them changes the expected values.
TEST_F(NoiseMeasure, TheSceneChangeOverridePullsTheCurvesTowards32) {
  set_nr(0, nrp::CONTROL_MODE, 2);
  set_nr(0, nrp::DIFF_MODE, 0);
  set_nr(0, nrp::STRENGTH, 100);
  set_nr(0, nrp::UV_STRENGTH, 100);
  set_nr(0, nrp::SCD_MODE, 2);
  set_nr(0, nrp::SCD_MIN, 100);
  set_nr(0, nrp::SCD_MAX, 300);
  NmTaskletArgs a = args(0, place_field(gray_luma(0)));
  a.luma_low = 250;  // no window: only the control mode acts
  // Sets the scene-change figure before the tasklet runs, then returns minimum before step, for
  // luma and then chroma. The strength table stores step before minimum, so row 100's 17, 16
  // appears here as 16, 17.
  auto with_scd = [&](uint32_t scd) {
    disptest::kernel([&] {
      g_deint_scdvalue = scd;
      return 0;
    });
    run(0, a);
    return std::vector<int32_t>{nr(0, nrp::CURVE_MIN), nr(0, nrp::CURVE_STEP), nr(0, nrp::UV_MIN), nr(0, nrp::UV_STEP)};
  };
  // Row 100: minimum 16, step 17.
  EXPECT_EQ(with_scd(0), (std::vector<int32_t>{16, 17, 16, 17}));
  // 200 is (200 - 100) / (300 - 100), or half, of the way. The minimum moves from 16 to 16 + 16 /
  // 2 = 24, and the step from 17 to 24.5, kept as 24.
  EXPECT_EQ(with_scd(200), (std::vector<int32_t>{24, 24, 24, 24})) << "halfway between 72 and 73: halfway to 32";
  EXPECT_EQ(with_scd(300), (std::vector<int32_t>{32, 32, 32, 32})) << "at 73: reset";
  EXPECT_EQ(with_scd(0), (std::vector<int32_t>{32, 32, 32, 32})) << "held for one more field";
  EXPECT_EQ(with_scd(0), (std::vector<int32_t>{16, 17, 16, 17}));
  // Mode 1 of parameter 70 resets from its threshold on.
  set_nr(0, nrp::SCD_MODE, 1);
  set_nr(0, nrp::SCD_THRESHOLD, 150);
  // 149 lies between SCD_MIN and SCD_MAX and would pull the curves part of the way in mode 2. Mode
  // 1 has no such partial range: it leaves the table's values until the threshold is reached.
  EXPECT_EQ(with_scd(149), (std::vector<int32_t>{16, 17, 16, 17}));
  EXPECT_EQ(with_scd(150)[0], 32);
}

TEST_F(NoiseMeasure, TheHkdModeOnlySetsTheSceneChangeFlags) {
  set_nr(0, nrp::SCD_MODE, 2);
  set_nr(0, nrp::SCD_MIN, 100);
  set_nr(0, nrp::SCD_MAX, 300);
  // 21 is a marker value; finding it unchanged after each run shows that this control mode does
  // not write the curve.
  set_nr(0, nrp::CURVE_MIN, 21);
  NmTaskletArgs a = args(0, place_field(gray_luma(0)));
  a.luma_low = 250;
  struct Case {
    uint32_t scd;
    uint32_t reset, proportional;
  };
  // One figure below the range, one inside it and one at its upper end. At most one of the two
  // flags is set: at 300 the reset replaces the proportional pull.
  for (const Case& c : {Case{50, 0, 0}, Case{200, 0, 1}, Case{300, 1, 0}}) {
    disptest::kernel([&] {
      g_deint_scdvalue = c.scd;
      return 0;
    });
    run(0, a);
    disptest::kernel([&] {
      EXPECT_EQ(unit(0).Deint.ScdReset, c.reset) << c.scd;
      EXPECT_EQ(unit(0).Deint.ScdProportional, c.proportional) << c.scd;
      EXPECT_EQ(unit(0).Deint.NrParam[nrp::CURVE_MIN], 21) << "the curves stay as the override set made them";
      EXPECT_EQ(unit(0).Deint.NrParam[nrp::CONTROL_MODE], 3);
      return 0;
    });
  }
}

// ---- The chip path --------------------------------------------------------------------------

TEST_F(NoiseMeasure, TheChipPathReadsTheUnitFiltersTheReadingAndProgramsTheNextMeasurement) {
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_ADVANCED_DEINT, {DEINT_IDX_NM_SD, 1}), 0u);
  disptest::kernel([&] {
    volatile uint8_t* r = info()->regbase;
    lld_wr32(r, 0x649C, 3000);
    lld_wr32(r, 0x64A0, 40000);
    lld_wr32(r, 0x64A4, 0x10000022);  // sample mode 4, pass-through 0x22
    lld_wr32(r, 0x64A8, 0x300);       // filter 3
    // The two halves of this word come back separately: the low half 0x10 as Window[0] and the
    // high half 0x100 as Window[1].
    lld_wr32(r, 0x6494, 0x01000010);
    // RecordNM copies the registers into the tuning words and the unit's Measurement. It has to
    // run before the tasklet is scheduled, because the filter's input is this recorded reading.
    RecordNM(info(), &unit(1));
    EXPECT_EQ(g_nm_sd.Tuning[27], 3000);
    EXPECT_EQ(g_nm_sd.Tuning[28], 40000);
    const NmMeasurement& m = unit(1).Deint.Measurement;
    EXPECT_EQ(m.Format, 4);
    EXPECT_EQ(m.Scan, 3);
    EXPECT_EQ(m.PassThrough, 0x22);
    EXPECT_EQ(m.Window[0], 0x10);
    EXPECT_EQ(m.Window[1], 0x100);
    return 0;
  });
  // No field is placed and the offset is 0, since this path takes its figures from the recorded
  // measurement. run() is not used because it would return unit 0's level.
  NmTaskletArgs a = args(1, 0);
  disptest::kernel([&] {
    NmScheduleMeasurement(0, a);
    return 0;
  });
  // The results are read in a second kernel call because the tasklet only runs once the first one
  // has left the CPU.
  disptest::kernel([&] {
    const DeintOpRecord& r = unit(1).Deint;
    EXPECT_EQ(r.NmResult[0], 3000);
    EXPECT_EQ(r.NmResult[4], 40000);
    EXPECT_EQ(r.NrParam[21], 40000);
    // The filtered result counts in units of 32768. Adding half a unit rounds to the nearest
    // level, so 49152, or 1.5, gives 2, and the level is capped at 199.
    EXPECT_EQ(r.NrParam[nrp::NOISE_LEVEL], std::min((r.NmResult[3] + 16384) / 32768, 199));
    // The next measurement's window from the input edges over the field.
    const uint32_t window_x = static_cast<uint32_t>(g_nm_sd.Tuning[31]);
    // Each edge is an 11-bit field, the start at bit 0 and the end at bit 16. A 5 percent margin
    // on 720 columns gives 36 and 684; on 240 lines the first is 12.
    EXPECT_EQ(window_x & 0x7FF, kWidth * 5 / 100);
    EXPECT_EQ(window_x >> 16 & 0x7FF, kWidth * 95 / 100);
    EXPECT_EQ(static_cast<uint32_t>(g_nm_sd.Tuning[30]) & 0x7FF, kLines * 5 / 100);
    EXPECT_EQ(static_cast<uint32_t>(g_nm_sd.Tuning[29]) >> 31, 1u);
    SetupNM(info(), &unit(1));
    // SetupNM writes tuning words 29 to 33 to these registers in this order. The gap at 0x649C and
    // 0x64A0 is where the readings were taken from above.
    const uint32_t regs[5] = {0x6490, 0x6494, 0x6498, 0x64A4, 0x64A8};
    for (uint32_t k = 0; k < 5; ++k) {
      EXPECT_EQ(lld_rd32(info()->regbase, regs[k]), static_cast<uint32_t>(g_nm_sd.Tuning[29 + k]))
          << std::hex << regs[k];
    }
    return 0;
  });
}

TEST_F(NoiseMeasure, AReadingWithoutSamplesLowersTheThresholdAndStaysOutOfTheHistory) {
  disptest::kernel([] {
    int32_t in[NM_INPUT_WORDS];
    // A zeroed state means no history, so the first call starts the threshold. The same array must
    // be passed to each following call, as it carries threshold and history.
    int32_t state[NM_STATE_WORDS] = {};
    EXPECT_EQ(SharedAlg_NMInitInput(in, 0, 0), 0u);
    in[6] = 0;   // the class of each reading
    in[14] = 1;  // one estimate, unsmoothed
    in[15] = 1;
    in[16] = 1;
    in[10] = 64;  // the threshold's ceiling, above its start
    in[41] = 0;
    in[42] = 0;
    in[43] = 100;
    in[44] = 100;
    NmOutputControl o{};
    int32_t r[5];
    // The first member is the reading and the second its number of samples; a count of 0 is what
    // makes the later measurement empty.
    const NmMeasurement valid = {1000, 5000, 16, 0, 0, 0, {}};
    EXPECT_EQ(SharedAlg_NMFW(in, state, &valid, &o, r), 0u);
    EXPECT_EQ(o.Low, 64) << "the threshold starts at input word 10";
    const int32_t smoothed = r[1];
    // Input word 25 is a gain in sixteenths: 0xA0 would multiply the reading by 10.
    EXPECT_EQ(smoothed, 1000 * in[25] / 16) << "class 1's gain";
    EXPECT_EQ(SharedAlg_NMFW(in, state, &valid, &o, r), 0u);
    EXPECT_EQ(o.Low, 64) << "a valid reading raises it, capped at the ceiling";
    const NmMeasurement empty = {500, 0, 16, 0, 0, 0, {}};
    EXPECT_EQ(SharedAlg_NMFW(in, state, &empty, &o, r), 0u);
    EXPECT_EQ(r[1], smoothed) << "the empty reading did not enter the history";
    EXPECT_EQ(r[4], 0);
    // The drop is looked for in the output of the call after the empty reading, so a further valid
    // reading is needed to see it.
    EXPECT_EQ(SharedAlg_NMFW(in, state, &valid, &o, r), 0u);
    EXPECT_EQ(o.Low, 64 - in[22]) << "lowered by input word 22";
    EXPECT_EQ(SharedAlg_NMFW(nullptr, state, &valid, &o, r), 1u);
    return 0;
  });
  EXPECT_EQ(trace_count("Attempt to use NULL pointer in SharedAlg_NMFW"), 1u);
}

TEST_F(NoiseMeasure, TheSharedAlgorithmRotatesItsClassesAndSetsItsNoiseModes) {
  disptest::kernel([] {
    int32_t in[NM_INPUT_WORDS];
    int32_t state[NM_STATE_WORDS] = {};
    EXPECT_EQ(SharedAlg_NMInitInput(in, 0, 1), 0u);
    EXPECT_EQ(in[14], 16) << "the HD input";
    EXPECT_EQ(in[15], 4);
    // Words 41 and 42 are the left and top edges, 43 the height and 44 the width. The order of the
    // sizes is the reverse of the edges, as the XStart and YStart checks show.
    in[41] = 10;
    in[42] = 20;
    in[43] = 100;
    in[44] = 200;
    in[45] = 2 << 8;  // family 2
    in[46] = 1;
    NmOutputControl o{};
    int32_t r[5];
    const NmMeasurement m = {2000, 9000, 16, 0, 0, 0, {}};
    // Round robin (input word 6): output modes 2, 1, 0, 2 ...
    const struct {
      int32_t sample_mode, filter0;
    } expect[4] = {{4, 7}, {16, 1}, {16, 7}, {4, 7}};
    // Each call advances the rotation kept in state. The fourth call repeats the first, which
    // proves a period of three.
    for (const auto& e : expect) {
      EXPECT_EQ(SharedAlg_NMFW(in, state, &m, &o, r), 0u);
      EXPECT_EQ(o.SampleMode, e.sample_mode);
      EXPECT_EQ(o.Filter[0], e.filter0);
    }
    // The algorithm writes to its input array too: words 1 and 25 are reloaded from the family and
    // noise mode in words 45 and 46, so callers can't treat it as constant.
    EXPECT_EQ(in[1], 0x60D47B) << "family 2, noise mode 1";
    EXPECT_EQ(in[25], 0xA0);
    EXPECT_EQ(o.XStart, 10u + 200 * 500 / 10000);
    EXPECT_EQ(o.XEnd, 10u + 200 * 9500 / 10000);
    EXPECT_EQ(o.YStart, 20u + 100 * 500 / 10000);
    EXPECT_EQ(o.Pass[1], 32);
    in[45] = 0;
    in[46] = 3;
    EXPECT_EQ(SharedAlg_NMFW(in, state, &m, &o, r), 0u);
    EXPECT_EQ(in[1], 0x5E91EC) << "another family, noise mode 3";
    EXPECT_EQ(in[25], 0xC0);
    // Fixed mode caps the results at 75 dB.
    in[47] = 1;
    // Levels are decibels with 16 fraction bits: 0x500000 is 80 dB, above the cap of 0x4B0000, 75
    // dB.
    const NmMeasurement loud = {0x500000, 9000, 16, 0, 0, 0, {}};
    EXPECT_EQ(SharedAlg_NMFW(in, state, &loud, &o, r), 0u);
    EXPECT_EQ(r[0], 0x4B0000);
    // Only the first four results are levels. The fifth is the sample count, which the cap does
    // not concern.
    for (uint32_t k = 0; k < 4; ++k) EXPECT_LE(r[k], 0x4B0000);
    // A reading over its class's limit is invalid: the threshold falls.
    in[47] = 0;
    // Turning the rotation off lets the reading's own class decide its limit, and the fresh state
    // keeps the earlier valid readings out of the estimate.
    in[6] = 0;
    int32_t fresh[NM_STATE_WORDS] = {};
    const NmMeasurement over = {16001, 9000, 16, 0, 0, 0, {}};
    EXPECT_EQ(SharedAlg_NMFW(in, fresh, &over, &o, r), 0u);
    EXPECT_EQ(SharedAlg_NMFW(in, fresh, &over, &o, r), 0u);
    EXPECT_EQ(o.Low, in[10] - in[22]);
    EXPECT_EQ(r[1], 128) << "no valid reading: the estimate's floor";
    return 0;
  });
}

TEST_F(NoiseMeasure, TheDecibelScaleCountsLogarithmsInSixteenths) {
  constexpr int32_t a = 6197740;
  // One octave is a factor of two, 20 * log10(2) = 6.0206 dB, scaled by 65536 to match the
  // function's fixed point.
  constexpr double kDb = 6.020599913279624 * 65536;
  const struct {
    uint32_t x;
    // Distance from 256 in octaves, in whole sixteenths. 363 is 0.504 octaves above and counts as
    // 8/16; 100 is 1.356 below and counts as 21/16, not the nearer 22/16.
    double octaves;
  } cases[] = {{256, 0}, {512, 1}, {128, -1}, {8192, 5}, {4096, 4}, {363, 0.5}, {100, -1.3125}};
  for (const auto& c : cases) {
    EXPECT_NEAR(NmDecibel(c.x, a), a - c.octaves * kDb, 1.0) << c.x;
  }
  // Zero has no logarithm, so it gets a fixed result of twice the base value.
  EXPECT_EQ(NmDecibel(0, a), 2 * a);
}

// ---- Tables and helpers --------------------------------------------------------------------

TEST_F(NoiseMeasure, TheBuiltInTablesHoldTheirTellingEntries) {
  disptest::kernel([] {
    const uint32_t levels[5] = {60, 80, 100, 120, 140};
    const struct {
      uint32_t table, level;
      int32_t values[5];
    } rows[] = {{NR_TABLE_SD, 1, {141, 109, 74, 41, 12}},
                {NR_TABLE_SD, 3, {154, 138, 111, 102, 97}},
                {NR_TABLE_HD, 1, {161, 86, 22, 4, 0}},
                {NR_TABLE_HD, 3, {162, 138, 97, 63, 12}},
                {NR_TABLE_HD, 4, {162, 138, 97, 63, 12}}};
    for (const auto& r : rows) {
      for (uint32_t k = 0; k < 5; ++k) {
        // Levels count from 1 and rows from 0, hence the subtraction. The chroma table directly
        // follows its luma table.
        EXPECT_EQ(g_nr_translation[r.table][r.level - 1][levels[k]], r.values[k]) << r.table << " " << r.level;
        EXPECT_EQ(g_nr_translation[r.table + 1][r.level - 1][levels[k]], r.values[k]) << "chroma as luma";
      }
    }
    for (const auto& table : g_nr_translation) {
      for (const auto& row : table) {
        // Translation entries are nonzero only for noise levels 50 to 181; outside that range the
        // strength is 0.
        for (uint32_t n = 0; n < 50; ++n) EXPECT_EQ(row[n], 0);
        for (uint32_t n = 182; n < NR_TABLE_LEVELS; ++n) EXPECT_EQ(row[n], 0);
      }
    }
    // Columns are step, minimum and maximum for luma, the same three for chroma, then the luma
    // decay and the breakpoints. These rows must be identical in every difference-mode table.
    const int32_t row0[13] = {17, 17, 32, 17, 17, 32, 255, 2, 2, 2, 2, 2, 2};
    const int32_t row100[13] = {17, 16, 32, 17, 16, 32, 255, 2, 13, 17, 2, 13, 17};
    const int32_t row711[13] = {17, 14, 32, 17, 14, 32, 255, 0, 25, 34, 0, 25, 34};
    for (const auto& table : g_nr_strength) {
      EXPECT_EQ(std::memcmp(table[0], row0, sizeof row0), 0);
      EXPECT_EQ(std::memcmp(table[100], row100, sizeof row100), 0);
      EXPECT_EQ(std::memcmp(table[711], row711, sizeof row711), 0);
    }
    return 0;
  });
}

TEST_F(NoiseMeasure, TheHdWindowSizesRoundUp) {
  const struct {
    // The pitch is the width shifted left, rounded up to 128 and at least 512: 720 << 1 = 1440
    // gives 1536, while 100 gives 512. Lines round up to a multiple of 4 and are at least 4, so 0
    // gives 4.
    uint32_t shift, width, lines, pitch, lines_out;
  } cases[] = {{0, 100, 0, 512, 4}, {1, 720, 241, 1536, 244}, {0, 1920, 540, 1920, 540}, {2, 129, 3, 640, 4}};
  for (const auto& c : cases) {
    uint32_t pitch = 0, lines = 0;
    DeintHdSizes(&pitch, &lines, c.shift, c.width, c.lines);
    EXPECT_EQ(pitch, c.pitch) << c.width;
    EXPECT_EQ(lines, c.lines_out) << c.lines;
  }
  disptest::kernel([&] {
    for (uint32_t m : {1u, 7u, 100u}) EXPECT_LT(DeintRandom(info(), m), m);
    // A bound of 0 leaves no value below it, and the result is then 0.
    EXPECT_EQ(DeintRandom(info(), 0), 0u);
    return 0;
  });
}

}  // namespace
}  // namespace ovlk
