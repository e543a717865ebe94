// The overlay parser's deinterlace, noise-reduction and loopback requests:
// the deinterlace mode by chip, the user options, the loopback options'
// start, reconfiguration and stop (through the chip library's loopback
// entries where they send them), the debug options, the bound redirection,
// the refused NR values, the NR translation tables, the filter-set and
// polling copies and the motion-detector table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace ovlk {
namespace {

// Fixture for the deinterlace tests. It remembers the board's own chip id in SetUp, so a test may
// pose as another chip and TearDown puts the real id back. Request state goes in through parse()
// or the chip library and is then read inside disptest::kernel().
class OvlDeint : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the line
    // below would read the chip id of a board that did not come up.
    if (HasFatalFailure()) return;
    chip_ = disptest::kernel([&] { return info()->chip_id; });
  }
  void TearDown() override {
    // The id is restored before the base teardown runs, so that code sees the real chip and not
    // the one a test posed as.
    disptest::kernel([&] {
      info()->chip_id = chip_;
      return 0;
    });
    OvlBoard::TearDown();
  }
  void pose_as(uint32_t chip) {
    disptest::kernel([&] {
      info()->chip_id = chip;
      return 0;
    });
  }
  // The 30-word loopback options: enable, mode, size, offset, feature mask,
  // field count byte.
  std::vector<uint32_t> lb_options(uint8_t enable, uint32_t mode, uint32_t size, uint32_t offset, uint32_t mask,
                                   uint8_t fields = 3) {
    // Words that no parameter fills stay 0. The shift binds before the OR, so enable 1 gives word
    // 0 the value 0x0701: the enable in the low byte and option byte 0 in the next one.
    std::vector<uint32_t> w(30, 0);
    w[0] = enable | 0x07u << 8;  // the first option byte 7
    w[1] = mode;
    w[2] = size;
    w[3] = offset;
    // The field count sits in the top byte of word 7: 5 fields give 0x05000000, which the chip
    // library later reads back as option_b[7].
    w[7] = static_cast<uint32_t>(fields) << 24;
    w[29] = mask;
    return w;
  }
  // Takes the first payload word of the one notice expected since the last forget(), so a caller
  // has to call forget() before the request it examines. With no notice or an empty payload it
  // returns 0xFFFFFFFF, which matches neither the 0 nor the 1 that refused and accepted requests
  // answer. EXPECT is used because gtest's ASSERT macros cannot leave a function that returns a
  // value.
  uint32_t reply_word() {
    const std::vector<Notice> n = notices();
    EXPECT_EQ(n.size(), 1u);
    return n.empty() || n[0].payload.empty() ? 0xFFFFFFFFu : n[0].payload[0];
  }
  uint32_t chip_ = 0;
};

// ---- Deinterlace mode ----------------------------------------------------------------------

