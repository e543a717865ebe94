// The display interrupts' callback lists, the combined display's choice of
// the display that leads, the display-0 gamma reload and the snapshot
// reports, driven by display interrupts raised by hand while the rasters
// stand where the tests hold them.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/testing/wfrc_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

// The overlay engine's frame-rate compensation, recorded and run.
VYR_STANDIN(void, ovlhki_frc_compensate, (tag_HKD_DEVICE_INFO* info)) {
  // Noted before the real function runs, so a test can count the calls while the engine still
  // behaves as usual.
  steps::step("ovlhki_frc_compensate", info);
  VYR_REAL(ovlhki_frc_compensate)(info);
}

namespace disptest {
namespace {

// The calls of the test callbacks: (argument, list).
std::vector<std::pair<uint32_t, uint32_t>>& calls() {
  // Shared by all tests because the callbacks are plain functions without a fixture to write to;
  // SetUp clears it.
  static std::vector<std::pair<uint32_t, uint32_t>> c;
  return c;
}
void record(tag_HKD_DEVICE_INFO*, uint32_t argument, uint32_t list) { calls().push_back({argument, list}); }
// Takes its own entry out while run is still walking the list, which is the case the skipping test
// needs.
void remove_self(tag_HKD_DEVICE_INFO* info, uint32_t argument, uint32_t list) {
  calls().push_back({argument, list});
  hki_remove_vblank_callback(info, remove_self, argument, list);
}

class DispCallbacks : public DispBoard {
 protected:
  void SetUp() override {
    DispBoard::SetUp();
    calls().clear();
    // add refuses a list that is not enabled, so both displays are switched on before a test
    // registers anything.
    enable_vblank(0);
    enable_vblank(1);
  }
  uint32_t add(HkiDispCallback c, uint32_t argument, uint32_t list) {
    return kernel([&] { return hki_add_vblank_callback(info(), c, argument, list); });
  }
  uint32_t remove(HkiDispCallback c, uint32_t argument, uint32_t list) {
    return kernel([&] { return hki_remove_vblank_callback(info(), c, argument, list); });
  }
  // Arguments in slot order, which is the order of the calls.
  std::vector<uint32_t> arguments(uint32_t list) {
    std::vector<uint32_t> out;
    const tag_DISP_CALLBACK_LIST& l = g_hkd_disp.vblank[list];
    for (uint32_t i = 0; i < l.count; ++i) out.push_back(l.entries[i].argument);
    return out;
  }
  // Both displays 1024 lines with the phase reference at line 2: a
  // display's phase is its line. The rasters stand at the lines given.
  void lines(uint32_t line0, uint32_t line1) {
    // With a total of 1024 and ulYEnd 2, p is (line + 2 - 2) modulo 1024 and scaling by 1024/1024
    // changes nothing, so separations can be read straight off the two line numbers.
    for (uint32_t d = 0; d < 2; ++d) {
      g_hkd_disp.display[d].mode.uwVTotal = 1023;
      g_hkd_disp.display[d].mode.ulYEnd = 2;
    }
    chip::display::set_status(0x1028, line0 << 21);
    chip::display::set_status(0x1828, line1 << 21);
  }
};

TEST_F(DispCallbacks, AddingIsIdempotentTheTenthIsRefusedAndRemovingKeepsTheOrder) {
  // hkd_irq_vblank_handler is display 0's first entry.
  EXPECT_EQ(add(record, 1, 0), 0u);
  EXPECT_EQ(add(record, 1, 0), 0u) << "already present";
  // The handler already there plus one entry for the two adds.
  EXPECT_EQ(g_hkd_disp.vblank[0].count, 2u);
  // Seven more entries make nine, which fills the list.
  for (uint32_t a = 2; a <= 8; ++a) EXPECT_EQ(add(record, a, 0), 0u);
  EXPECT_EQ(add(record, 9, 0), DISP_BAD) << "a tenth";
  EXPECT_EQ(add(record, 9, 3), DISP_BAD) << "no list 3";
  EXPECT_EQ(add(nullptr, 9, 1), DISP_BAD);
  // Takes an entry from the middle, so 5 to 8 must each move down one slot.
  EXPECT_EQ(remove(record, 4, 0), 0u);
  EXPECT_EQ(arguments(0), (std::vector<uint32_t>{0, 1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(remove(record, 42, 0), 0u) << "not in the list";
  // An absent pair is no error, but a list number out of range is.
  EXPECT_EQ(remove(record, 1, 4), DISP_BAD);
  // A disabled list takes nothing.
  ASSERT_EQ(parse_value(1, DISP_HKI_ENABLE_VBLANK, 0), 0u);
  EXPECT_EQ(add(record, 1, 1), DISP_BAD);
}

TEST_F(DispCallbacks, ACallbackThatRemovesItselfSkipsItsSuccessorThisField) {
  ASSERT_EQ(add(remove_self, 1, 1), 0u);
  ASSERT_EQ(add(record, 2, 1), 0u);
  ASSERT_EQ(add(record, 3, 1), 0u);
  raise(DISP_VBLANK_BIT[1]);
  // Entry 1 removes itself from slot 0, entry 2 slides into that slot, and the loop goes on to
  // slot 1, where entry 3 now stands.
  EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {3, 1}}));
  calls().clear();
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}, {3, 1}}));
}

