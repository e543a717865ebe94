// The overlay component's window, surface and scaler requests: destination
// and crop windows (through the chip library's overlay where it sends
// them), the loaded scaler coefficients in video memory, the anamorphic
// options by chip, the cursor, the colour-converter coefficients and the
// two-tap phase gain read from the display model's write log.
#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/filter/sethfilt.h"
#include "hwaccess/hkd/ovl/filter/filter.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace ovlk {
namespace {

// Copies every byte of g_ovlhki out of the kernel side. Two equal copies taken around a request
// show that it changed nothing in that state, including fields the test does not name. Loaded
// coefficients are read through g_ovl_scaler_filters, so the scaler tests also count entries with
// held().
std::vector<uint8_t> snapshot() {
  return disptest::kernel([] {
    const auto* at = reinterpret_cast<const uint8_t*>(&g_ovlhki);
    return std::vector<uint8_t>(at, at + sizeof g_ovlhki);
  });
}

class OvlWindow : public OvlBoard {};

TEST_F(OvlWindow, ADestinationWindowBeforeAnyDisplayIndexChangesNothing) {
  display_timing(0, 0, 1919, 0, 1079);
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(v0, nullptr);
  fence(v0, HWL_OVL_V0SCALE);
  const std::vector<uint8_t> before = snapshot();
  // The words are flag, Y, X, height and width, as the next test shows, so this asks for 640 by
  // 480 at X 200, Y 100. It is the only request between the two snapshots.
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, ovlhki::OVL_HKI_SET_DST_WINDOW, 5,
                        std::vector<uint32_t>{3, 100, 200, 480, 640}.data()),
            0);
  fence(v0, HWL_OVL_V0SCALE);
  EXPECT_TRUE(snapshot() == before) << "no display: the window is ignored";
  // The trace prints the payload from its last word to its first, so a processed request would
  // start its line with the width 640.
  EXPECT_EQ(trace_count("OVL_HKI_SET_DST_WINDOW 640"), 0u);
  EXPECT_EQ(HwlOvl_Close(v0), 0);
}

TEST_F(OvlWindow, ADestinationWindowIsKeptRelativeToTheActiveAreaAndAnsweredAsStored) {
  display_timing(1, 40, 1319, 20, 739);
  // Unit 2 is tied to display 1. The numbers differ, so code that used the unit as the display
  // index would pick up the wrong timing.
  ASSERT_EQ(parse_value(2, ovlhki::OVL_HKI_SET_DISP_INDEX, 1), 0u);
  disptest::kernel([&] {
    // Plants a stale value. The request has to rewrite the overscan crop, or element 0 would still
    // read 77 below.
    words(2).Window.OverscanCrop[0] = 77;
    return 0;
  });
  EXPECT_EQ(parse(2, ovlhki::OVL_HKI_SET_DST_WINDOW, {0x1FF, 120, 240, 360, 500}), 0u);
  // Five words in reverse order, with the flag traced as it was sent: 0x1FF is 511, although only
  // its low byte is stored.
  EXPECT_EQ(trace_count("OVL_HKI_SET_DST_WINDOW 500 360 240 120 511\n"), 1u);
  disptest::kernel([&] {
    const OvlWindowRecord& w = words(2).Window;
    EXPECT_EQ(w.DstWidth, 500);
    EXPECT_EQ(w.DstHeight, 360);
    EXPECT_EQ(w.DstX, 200) << "240 less the first active pixel 40";
    EXPECT_EQ(w.DstY, 100) << "120 less the first active line 20";
    EXPECT_EQ(w.DstFlag, 0xFF) << "the low byte of word 0";
    EXPECT_EQ(w.DisplayWidth, 1280);
    EXPECT_EQ(std::vector<uint32_t>(w.OverscanCrop, w.OverscanCrop + 4), (std::vector<uint32_t>{4, 2, 8, 8}));
    // 100 and 150 are 20 and 30 percent of the width 500, the default options read back in
    // StoredSettingsAreAnsweredInTheirReplyForms; 350 and 400 are 500 less those amounts.
    EXPECT_EQ(std::vector<uint32_t>(unit(2).AnamorphicWidth, unit(2).AnamorphicWidth + 4),
              (std::vector<uint32_t>{100, 150, 350, 400}))
        << "from the new width";
    EXPECT_EQ(unit(2).GeometryChange[0], 10);
    return 0;
  });
  forget();
  EXPECT_EQ(parse(2, ovlhki::OVL_HKI_GET_DST_WINDOW), 0u);
  ASSERT_EQ(notices().size(), 1u);
  // The reply keeps the request's word order but carries the stored values: the flag cut to 0xFF
  // and the position relative to the active area. It is not the request echoed, so sending it back
  // would move the window by another 40 pixels and 20 lines.
  EXPECT_EQ(notices()[0].payload, (std::vector<uint32_t>{0xFF, 100, 200, 360, 500}));
}

