// The display component's message parser: the timing record and what is
// derived from it, the per-display settings, the replies and forwarded
// requests, and a display field beyond the two displays.
#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "platform/chip/chip.h"

namespace disptest {
namespace {

// Feeds the parser message words and checks what comes out in three places: the shared display and
// genlock state, the chip's registers and the messages sent towards user space. A payload goes in
// through parse, a bare number in the length field through parse_value and a complete word through
// parse_word. The messages gather in sent() until forget() empties it, and the trace text is read
// with tap_text(). Steps within a test build on the state left by the ones before, so their order
// matters.
class DispParser : public DispBoard {};

TEST_F(DispParser, ATimingRecordOf30WordsIsRefusedAndTheOldOneKept) {
  Timing t;
  t.htotal = 864;
  t.vtotal = 625;
  t.interlaced = 1;
  t.y_start = 23;
  t.y_end = 310;
  t.mode = 58;
  t.dclk = 13500000;
  ASSERT_EQ(send_timing(0, t), 0u);
  // A copy, because the pointer leads to the live record and would otherwise be compared with
  // itself.
  const ModeInfo kept = *disp_mode_info(0);
  EXPECT_EQ(kept.uwHTotal, 863u);
  EXPECT_EQ(kept.uwVTotal, 624u);
  EXPECT_EQ(kept.uwYStart, 23u);
  EXPECT_EQ(kept.ulModeIndex, 58u);
  // The record's totals are one less than the real ones, so the divisor must add the one back:
  // 13,500,000 / 540,000 is 25.
  EXPECT_EQ(kept.ulRatePerFrame, 13500000u / (864u * 625u));
  EXPECT_EQ(kept.ulFieldPeriodUs, 864u * 625 / 2 * 1000 / 13500) << "20,000 us a 625/50 field";
  // The default timing differs from the one stored, so even a partly copied record would show in
  // the comparison.
  std::vector<uint32_t> w = crtc_words(Timing{});
  w.pop_back();
  EXPECT_EQ(parse(0, DISP_HKI_SEND_CRTC_INFO, w), DISP_BAD);
  EXPECT_EQ(std::memcmp(disp_mode_info(0), &kept, sizeof kept), 0) << "nothing stored";
  EXPECT_NE(hkdtest::tap_text().find("DISP_HKI_SEND_CRTC_INFO 863 624 1 0 23 0 310"), std::string::npos);
}

TEST_F(DispParser, APixelClockBelow500HzKeepsTheFieldPeriodAndThePullLimitIsClamped) {
  Timing t;
  ASSERT_EQ(send_timing(1, t), 0u);
  const uint32_t period = disp_mode_info(1)->ulFieldPeriodUs;
  // 858 x 525 is 450,450 dots, which at 27,000 kHz last 16,683 us after truncation. The default
  // timing is not interlaced, so nothing is halved.
  EXPECT_EQ(period, 858u * 525 * 1000 / 27000);
  // 499 Hz rounds to 0 kHz, and the parser then skips the division. The changed total tells a
  // stored record with an old period apart from a refused one.
  t.dclk = 499;
  t.htotal = 100;
  std::vector<uint32_t> w = crtc_words(t);
  // Word 27 must be nonzero for the limit in word 28 to be clamped. The three records try the
  // upper bound, the lower bound and no clamping.
  w[27] = 1;
  w[28] = 9000;
  ASSERT_EQ(parse(1, DISP_HKI_SEND_CRTC_INFO, w), 0u);
  EXPECT_EQ(disp_mode_info(1)->ulFieldPeriodUs, period);
  EXPECT_EQ(disp_mode_info(1)->uwHTotal, 99u) << "the record itself is stored";
  EXPECT_EQ(disp_mode_info(1)->ulPullLimit, 2500u);
  EXPECT_NE(hkdtest::tap_text().find("'HkiDispParseMsg: DCLKInKHz = 0, div. by zero!!'"), std::string::npos);
  w[28] = 1;
  ASSERT_EQ(parse(1, DISP_HKI_SEND_CRTC_INFO, w), 0u);
  EXPECT_EQ(disp_mode_info(1)->ulPullLimit, 2u);
  w[27] = 0;
  ASSERT_EQ(parse(1, DISP_HKI_SEND_CRTC_INFO, w), 0u);
  EXPECT_EQ(disp_mode_info(1)->ulPullLimit, 1u) << "not clamped without the synthesiser word";
}

// Mended: a display field of 2 to 15 named no display's state; the opcodes
// that keep per-display state answer 11 and change nothing.
TEST_F(DispParser, ADisplayFieldBeyondTheTwoDisplaysAnswers11AndChangesNothing) {
  // Both globals are copied whole, so a write to a field that no expectation names is caught as
  // well.
  const HkdDispState before = g_hkd_disp;
  const tag_GENLOCK_RECORD genlock_before[2] = {ovl_genlock[0], ovl_genlock[1]};
  struct Case {
    uint32_t opcode;
    std::vector<uint32_t> payload;
    uint32_t length_value;  // for the opcodes that read the length field
  };
  // clang-format off
  const Case cases[] = {
      {DISP_HKI_SET_CONFIG, {7}, 0},          {DISP_HKI_SET_CRC_PARAM, {3}, 0},
      {DISP_HKI_ENABLE_VBLANK, {}, 1},        {DISP_HKI_SEND_CRTC_INFO, crtc_words(Timing{}), 0},
      {DISP_HKI_VBI_PASS_THROUGH, {}, 1},     {DISP_HKI_SET_VBI_ENCODER, {8}, 0},
      {DISP_HKI_FLUSH_VBI_ENCODER + 2, {}, 0}, {DISP_HKI_ENABLE_GENLOCK, {0, 2, 1}, 0},
      {DISP_HKI_SET_ASPECT_RATIO, {3}, 0},    {DISP_HKI_SET_SNAPSH_PARAM, {4}, 0},
      {DISP_HKI_CLEAR_CONFIG, {7}, 0},        {DISP_HKI_GET_VBI_DATA_FORMAT, {}, 0},
      {DISP_HKI_CONFIG_VBI_ENCODER, {0x100000, 4096, 0}, 0},
      {DISP_HKI_INITIATE_VBLANK_CHANGE, {}, 0},
      {DISP_HKI_CGMS_ENCODE, std::vector<uint32_t>(10, 1), 0},
      {DISP_HKI_CGMS_SET_PARAM, {3, 1}, 0},   {DISP_HKI_SET_STC, {0x10002}, 0},
      {DISP_HKI_END_VBLANK_CHANGE, {}, 0},    {DISP_HKI_SET_SYNC, {5}, 0},
      {DISP_HKI_MODE_SET_REQUEST, {1, 2, 3}, 0},
      {DISP_HKI_ENABLE_FRC, {1}, 0},          {DISP_HKI_ENABLE_HDTV_DISPLAY_FLAG, {}, 9},
  };
  // clang-format on
  for (uint32_t display : {2u, 3u, 15u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "display " << display << " opcode " << c.opcode);
      // An empty payload selects the form that carries length_value in the length field; otherwise
      // the length is the number of payload words.
      const uint32_t r =
          c.payload.empty() ? parse_value(display, c.opcode, c.length_value) : parse(display, c.opcode, c.payload);
      EXPECT_EQ(r, DISP_BAD);
    }
  }
  EXPECT_EQ(std::memcmp(&g_hkd_disp, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(ovl_genlock, genlock_before, sizeof genlock_before), 0);
  // This includes the opcodes that normally reply, such as the VBI data format: refusal shows only
  // in the return value.
  EXPECT_TRUE(sent().empty()) << "no reply";
  // No refused change request may be left waiting for a vertical blank.
  EXPECT_EQ(g_hkd_device_state.vblank_substitute_state, 0u);
  // What keeps no per-display state still answers.
  EXPECT_EQ(parse_value(5, DISP_HKI_SET_GET_NABTS, 0), 0u);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].payload, std::vector<uint32_t>{38});
  // An opcode without a name skips the display check, so display 7 does not matter, and the
  // default case answers 0.
  EXPECT_EQ(parse_value(7, 99, 0), 0u) << "an undefined opcode";
}