TEST_F(DispCallbacks, AtSeparation6To160TheCombinedDisplayMovesToDisplay1AtDisplay0sVblank) {
  ASSERT_EQ(add(record, 7, 2), 0u);
  struct Case {
    uint32_t line0, line1;  // separation = line0 - line1
    uint32_t current;
  } cases[] = {{505, 500, 0}, {506, 500, 1}, {660, 500, 1}, {663, 500, 1}, {665, 500, 0}, {504, 500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line0 - c.line1);
    lines(c.line0, c.line1);
    raise(DISP_VBLANK_BIT[0]);
    EXPECT_EQ(g_hkd_disp.combined.current, c.current);
  }
  EXPECT_NE(hkdtest::tap_text().find("Disp0 = 504 Disp1 = 500 ; DispToDispDistance = 4/1024"), std::string::npos);
  // Led by display 1, the combined list runs at display 1's vertical blank.
  lines(600, 500);
  // Separation 100 hands over to display 1 within this interrupt.
  raise(DISP_VBLANK_BIT[0]);
  ASSERT_EQ(g_hkd_disp.combined.current, 1u);
  // Drops the calls made while display 0 was leading in the cases above.
  calls().clear();
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_TRUE(calls().empty());
  // Without display 0's bit no separation is measured, so display 1 still leads and its blank runs
  // the list.
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{7, 2}}));
}

TEST_F(DispCallbacks, OutOfPhaseDisplaysAssertAfterTenFieldsWithCallbacks) {
  lines(800, 500);  // 300 apart: forced to display 0
  // With the combined list empty, its own out_of_phase is set back to 0 at each blank, so these
  // ten fields do not count towards the report.
  for (int i = 0; i < 10; ++i) raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(hkdtest::tap_count("The displays are out of phase; tearing may occur."), 0u) << "no callbacks";
  ASSERT_EQ(add(record, 1, 2), 0u);
  for (int i = 0; i < 9; ++i) raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(hkdtest::tap_count("The displays are out of phase; tearing may occur."), 0u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(hkdtest::tap_count("The displays are out of phase; tearing may occur."), 1u);
  // Brings the count from 10 to 521, whose low nine bits are 9; the next blank makes it 522 and
  // the low bits 10 again.
  for (int i = 0; i < 511; ++i) raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(hkdtest::tap_count("The displays are out of phase; tearing may occur."), 1u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(hkdtest::tap_count("The displays are out of phase; tearing may occur."), 2u) << "again 512 later";
}

TEST_F(DispCallbacks, InFrameRateConversionMode2TheCombinedListFollowsDisplay0Only) {
  ASSERT_EQ(add(record, 5, 2), 0u);
  // Separation 100 would make display 1 lead in another mode; here the list must stay with display
  // 0.
  lines(600, 500);
  ovltest::set_wfrc_mode(2);
  for (int i = 0; i < 3; ++i) {
    raise(DISP_VBLANK_BIT[0]);
    raise(DISP_VBLANK_BIT[1]);
  }
  // Six blanks, but three calls: those of display 1 went to the compensation.
  EXPECT_EQ(calls().size(), 3u);
  EXPECT_EQ(steps::count("ovlhki_frc_compensate"), 3u) << "at display 1's vertical blanks";
  // Back to a mode in which the combined list follows combined.current.
  ovltest::set_wfrc_mode(0);
}

TEST_F(DispCallbacks, VerticalLineListsRunTheirDisplayAndTheCombinedOneOfTheCurrentDisplay) {
  // Captures nothing, so it converts to a plain callback pointer. The added 100 tells its calls
  // from those of record.
  auto vline = [](tag_HKD_DEVICE_INFO*, uint32_t argument, uint32_t list) {
    calls().push_back({argument + 100, list});
  };
  ASSERT_EQ(kernel([&] { return hki_add_vline_callback(info(), vline, 0, 0); }), 0u);
  ASSERT_EQ(kernel([&] { return hki_add_vline_callback(info(), vline, 1, 1); }), 0u);
  ASSERT_EQ(kernel([&] { return hki_add_vline_callback(info(), vline, 2, 2); }), 0u);
  raise(DISP_VLINE_BIT[0] | DISP_VLINE_BIT[1]);
  // Both bits come in one interrupt. Display 0 leads, so the combined list runs between the two
  // displays' own lists.
  EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{100, 0}, {102, 2}, {101, 1}}));
  // Record 0 is the one combined record accepted, and lists end at 2.
  EXPECT_EQ(kernel([&] { return hki_init_cdisp(info(), 1); }), DISP_BAD);
  EXPECT_EQ(kernel([&] { return hki_init_vline_callback(info(), 3); }), DISP_BAD);
}