TEST_F(OvlWindow, ACropEqualToTheDestinationKeepsTheFlagByteAndAnyDifferenceClearsIt) {
  display_timing(0, 0, 1919, 0, 1079);
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(v0, nullptr);
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, OVL_HKI_SET_DISP_INDEX, 0, nullptr), 0);
  const uint32_t dst[5] = {5, 60, 80, 720, 960};
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, ovlhki::OVL_HKI_SET_DST_WINDOW, 5, dst), 0);
  // Word 0 picks the crop window: 1 sets CropAValid here, and the later request with 0 sets
  // CropBValid. It differs from the destination's flag 5, so the comparison that keeps the flag
  // must cover only the four geometry words.
  const uint32_t equal[5] = {1, 60, 80, 720, 960};
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, ovlhki::OVL_HKI_SET_CROP_WINDOW, 5, equal), 0);
  fence(v0, HWL_OVL_V0SCALE);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).Window.DstFlag, 5) << "the crop is the destination";
    EXPECT_EQ(words(0).Window.CropAValid, 1);
    return 0;
  });
  // No crop window B yet: immediate 0 answers the destination.
  uint32_t reply[5] = {};
  ASSERT_EQ(OvlHki_SendReceive(v0, HWL_OVL_V0SCALE, ovlhki::OVL_HKI_GET_CROP_WINDOW, 0, nullptr, 5, reply), 0);
  // Word 0 of this reply is 0 and not the destination's stored flag 5; only the geometry is
  // borrowed from the destination.
  EXPECT_EQ(std::vector<uint32_t>(reply, reply + 5), (std::vector<uint32_t>{0, 60, 80, 720, 960}));
  // Only the width differs, 959 against 960, which is enough to count as a real crop and clear the
  // flag.
  const uint32_t narrower[5] = {0, 60, 80, 720, 959};
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, ovlhki::OVL_HKI_SET_CROP_WINDOW, 5, narrower), 0);
  fence(v0, HWL_OVL_V0SCALE);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).Window.DstFlag, 0) << "one pixel narrower";
    EXPECT_EQ(words(0).Window.CropBValid, 1);
    EXPECT_EQ(words(0).Window.CropBMode, 0);
    return 0;
  });
  ASSERT_EQ(OvlHki_SendReceive(v0, HWL_OVL_V0SCALE, ovlhki::OVL_HKI_GET_CROP_WINDOW, 0, nullptr, 5, reply), 0);
  EXPECT_EQ(reply[4], 959u) << "crop window B now";
  EXPECT_EQ(HwlOvl_Close(v0), 0);
}

// ---- Loaded scaler coefficients ----------------------------------------------------------