TEST_F(DispParser, RepliesCarryTheRequestWordWithOnePayloadWord) {
  // These bits belong to neither the opcode, the display nor the length, so the reply must hand
  // them back untouched.
  const uint32_t slot = 3u << 27;
  ASSERT_EQ(parse_word(word(1, DISP_HKI_SET_GET_TELETEXT) | slot), 0u);
  // Asked before a capture index is set, so the parser answers all ones. The same question for
  // display 1 follows with a valid index.
  ASSERT_EQ(parse_word(word(0, DISP_HKI_GET_VBI_DATA_FORMAT) | slot), 0u);
  g_hkd_disp.display[1].capture_index = 1;
  vc_vbi_data_format[1] = 0x5A;
  ASSERT_EQ(parse_word(word(1, DISP_HKI_GET_VBI_DATA_FORMAT) | slot), 0u);
  const std::vector<Sent> r = sent();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].word, word(1, DISP_HKI_SET_GET_TELETEXT) | slot | 0x80000001u);
  EXPECT_EQ(r[0].payload, std::vector<uint32_t>{42});
  EXPECT_EQ(r[1].payload, std::vector<uint32_t>{0xFFFFFFFFu}) << "no capture index";
  EXPECT_EQ(r[2].payload, std::vector<uint32_t>{0x5Au});
  EXPECT_NE(hkdtest::tap_text().find("   Format 5a"), std::string::npos);
}