TEST_F(OvlDeint, SetDeinterlaceFollowsTheChipAndTheModeWord) {
  // One request word on one chip and the state it must leave. With bit 15 set, chip 0x14865 takes
  // the low bits as the mode: 0x8003 gives flag 1, mode 3 and words {5, 1, 3}. Chips 0x14884 and
  // 0x14872 keep the reset state, mode 6 with {3, 1, 3}. That differs from an explicit 0x8006,
  // whose last word is 1. Without bit 15, words 8 and 9 raise the override flag and 3 just clears
  // both flags.
  struct Case {
    uint32_t chip, w0;
    uint32_t flag, override_flag, mode;
    std::vector<uint32_t> words;
  };
  // clang-format off
  const Case cases[] = {
      {0x14884, 0x8003, 0, 0, 6, {3, 1, 3}},  // only the two flags cleared
      {0x14872, 0x8007, 0, 0, 6, {3, 1, 3}},
      {0x14865, 0x8003, 1, 0, 3, {5, 1, 3}},
      {0x14865, 0x8001, 1, 0, 1, {1, 1, 1}},
      {0x14865, 0x8002, 1, 0, 2, {2, 1, 1}},
      {0x14865, 0x8005, 1, 0, 5, {1, 1, 1}},
      {0x14865, 0x8006, 1, 0, 6, {3, 1, 1}},
      {0x14865, 0x8007, 1, 0, 7, {4, 1, 2}},
      {0x14865, 0x8004, 1, 0, 4, {0, 0, 0}},
      {0x14865, 8, 0, 1, 6, {3, 1, 3}},
      {0x14884, 9, 0, 1, 6, {3, 1, 3}},
      {0x14865, 3, 0, 0, 6, {3, 1, 3}},
  };
  // clang-format on
  for (const Case& c : cases) {
    pose_as(c.chip);
    // Every row starts from the reset state; otherwise the mode and words of the row before would
    // still be there for the rows that expect them untouched.
    ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_RESET, 0), 0u);
    disptest::kernel([&] {
      // Both flags are raised first, so an expected 0 shows that the request cleared them and not
      // that they had been 0 all along.
      words(0).DeintFlag[0] = words(0).DeintFlag[1] = 1;
      return 0;
    });
    // Drops whatever the reset produced, so the empty list below speaks for the deinterlace
    // request alone.
    forget();
    EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEINTERLACE, {c.w0}), 0u);
    EXPECT_TRUE(notices().empty()) << "no reply";
    disptest::kernel([&] {
      EXPECT_EQ(words(0).DeintFlag[0], c.flag) << std::hex << c.chip << " " << c.w0;
      EXPECT_EQ(words(0).DeintFlag[1], c.override_flag) << std::hex << c.chip << " " << c.w0;
      EXPECT_EQ(unit(0).DeintMode, c.mode);
      EXPECT_EQ(std::vector<uint32_t>(unit(0).DeintModeWords, unit(0).DeintModeWords + 3), c.words);
      // Words 8 and 9 both raise the override flag; the selector tells them apart, 1 for 8 and 0
      // for 9. Other rows leave it unchecked.
      if (c.w0 == 8 || c.w0 == 9) {
        EXPECT_EQ(unit(0).DeintOverrideSelector, c.w0 == 8 ? 1u : 0u);
      }
      return 0;
    });
  }
  // 32771 is 0x8003 in decimal. Two rows send it, one on 0x14884 and one on 0x14865, so the
  // payload is traced on the chip that ignores the mode as well.
  EXPECT_GE(trace_count("  Payload = 32771\n"), 2u);
}

// The loopback engine's copies of the request, which each picture takes:
// the flag word is the vertical multi-pass request, modes 8 and 9 bypass
// the deinterlacer with the parity their selector names.
TEST_F(OvlDeint, TheRequestReachesTheLoopbackEnginesMultiPassAndBypassWords) {
  struct Case {
    uint32_t chip, w0, multipass, bypass, parity;
  };
  // clang-format off
  const Case cases[] = {
      {0x14865, 0x8003, 1, 0, 0},
      {0x14884, 0x8003, 0, 0, 0},  // no multi-pass request on 0x4884
      {0x14865, 8, 0, 1, 1},
      {0x14865, 9, 0, 1, 0},
      {0x14865, 2, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // There is no reset between these rows, so each request has to clear what the one before left:
    // the second row takes back the multi-pass request of the first, 9 turns the parity of 8 from
    // 1 to 0, and 2 ends the bypass.
    pose_as(c.chip);
    ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEINTERLACE, {c.w0}), 0u);
    disptest::kernel([&] {
      EXPECT_EQ(g_vlb_device.VertMultiPassRequest[0], c.multipass) << std::hex << c.chip << " " << c.w0;
      EXPECT_EQ(g_vlb_device.DeintBypassRequest[0], c.bypass) << std::hex << c.chip << " " << c.w0;
      EXPECT_EQ(g_ovl_fd[0].BypassParity, c.parity) << std::hex << c.chip << " " << c.w0;
      return 0;
    });
  }
  // Bound: the partner's bypass goes with it, and is cleared with it.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {1}), 0u);
  // The request goes to unit 0, yet the checks look at index 1: binding makes both units carry the
  // same bypass and parity.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEINTERLACE, {8}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(g_vlb_device.DeintBypassRequest[1], 1u);
    EXPECT_EQ(g_ovl_fd[1].BypassParity, 1u);
    return 0;
  });
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEINTERLACE, {2}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(g_vlb_device.DeintBypassRequest[1], 0u);
    return 0;
  });
}