class OvlScalerCoeff : public OvlBoard {
 protected:
  // A coefficient record in video memory: key, id, then 10 words per row.
  uint32_t record(uint32_t key, uint32_t id, uint32_t** words = nullptr) {
    uint8_t* at = nullptr;
    // 323 words are 1292 bytes: two header words, 32 rows of 10 in words 2 to 321, and the last
    // word, 322, which AFullSizeRecordIsTakenAsItIsRowByRow sets by hand.
    const uint32_t offset = video_block(4 * 323, &at);
    auto* w = reinterpret_cast<uint32_t*>(at);
    w[0] = key;
    w[1] = id;
    for (uint32_t r = 0; r < 32; ++r) {
      // Each value names its own place, so a misplaced row or tap can be read off a failure: row
      // 16, tap 9 holds 1609.
      for (uint32_t t = 0; t < 10; ++t) w[2 + 10 * r + t] = 100 * r + t;
    }
    if (words) *words = w;
    return offset;
  }
  uint32_t load(uint32_t unit, uint32_t op, uint32_t offset) {
    // Earlier notices are dropped first, so the single notice expected below must be this
    // request's reply. In the tests op 1 loads the record and op 0 removes the entry with its id.
    forget();
    EXPECT_EQ(parse(unit, ovlhki::OVL_HKI_SET_SCALER_COEFF, {op, offset, 0}), 0u);
    const std::vector<Notice> n = notices();
    EXPECT_EQ(n.size(), 1u);
    // 0xDEAD stands for a missing reply. It is neither 0 nor 1, so a lost notice cannot pass for a
    // refusal or a success.
    return n.empty() || n[0].payload.empty() ? 0xDEAD : n[0].payload[0];
  }
  // Counts the entries of one unit and kind that hold an id. Id 0 counts the free entries, which
  // is how the reset is checked.
  static uint32_t held(uint32_t unit, uint32_t kind, uint32_t id) {
    return disptest::kernel([&] {
      uint32_t n = 0;
      for (const ScalerFilterEntry& e : g_ovl_scaler_filters[unit][kind].entry) n += e.id == id;
      return n;
    });
  }
};

TEST_F(OvlScalerCoeff, AFourTapFivePhaseRecordOnUnit0IsResizedAndStoredAsKind29) {
  // This is the key of the resized set, not of the record. The record's 0x10408 describes 5 phases
  // of 4 taps; after the resize to 17 phases of 10 taps the entry is stored under 0x10A20, kind
  // 29.
  EXPECT_EQ(FindFilterSetSlot(0x10A20), 29u);
  steps::clear();
  const uint32_t offset = record(0x10408, 7);
  EXPECT_EQ(load(0, 1, offset), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("HfwVE_FilterChangeSize", &e));
  // From {5 phases, 4 taps, scale 1, 20} to the hardware's {17, 10, 1, 170}.
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 4), (std::vector<uint32_t>{5, 4, 1, 20}));
  EXPECT_EQ(std::vector<uint32_t>(e.words + 5, e.words + 9), (std::vector<uint32_t>{17, 10, 1, 170}));
  disptest::kernel([&] {
    const ScalerFilterSlot& slot = g_ovl_scaler_filters[0][29];
    EXPECT_EQ(slot.entry[OVL_FILTER_ENTRIES - 1].id, 7u) << "the highest-numbered free entry";
    EXPECT_EQ(slot.entry[OVL_FILTER_ENTRIES - 1].key, 0x10A20u);
    // Resampled: phase i repeats record row 4i / 16 in taps 3 to 6, the
    // other taps 0.
    for (uint32_t r = 0; r < 17; ++r) {
      for (uint32_t t = 0; t < 10; ++t) {
        // Four taps centred in ten leave three empty on each side. Phase 5 takes row 4 * 5 / 16 =
        // 1, so its taps 3 to 6 are 100 to 103; phase 15 still takes row 3, and phase 16 takes row
        // 4.
        const int16_t want = t >= 3 && t < 7 ? static_cast<int16_t>(100 * (4 * r / 16) + t - 3) : 0;
        EXPECT_EQ(slot.entry[OVL_FILTER_ENTRIES - 1].coef[r][t], want) << "phase " << r << " tap " << t;
      }
    }
    EXPECT_EQ(unit(0).ComputedFilter[1], 0) << "class 1: horizontal chroma takes the loaded set";
    return 0;
  });
  // The same id again reuses its entry; another id takes the next one down.
  EXPECT_EQ(load(0, 1, offset), 1u);
  EXPECT_EQ(held(0, 29, 7), 1u);
  EXPECT_EQ(load(0, 1, record(0x10408, 8)), 1u);
  EXPECT_EQ(disptest::kernel([] { return g_ovl_scaler_filters[0][29].entry[OVL_FILTER_ENTRIES - 2].id; }), 8u);
  // Removing: the id's entry is freed; a second removal finds nothing.
  EXPECT_EQ(load(0, 0, offset), 1u);
  EXPECT_EQ(held(0, 29, 7), 0u);
  EXPECT_EQ(load(0, 0, offset), 0u);
}