TEST_F(DispParser, EnablingAnEnabledVblankOnlyClearsTheQueuesAndTheSettledFlag) {
  enable_vblank(0);
  ASSERT_EQ(parse(0, DISP_HKI_CONFIG_VBI_ENCODER, {0x100000, 4096, 0}), 0u);
  // Set by hand, as is the settled flag, so that the second enable has something to clear.
  g_hkd_disp.display[0].vbi[0].primed = 1;
  ovl_genlock[0].vblank_settled = 1;
  auto extra = [](tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {};
  // A second entry beside the handler that the first enable registered. If the repeat emptied the
  // list, the count would no longer be 2.
  ASSERT_EQ(kernel([&] { return hki_add_vblank_callback(info(), extra, 7, 0); }), 0u);
  // A first enable writes 0xFFFF here, so a surviving 1 proves that the set-up branch was not
  // entered again.
  g_hkd_disp.display[0].resync_request = 1;
  enable_vblank(0);
  EXPECT_EQ(g_hkd_disp.display[0].vbi[0].primed, 0u);
  EXPECT_EQ(ovl_genlock[0].vblank_settled, 0u);
  EXPECT_EQ(g_hkd_disp.vblank[0].count, 2u) << "the lists are left";
  EXPECT_EQ(g_hkd_disp.display[0].resync_request, 1u);
  // Display 1's first enable empties the combined lists display 0 filled.
  ASSERT_EQ(kernel([&] { return hki_add_vblank_callback(info(), extra, 1, 2); }), 0u);
  // Both combined lists, index 2, get an entry, so the zero counts below are the work of display
  // 1's enable and not their starting state.
  ASSERT_EQ(kernel([&] { return hki_add_vline_callback(info(), extra, 1, 2); }), 0u);
  enable_vblank(1);
  EXPECT_EQ(g_hkd_disp.vblank[2].count, 0u);
  EXPECT_EQ(g_hkd_disp.vline[2].count, 0u);
  EXPECT_EQ(g_hkd_disp.vblank[0].count, 2u);
  // Bits 0 to 2 belong to display 0 and bits 25 to 27 to display 1. Enabling the second display
  // must add its bits and keep the first one's.
  EXPECT_EQ(chip::reg_peek(0xA28) & 0xE000007u, 0xE000007u) << "both displays' interrupts";
  // Off: its interrupts and its own lists go.
  ASSERT_EQ(parse_value(0, DISP_HKI_ENABLE_VBLANK, 0), 0u);
  EXPECT_EQ(g_hkd_disp.vblank[0].count, 0u);
  EXPECT_EQ(g_hkd_disp.vblank[0].enabled, 0u);
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x7u, 0u);
}