TEST_F(OvlDeint, ABoundUnitsOverrideFlagTakesItsPartnerAlong) {
  // The bind has to come first, since it is what makes a request to unit 0 change unit 1 too.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {1}), 0u);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEINTERLACE, {8}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).DeintFlag[1], 1u);
    EXPECT_EQ(words(1).DeintFlag[1], 1u);
    EXPECT_EQ(unit(1).DeintOverrideSelector, 1u);
    return 0;
  });
  // The mode table above expects 0x8003 to clear the override flag whether or not the chip takes
  // the mode, so this test needs no pose_as().
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEINTERLACE, {0x8003}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(1).DeintFlag[1], 0u) << "cleared on both";
    return 0;
  });
}

// ---- User options ----------------------------------------------------------------------------

TEST_F(OvlDeint, UserOptionsKeepTheirBitsAndReadBit19Live) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V1SCALE);
  ASSERT_NE(h, nullptr);
  // The word is 0x840D0005. Without bits 16 and 19 the first read must give 0x84040005: the other
  // bits come back as sent, while bit 19 is worked out at the time of the read and is 0 before a
  // picture is shown.
  const uint32_t v = 1u << 31 | 1u << 19 | 1u << 18 | 1u << 16 | 1u << 26 | 0x5;
  ASSERT_EQ(OvlHki_Send(h, HWL_OVL_V1SCALE, ovlhki::OVL_HKI_SET_USER_OPTIONS, 1, &v), 0);
  uint32_t got = 0;
  ASSERT_EQ(OvlHki_SendReceive(h, HWL_OVL_V1SCALE, ovlhki::OVL_HKI_GET_USER_OPTIONS, 0, nullptr, 1, &got), 0);
  EXPECT_EQ(got, v & ~(1u << 16) & ~(1u << 19)) << "bit 16 is a command, bit 19 the live status";
  disptest::kernel([&] {
    EXPECT_EQ(unit(1).ManualParameter, 1);
    EXPECT_EQ(unit(1).ManualParameterNibble, 5);
    EXPECT_EQ(words(1).UserOptionsNibble, 5u);
    EXPECT_EQ(std::vector<uint32_t>(unit(1).UserEnables, unit(1).UserEnables + 3), (std::vector<uint32_t>{1, 1, 0}));
    // A picture shown with word 19 clear on an enabled unit: bit 19 reads 1.
    static tag_PICT_DESC picture;
    // The picture is static because the window keeps its address after this lambda returns, and
    // the next query looks at it. Clearing it makes word 19 zero, the case in which bit 19 reads
    // 1.
    std::memset(&picture, 0, sizeof picture);
    words(1).Enabled = 1;
    words(1).Window.CurrentPicture = &picture;
    return 0;
  });
  ASSERT_EQ(OvlHki_SendReceive(h, HWL_OVL_V1SCALE, ovlhki::OVL_HKI_GET_USER_OPTIONS, 0, nullptr, 1, &got), 0);
  EXPECT_EQ(got & 1u << 19, 1u << 19);
  disptest::kernel([&] {
    // The picture and the enable stay as they were, so the status byte alone turns bit 19 back to
    // 0.
    words(1).Window.StatusByte = 1;
    return 0;
  });
  ASSERT_EQ(OvlHki_SendReceive(h, HWL_OVL_V1SCALE, ovlhki::OVL_HKI_GET_USER_OPTIONS, 0, nullptr, 1, &got), 0);
  EXPECT_EQ(got & 1u << 19, 0u);
  disptest::kernel([&] {
    // Takes back the hand-made state, so the unit goes to the teardown disabled and without a
    // pointer to the test's picture.
    words(1).Window.CurrentPicture = nullptr;
    words(1).Window.StatusByte = 0;
    words(1).Enabled = 0;
    return 0;
  });
}