TEST_F(OvlScalerCoeff, AFullSizeRecordIsTakenAsItIsRowByRow) {
  steps::clear();
  uint32_t* w = nullptr;
  const uint32_t offset = record(0x00A20, 3, &w);  // 17 phases of 10 taps, class 0: kind 24
  EXPECT_EQ(load(0, 1, offset), 1u);
  // The record already has the hardware's 17 phases of 10 taps, so the resize step must not run.
  EXPECT_EQ(steps::count("HfwVE_FilterChangeSize"), 0u);
  disptest::kernel([&] {
    const ScalerFilterEntry& e = g_ovl_scaler_filters[0][24].entry[OVL_FILTER_ENTRIES - 1];
    EXPECT_EQ(e.key, 0x00A20u);
    EXPECT_EQ(e.coef[0][0], 0);
    // The last phase and tap, 100 * 16 + 9, show that the whole set was copied.
    EXPECT_EQ(e.coef[16][9], 1609);
    return 0;
  });
  // Id 0x1000 with word 322 set: every row is the last phase row.
  w[1] = 0x1000;
  w[322] = 1;
  // The header was changed in place, so the same offset now carries a new id. Id 3 still holds the
  // top entry, and this load goes one below it.
  EXPECT_EQ(load(0, 1, offset), 1u);
  disptest::kernel([&] {
    const ScalerFilterEntry& e = g_ovl_scaler_filters[0][24].entry[OVL_FILTER_ENTRIES - 2];
    EXPECT_EQ(e.id, 0x1000u);
    // 1603 is 100 * 16 + 3, tap 3 of row 16, now found in all 17 rows.
    for (uint32_t r = 0; r < 17; ++r) EXPECT_EQ(e.coef[r][3], 1603) << "row " << r;
    return 0;
  });
}

TEST_F(OvlScalerCoeff, FailuresReplyZeroAndKeepTheSlots) {
  // A failed resize, scripted and real (three taps do not centre in ten).
  steps::clear();
  // The scripted failure serves one call only. The 0x10308 load further down therefore fails by
  // itself: ten less three leaves seven taps, which cannot be split evenly.
  steps::answer_once("HfwVE_FilterChangeSize", 0);
  const std::vector<uint8_t> before = snapshot();
  EXPECT_EQ(load(0, 1, record(0x10408, 7)), 0u);
  EXPECT_EQ(held(0, 29, 7), 0u);
  EXPECT_EQ(load(0, 1, record(0x10308, 7)), 0u);
  EXPECT_EQ(held(0, 29, 7), 0u);
  // A key outside the table (class 5).
  EXPECT_EQ(load(0, 1, record(0x50A20, 7)), 0u);
  // A record that does not lie wholly in video memory, and a key whose rows
  // reach past the record.
  EXPECT_EQ(load(0, 1, 0xFFFFFFF0u), 0u);
  // Low byte 0x08 goes with 5 phases and 0x20 with 17, so 0x40 would mean 33. Those need 2 + 33 *
  // 10 = 332 words, more than the 323 of a record.
  EXPECT_EQ(load(0, 1, record(0x00A40, 7)), 0u);
  EXPECT_TRUE(snapshot() == before);
  // Sixteen ids fill a kind; a seventeenth finds no entry.
  for (uint32_t id = 1; id <= OVL_FILTER_ENTRIES; ++id) ASSERT_EQ(load(1, 1, record(0x00808, id)), 1u) << id;
  // The ids above start at 1 because 0 marks a free entry. They go to unit 1, whose slots are
  // separate from the unit 0 slots used before.
  EXPECT_EQ(load(1, 1, record(0x00808, 99)), 0u);
  // The reset frees them all with an empty reply.
  forget();
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_RESET_SCALER_COEFF), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload.size(), 0u);
  EXPECT_EQ(held(1, FindFilterSetSlot(0x00808), 0), OVL_FILTER_ENTRIES);
}