// The kind comes from the mode table: mode 54 gives 4 fields, 58 and 70 give 8, and 46 has no
// sequence.
TEST_F(DispParser, TheColourFieldSequenceFollowsTheModeKind) {
  struct Case {
    uint32_t mode;
    uint32_t enabled, modulus;
  } cases[] = {{54, 1, 4}, {58, 1, 8}, {70, 1, 8}, {46, 0, 0}};
  for (const Case& c : cases) {
    Timing t;
    t.mode = c.mode;
    // The timing goes in before the enable, which reads the stored mode once.
    ASSERT_EQ(send_timing(1, t), 0u);
    enable_vblank(1);
    EXPECT_EQ(g_hkd_disp.display[1].colour_field_enabled, c.enabled) << c.mode;
    EXPECT_EQ(g_hkd_disp.display[1].colour_field_modulus, c.modulus) << c.mode;
    // Without switching off, the next enable would find the list enabled and keep the modulus of
    // the previous mode.
    ASSERT_EQ(parse_value(1, DISP_HKI_ENABLE_VBLANK, 0), 0u);
  }
}

TEST_F(DispParser, AModeSetRequestGoesToUserSpaceOnlyWithForwardingOn) {
  std::vector<uint32_t> request(20);
  // Distinct values, so a shifted, repeated or cut copy cannot pass.
  for (uint32_t i = 0; i < 20; ++i) request[i] = 100 + i;
  ASSERT_EQ(parse(1, DISP_HKI_MODE_SET_REQUEST, request), 0u);
  EXPECT_TRUE(sent().empty()) << "dropped silently";
  ASSERT_EQ(parse(1, DISP_HKI_SET_CONFIG, {4}), 0u);
  ASSERT_EQ(parse(1, DISP_HKI_MODE_SET_REQUEST, request), 0u);
  ASSERT_EQ(sent().size(), 1u);
  // The low five bits of the word are 0x14, the 20 payload words, and the display number starts at
  // bit 17.
  EXPECT_EQ(sent()[0].word, 0x81200174u | 1u << 17);
  EXPECT_EQ(sent()[0].payload, request);
  // A shorter request goes out with the rest zero.
  ASSERT_EQ(parse(1, DISP_HKI_MODE_SET_REQUEST, {7, 8}), 0u);
  std::vector<uint32_t> two(20, 0);
  two[0] = 7;
  two[1] = 8;
  EXPECT_EQ(sent().back().payload, two);
  ASSERT_EQ(parse(1, DISP_HKI_CLEAR_CONFIG, {4}), 0u);
  // Removes the messages forwarded earlier, so the empty check speaks only for the request after
  // forwarding went off.
  forget();
  ASSERT_EQ(parse(1, DISP_HKI_MODE_SET_REQUEST, request), 0u);
  EXPECT_TRUE(sent().empty());
}