// ---- Loopback options ------------------------------------------------------------------------

TEST_F(OvlDeint, LoopbackOptionsStartReadBackAndStopWithModeZero) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  HWL_HANDLE lb = nullptr;
  ASSERT_EQ(HwlOvl_LBOpen(h, &lb), 0);
  // Opening the loopback may have left notices, and reply_word() expects exactly one.
  forget();
  // Reply slot 0: the chip library's next waited request must not take this reply.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 2, 0x200000, 0x400000, 0x19, 5), 0), 0u);
  EXPECT_EQ(reply_word(), 1u);
  disptest::kernel([&] {
    const OvlhkiOverlayState& s = unit(0);
    EXPECT_EQ(s.LoopbackActive, 1);
    EXPECT_EQ(s.LoopbackMode, 2u);
    EXPECT_EQ(s.LoopbackBufferSize, 0x200000u);
    EXPECT_EQ(s.LoopbackBufferOffset, 0x400000u);
    EXPECT_EQ(s.LoopbackFieldCount, 5);
    EXPECT_EQ(s.LoopbackOptionByte[0], 7);
    // These values are not in the request. Starting the loopback sets them itself: the two times,
    // pass -1 for a run that has not begun, and the geometry change count of 10.
    EXPECT_EQ(s.MinPassTime, 400u);
    EXPECT_EQ(s.StallTimeout, 100000u);
    EXPECT_EQ(s.CurrentPass, -1);
    EXPECT_EQ(s.GeometryChange[0], 10);
    // Requested 0x19 is bits 0, 3 and 4; without bit 4, 0x09 is stored, and the chip library's
    // read below must return that and not the requested mask.
    EXPECT_EQ(s.LoopbackFeatureMask, 0x19u & ~0x10u) << "the board's chip drops feature bit 4";
    return 0;
  });
  // The chip library reads them back.
  OvlLBOptions o = {};
  ASSERT_EQ(HwlOvl_LBGetOptions(lb, &o), 0);
  EXPECT_EQ(o.enable, 1);
  EXPECT_EQ(o.mode1, 2u);
  EXPECT_EQ(o.option_a[0], 7);
  EXPECT_EQ(o.option_b[7], 5);
  EXPECT_EQ(o.features, 0x09u);
  // Mode 0 stops the loopback although the enable byte is 1.
  steps::clear();
  // Both low bits are set beforehand so that the stop has something to clear: bit 0 is the reader,
  // bit 1 the writer, and 3 must become 2.
  chip::reg_poke(0x1300, 0x3u);
  // The rest of the structure still holds what was read back, so the zero size and offset expected
  // below come from the stop itself.
  o.mode1 = 0;
  o.enable = 1;
  ASSERT_EQ(HwlOvl_SetLBOptions(lb, &o), 0);
  disptest::kernel([&] {
    const OvlhkiOverlayState& s = unit(0);
    EXPECT_EQ(s.LoopbackActive, 0);
    EXPECT_EQ(s.LoopbackShuttingDown, 1);
    EXPECT_EQ(s.LoopbackStopped, 1);
    EXPECT_EQ(s.LoopbackMode, 0u);
    EXPECT_EQ(s.LoopbackBufferSize, 0u);
    EXPECT_EQ(s.LoopbackBufferOffset, 0u);
    return 0;
  });
  EXPECT_EQ(chip::reg_peek(0x1300) & 0x3u, 0x2u) << "the loopback reader is stopped, the writer left";
  HwlOvl_LBClose(lb);
}