// ---- The other settings ------------------------------------------------------------------------

TEST_F(OvlWindow, AnamorphicOptionsAreTakenOnlyOnChipsThatScaleSo) {
  // The unit matters as well as the chip: 0x14865 takes the options on unit 0 but not on unit 1,
  // while 0x114865 takes them on unit 1. The bits above the low 16 therefore count too.
  struct Case {
    uint32_t chip, unit;
    bool taken;
  };
  // clang-format off
  const Case cases[] = {{0x4845, 0, false}, {0x4855, 0, true},   {0x14865, 0, true},  {0x14865, 1, false},
                        {0x114865, 1, true}, {0x4884, 2, true}, {0x4860, 0, false}};
  // clang-format on
  const uint32_t chip = disptest::kernel([&] { return info()->chip_id; });
  for (const Case& c : cases) {
    disptest::kernel([&] {
      info()->chip_id = c.chip;
      return 0;
    });
    // The reset restores the default 20, so a 25 left by an earlier case on the same unit cannot
    // pass for this one.
    ASSERT_EQ(parse_value(c.unit, ovlhki::OVL_HKI_RESET, 0), 0u);
    forget();
    EXPECT_EQ(parse(c.unit, ovlhki::OVL_HKI_SET_ANAMORPHIC_OPTION, {25, 35, 90, 1, 80, 2, 70}), 0u);
    // Taken or not, the request returns 0 and sends no notice, so only the stored option tells the
    // cases apart.
    EXPECT_TRUE(notices().empty());
    const uint32_t a0 = disptest::kernel([&] { return unit(c.unit).AnamorphicOptions[0]; });
    EXPECT_EQ(a0, c.taken ? 25u : 20u) << std::hex << "chip 0x" << c.chip << " unit " << c.unit;
  }
  disptest::kernel([&] {
    info()->chip_id = chip;
    return 0;
  });
}

TEST_F(OvlWindow, TheCursorGoesToDisplay0Only) {
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_CURSOR, {1, 2, 3}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.CursorRegs[0], 1u);
    EXPECT_EQ(g_ovlhki.CursorRegs[2], 3u);
    EXPECT_EQ(g_ovlhki.CursorUpdatePending, 1);
    // Clearing the mark by hand lets the check after the display 1 request show that it did not
    // raise it again.
    g_ovlhki.CursorUpdatePending = 0;
    return 0;
  });
  EXPECT_EQ(trace_count("OVL_HKI_SET_CURSOR on Display 0\n"), 1u);
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_SET_CURSOR, {9, 9, 9, 9}), 0u);
  EXPECT_EQ(trace_count("HW Cursor index sent in OVL_HKI_SET_CURSOR message exceeds number of HW Cursors supported"),
            1u);
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.CursorRegs[0], 1u);
    EXPECT_EQ(g_ovlhki.CursorUpdatePending, 0);
    // A damaged integrity word is reported.
    g_ovlhki.CursorIntegrity = 0;
    return 0;
  });
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_CURSOR, {4}), 0u);
  EXPECT_EQ(trace_count("HWCRegValues Integrity Check Failed"), 1u);
}