TEST_F(DispParser, SettingsOfTheGenlockRecordAndTheCopyGeneration) {
  // The old phase and the settled flag are planted so that the genlock message has something to
  // wipe.
  ovl_genlock[1].phase[3] = 9;
  ovl_genlock[1].vblank_settled = 1;
  // The words are the followed overlay, the enable value and the report flag. The 2 is stored as
  // it is, while the state machine is only told that it is nonzero.
  ASSERT_EQ(parse(1, DISP_HKI_ENABLE_GENLOCK, {1, 2, 0}), 0u);
  EXPECT_EQ(ovl_genlock[1].followed_overlay, 1u);
  EXPECT_EQ(ovl_genlock[1].enable, 2u);
  EXPECT_EQ(ovl_genlock[1].phase[3], 0u);
  EXPECT_EQ(ovl_genlock[1].vblank_settled, 0u);
  EXPECT_EQ(ovl_genlock[1].state, 1u) << "enabled: searching";
  ASSERT_EQ(parse(1, DISP_HKI_SET_STC, {0x00030002}), 0u);
  EXPECT_EQ(ovl_genlock[1].stc_select[0], 3u);
  EXPECT_EQ(ovl_genlock[1].stc_select[1], 2u);
  // Any nonzero word counts as on and is stored as 1.
  ASSERT_EQ(parse(1, DISP_HKI_ENABLE_FRC, {5}), 0u);
  EXPECT_EQ(ovl_genlock[1].frc_enabled, 1u);
  // The answer is 0 although nothing changes, so the return value alone cannot tell an ignored
  // kind from an accepted one.
  ASSERT_EQ(parse(0, DISP_HKI_CGMS_SET_PARAM, {2, 1}), 0u);
  EXPECT_EQ(g_hkd_disp.display[0].cgms.enable, 0u) << "only kind 3 is taken";
  ASSERT_EQ(parse(0, DISP_HKI_CGMS_SET_PARAM, {3, 1}), 0u);
  EXPECT_EQ(g_hkd_disp.display[0].cgms.enable, 1u);
  ASSERT_EQ(parse(0, DISP_HKI_SET_ASPECT_RATIO, {2}), 0u);
  EXPECT_EQ(g_hkd_disp.display[0].aspect_ratio, 2u);
  // The value travels in the five-bit length field and is stored without being reduced to 0 or 1.
  ASSERT_EQ(parse_value(0, DISP_HKI_ENABLE_HDTV_DISPLAY_FLAG, 21), 0u);
  EXPECT_EQ(g_hkd_disp.display[0].hdtv_display, 21u);
}

TEST_F(DispParser, TheVblankChangeOfDisplay0WaitsAndOfDisplay1IsAnsweredAtOnce) {
  const uint32_t request = word(1, DISP_HKI_INITIATE_VBLANK_CHANGE) | 2u << 27;
  ASSERT_EQ(parse_word(request), 0u);
  ASSERT_EQ(sent().size(), 1u);
  // The request had neither bit 31 nor a length, so clearing them for the empty reply gives the
  // same word back.
  EXPECT_EQ(sent()[0].word, request) << "the empty reply";
  EXPECT_NE(hkdtest::tap_text().find("DISP_HKI_INITIATE_VBLANK_CHANGE not supported for Display 1"), std::string::npos);
  forget();
  ovl_genlock[0].vblank_settled = 1;
  const uint32_t first = word(0, DISP_HKI_INITIATE_VBLANK_CHANGE) | 5u << 27;
  ASSERT_EQ(parse_word(first), 0u);
  EXPECT_TRUE(sent().empty()) << "answered at a vertical blank";
  EXPECT_EQ(g_hkd_device_state.vblank_substitute_state, 1u);
  // The word is kept whole, slot bits included, since the later answer is built from it.
  EXPECT_EQ(g_hkd_device_state.vblank_substitute_message, first);
  EXPECT_EQ(ovl_genlock[0].vblank_settled, 0u);
  // Ending the change sends nothing here; it withdraws the waiting request and marks the blank
  // settled.
  ASSERT_EQ(parse(0, DISP_HKI_END_VBLANK_CHANGE), 0u);
  EXPECT_EQ(g_hkd_device_state.vblank_substitute_state, 0u);
  EXPECT_EQ(ovl_genlock[0].vblank_settled, 1u);
}

TEST_F(DispParser, TheHdtvDisplayAndTheRequestedVerticalTotal) {
  // Starts the register at zero, so that bit 16 can only come from the message under test.
  chip::reg_write(0x50, 0);
  ASSERT_EQ(parse_value(0, DISP_HKI_ENABLE_HDTV_DISPLAY, 1), 0u);
  EXPECT_EQ(chip::reg_peek(0x1740) >> 31, 1u);
  EXPECT_EQ(chip::reg_peek(0x50) & 1u << 16, 1u << 16);
  ASSERT_EQ(parse_value(0, DISP_HKI_ENABLE_HDTV_DISPLAY, 0), 0u);
  EXPECT_EQ(chip::reg_peek(0x1740) >> 31, 0u);
  EXPECT_EQ(chip::reg_peek(0x50) & 1u << 16, 0u);
  // The output was switched off just above. The single payload word makes the length 1, and its
  // low bit switches the output on again.
  ASSERT_EQ(parse(0, DISP_HKI_SET_DISP0_VTOTAL, {1124}), 0u);
  EXPECT_EQ(g_hkd_disp.vtotal_request, 1124u);
  EXPECT_EQ(chip::reg_peek(0x1740) >> 31, 1u) << "and enabled as opcode 45 with the length bit";
  EXPECT_EQ(chip::reg_peek(0x1000) >> 16 & 0x7FF, 0u) << "the total waits for display 0's vsync";
}