TEST_F(OvlDeint, ARestartWithTheSameBufferOnlyUpdatesModeAndMask) {
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 2, 0x1000, 0x2000, 0x1)), 0u);
  disptest::kernel([&] {
    // Plants run state that a fresh start would overwrite with -1 and 0, which makes it visible
    // whether the next request restarted the run.
    unit(0).CurrentPass = 5;
    unit(0).LoopbackRunCounters[0] = 9;
    return 0;
  });
  // Size and offset equal those of the first request, while the mode goes from 2 to 4 and the mask
  // from 1 to 3.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 4, 0x1000, 0x2000, 0x3)), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(0).LoopbackMode, 4u);
    EXPECT_EQ(unit(0).LoopbackFeatureMask, 0x3u);
    EXPECT_EQ(unit(0).CurrentPass, 5) << "the run state is left alone";
    EXPECT_EQ(unit(0).LoopbackRunCounters[0], 9u);
    return 0;
  });
  // Another size starts the run afresh.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 4, 0x3000, 0x2000, 0x3)), 0u);
  disptest::kernel([&] {
    // Only the size differs from the previous request, 0x3000 against 0x1000, and that is enough
    // to reset the pass and the run counters.
    EXPECT_EQ(unit(0).CurrentPass, -1);
    EXPECT_EQ(unit(0).LoopbackRunCounters[0], 0u);
    EXPECT_EQ(unit(0).LoopbackBufferSize, 0x3000u);
    return 0;
  });
}

TEST_F(OvlDeint, ADeinterlacingLoopbackOnChip4860NeedsABoundPair) {
  pose_as(0x14860);
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 2, 0x1000, 0x2000, 0x1)), 0u);
  // The refusal shows in the reply word, not in parse(), which returns 0 here as it does for the
  // accepted request below.
  EXPECT_EQ(reply_word(), 0u) << "not bound: refused";
  EXPECT_EQ(disptest::kernel([&] { return unit(0).LoopbackActive; }), 0);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {1}), 0u);
  forget();
  // Sent to unit 1 with mask 0x1. Bit 14 is clear, so the options stay on unit 1 and are not
  // passed to unit 0.
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 2, 0x1000, 0x2000, 0x1)), 0u);
  EXPECT_EQ(reply_word(), 1u);
  EXPECT_EQ(disptest::kernel([&] { return unit(1).LoopbackActive; }), 1);
}

TEST_F(OvlDeint, BoundUnitZerosRequestsActOnUnitOne) {
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {1}), 0u);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_NR, {8, 25}), 0u);
  disptest::kernel([&] {
    // Parameter 8 lands on unit 1, with its copy in override word 5, while unit 0 keeps its 17.
    // The GET that follows is redirected as well: it must answer 25.
    EXPECT_EQ(unit(1).Deint.NrParam[8], 25);
    EXPECT_EQ(unit(0).Deint.NrParam[8], 17);
    EXPECT_EQ(unit(1).Deint.NrOverride[5], 25) << "the override word of the curve step";
    return 0;
  });
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_GET_NR, {8}), 0u);
  EXPECT_EQ(reply_word(), 25u);
  // Unit 1's loopback options go to unit 0 when the new mask has bit 14.
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_LB_OPTIONS, lb_options(1, 2, 0x1000, 0x2000, 1u << 14)), 0u);
  // This redirection runs the other way, from unit 1 to unit 0, and depends on the mask of the
  // request being handled, not on one stored earlier.
  disptest::kernel([&] {
    EXPECT_EQ(unit(0).LoopbackActive, 1);
    EXPECT_EQ(unit(1).LoopbackActive, 0);
    return 0;
  });
  // The debug options of the bound pair: SERA words in their places.
  std::vector<uint32_t> dbg(30, 0);
  dbg[9] = 0x84;
  // Distinct values make a misplaced word show: k = 15 puts 115 in word 25, which must arrive in
  // Sera[44]. Word 26 packs four bytes, and its third from the low end, 3, goes to Sera[47].
  for (uint32_t k = 0; k < 16; ++k) dbg[10 + k] = 100 + k;
  dbg[26] = 0x04030201;
  dbg[27] = 53;
  dbg[28] = 54;
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DBG_OPTIONS, dbg), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(1).Deint.Sera[4], 0x84);
    EXPECT_EQ(unit(1).Deint.Sera[44], 115);
    EXPECT_EQ(unit(1).Deint.Sera[47], 3);
    EXPECT_EQ(unit(1).Deint.Sera[54], 54);
    return 0;
  });
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_GET_DBG_OPTIONS), 0u);
  ASSERT_EQ(notices().size(), 1u);
  std::vector<uint32_t> expect = dbg;
  // The whole 30-word block must survive the round trip, including the words left at 0.
  EXPECT_EQ(notices()[0].payload, expect);
  // Unbound, the debug options read zeros.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SERA_UNBIND), 0u);
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_GET_DBG_OPTIONS), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, std::vector<uint32_t>(30, 0));
}