TEST_F(OvlWindow, ColourConverterCoefficientsNeedTenWordsAndAKnownKind) {
  // Word 0 is the kind, counted from 1: kind 2 lands in ColconCoef[1]. The other nine words keep
  // their payload index, so element 9 holds 19.
  std::vector<uint32_t> words10 = {2, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_WRITE_COLCON_COEFF, words10), 0u);
  EXPECT_EQ(trace_count("  Payload[9] = 19\n"), 1u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(1).ColconCoef[1][9], 19u);
    EXPECT_EQ(unit(1).ColconCoefCopy[1][9], 19u);
    return 0;
  });
  const std::vector<uint8_t> before = snapshot();
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_WRITE_COLCON_COEFF, {2, 1, 1, 1, 1, 1, 1, 1, 1}), OVL_BAD) << "nine words";
  // The payload keeps its full ten words, so this refusal can only come from the kind.
  words10[0] = 6;
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_WRITE_COLCON_COEFF, words10), OVL_BAD) << "kind 6";
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(OvlWindow, TheTwoTapPhaseGainIsOneReadModifyWriteOfItsField) {
  log_writes();
  // Word 0 selects the field and word 1 is the gain. 0x7F is cut to six bits, 0x3F, and for field
  // 1 it sits at bit 16, giving 0x3F0000. Unit 1's register is 0x1A1C and unit 0's is 0x121C.
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_SET_TWOTAP_PHASE_GAIN, {1, 0x7F}), 0u);
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_TWOTAP_PHASE_GAIN, {0, 0x25}), 0u);
  EXPECT_EQ(parse(2, ovlhki::OVL_HKI_SET_TWOTAP_PHASE_GAIN, {0, 0x25}), 0u) << "unit 2 has none";
  const std::vector<chip::display::DisplayWrite> w = writes(0x121C, 0x1A1C);
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (const chip::display::DisplayWrite& x : w) {
    // The mask keeps both six-bit gain fields and drops the register's other bits, whose values
    // this test does not fix.
    if (x.offset == 0x121C || x.offset == 0x1A1C) got.push_back({x.offset, x.stored & 0x003F003F});
  }
  // An exact list: one write for each of units 1 and 0, in request order, and none for unit 2.
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1A1C, 0x3F0000}, {0x121C, 0x25}}));
  forget();
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_GET_TWOTAP_PHASE_GAIN, {1}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  // The gain comes back as the register holds it, 0x3F, not the 0x7F that was sent.
  EXPECT_EQ(notices()[0].payload, (std::vector<uint32_t>{1, 0x3F}));
}

}  // namespace
}  // namespace ovlk