TEST_F(DispParser, VbiPassThroughNeedsACaptureIndex) {
  // No valid capture index is set at the start, so the request is refused before the flag is
  // touched.
  EXPECT_EQ(parse_value(1, DISP_HKI_VBI_PASS_THROUGH, 1), DISP_BAD);
  EXPECT_EQ(g_hkd_disp.display[1].vbi_pass_through, 0u);
  g_hkd_disp.display[1].capture_index = 1;
  // Overlay 2 is put on display 1 and routed from capture 1, so that the display-list manager has
  // an overlay to which the pass-through applies.
  ovl_overlay_display[2] = 1;
  ASSERT_EQ(kernel([&] { return HKI_RouteDispList(info(), 2, DLM_SOURCE_CAPTURE, 1); }), 0u);
  ASSERT_EQ(parse_value(1, DISP_HKI_VBI_PASS_THROUGH, 1), 0u);
  EXPECT_EQ(g_hkd_disp.display[1].vbi_pass_through, 1u);
  EXPECT_EQ(g_hkd_disp.display[1].vbi_pass_rearm, 1u);
  EXPECT_EQ(g_hkd_dlm.overlay[2].vbi_passthrough, 1u) << "the display-list manager's pass-through";
  ASSERT_EQ(parse_value(1, DISP_HKI_VBI_PASS_THROUGH, 0), 0u);
  EXPECT_EQ(g_hkd_dlm.overlay[2].vbi_passthrough, 0u);
}

TEST_F(DispParser, ACrcOrSnapshotConfigurationSwitchesItsInterrupt) {
  Timing t;
  ASSERT_EQ(send_timing(1, t), 0u);
  // Vblank is not enabled in this test, so the interrupt bit comes from the CRC alone and has to
  // go when the CRC is cleared.
  ASSERT_EQ(parse(1, DISP_HKI_SET_CONFIG, {1}), 0u);
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x8000000u, 0x8000000u) << "display 1's vsync";
  ASSERT_EQ(parse(1, DISP_HKI_SET_CONFIG, {2}), 0u);
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x20000000u, 0x20000000u) << "its snapshot";
  EXPECT_EQ(g_hkd_disp.display[1].snapshot.Freq, 1u);
  EXPECT_EQ(chip::reg_peek(0x1858), 0x80000002u) << "the trigger: kind 2, no capture index";
  EXPECT_EQ(g_hkd_disp.display[1].config, 3u);
  // Sent after the snapshot bit, because setting that bit puts the period back to 1.
  ASSERT_EQ(parse(1, DISP_HKI_SET_SNAPSH_PARAM, {6}), 0u);
  EXPECT_EQ(g_hkd_disp.display[1].snapshot.Freq, 6u);
  // The word is split into bit 0 and the five bits above it, written by two calls; 0x3F fills
  // both, so the register's six bits all read one.
  ASSERT_EQ(parse(1, DISP_HKI_SET_CRC_PARAM, {0x3F}), 0u);
  EXPECT_EQ(chip::reg_peek(0x1874) >> 24 & 0x3F, 0x3Fu);
  ASSERT_EQ(parse(1, DISP_HKI_CLEAR_CONFIG, {3}), 0u);
  // The mask joins bit 27, the vsync, and bit 29, the snapshot: one message must drop both.
  EXPECT_EQ(chip::reg_peek(0xA28) & 0x28000000u, 0u);
  EXPECT_EQ(g_hkd_disp.display[1].config, 0u);
  EXPECT_EQ(g_hkd_disp.display[1].snapshot.enabled, 0u);
}

}  // namespace
}  // namespace disptest