TEST_F(DispCallbacks, TheGammaReloadTakesThreeVblanksAndRetriesWhileTheLoaderIsBusy) {
  Timing t;
  t.mode = 46;  // HD component output, kind 4
  ASSERT_EQ(send_timing(0, t), 0u);
  ASSERT_EQ(parse(0, DISP_HKI_LOAD_GAMMA_LUT, {0x02}), 0u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x11C8) & 1u, 1u) << "the load starts";
  raise(DISP_VBLANK_BIT[0]);
  // Set after the second blank, since the third is the one that reads bit 31.
  chip::reg_poke(0x11C8, chip::reg_peek(0x11C8) | 1u << 31);  // the loader is busy
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_NE(hkdtest::tap_text().find("RELOAD"), std::string::npos);
  // Compared whole: bit 31 must be gone as well as bit 0 set.
  EXPECT_EQ(chip::reg_peek(0x11C8), 1u) << "started again";
  // The retry resumes at state 1, so one blank passes in waiting and the next one finishes the
  // load.
  raise(DISP_VBLANK_BIT[0]);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x11C8) & 1u, 0u);
  // The three fields together make 0x222: bits 0 and 1, bits 8 and 9 for kind 4, and bits 4 and 5.
  EXPECT_EQ(chip::reg_peek(0x10C8) & 0x3FFu, 2u | 2u << 8 | 2u << 4) << "selector 2, the kind-4 field, the second byte";
  EXPECT_EQ(g_hkd_disp.gamma_state, 0u);
  EXPECT_EQ(parse(1, DISP_HKI_LOAD_GAMMA_LUT, {1}), 0u);
  EXPECT_NE(hkdtest::tap_text().find("DISP_HKI_LOAD_GAMMA_LUT not supported for Display 1"), std::string::npos);
}

TEST_F(DispCallbacks, TheColourFieldCounterRunsAtEachVblank) {
  Timing t;
  t.mode = 58;  // a 625-line output: eight fields
  ASSERT_EQ(send_timing(1, t), 0u);
  ASSERT_EQ(parse_value(1, DISP_HKI_ENABLE_VBLANK, 0), 0u);
  enable_vblank(1);
  // Eleven steps with modulus 8: the eighth wraps to 0 and three more give 3.
  for (int i = 0; i < 11; ++i) raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(g_hkd_disp.display[1].colour_field_counter, 3u);
}

TEST_F(DispCallbacks, SnapshotNoticesComeEveryFreqFields) {
  ASSERT_EQ(parse(1, DISP_HKI_SET_CONFIG, {2}), 0u);
  ASSERT_EQ(parse(1, DISP_HKI_SET_SNAPSH_PARAM, {3}), 0u);
  // Clears what the set-up sent, so that the notices counted are those of the seven snapshots.
  forget();
  for (int i = 0; i < 7; ++i) raise(DISP_SNAPSHOT_BIT[1]);
  const std::vector<Sent> r = sent(DISP_NOTICE_SNAPSHOT);
  ASSERT_EQ(r.size(), 3u) << "fields 0, 3 and 6";
  EXPECT_EQ(r[0].word, disp_notice_word(1, 2, 16));
  // The report has a fixed length of 16 words; the handler leaves the second half zero.
  EXPECT_EQ(r[0].payload.size(), 16u);
  EXPECT_EQ(g_hkd_disp.display[1].snapshot.counter, 7u);
  ASSERT_EQ(parse(1, DISP_HKI_SET_SNAPSH_PARAM, {0}), 0u);
  // Freq 0 ends the display's turn before the increment, so the counter checked below is still 7.
  raise(DISP_SNAPSHOT_BIT[1]);
  EXPECT_NE(hkdtest::tap_text().find("snapshot_handler_local: pDispSnapshot->Freq = 0, div. by zero!!"),
            std::string::npos);
  EXPECT_EQ(g_hkd_disp.display[1].snapshot.counter, 7u);
}

}  // namespace
}  // namespace disptest