// ---- Refused NR values ------------------------------------------------------------------------

TEST_F(OvlDeint, AutoLevelsAndStrengthsWithoutATableRowAreRefused) {
  // n counts from DEINT_IDX_NR, and result is what parse() returns: 11 for a refusal, 0 otherwise.
  // Parameter 49 refuses 0 and 5 but takes 4; parameters 50 and 68 take 711 and 0 respectively and
  // refuse 712. The value 0xFFFFFFFF would be -1 as a signed number, so it checks that a bound at
  // the top alone does not let it through.
  struct Case {
    uint32_t n;
    uint32_t value;
    uint32_t result;
  };
  // clang-format off
  const Case cases[] = {{49, 0, 11}, {49, 5, 11}, {49, 4, 0},      {50, 712, 11}, {50, 0xFFFFFFFF, 11},
                        {50, 711, 0}, {68, 712, 11}, {68, 0, 0}, {45, 7, 0}};
  // clang-format on
  for (const Case& c : cases) {
    // Read anew for each row, because accepted rows change the parameter and a refused one must
    // leave the value it found.
    const int32_t before = disptest::kernel([&] { return unit(0).Deint.NrParam[c.n]; });
    // Parameters 49, 50 and 68 have override words 1, 3 and 4. A refusal must leave that word
    // alone too, not just the parameter.
    const int32_t override_before = disptest::kernel([&] {
      return unit(0).Deint.NrOverride[c.n == 49 ? 1 : c.n == 50 ? 3 : c.n == 68 ? 4 : 0];
    });
    EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_ADVANCED_DEINT, {DEINT_IDX_NR + c.n, c.value}), c.result)
        << c.n << " " << c.value;
    disptest::kernel([&] {
      const int32_t want = c.result ? before : static_cast<int32_t>(c.value);
      EXPECT_EQ(unit(0).Deint.NrParam[c.n], want) << c.n << " " << c.value;
      if (c.result) {
        EXPECT_EQ(unit(0).Deint.NrOverride[c.n == 49 ? 1 : c.n == 50 ? 3 : 4], override_before);
      }
      return 0;
    });
  }
}

// ---- Tables in video memory ------------------------------------------------------------------

TEST_F(OvlDeint, ATranslationTableForLevelTwoChangesOnlyLevelTwo) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  HWL_HANDLE lb = nullptr;
  ASSERT_EQ(HwlOvl_LBOpen(h, &lb), 0);
  auto tables = [] {
    // Flattens all translation tables into one vector, so a single comparison also catches a write
    // to a row that should not have changed.
    return disptest::kernel([] {
      const auto* at = reinterpret_cast<const int32_t*>(g_nr_translation);
      return std::vector<int32_t>(at, at + sizeof g_nr_translation / 4);
    });
  };
  const std::vector<int32_t> before = tables();
  std::vector<int32_t> table(NR_TABLE_LEVELS);
  for (uint32_t i = 0; i < NR_TABLE_LEVELS; ++i) table[i] = static_cast<int32_t>(3 * i + 1);
  ASSERT_EQ(HwlOvl_LBNRNMSetTranslationTableEx2(lb, 2, table.data(), 0, HWL_OVL_NR_GAIN_MODE_Y), 0);
  std::vector<int32_t> want = before;
  // Rows are stored table by table and levels count from 1, so level 2 is row NR_TABLE_SD *
  // NR_AUTO_LEVELS + 1. In the same way level 4 below is + 3.
  std::copy(table.begin(), table.end(), want.begin() + (NR_TABLE_SD * NR_AUTO_LEVELS + 1) * NR_TABLE_LEVELS);
  EXPECT_EQ(tables(), want);
  // The HD chroma table's row likewise, through its own message.
  ASSERT_EQ(HwlOvl_LBNRNMSetTranslationTableEx2(lb, 4, table.data(), 1, HWL_OVL_NR_GAIN_MODE_UV), 0);
  std::copy(table.begin(), table.end(), want.begin() + (NR_TABLE_HD_UV * NR_AUTO_LEVELS + 3) * NR_TABLE_LEVELS);
  EXPECT_EQ(tables(), want);
  // A block of another level is ignored; one outside video memory is not read.
  uint8_t* at = nullptr;
  const uint32_t offset = video_block(kOvlNrTableBytes, &at);
  const int32_t level = 5;
  // The block begins with its level as a 32-bit number. Level 5 has no row, yet the request still
  // answers 1; the offset outside video memory is what answers 0.
  std::memcpy(at, &level, 4);
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD, {offset}, 0), 0u);
  EXPECT_EQ(reply_word(), 1u);
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD, {0xFFFFFF00u}, 0), 0u);
  EXPECT_EQ(reply_word(), 0u);
  EXPECT_EQ(tables(), want);
  HwlOvl_LBClose(lb);
}