namespace ovlk {
namespace {

// The apply step: a surface shown without a live source is queued again on
// the unit's display list; a live source takes the change with its next
// picture; a disabled unit is left alone.
TEST_F(OvlWindow, TheApplyStepRequeuesTheSurfaceOrMarksALiveSourcesUnitChanged) {
  // In the 29-word surface payload, word 1 is the width, word 2 the height and word 3 the format.
  std::vector<uint32_t> surface(29, 0);
  surface[1] = 720;
  surface[2] = 480;
  surface[3] = 12;
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {0u << 24 | DLM_SOURCE_OVERLAY << 8}), 0u);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SEND_SURFACE, surface), 0u);
  const auto queued = [&] {
    return disptest::kernel([&] {
      uint32_t count = 0, fields = 0;
      HKI_GetDLMFullness(info(), 0, &count, &fields);
      return count;
    });
  };
  // The baseline is taken while the unit is still disabled. The later comparison therefore covers
  // whatever was queued since, the enable included.
  const uint32_t disabled = queued();
  disptest::kernel([&] {
    const tag_PICT_DESC& pic = words(0).SurfacePicture;
    // The picture points at the unit's own surface record, so that record has to stay in place
    // while the picture is in use.
    EXPECT_EQ(pic.surface, &words(0).Surface);
    EXPECT_EQ(pic.coded_width, 720);
    EXPECT_EQ(pic.display_height, 480);
    EXPECT_EQ(pic.display_format, 2) << "format 12 with colour-converter mode 0";
    EXPECT_EQ(words(0).ParametersChanged, 0u) << "disabled";
    return 0;
  });
  // Colour-converter mode 3 (immediate form): format code 4.
  ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_WRITE_COLCON_COEFF, 3), 0u);
  // The format moves from 2 to 4 without a new surface being sent: the converter request alone
  // rebuilds the picture description.
  EXPECT_EQ(disptest::kernel([&] { return words(0).SurfacePicture.display_format; }), 4);
  ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  // The engine's enable (a recorded step here) starts the list's processing.
  disptest::kernel([&] { return HKI_EnableOverlay(info(), 0, 1); });
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_SHARPNESS, {90, 80}), 0u);
  EXPECT_GT(queued(), disabled) << "the surface is queued again";
  EXPECT_EQ(disptest::kernel([&] { return words(0).ParametersChanged; }), 0u);
  // A live source: the unit's parameters are marked changed, except by the
  // scaler-coefficient requests, which act on a surface only.
  ASSERT_EQ(parse(2, ovlhki::OVL_HKI_SET_INDEX, {2u << 24 | DLM_SOURCE_CAPTURE << 8}), 0u);
  ASSERT_EQ(parse_value(2, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  // The selection is stored at once, as CoefSelect 3 shows, yet the change mark stays 0. The
  // background colour that follows is an ordinary setting and raises it.
  ASSERT_EQ(parse(2, ovlhki::OVL_HKI_SELECT_SCALER_COEFF, {3}), 0u);
  EXPECT_EQ(disptest::kernel([&] { return words(2).ParametersChanged; }), 0u);
  EXPECT_EQ(disptest::kernel([&] { return unit(2).CoefSelect; }), 3);
  ASSERT_EQ(parse(2, ovlhki::OVL_HKI_SET_BG_COLOUR, {16, 128, 128}), 0u);
  EXPECT_EQ(disptest::kernel([&] { return words(2).ParametersChanged; }), 1u);
}

TEST_F(OvlWindow, StoredSettingsAreAnsweredInTheirReplyForms) {
  // The last two words are sent as end positions and answered as sizes: 110 - 10 = 100 and 220 -
  // 20 = 200. The reply's word 0 is 0 even though BgWindowEnable is stored as 1.
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_BG_WINDOW, {1, 10, 20, 110, 220}), 0u);
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_SHARPNESS_EX1, {7, 8, 9}), 0u);
  // Only the low 16 bits are kept, so 0x12345 is answered as 0x2345.
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_FRACTION_CROP, {0x12345}), 0u);
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_OVERSCAN_CROP_PARAM, {1, 2, 3, 4}), 0u);
  // Offsets are signed: 0xFFFFFFFE is stored as -2. In the position offset below, 0x10006 is cut
  // to its low 16 bits, 6.
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_CROP_OFFSET, {0xFFFFFFFEu, 3}), 0u);
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_POSITION_OFFSET, {5, 0x10006}), 0u);
  struct Case {
    uint32_t op;
    std::vector<uint32_t> reply;
  };
  const Case cases[] = {
      {ovlhki::OVL_HKI_GET_BG_WINDOW, {0, 10, 20, 100, 200}},
      {ovlhki::OVL_HKI_GET_SHARPNESS_EX1, {7, 8, 9, 0}},
      {ovlhki::OVL_HKI_GET_FRACTION_CROP, {0x2345, 0, 0, 0, 0}},
      {ovlhki::OVL_HKI_GET_OVERSCAN_CROP_PARAM, {1, 2, 3, 4}},
      {ovlhki::OVL_HKI_GET_ANAMORPHIC_OPTION, {20, 30, 100, 0, 100, 0, 100}},
  };
  for (const Case& c : cases) {
    forget();
    EXPECT_EQ(parse(1, c.op), 0u);
    ASSERT_EQ(notices().size(), 1u) << c.op;
    EXPECT_EQ(notices()[0].payload, c.reply) << "opcode " << c.op;
  }
  disptest::kernel([&] {
    EXPECT_EQ(unit(1).BgWindowEnable, 1);
    // No set has been loaded for unit 1, so all three filters are still marked computed; loading a
    // class 1 set clears element 1, as the scaler test on unit 0 shows.
    EXPECT_EQ(std::vector<uint32_t>(unit(1).ComputedFilter, unit(1).ComputedFilter + 3),
              (std::vector<uint32_t>{1, 1, 1}));
    EXPECT_EQ(words(1).Window.CropOffset[0], -2);
    EXPECT_EQ(words(1).Window.PositionOffset[1], 6);
    EXPECT_EQ(unit(1).GeometryChange[0], 10);
    return 0;
  });
}

}  // namespace
}  // namespace ovlk