TEST_F(OvlDeint, FilterSetsAndPollingValuesCopyWithinTheirTables) {
  uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  const uint32_t a = video_block(OVL_ASE_FILTER_SET_BYTES, &in);
  const uint32_t b = video_block(OVL_ASE_FILTER_SET_BYTES, &out);
  // The factor 7 is odd, so the bytes repeat only after 256 and a copy shifted by a few bytes
  // would not compare equal.
  for (uint32_t i = 0; i < OVL_ASE_FILTER_SET_BYTES; ++i) in[i] = static_cast<uint8_t>(i * 7 + 3);
  forget();
  // The words are the offset in video memory, the block and the direction.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_FILTER_SETS, {a, 1, 0}), 0u);
  EXPECT_EQ(reply_word(), 1u);
  forget();
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_GET_FILTER_SETS, {b, 1, 0}), 0u);
  EXPECT_EQ(reply_word(), 1u);
  EXPECT_EQ(std::memcmp(in, out, OVL_ASE_FILTER_SET_BYTES), 0);
  // Block or direction 2 lies outside the tables: nothing copied, 0.
  std::memset(out, 0xEE, 8);
  for (uint32_t op : {ovlhki::OVL_HKI_GET_FILTER_SETS, ovlhki::OVL_HKI_GET_VSNR_POLLINGVALUES,
                      ovlhki::OVL_HKI_GET_ASE_POLLINGVALUES}) {
    // One request with the block out of range and one with the direction out of range, so each
    // index is checked on its own. The 0xEE written beforehand shows that the output was left
    // alone.
    for (const std::vector<uint32_t>& bad : {std::vector<uint32_t>{b, 2, 0}, std::vector<uint32_t>{b, 0, 2}}) {
      forget();
      ASSERT_EQ(parse(0, op, bad), 0u);
      EXPECT_EQ(reply_word(), 0u) << op;
      EXPECT_EQ(out[0], 0xEE);
    }
  }
  disptest::kernel([] {
    // Each word gets its own value, so a swapped block, direction or word order would show in the
    // copies read below.
    VsnrPollingValues[1][1][0] = 0x1234;
    VsnrPollingValues[1][1][1] = 0x5678;
    AsePollingValues[0][1][0] = 0xABCD;
    return 0;
  });
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_GET_VSNR_POLLINGVALUES, {b, 1, 1}), 0u);
  uint32_t pair[2];
  std::memcpy(pair, out, 8);
  EXPECT_EQ(pair[0], 0x1234u);
  EXPECT_EQ(pair[1], 0x5678u);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_GET_ASE_POLLINGVALUES, {b, 0, 1}), 0u);
  std::memcpy(pair, out, 8);
  EXPECT_EQ(pair[0], 0xABCDu);
  // Two refused requests and one that copied make three: the trace line is printed for refused
  // requests as well.
  EXPECT_EQ(trace_count("OVL_HKI_GET_VSNR_POLLINGVALUES for Virtual 0 on Physical 0\n"), 3u);
}

TEST_F(OvlDeint, TheChipLibrarysFilterSetsAndMotionTableTravelThroughVideoMemory) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h, nullptr);
  // Two halves of 170 coefficients, 17 phases of up to 10 taps each. The first set uses 68 of its
  // half, the second fills its own.
  std::vector<int16_t> coefficients(2 * 17 * 10);
  // Runs from -300 to 1395, so the sign has to survive the trip through video memory too.
  for (size_t i = 0; i < coefficients.size(); ++i) coefficients[i] = static_cast<int16_t>(i * 5 - 300);
  OvlFilterSets sets = {};
  sets.count = 2;
  sets.set[0] = {0x0420, 7, coefficients.data(), 1};        // 17 phases of 4 taps
  sets.set[1] = {0x0A20, 9, coefficients.data() + 170, 0};  // 17 phases of 10 taps
  ASSERT_EQ(HwlOvl_SetFilterSets(h, 1, 1, &sets), 0);
  std::vector<int16_t> back(coefficients.size(), 0);
  OvlFilterSets got = {};
  // The caller provides the memory for the coefficients; the count, types and other fields are
  // filled in by the call.
  got.set[0].coefficients = back.data();
  got.set[1].coefficients = back.data() + 170;
  ASSERT_EQ(HwlOvl_GetFilterSets(h, 1, 1, &got), 0);
  EXPECT_EQ(got.count, 2);
  EXPECT_EQ(got.set[1].type, 0x0A20u);
  EXPECT_EQ(got.set[1].second, 9u);
  EXPECT_EQ(got.set[0].last, 1u);
  // Only the 17 * 4 coefficients of the first set are compared, since the rest of that half was
  // not part of it.
  for (uint32_t i = 0; i < 17 * 4; ++i) EXPECT_EQ(back[i], coefficients[i]) << i;
  for (uint32_t i = 170; i < 340; ++i) EXPECT_EQ(back[i], coefficients[i]) << i;
  // Another block and direction hold their own sets; block 2 is refused.
  OvlFilterSets other = {};
  ASSERT_EQ(HwlOvl_GetFilterSets(h, 0, 1, &other), 0);
  EXPECT_EQ(other.count, 0);
  EXPECT_NE(HwlOvl_GetFilterSets(h, 2, 0, &other), 0);
  // The motion detector's table reaches unit 0.
  std::vector<uint8_t> table(kOvlDeiLutBytes);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 31);
  ASSERT_EQ(HwlOvl_SetLBMotionDetectorDeiLut(h, table.data()), 0);
  // The call's success does not by itself show that unit 0 has the table, so the comparison waits
  // until after the fence.
  fence(h, HWL_OVL_V0SCALE);
  EXPECT_EQ(disptest::kernel([&] { return std::memcmp(unit(0).MotionDeintTable, table.data(), table.size()); }), 0);
}

TEST_F(OvlDeint, TheMotionDetectorTableIsCopiedIntoTheUnit) {
  uint8_t* at = nullptr;
  const uint32_t offset = video_block(DEINT_LUT_BYTES, &at);
  // The pattern starts with 0x5A, so a table still at zero could not pass the comparison.
  for (uint32_t i = 0; i < DEINT_LUT_BYTES; ++i) at[i] = static_cast<uint8_t>(i ^ 0x5A);
  ASSERT_EQ(parse(2, ovlhki::OVL_HKI_SET_DEI_LUT, {offset}), 0u);
  EXPECT_EQ(disptest::kernel([&] { return std::memcmp(unit(2).MotionDeintTable, at, DEINT_LUT_BYTES); }), 0);
  // Outside video memory nothing is read.
  ASSERT_EQ(parse(1, ovlhki::OVL_HKI_SET_DEI_LUT, {0xFFFFF000u}), 0u);
  EXPECT_EQ(disptest::kernel([&] { return unit(1).MotionDeintTable[0] + unit(1).MotionDeintTable[5123]; }), 0);
}

}  // namespace
}  // namespace ovlk
