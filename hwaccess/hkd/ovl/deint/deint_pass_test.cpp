// The deinterlacers' pass emission, field set-up, buffer allocator and
// pass builders on a host machine with the CPU held: templates turned into
// the records of a unit's pass ring, read back from the ring; the prints
// from the firmware's trace.
#include "hwaccess/hkd/ovl/deint/deint_finished.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/deint/testing/deint_pass_testing.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/steps/step_journal.h"

namespace {

using DeintPass = deinttest::DeintPass;

// ResetRegToDefault is more than a zero fill. It clears the taps, inputs, skew and extras, but
// puts rfv_VFIR_PRECISION back to 1, so a zeroed template is not the same as a reset one. The
// width of 720 and format 13 must survive, because builders set operation fields and rely on the
// geometry that is already there.
TEST_F(DeintPass, ResetRegToDefaultClearsTheOperationFieldsAndKeepsTheGeometry) {
  DeintPassTemplate& t = r_->Tmpl;
  field_template();
  t.FourTapCoef = 0x1234;
  t.InBuf[2] = 5;
  t.OpSkew = -2;
  t.Extra[2] = 1;
  t.rfv_VFIR_PRECISION = 0;
  EXPECT_EQ(ResetRegToDefault(r_), 1u);
  EXPECT_EQ(t.FourTapCoef, 0u);
  EXPECT_EQ(t.InBuf[2], 0u);
  EXPECT_EQ(t.OpSkew, 0);
  EXPECT_EQ(t.Extra[2], 0u);
  EXPECT_EQ(t.rfv_VFIR_PRECISION, 1);
  EXPECT_EQ(t.SrcWidth, 720) << "the geometry stays";
  EXPECT_EQ(t.rfv_SURFACE_FORMAT, 13);
  // Parameter 32 reads as 0 while 31 comes from the Hdmfd table, so a number past 31 is answered
  // without reading an entry.
  EXPECT_EQ(DeintHdmfdParam(s_, 32), 0);
  s_->Deint.Hdmfd[31] = 77;
  EXPECT_EQ(DeintHdmfdParam(s_, 31), 77);
}

TEST_F(DeintPass, ATemplateBecomesOnePassWithBasesFromTheBufferTable) {
  // The template holds buffer numbers, not addresses, and CreateDeintOp looks them up while
  // filling the record. Ends are inclusive: a width of 720 gives X_END 719 and 240 lines give
  // Y_END 239.
  field_template();
  DeintPassTemplate& t = r_->Tmpl;
  t.InBuf[0] = 3;
  t.InBuf[1] = 30;  // past the table: entry 0
  t.OutBuf = 7;
  t.PlaneSelect = 2;
  t.FourTapCoef = 0xFD1313FD;
  t.Name = 0x20424F42;
  // CreateDeintOp reads this word through the pointer and then zeroes it, so one start-of-vblank
  // request marks a single record. The word must outlive the calls that use the template, as the
  // pointer stays in the template and the second CreateDeintOp below meets it again.
  uint32_t vblank = 1;
  t.StartVblankFlag = &vblank;
  t.ReleaseDecoderWhenThisOpIsAccepted = 1;
  // Word 0 of the surface comes out as the record's vertical spacing, here 96.
  surface_.words[0] = 96;
  CreateDeintOp(r_);
  ASSERT_EQ(pending(), 1u);
  const LOOP_BACK_OP& p = last();
  EXPECT_EQ(p.rv_VID_BUF0_BASE_ADRS, r_->BufInfo[3].YBase);
  EXPECT_EQ(p.rv_VID_BUF1_BASE_ADRS, r_->BufInfo[0].YBase) << "buffer 30 is entry 0";
  EXPECT_EQ(p.rv_VLBW_BUF_OFFSET, r_->BufInfo[7].YBase);
  EXPECT_EQ(p.rfv_OV0_SOURCE_X_END, 719);
  EXPECT_EQ(p.rfv_OV0_SOURCE_Y_END, 239);
  EXPECT_EQ(p.SRC_PITCH_IN_BYTES, 768);
  EXPECT_EQ(p.rv_MPEG_BUF_VERT_SPACING, 96);
  EXPECT_EQ(p.DestWidth, 768) << "format 13: the output pitch";
  EXPECT_EQ(p.DestHeight, 240);
  EXPECT_EQ(p.rfv_VLBW_DISABLE_P23, 1);
  EXPECT_EQ(p.rfv_VLBW_DISABLE_P1, 0);
  for (uint32_t c : {p.rv_OV0_FOUR_TAP_COEF_0, p.rv_OV0_FOUR_TAP_COEF_2, p.rv_OV0_FOUR_TAP_COEF_4})
    EXPECT_EQ(c, 0xFD1313FDu);
  EXPECT_EQ(p.PassHRatio, 0x1000u);
  EXPECT_EQ(p.rfv_OV0_CHOOSE_BUF_ACTV, 1);
  EXPECT_EQ(p.rfv_MPEG_SW_CNTRL_MODE, 1);
  EXPECT_EQ(p.FieldPolarityOfDispBuffer, 2);
  EXPECT_EQ(p.Name, 0x20424F42u);
  EXPECT_EQ(p.bStartVblank, 1u);
  // Both one-shot requests are used up by the emission: the caller's vblank word and the
  // template's release flag are 0 afterwards. If either stayed set, the next pass from this
  // template would carry the request again.
  EXPECT_EQ(vblank, 0u) << "the caller's start-of-vblank word is taken";
  EXPECT_EQ(p.ReleaseDecoderWhenThisOpIsAccepted, 1u);
  EXPECT_EQ(t.ReleaseDecoderWhenThisOpIsAccepted, 0u);
  EXPECT_EQ(t.rfv_OV0_SOURCE_X_END, 719) << "the emitted end goes back into the template";
  EXPECT_EQ(r_->PassNo, 1u);
  // Custom addresses are copied as they stand.
  t.CustomAddresses = 1;
  // As a buffer number this value would be past the table and fall back to entry 0. With
  // CustomAddresses set there is no lookup and no range check, so whoever sets the flag must also
  // supply real addresses.
  t.InBuf[0] = 0x00345600;
  CreateDeintOp(r_);
  EXPECT_EQ(last().rv_VID_BUF0_BASE_ADRS, 0x00345600u);
}

TEST_F(DeintPass, AFullRingKeepsTheLumaRecordRefusesTheChromaOneAndShutsDownOnce) {
  field_template();
  // Write minus read gives 132 - 5 = 127 waiting records in a ring that takes 128. The luma record
  // fills the last place and the chroma record of the same call finds none, so one template can be
  // left half emitted.
  s_->VLBTableWrite = 127 + 5;
  s_->VLBTableRead = 5;
  r_->Tmpl.PlaneSelect = 1;
  r_->Tmpl.OutBuf = 2;
  CreateDeintOp(r_);
  EXPECT_EQ(pending(), 128u) << "the luma record is emitted";
  EXPECT_EQ(last().rv_VLBW_BUF_OFFSET, r_->BufInfo[2].YBase);
  EXPECT_EQ(r_->DeiShutdown, 1u);
  // The refused chroma record still counts as a pass, which is why the shutdown print says 2
  // although one record was added.
  EXPECT_EQ(r_->PassNo, 2u);
  CreateDeintOp(r_);
  EXPECT_EQ(pending(), 128u);
  EXPECT_EQ(hkdtest::tap_count("DEI SHUTDOWN @ 2"), 1u);
  EXPECT_EQ(hkdtest::tap_count("DEI SHUTDOWN"), 1u) << "printed once";
  EXPECT_EQ(hkdtest::tap_count("VLB_List is full, can't add new entries to it."), 2u);
  // With room again but shut down, nothing is emitted until a pass restarts.
  s_->VLBTableRead = s_->VLBTableWrite;
  CreateDeintOp(r_);
  EXPECT_EQ(pending(), 0u);
}

// PlaneSelect 1 makes two records from one template, luma first. The chroma twin keeps the buffer
// numbers but takes their UVBase, and halves the lines: 240 become 120, with Y_END 119.
TEST_F(DeintPass, ALumaAndChromaTemplateEmitsTheChromaTwin) {
  field_template();
  r_->Tmpl.PlaneSelect = 1;
  r_->Tmpl.InBuf[0] = 4;
  r_->Tmpl.OutBuf = 5;
  uint32_t vblank = 1;
  r_->Tmpl.StartVblankFlag = &vblank;
  CreateDeintOp(r_);
  ASSERT_EQ(pending(), 2u);
  const LOOP_BACK_OP& y = pass(0);
  const LOOP_BACK_OP& uv = pass(1);
  EXPECT_EQ(y.rfv_VLBW_DISABLE_P23, 1);
  EXPECT_EQ(y.rv_VID_BUF0_BASE_ADRS, r_->BufInfo[4].YBase);
  EXPECT_EQ(uv.rv_VID_BUF0_BASE_ADRS, r_->BufInfo[4].UVBase);
  EXPECT_EQ(uv.rv_VLBW_BUF_OFFSET, r_->BufInfo[5].UVBase);
  EXPECT_EQ(uv.rfv_VLBW_DISABLE_P23, 1) << "format 13";
  EXPECT_EQ(uv.rfv_VLBW_DISABLE_P1, 0);
  EXPECT_EQ(uv.rfv_VLBW_HEIGHT, 120);
  EXPECT_EQ(uv.DestHeight, 120);
  EXPECT_EQ(uv.rfv_OV0_SOURCE_Y_END, 119);
  // The luma record takes the vblank word and zeroes it, so the chroma twin finds 0 and does not
  // wait for a second start of vblank.
  EXPECT_EQ(y.bStartVblank, 1u);
  EXPECT_EQ(uv.bStartVblank, 0u);
  EXPECT_EQ(r_->PassNo, 2u);
}

// Folding reads several short lines as one long line, so that pitch and width grow by the factor
// by which the line count falls. For 240 lines the factor is 4: pitch 720 * 4 = 2880, width 360 *
// 4 = 1440 with X_END 1439, and 240 / 4 = 60 lines. For 242 the factor is 2, since 121 is odd and
// cannot be halved again.
TEST_F(DeintPass, LineFoldingPacksLinesWhereTheLineBufferTakesThem) {
  struct Case {
    uint16_t height;
    uint8_t skip;
    uint32_t pitch, x_end, lines;
  };
  // P 720, L 1440, W 360: two lines more at H 240, one at 242, none with skipped lines.
  const Case cases[] = {{240, 0, 2880, 1439, 60}, {242, 0, 1440, 719, 121}, {240, 1, 720, 359, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // CreateDeintOp writes the emitted source end back into the template, so the geometry is set
    // afresh for each case instead of being carried over from the one before.
    DeintPassTemplate& t = r_->Tmpl;
    t.rfv_SURFACE_FORMAT = 12;
    t.SRC_PITCH_IN_BYTES = 720;
    t.SrcWidth = 360;
    t.rfv_VLBW_HEIGHT = c.height;
    t.SrcLines = c.height;
    t.SrcLineScale = 1;
    t.rv_VLBW_PITCH = 720;
    t.rfv_OV0_SKIP_LINES = c.skip;
    t.LineFold = 1;
    CreateDeintOp(r_);
    const LOOP_BACK_OP& p = last();
    EXPECT_EQ(p.SRC_PITCH_IN_BYTES, c.pitch);
    EXPECT_EQ(p.rfv_OV0_SOURCE_X_END, c.x_end);
    EXPECT_EQ(p.rfv_VLBW_HEIGHT, c.lines);
    EXPECT_EQ(p.rv_VLBW_PITCH, c.pitch) << "the output pitch folds as the source's";
  }
}

// There are two ways to read woven fields. With WeaveSplit the two fields of each input become
// separate inputs: the second starts one pitch (768) further on, and the pitch doubles to 1536 to
// step over the other field's lines. The vertical spacing is then 0 and the ordinary weave bit is
// off, since the four-field weave replaces it.
TEST_F(DeintPass, AWovenFormat13PassSplitsItsFieldsOrBecomesFormat11) {
  field_template();
  DeintPassTemplate& t = r_->Tmpl;
  t.Weave = 1;
  t.WeaveSplit = 1;
  t.InBuf[0] = 1;
  t.InBuf[1] = 2;
  CreateDeintOp(r_);
  const LOOP_BACK_OP& split = last();
  EXPECT_EQ(split.rfv_VC_WEAVE_FOUR_FIELDS, 1);
  EXPECT_EQ(split.rfv_MPEG_BUF_WEAVE_ON, 0);
  EXPECT_EQ(split.rv_VID_BUF2_BASE_ADRS, r_->BufInfo[1].YBase + 768);
  EXPECT_EQ(split.rv_VID_BUF3_BASE_ADRS, r_->BufInfo[2].YBase + 768);
  EXPECT_EQ(split.SRC_PITCH_IN_BYTES, 2 * 768);
  EXPECT_EQ(split.rv_MPEG_BUF_VERT_SPACING, 0);
  // Without the split, the pass changes format from 13 to 11 and halves the width from 720 to 360,
  // so X_END is 359. P23 stays enabled here, where an ordinary format 13 record has it disabled.
  t.WeaveSplit = 0;
  t.ChromaLayout = 2;
  t.PlaneSelect = 2;
  CreateDeintOp(r_);
  const LOOP_BACK_OP& woven = last();
  EXPECT_EQ(woven.rfv_SURFACE_FORMAT, 11);
  EXPECT_EQ(woven.rfv_OV0_SOURCE_X_END, 359) << "the width is halved";
  EXPECT_EQ(woven.rfv_VLBW_DISABLE_P23, 0) << "one pass for both planes";
  EXPECT_EQ(woven.rfv_MPEG_BUF_WEAVE_ON, 1);
}

// The same template is emitted twice to show that the feature mask decides. Without the bit the
// SERA fields are dropped silently and the record holds 0, so a builder may fill them on any unit.
// With bit 11 they are copied and the line buffer set-up step runs once.
TEST_F(DeintPass, ExtendedUnitsTakeTheSeraFieldsIntoTheLastRecord) {
  field_template();
  DeintPassTemplate& t = r_->Tmpl;
  t.rfv_SRA_OP_SEL = 3;
  t.OpSkew = -2;
  t.rfv_OV0_REQ_INTERVAL = 9;
  CreateDeintOp(r_);
  EXPECT_EQ(last().rfv_SRA_OP_SEL, 0) << "not an extended unit";
  EXPECT_EQ(steps::count("AutoSetOverlayLineBuffer"), 0u);
  s_->LoopbackFeatureMask = 1u << 11;
  CreateDeintOp(r_);
  EXPECT_EQ(last().rfv_SRA_OP_SEL, 3);
  EXPECT_EQ(last().OpSkew, -2);
  EXPECT_EQ(last().rfv_VLBW_DISABLE_P23, 1);
  EXPECT_EQ(last().rfv_OV0_REQ_INTERVAL, 9u);
  EXPECT_EQ(steps::count("AutoSetOverlayLineBuffer"), 1u);
}

// ---- Field set-up and eligibility ----

TEST_F(DeintPass, A720By240Format12FieldSuitsTheFieldDeinterlacersOnly) {
  // Word 3 of the surface is its format. Format 12 passes the three field deinterlacers tried here
  // and is what makes HDMFDIsFDCompatible refuse.
  surface_.words[3] = 12;
  OvlFieldDescriptor fd{};
  fd.Picture.display_width = 720;
  fd.Picture.display_height = 240;
  fd.Picture.surface = &surface_;
  r_->MaxWidth = 768;
  r_->MaxHeight = 480;
  fd.Picture.nFieldSequenceLength = 1;
  fd.Picture.nFieldSequence = 1;  // a top field
  EXPECT_EQ(ThreeFieldIsFDCompatible(s_, &fd), 1u);
  // The check also fills in the window as a side effect. A field's 240 lines are stored as 480
  // frame lines, and it is this figure that is compared with MaxHeight: 480 fits a limit of 480
  // and fails one of 476.
  EXPECT_EQ(r_->WinHeight, 480) << "a field's lines in frame lines";
  EXPECT_EQ(r_->SrcIsFrame, 0u);
  EXPECT_EQ(Sera3IsFDCompatible(s_, &fd), 1u);
  EXPECT_EQ(NRHDIsFDCompatible(s_, &fd), 1u);
  EXPECT_EQ(HDMFDIsFDCompatible(s_, &fd), 0u) << "format 12";
  EXPECT_EQ(NRProgressiveIsFDCompatible(s_, &fd), 0u) << "a field";
  EXPECT_EQ(hkdtest::tap_count("HDMFDIsFDCompatible = FALSE."), 1u);
  EXPECT_EQ(hkdtest::tap_count("NRProgressiveIsFDCompatible = FALSE."), 1u);
  // Two prints in all means that the three checks which passed printed nothing.
  EXPECT_EQ(hkdtest::tap_count("= FALSE."), 2u);
  r_->MaxHeight = 476;
  EXPECT_EQ(ThreeFieldIsFDCompatible(s_, &fd), 0u) << "taller than the capability";
}

TEST_F(DeintPass, TheClipCutsTheOffsetBackSoTheWindowFits) {
  // Bit 1 of parameter 4 turns the clip on here, with parameter 7 as the width and parameter 9 as
  // the left offset. Cutting 720 to 704 leaves 720 - 704 = 16 spare pixels, so a wish for 40 is
  // cut to 16, while the 10 asked for further down fits and is kept.
  r_->Sera[4] = 1 << 1;
  r_->Sera[7] = 704;
  r_->Sera[9] = 40;
  r_->WinWidth = 720;
  r_->WinHeight = 481;
  r_->WinTop = 3;
  DeintClipSourceWindow(r_);
  EXPECT_EQ(r_->WinWidth, 704);
  EXPECT_EQ(r_->WinLeft, 16);
  // The top goes down to an even line, from 3 to 2, and the height grows from 481 to 482. The
  // bottom edge stays where it was: 3 + 481 = 484 = 2 + 482.
  EXPECT_EQ(r_->WinTop, 2);
  EXPECT_EQ(r_->WinHeight, 482);
  r_->Sera[9] = 10;
  r_->WinWidth = 720;
  r_->WinLeft = 0;
  DeintClipSourceWindow(r_);
  EXPECT_EQ(r_->WinLeft, 10);
}

TEST_F(DeintPass, TheMinimumWindowDerivesParameters32To36) {
  struct Case {
    int32_t m, p32, p33, p34, p36;
  };
  // Parameters 34 and 36 turn on the distance of m from 32. At m = 32 they are 0x202000 and
  // 0x3F3F00. Below that, the low byte grows: m = 8 gives 32 - 8 = 24 and twice that, 48. Above
  // it, the second byte shrinks: m = 40 is 8 over, so 32 - 8 = 24 and 63 - 8 = 55.
  const Case cases[] = {{8, 4, 231, 0x202000 + 24, 0x3F3F00 + 48},
                        {40, 38, 135, 0x200000 + 24 * 256, 0x3F0000 + 55 * 256},
                        {32, 38, 160, 0x202000, 0x3F3F00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    r_->Sera[29] = c.m;
    // The derived values of parameter 32, 4 and 38, are both even. Deriving them therefore does
    // not set the bit 0 that would keep them, and a later change of parameter 29 still takes
    // effect.
    r_->Sera[32] = 0;
    DeintUpdateModeFlags(r_, DEINT_KIND_SERA3);
    EXPECT_EQ(r_->Sera[32], c.p32);
    EXPECT_EQ(r_->Sera[33], c.p33);
    EXPECT_EQ(r_->Sera[34], c.p34);
    EXPECT_EQ(r_->Sera[35], 0x202020);
    EXPECT_EQ(r_->Sera[36], c.p36);
  }
  r_->Sera[32] = 1;
  // Parameter 29 is still 32 from the last case, so a new derivation would put 160 here. The 5
  // that remains shows that none was made.
  r_->Sera[33] = 5;
  DeintUpdateModeFlags(r_, DEINT_KIND_SERA3);
  EXPECT_EQ(r_->Sera[33], 5) << "bit 0 of parameter 32 keeps them";
}

// The return value does not report every change of the flags. It is 1 when bit 12 arrives, but 0
// when the progressive kind puts bit 2 back and the flags go from 0x10C8 to 0x10CC. A caller that
// needs to know about the other bits has to compare DeintFlags itself.
TEST_F(DeintPass, TheModeFlagsFollowTheFeatureBitsAndReportAChange) {
  r_->Sera[0] = 0;
  EXPECT_EQ(DeintUpdateModeFlags(r_, DEINT_KIND_SERA3), 0u);
  EXPECT_EQ(r_->DeintFlags, 0xC4u);
  EXPECT_EQ(r_->MotionDecay, 30u);
  EXPECT_EQ(r_->MaxWidth, 768u);
  EXPECT_EQ(r_->MaxHeight, 480u);
  EXPECT_EQ(r_->HistoryDistance, 4);
  s_->LoopbackFeatureMask = (1u << 1) | (1u << 6);
  EXPECT_EQ(DeintUpdateModeFlags(r_, DEINT_KIND_SERA3), 1u) << "bit 12 came";
  EXPECT_EQ(r_->DeintFlags, (0xCCu & ~4u) | 0x1000u);
  EXPECT_EQ(r_->TemporalAverage, 0u);
  EXPECT_EQ(DeintUpdateModeFlags(r_, DEINT_KIND_SERA3), 0u);
  EXPECT_EQ(DeintUpdateModeFlags(r_, DEINT_KIND_NR_PROGRESSIVE), 0u);
  EXPECT_EQ(r_->DeintFlags, 0xCCu | 0x1000u) << "bit 2 stays for progressive NR";
  // The HD choice sizes the buffers for the picture.
  s_->DeintWords.ChosenNRHD = 1;
  s_->DeintWords.SourceWidth = 1920;
  s_->DeintWords.SourceHeight = 540;
  // The source is a field, so its 540 lines count twice and MaxHeight becomes 1080, while the
  // width is taken as it is.
  r_->SrcIsFrame = 0;
  DeintUpdateModeFlags(r_, DEINT_KIND_NR_HD);
  EXPECT_EQ(r_->MaxWidth, 1920u);
  EXPECT_EQ(r_->MaxHeight, 1080u);
}

// ---- Buffers ----

TEST_F(DeintPass, TheAllocatorFindsAFreeRunInsideThePool) {
  // Buffers 0 and 2 are busy, so buffer 1 is free but alone. A run of two first fits at 3 and 4,
  // which takes the mask from 0x05 to 0x1D and marks 0x18 as touched.
  r_->BusyMask = (1u << 0) | (1u << 2);
  EXPECT_EQ(DeintBufAlloc(r_, 2), 3u);
  EXPECT_EQ(r_->BusyMask, 0x1Du);
  EXPECT_EQ(r_->TouchedMask, 0x18u);
  // Only the top buffer is free: a run of two would reach past the table.
  r_->BusyMask = 0x7FFFFF;
  r_->LockedMask = 0;
  // DEINT_BUFFERS, one past the last valid number, is the failure value. Callers must test for it
  // before using the result as an index. The failure is also counted in MemoryOverruns, and the
  // busy mask is left alone.
  EXPECT_EQ(DeintBufAlloc(r_, 2), DEINT_BUFFERS);
  EXPECT_EQ(r_->MemoryOverruns, 1u);
  EXPECT_EQ(r_->BusyMask, 0x7FFFFFu) << "nothing past the table is marked";
  EXPECT_EQ(DeintBufAlloc(r_, 1), 23u);
  // Locked buffers are never handed out; a free clears the busy bit unless kept.
  r_->BusyMask = 0;
  r_->LockedMask = 1;
  EXPECT_EQ(DeintBufAlloc(r_, 1), 1u);
  EXPECT_EQ(DeintBufFree(r_, 1), 1u);
  EXPECT_EQ(r_->BusyMask, 0u);
  // Here the freed buffer stays busy, so with this option each allocation uses up a buffer for
  // good and the pool shrinks until its masks are reset.
  r_->Sera[4] = 1 << 6;
  DeintBufAlloc(r_, 1);
  DeintBufFree(r_, 1);
  EXPECT_EQ(r_->BusyMask, 2u) << "option bit 6 keeps temporary buffers";
}

// Locks are counted per buffer, while the masks hold one bit however often the buffer is locked. A
// locked buffer is also marked busy, so the allocator passes over it on both counts. Number 24 is
// one past the table and changes neither count nor mask.
TEST_F(DeintPass, BufLockCountsAndRefusesANumberOutsideTheTable) {
  BufLock(r_, 5);
  BufLock(r_, 5);
  EXPECT_EQ(r_->LockCount[5], 2u);
  EXPECT_EQ(r_->LockedMask, 1u << 5);
  EXPECT_EQ(r_->BusyMask, 1u << 5);
  BufLock(r_, 24);
  EXPECT_EQ(hkdtest::tap_count("Deint3F: BufLock(): invalid buffer number."), 1u);
  EXPECT_EQ(r_->LockedMask, 1u << 5);
}

TEST_F(DeintPass, TheHistoryResetsRecordTheCurrentIndices) {
  r_->NumHistoryBuf = 6;
  // The index is 3 so that the reset can be told from a zero fill: DeintResetHistory copies the
  // current index and field type into the history entries. DeintResetBufferOrder then zeroes
  // HistoryIndex, so with the two calls the other way round the entries would record 0.
  r_->HistoryIndex = 3;
  r_->FieldType = 2;
  r_->SlotWord[4][1] = 9;
  r_->NrDebugMapFilled = 1;
  DeintResetHistory(r_);
  EXPECT_EQ(r_->History_[5], 3);
  EXPECT_EQ(r_->HistoryType[0], 2);
  EXPECT_EQ(r_->SlotWord[4][1], 0u);
  EXPECT_EQ(r_->NrDebugMapFilled, 0u);
  r_->LayoutStart = 0x00800000;
  r_->HistoryOrder[2] = 2;
  DeintResetBufferOrder(r_);
  EXPECT_EQ(r_->HistoryIndex, 0u);
  EXPECT_EQ(r_->HistoryOrder[2], 0);
  EXPECT_EQ(r_->SlotUV2[5], 0x00800000u);
  // The first helper adds and stops at 0: -5 + 4 = -1 becomes 0, and -3 + 4 = 1 is kept. The
  // second stops at its last argument: 5 + 6 = 11 becomes 10, and 5 + 4 = 9 is kept.
  EXPECT_EQ(DeintAddWithin(-5, 4), 0);
  EXPECT_EQ(DeintAddWithin(-3, 4), 1);
  EXPECT_EQ(DeintAddCapped(5, 6, 10), 10);
  EXPECT_EQ(DeintAddCapped(5, 4, 10), 9);
}

TEST_F(DeintPass, TheSeraLayoutReservesHistoriesMapsAndWorkBuffersInTheWindow) {
  vyr_dev.info.chip_id = 0x14884;
  // The layout begins after the loopback buffer: offset 0x00100000 plus size 0x1000 gives
  // 0x00101000. The window is measured from WindowBase, however, so those first 0x1000 bytes count
  // against WindowSize.
  s_->LoopbackBufferOffset = 0x00100000;
  s_->LoopbackBufferSize = 0x1000;
  s_->DeintWords.WindowBase = 0x00100000;
  s_->DeintWords.WindowSize = 0x01000000;
  r_->FieldType = 1;
  r_->HistoryDistance = 4;
  r_->DPitch = 768;
  r_->FieldYSize = 768 * 240;
  r_->FieldUVSize = 768 * 120;
  r_->DeintFlags = 0xC0;
  ASSERT_EQ(DeintBufLayout(r_, info(), DEINT_KIND_SERA3), 0);
  const uint32_t Y = r_->FieldYSize, U = r_->FieldUVSize;
  const uint32_t start = 0x00101000;
  EXPECT_EQ(r_->LayoutStart, start);
  EXPECT_EQ(r_->NumHistoryBuf, 6u);
  EXPECT_EQ(r_->NumHistoryUVBuf, 4u);
  // Four chroma slots of two fields each, then six luma slots.
  EXPECT_EQ(r_->SlotUV[0], start);
  EXPECT_EQ(r_->SlotUV2[0], start + U);
  EXPECT_EQ(r_->SlotY[0], start + 8 * U);
  EXPECT_EQ(r_->SlotY[5], start + 8 * U + 5 * Y);
  // The maps follow the histories (entries 6 to 9), then the work buffers.
  EXPECT_EQ(r_->MotionMap[0], 6u);
  EXPECT_EQ(r_->MotionMap[1], 7u);
  EXPECT_EQ(r_->ExtraMap[0], 8u);
  EXPECT_EQ(r_->ExtraMap[1], 9u);
  EXPECT_EQ(r_->BufInfo[6].YBase, start + 8 * U + 6 * Y);
  EXPECT_EQ(r_->BufInfo[7].YBase, r_->BufInfo[6].UVEnd);
  // Six histories and four maps occupy entries 0 to 9, that is ten bits or 0x3FF. They are locked
  // because their contents must last from one field to the next, so the first buffer the allocator
  // may hand out is 10.
  EXPECT_EQ(r_->LockedMask, 0x3FFu) << "histories and maps";
  EXPECT_EQ(DeintBufAlloc(r_, 1), 10u);
  // A window ending inside the last map: the layout is refused.
  s_->DeintWords.WindowSize = r_->BufInfo[9].UVEnd - 0x00100000 - 1;
  EXPECT_EQ(DeintBufLayout(r_, info(), DEINT_KIND_SERA3), -1);
  EXPECT_EQ(hkdtest::tap_count("Deint3f: Insufficient memory;"), 1u);
  // A window ending inside the work buffers locks those away.
  s_->DeintWords.WindowSize += 1 + Y + U;
  ASSERT_EQ(DeintBufLayout(r_, info(), DEINT_KIND_SERA3), 0);
  EXPECT_NE(r_->BufInfo[10].YBase, 0xFFFFFFFFu);
  EXPECT_EQ(r_->BufInfo[11].YBase, 0xFFFFFFFFu);
  EXPECT_EQ(DeintBufAlloc(r_, 2), DEINT_BUFFERS) << "no run of two is left";
}

// ---- Builders ----

TEST_F(DeintPass, TheArithmeticBuildersProgramTheirTapsAndConstants) {
  field_template();
  // Tap weights are signed bytes with 0x20, or 32, as 1.0, the lowest byte being tap 0. An offset
  // of -5 is made from the positive constant 5 in tap 1's byte (0x0500) and the weight 0xE0, which
  // is -32. The result is input * 1.0 - 5.
  EXPECT_EQ(DeintOpScaleOffset(r_, 9, 4, 32, -5), 9u);
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, 0xE020u);
  EXPECT_EQ(last().rv_VFIR_INPUT_CONST, 0x0500u);
  EXPECT_EQ(last().rfv_VFIR_TAP1_INPUT_SEL, 2);
  EXPECT_EQ(last().rfv_OV0_P1_V_ACCUM_INIT, 0x80);
  DeintOpAbsDiffScale(r_, 9, 4, 5, 0, 32);
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_3, 0x202000u);
  EXPECT_EQ(last().rv_VFIR_INPUT_CONST, 0u);
  EXPECT_EQ(last().rfv_MPEG_BUF_WEAVE_ON, 1);
  EXPECT_EQ(last().rfv_OV0_V_INC, 0x2000u);
  // The select needs both inputs twice, as A, B, A, B, and so uses the four-field weave. The
  // vertical step follows the number of lines read for one line out: 0x2000 for the woven pair
  // above, 0x4000 for four.
  DeintOpSelect(r_, 9, '>', 4, 5);
  const LOOP_BACK_OP& sel = last();
  EXPECT_EQ(sel.rv_OV0_FOUR_TAP_COEF_0, 0x202010u);
  EXPECT_EQ(sel.rv_VFIR_INPUT_CONST, 0u);
  EXPECT_EQ(sel.rv_VID_BUF0_BASE_ADRS, r_->BufInfo[4].YBase);
  EXPECT_EQ(sel.rv_VID_BUF1_BASE_ADRS, r_->BufInfo[5].YBase);
  EXPECT_EQ(sel.rv_VID_BUF2_BASE_ADRS, r_->BufInfo[4].YBase);
  EXPECT_EQ(sel.rv_VID_BUF3_BASE_ADRS, r_->BufInfo[5].YBase);
  EXPECT_EQ(sel.rfv_VC_WEAVE_FOUR_FIELDS, 1);
  EXPECT_EQ(sel.rfv_OV0_V_INC, 0x4000u);
  DeintOpClampVOffset(r_, 9, 4, '-', 5, 0, 0);
  EXPECT_EQ(last().rfv_OV0_P1_V_ACCUM_INIT, 128);
  // From the low byte up, 0x2000E020 is +32, -32, 0 and +32. The '-' puts the 0xE0 on tap 1, and
  // with '+' that byte is 0x20.
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_1, 0x2000E020u);
  EXPECT_EQ(last().rfv_VFIR_TAP3_INPUT_SEL, 2);
  DeintOpSelectAboveBelow(r_, 9, '<', 6, 1);
  EXPECT_EQ(last().rfv_OV0_P1_V_ACCUM_INIT, 0xA0);
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, 0x10F010u);
  const uint32_t coef = last().rv_OV0_FOUR_TAP_COEF_0;
  // All builders share one template. The average does not set the weights, so its record carries
  // those of whichever builder ran before it. Changing the order of passes can therefore change
  // words that a builder never mentions.
  DeintOpAvg(r_, 9, 4, 5);
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, coef) << "the average leaves the taps' weights";
  EXPECT_EQ(last().rfv_OV0_P1_V_ACCUM_INIT, 0x50);
  EXPECT_EQ(pending(), 6u);
}

TEST_F(DeintPass, TheCopyBuilderWritesAddressesAndItsName) {
  field_template();
  // With this flag CreateDeintOp copies the inputs as they stand, so the builder has to turn
  // buffer numbers into addresses itself. It applies the same fallback, 30 to entry 0, while its
  // print shows the number it was given.
  r_->Tmpl.CustomAddresses = 1;
  r_->Verbose = 1;
  EXPECT_EQ(DeintOpFwCopy(r_, 2, 30), 2u);
  EXPECT_EQ(last().Name, 0x20464359u);
  EXPECT_EQ(last().rv_VID_BUF0_BASE_ADRS, r_->BufInfo[0].YBase) << "buffer 30 is entry 0";
  EXPECT_EQ(last().rv_VLBW_BUF_OFFSET, r_->BufInfo[2].YBase);
  EXPECT_EQ(last().rfv_OV0_P1_V_ACCUM_INIT, 0x40);
  EXPECT_EQ(hkdtest::tap_count("DeintOpFwCopy 30 to 2"), 1u);
}

TEST_F(DeintPass, TheEngineBuildersNameTheirPassesAndReadAddresses) {
  field_template();
  r_->Tmpl.CustomAddresses = 1;
  r_->DPitch = 768;
  vyr_dev.info.chip_id = 0x14884;
  // The max difference of two fields with the missing lines at the bottom.
  r_->MissingLinesBottom = 1;
  // The -1 stands for an input that is not given. Input 4 is then read at one and two pitches
  // below its base, and input 5 fills the last place.
  EXPECT_EQ(DeintOpFwMD(info(), r_, 9, 4, 5, -1, 0), 9u);
  const LOOP_BACK_OP& md = last();
  EXPECT_EQ(md.Name, 0x20684D44u);
  EXPECT_EQ(md.rv_VID_BUF1_BASE_ADRS, r_->BufInfo[4].YBase + 768);
  EXPECT_EQ(md.rv_VID_BUF2_BASE_ADRS, r_->BufInfo[4].YBase + 2 * 768);
  EXPECT_EQ(md.rv_VID_BUF3_BASE_ADRS, r_->BufInfo[5].YBase);
  EXPECT_EQ(md.rfv_OVx_DEBUG, 0x10000000u);
  EXPECT_EQ(md.rfv_P1_MAX_LN_IN_PER_LN_OUT, 0) << "SERA fields only on extended units";
  // The mix with A given: A, A + pitch, B, C and the luma debug words.
  DeintOpFwMF(r_, 9, 4, 5, 6, 0, 0);
  EXPECT_EQ(last().Name, 0x20204D46u);
  EXPECT_EQ(last().rv_VID_BUF1_BASE_ADRS, r_->BufInfo[4].YBase + 768);
  EXPECT_EQ(last().rv_VID_BUF3_BASE_ADRS, r_->BufInfo[6].YBase);
  EXPECT_EQ(last().rfv_OVx_DEBUG2, 0x10002000u);
  DeintOpFwBob(info(), r_, 9, 4, 1, 1);
  EXPECT_EQ(last().Name, 0x75424F42u);
  EXPECT_EQ(last().rv_VID_BUF0_BASE_ADRS, r_->BufInfo[4].UVBase);
  EXPECT_EQ(last().rfv_OV0_P1_V_ACCUM_INIT, 0x30);
  DeintOpFwCopyUV(r_, 3, 4, 1);
  // One call queues two chroma records, so the first of them is found two back from the write
  // index. Both use half the lines, and the height of 240 is put back afterwards because the next
  // builder starts from the same template.
  EXPECT_EQ(pass(s_->VLBTableWrite - 2).Name, 0x20464355u);
  EXPECT_EQ(last().Name, 0x20464332u);
  EXPECT_EQ(last().rfv_VLBW_HEIGHT, 120);
  EXPECT_EQ(r_->Tmpl.rfv_VLBW_HEIGHT, 240) << "the heights are restored";
  // DeintOptions bits 16 to 19 suppress the motion operations.
  const uint32_t before = pending();
  r_->Sera[4] = 1 << 17;
  // A suppressed builder returns 0xFFFF in place of the output buffer and queues nothing. That
  // value is not a buffer number, so it must not be passed on as the input of a later pass.
  EXPECT_EQ(DeintOpFwMD(info(), r_, 9, 4, 5, 6, 0), 0xFFFFu);
  EXPECT_EQ(DeintOpFwMF(r_, 9, -1, 5, 6, 7, 0), 0xFFFFu);
  EXPECT_EQ(pending(), before);
}

TEST_F(DeintPass, TheBlendCurveGivesItsZoneRegisters) {
  // The first three arguments are outputs and the last three the inputs at which they apply: 0 at
  // 4, 16 at 8 and 32 at 24. The slopes are (16 - 0) / (8 - 4) = 4 and (32 - 16) / (24 - 8) = 1.
  // The bytes of the intercept word, from the top, are 32, 16, 16 and 0.
  const DeintCurve c = DeintNrCurve(0, 16, 32, 4, 8, 24);
  EXPECT_EQ(c.Exponent, 0x20000u);
  EXPECT_EQ(c.Mantissa, 0x400000u);
  EXPECT_EQ(c.Intercept, 0x20101000u);
  EXPECT_EQ(c.Zone[0], 4);
  EXPECT_EQ(c.Zone[2], 24);
  // x3 = x2: the rise without a division.
  const DeintCurve steep = DeintNrCurve(0, 16, 17, 4, 8, 8);
  EXPECT_EQ(steep.Exponent, 2u << 16) << "slope 4096";
  EXPECT_EQ(steep.Mantissa, 64u << 16);
}

TEST_F(DeintPass, TheNoiseReductionBlendProgramsItsCurveAndRefusesBothPlanesInOneCall) {
  field_template();
  r_->Tmpl.CustomAddresses = 1;
  vyr_dev.info.chip_id = 0x14884;
  // Plane 1 returns the output buffer 6 just as a queued pass does, so the return value does not
  // tell the caller that nothing was written. The two planes need a call each, with 0 and 3.
  EXPECT_EQ(DeintOpFwNrDiffBlend(info(), r_, 1, 6, 0, 16, 32, 8, 24, 4, 1, 2, 3, 4, 0, 0, 0), 6u);
  EXPECT_EQ(pending(), 0u) << "plane 1 emits nothing";
  EXPECT_EQ(hkdtest::tap_count("NR was not implemented with PROC_Y_UV support"), 1u);
  // The zone inputs come in the order 8, 24, 4 here, unlike the 4, 8, 24 of DeintNrCurve. The
  // record holds them sorted by zone, and the slope and intercept words match the curve of the
  // test above.
  EXPECT_EQ(DeintOpFwNrDiffBlend(info(), r_, 0, 6, 0, 16, 32, 8, 24, 4, 1, 2, 3, 4, 0, 0, 0), 6u);
  ASSERT_EQ(pending(), 1u);
  const LOOP_BACK_OP& p = last();
  EXPECT_EQ(p.Name, 0x20204E52u);
  EXPECT_EQ(p.rfv_PWLT_EN, 1);
  EXPECT_EQ(p.rfv_PWLT_ZONE1_START, 4);
  EXPECT_EQ(p.rfv_PWLT_ZONE2_START, 8);
  EXPECT_EQ(p.rfv_PWLT_ZONE3_START, 24);
  EXPECT_EQ(p.rv_PWLT_ZONE_SLOPE_EXPONENT, 0x20000u);
  EXPECT_EQ(p.rv_PWLT_ZONE_SLOPE_MANTISSA, 0x400000u);
  EXPECT_EQ(p.rv_PWLT_ZONE_INTERCEPT, 0x20101000u);
  EXPECT_EQ(p.rfv_PWLT_INPUT_SEL, 1) << "no compare flag";
  EXPECT_EQ(p.rfv_VFIR_ALPHA_SEL, 1);
  EXPECT_EQ(p.rv_VID_BUF0_BASE_ADRS, r_->BufInfo[1].YBase);
  EXPECT_EQ(p.rv_VID_BUF1_BASE_ADRS, r_->BufInfo[2].YBase);
  EXPECT_EQ(p.rv_VID_BUF2_BASE_ADRS, r_->BufInfo[3].YBase);
  EXPECT_EQ(p.rv_VID_BUF3_BASE_ADRS, r_->BufInfo[3].YBase);
  EXPECT_EQ(p.rv_VLBW_BUF_OFFSET, r_->BufInfo[6].YBase);
  // The piecewise curve is switched off in the template after the pass is queued. Otherwise the
  // next builder, which need not know of it, would run its output through this curve.
  EXPECT_EQ(r_->Tmpl.rfv_PWLT_EN, 0) << "cleaned up";
  // Other chips take the intercept into overlay 1's register at once.
  vyr_dev.info.chip_id = 0x14865;
  // The register is zeroed first, so that the value read back can only come from this call. The
  // write is made while the pass is being built, not when the ring reaches it.
  lld_wr32(vyr_dev.info.regbase, 0x1BAC, 0);
  DeintOpFwNrDiffBlend(info(), r_, 3, 6, 0, 16, 32, 8, 24, 4, 1, 2, 3, 4, 0, 0, 0);
  EXPECT_EQ(lld_rd32(vyr_dev.info.regbase, 0x1BAC), 0x20101000u);
  EXPECT_EQ(last().rv_VID_BUF0_BASE_ADRS, r_->BufInfo[1].UVBase) << "the chroma plane";
  EXPECT_EQ(last().rfv_VLBW_HEIGHT, 120);
}

TEST_F(DeintPass, TheMotionMapBuildersTakeTheirTuningAndMarkTheirMaps) {
  field_template();
  r_->Tmpl.CustomAddresses = 1;
  r_->DPitch = 768;
  s_->LoopbackFeatureMask = 1u << 3;  // the SERA fields reach the records
  r_->NumHistoryBuf = 6;
  // The builder looks at the newest slot and those two and four back, here 5, 3 and 1. These hold
  // fields of the same parity, and the four-field comparison has meaning only when all of them are
  // filled.
  r_->HistoryIndex = 5;
  r_->Sera[serap::SLACK_2F] = 3;
  r_->Sera[serap::SLACK_4F] = 4;
  r_->Sera[serap::GAIN_2F] = 2;
  r_->Sera[serap::GAIN_4F] = 5;
  r_->Sera[serap::MOTION_CONST_HI] = 25;
  r_->Sera[serap::MOTION_CONST_LO] = 6;
  r_->Sera[51] = 0x12;
  r_->Sera[52] = 0x34;
  // Only the newest slot holds a field: both gains are forced to 7, the map starts at 1.0.
  r_->HistoryValid[5] = 1;
  EXPECT_EQ(DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 0), 8u);
  const LOOP_BACK_OP& first = last();
  EXPECT_EQ(first.Name, 0x20204D4Du);
  EXPECT_EQ(first.rv_VID_BUF0_BASE_ADRS, r_->BufInfo[1].YBase);
  EXPECT_EQ(first.rv_VID_BUF2_BASE_ADRS, r_->BufInfo[3].YBase);
  EXPECT_EQ(first.rv_VID_BUF3_BASE_ADRS, r_->BufInfo[8].YBase) << "the map reads itself";
  EXPECT_EQ(first.rv_VLBW_BUF_OFFSET, r_->BufInfo[8].YBase);
  EXPECT_EQ(first.rfv_PWLT_BYPASS_SEL, 5);
  EXPECT_EQ(first.rfv_NEW_2FMOT_SLACK, 3);
  EXPECT_EQ(first.rfv_NEW_4FMOT_SLACK, 4);
  EXPECT_EQ(first.rfv_NEW_2FMOT_GAIN, 7);
  EXPECT_EQ(first.rfv_NEW_4FMOT_GAIN, 7);
  EXPECT_EQ(first.rv_OV0_FOUR_TAP_COEF_0, 0x20u);
  // The two constants are packed into the upper bytes: 25 in bits 24 to 31 and 6 in bits 16 to 23.
  EXPECT_EQ(first.rv_VFIR_INPUT_CONST, (25u << 24) + (6u << 16));
  EXPECT_EQ(r_->MotionMapInit[0], 1u);
  // Slots 0, 2 and 4 back filled: the tuned gains and the coefficient pair.
  r_->HistoryValid[3] = r_->HistoryValid[1] = 1;
  DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 0);
  EXPECT_EQ(last().rfv_NEW_2FMOT_GAIN, 2);
  EXPECT_EQ(last().rfv_NEW_4FMOT_GAIN, 5);
  // Parameter 51 goes into the top byte, the weight of the map's own old value, and parameter 52
  // into the lowest: 0x12 and 0x34 give 0x12000034.
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, 0x12000034u);
  // Tuning mode 0 with mode bit 1 forces the four-field gain to 7, bit 2 to 0.
  r_->Sera[serap::MODE_BITS] = 1 << 1;
  DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 0);
  EXPECT_EQ(last().rfv_NEW_4FMOT_GAIN, 7);
  r_->Sera[serap::MODE_BITS] = 1 << 2;
  DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 1);
  EXPECT_EQ(last().rfv_NEW_4FMOT_GAIN, 0);
  EXPECT_EQ(last().Name, 0x75764D4Du);
  EXPECT_EQ(last().rv_VID_BUF0_BASE_ADRS, r_->BufInfo[1].UVBase);
  s_->DeintWords.TuningMode = 3;
  DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 0);
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, 0x200000u);
  // Suppressed by the debug options; refused without a history.
  const uint32_t before = pending();
  r_->Sera[4] = 1 << 19;
  EXPECT_EQ(DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 0), 0xFFFFu);
  // The suppression bit has to be cleared again, because both refusals return 0xFFFF and only the
  // print tells them apart. The history length is a divisor when the index is wrapped, so 0 must
  // be refused before it is used.
  r_->Sera[4] = 0;
  r_->NumHistoryBuf = 0;
  EXPECT_EQ(DeintOpFwUpdateMotionMap(r_, 8, 1, 2, 3, 0), 0xFFFFu);
  EXPECT_EQ(DeintOpFwUpdateNrMotionMap(info(), r_, 8, 1, 2, 3), 0xFFFFu);
  EXPECT_EQ(pending(), before);
  EXPECT_EQ(hkdtest::tap_count("DeintOpFwUpdateMotionMap: NumHistoryBuf = 0, div. by zero!!"), 1u);
  EXPECT_EQ(hkdtest::tap_count("DeintOpFwUpdateNrMotionMap: NumHistoryBuf = 0, div. by zero!!"), 1u);
}

TEST_F(DeintPass, TheNrMotionMapTakesTheNrOrHdmfdParametersAndTheFieldPairForm) {
  field_template();
  r_->Tmpl.CustomAddresses = 1;
  s_->LoopbackFeatureMask = 1u << 3;
  r_->NumHistoryBuf = 6;
  // With index 0 the slots two and four back wrap round: (0 - 2) mod 6 = 4 and (0 - 4) mod 6 = 2.
  // Those are the ones marked as filled below.
  r_->HistoryIndex = 0;
  r_->HistoryValid[0] = r_->HistoryValid[4] = r_->HistoryValid[2] = 1;
  for (uint32_t n = 24; n <= 28; ++n) r_->NrParam[n] = static_cast<int32_t>(n - 20);  // 4 .. 8
  for (uint32_t n = 21; n <= 25; ++n) r_->Hdmfd[n] = static_cast<int32_t>(n - 10);    // 11 .. 15
  EXPECT_EQ(DeintOpFwUpdateNrMotionMap(info(), r_, 9, 1, 2, 3), 9u);
  EXPECT_EQ(last().Name, 0x204E4D4Du);
  EXPECT_EQ(last().rfv_NEW_2FMOT_SLACK, 4);
  EXPECT_EQ(last().rfv_NEW_4FMOT_SLACK, 5);
  EXPECT_EQ(last().rfv_NEW_2FMOT_GAIN, 6);
  EXPECT_EQ(last().rfv_NEW_4FMOT_GAIN, 7);
  EXPECT_EQ(last().rv_VFIR_INPUT_CONST, 0xA00000u) << "a new map";
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, 0x20u);
  EXPECT_EQ(last().rv_VID_BUF2_BASE_ADRS, r_->BufInfo[3].YBase);
  // The first pass sets this flag, and the second reads it. On a new map the old value has weight
  // 0, because the buffer holds nothing useful yet. From then on the top byte is 0x20, a weight of
  // 1.0, and the map adds to itself.
  EXPECT_EQ(r_->NrMotionMapInit[0], 1u);
  DeintOpFwUpdateNrMotionMap(info(), r_, 9, 1, 2, 3);
  EXPECT_EQ(last().rv_VFIR_INPUT_CONST, (8u << 24) + 0xA00000u) << "parameter 28 once initialised";
  EXPECT_EQ(last().rv_OV0_FOUR_TAP_COEF_0, 0x20000020u);
  // The HD multi-field deinterlacer's parameters, and the field-pair form without a fourth field.
  s_->DeintWords.ChosenHdMFD = 1;
  s_->DeintWords.HdFieldPair = 1;
  DeintOpFwUpdateNrMotionMap(info(), r_, 9, 1, 2, -1);
  EXPECT_EQ(last().rfv_NEW_2FMOT_SLACK, 11);
  EXPECT_EQ(last().rfv_NEW_4FMOT_GAIN, 14);
  EXPECT_EQ(last().rv_VFIR_INPUT_CONST, (15u << 24) + 0xA00000u);
  EXPECT_EQ(last().rv_VID_BUF2_BASE_ADRS, r_->BufInfo[1].YBase) << "next read twice";
  EXPECT_EQ(last().rfv_OVx_DEBUG, 0x2000000u);
  EXPECT_EQ(last().rfv_P1_MAX_LN_IN_PER_LN_OUT, 3);
}

TEST_F(DeintPass, TheSlopeInformationRunsThePulldownCountersAndBVTakesItsCandidates) {
  field_template();
  r_->Tmpl.CustomAddresses = 1;
  r_->DPitch = 768;
  s_->LoopbackFeatureMask = 1u << 3;
  r_->Sera[serap::CONF_SAD0] = 3;
  r_->Sera[serap::CONF_FACT1] = 4;
  r_->Sera[serap::CONF_FACT2] = 1;
  // When the missing lines are the bottom ones, the current field is read one pitch (768) further
  // down and the skip field is 1. Otherwise it is read from its base and the skip field is 2. The
  // two must change together.
  r_->MissingLinesBottom = 1;
  r_->CurrType = 2;
  r_->Verbose = 1;
  EXPECT_EQ(DeintOpFwGenSlopeInfo(r_, 7, 1, 2, 3), 7u);
  const LOOP_BACK_OP& p = last();
  EXPECT_EQ(p.Name, 0x47536C49u);
  EXPECT_EQ(p.rfv_SRA_OP_SEL, 1);
  EXPECT_EQ(p.rfv_VLBW_CONFIDENCE_FOR_SAD_0, 3);
  EXPECT_EQ(p.rfv_VLBW_SR_CONF_THRESHOLD_FACT1, 4);
  EXPECT_EQ(p.rfv_VLBW_SR_CONF_THRESHOLD_FACT2, 1);
  EXPECT_EQ(p.rv_VID_BUF1_BASE_ADRS, r_->BufInfo[1].YBase + 768) << "bottom missing lines";
  EXPECT_EQ(p.rv_VID_BUF2_BASE_ADRS, r_->BufInfo[2].YBase);
  EXPECT_EQ(p.rv_VID_BUF3_BASE_ADRS, r_->BufInfo[3].YBase);
  EXPECT_EQ(p.rfv_SR_SKIP_TOP_BOT_LINE, 1);
  EXPECT_EQ(p.rfv_V1_PD_ENABLE, 1);
  EXPECT_EQ(p.rfv_V1_DEINT_BOTTOM_FLD, 1);
  EXPECT_EQ(p.rfv_OV_PD_CNTS_EN, 1);
  EXPECT_EQ(p.rfv_VLBW_GEN_INT_WHEN_FINISHED, 1);
  // The record asks for an interrupt when it finishes, and the hook then runs the pulldown
  // detection on the counters. The hook belongs to this one record: left in the template, it would
  // be attached to the passes that follow.
  EXPECT_EQ(p.OpFinished.hook, &LoopbackPulldownDetect);
  EXPECT_EQ(r_->Tmpl.OpFinished.hook, nullptr) << "the hook is cleared after queuing";
  EXPECT_EQ(s_->DeintWords.PulldownPassQueued, 1u);
  EXPECT_EQ(hkdtest::tap_count("DeintOpFwGenSlopeInfo: out:7, Curr:1, Prev:2, Next:3"), 1u);
  r_->MissingLinesBottom = 0;
  DeintOpFwGenSlopeInfo(r_, 7, 1, 2, 3);
  EXPECT_EQ(last().rv_VID_BUF1_BASE_ADRS, r_->BufInfo[1].YBase);
  EXPECT_EQ(last().rfv_SR_SKIP_TOP_BOT_LINE, 2);
  // BV: A, B, C, D; the third input is B with tuning mode 0 and mode bit 5.
  EXPECT_EQ(DeintOpFwBV(r_, 9, 1, 2, 3, 4, 0), 9u);
  EXPECT_EQ(last().Name, 0x20204256u);
  EXPECT_EQ(last().rfv_PWLT_BYPASS_SEL, 4);
  EXPECT_EQ(last().rv_VID_BUF2_BASE_ADRS, r_->BufInfo[3].YBase);
  EXPECT_EQ(last().rv_VID_BUF3_BASE_ADRS, r_->BufInfo[4].YBase);
  // Mode bit 5 changes the third input from buffer 3 to buffer 2 for luma alone. The chroma call
  // below leaves it at buffer 3.
  r_->Sera[serap::MODE_BITS] = 1 << 5;
  DeintOpFwBV(r_, 9, 1, 2, 3, 4, 0);
  EXPECT_EQ(last().rv_VID_BUF2_BASE_ADRS, r_->BufInfo[2].YBase);
  DeintOpFwBV(r_, 9, 1, 2, 3, 4, 1);
  EXPECT_EQ(last().Name, 0x75764256u);
  EXPECT_EQ(last().rv_VID_BUF2_BASE_ADRS, r_->BufInfo[3].UVBase) << "chroma keeps C";
  // Suppression: slope by bits 16 and 20, BV by 16 to 19.
  const uint32_t before = pending();
  r_->Sera[4] = 1 << 20;
  EXPECT_EQ(DeintOpFwGenSlopeInfo(r_, 7, 1, 2, 3), 0xFFFFu);
  r_->Sera[4] = 1 << 18;
  EXPECT_EQ(DeintOpFwBV(r_, 9, 1, 2, 3, 4, 0), 0xFFFFu);
  EXPECT_EQ(pending(), before);
}

}  // namespace

namespace {

// The three-field deinterlacer on unit 1 of a chip with command lists: a
// 4:2:2 source of 720 x 240 fields, the field types scripted per call.
class ThreeField : public DeintPass {
 protected:
  // The loopback buffer is empty and the window starts at the same address, so the layout begins
  // exactly here and the expected addresses can be worked out from this one value.
  static constexpr uint32_t kStart = 0x00100000;
  void SetUp() override {
    DeintPass::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function. Without this check the
    // lines below would go on to use s_ and r_, which may not have been set.
    if (HasFatalFailure()) return;
    vyr_dev.info.chip_id = 0x14884;
    s_->CmdListEnabled = 1;
    s_->LoopbackBufferOffset = kStart;
    s_->LoopbackBufferSize = 0;
    s_->DeintWords.CapabilityFlags = 1;
    s_->DeintWords.WindowBase = kStart;
    s_->DeintWords.WindowSize = 0x01000000;
    s_->DeintWords.SourceHeight = 240;
    s_->DeintWords.InLumaBase = 0x00400000;
    s_->DeintWords.InChromaBase = 0x00480000;
    s_->DeintWords.InPitch = 1440;
    surface_.words[3] = 12;
    fd_.Picture.display_width = 720;
    fd_.Picture.display_height = 240;
    fd_.Picture.surface = &surface_;
    s_->DeintWords.CurrentField = &fd_;
    // The buffer table is emptied, so that the addresses the tests compare come from the layout
    // that ThreeFieldDeinterlace makes on its first call.
    r_->NumBuffers = 0;
    r_->PassesQueuedWord = &queued_;
    std::memset(r_->BufInfo, 0, sizeof r_->BufInfo);
    // Set mode flags: bit 6 takes the motion from the previous field.
    r_->Sera[0] = 0x41;
    r_->Sera[2] = 30;
  }
  // One field of the given type; the ring is consumed before it.
  uint32_t field(uint32_t type) {
    // Setting read to write plays the part of the hardware using up the records. The start index
    // must be saved before the call, since op() and emitted() count from it.
    s_->VLBTableRead = s_->VLBTableWrite;
    first_ = s_->VLBTableWrite;
    deinttest::set_field_type(fd_, type);
    return ThreeFieldDeinterlace(info(), s_, &out_);
  }
  // The modulo keeps the count right when the write index has wrapped round since first_ was
  // saved.
  uint32_t emitted() const { return (s_->VLBTableWrite - first_) % VLB_INDEX_MODULO; }
  const LOOP_BACK_OP& op(uint32_t k) const { return pass(first_ + k); }
  uint32_t y(uint32_t b) const { return r_->BufInfo[b].YBase; }

  OvlFieldDescriptor fd_{};
  DeintOutputDescriptor out_{};
  uint32_t queued_ = 0;
  uint32_t first_ = 0;
  bool frame_ = false;
};

TEST_F(ThreeField, AFieldIsCopiedAndDeinterlacedByTheMotionAdaptiveProgram) {
  // Parity decides the slot: top fields go to even slots and bottom fields to odd ones. A slot
  // owns a pair of buffers, one for the field and one for its missing lines. Slot 2 holds its
  // field in buffer 4, and slot 3 in buffer 7. Six pairs use 0 to 11, so the first map is 12.
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(r_->Active, 1u);
  EXPECT_EQ(r_->DPitch, 768u);
  EXPECT_EQ(r_->FieldLines, 240u);
  EXPECT_EQ(r_->LayoutStart, kStart);
  // Without temporal averaging: four chroma areas, then the slots' luma pairs.
  EXPECT_EQ(y(0), kStart + 4 * r_->FieldUVSize);
  EXPECT_EQ(y(1), y(0) + r_->FieldYSize);
  EXPECT_EQ(r_->MotionMap[0], 12u);
  // Output lags input by one field: the newest field is next, and the one before it is the field
  // being completed. Four calls are needed to get past the start, with a filled prev, curr and
  // next and maps that are already initialised.
  ASSERT_EQ(field(2), 1u);
  ASSERT_EQ(field(1), 1u);
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(r_->HistoryIndex, 3u);
  EXPECT_EQ(r_->HistoryOrder[3], 7) << "an odd slot's field is the second of its pair";
  // The fourth field (bottom, slot 3, buffer 7): next 7, curr 4, prev 3; the
  // missing lines are curr's partner 5.
  const char* names[] = {"copy", "chroma even", "chroma odd", "above/below", "decay", "abs diff",
                         "bob",  "select",      "clamp +",    "clamp -",     "median"};
  // This must be an ASSERT, because the checks below index the records by position, and with fewer
  // of them they would read old ring entries.
  ASSERT_EQ(emitted(), std::size(names));
  EXPECT_EQ(op(0).rv_VLBW_BUF_OFFSET, y(7)) << names[0];
  EXPECT_EQ(op(0).rv_VID_BUF0_BASE_ADRS, 0x00400000u);
  EXPECT_EQ(op(0).rfv_VLBW_DISABLE_P23, 1);
  EXPECT_EQ(op(0).rfv_OV0_SOURCE_Y_START, 0) << "the bottom field's first line of frame line 1, in field lines";
  EXPECT_EQ(op(1).rfv_SURFACE_FORMAT, 11) << "the chroma read as the other 4:2:2 format";
  EXPECT_EQ(op(1).rv_VLBW_BUF_OFFSET, r_->BufInfo[2].UVBase);
  EXPECT_EQ(op(2).rv_VLBW_BUF_OFFSET, r_->BufInfo[3].UVBase);
  // The 240 chroma lines are split by skipping every other line: the even ones go to one area and
  // the odd ones to the next, 120 each.
  EXPECT_EQ(op(1).rfv_VLBW_HEIGHT, 120);
  EXPECT_EQ(op(1).rfv_OV0_SKIP_LINES, 1);
  // The motion of the missing lines: the current field's neighbouring lines.
  const uint32_t m = 1;  // curr (slot 2) is a top field: the missing lines are bottom lines
  EXPECT_EQ(op(3).rv_OV0_FOUR_TAP_COEF_0, 0x10F010u);
  // There is a map for each parity. The missing lines are judged by the map of the current field's
  // parity, 1 - m = 0, while the decay and the new difference below update map 1, which belongs to
  // the field just taken in. Mixing the two would compare lines at different heights.
  EXPECT_EQ(op(3).rv_VID_BUF0_BASE_ADRS, y(r_->MotionMap[1 - m]));
  EXPECT_EQ(op(3).rfv_OV0_P1_V_ACCUM_INIT, 0xA0);
  // The weights are +32 for the old map value and -32 for the constant, so the motion falls by 30
  // with each update. This runs before the new difference is added.
  EXPECT_EQ(op(4).rv_OV0_FOUR_TAP_COEF_0, 0xE020u) << "the decay of the new field's map";
  EXPECT_EQ(op(4).rv_VFIR_INPUT_CONST, 30u << 8);
  EXPECT_EQ(op(4).rv_VLBW_BUF_OFFSET, y(r_->MotionMap[1]));
  EXPECT_EQ(op(5).rv_OV0_FOUR_TAP_COEF_0, 0x20202000u) << "an initialised map keeps its weight";
  EXPECT_EQ(op(5).rv_VFIR_INPUT_CONST, 0u);
  EXPECT_EQ(op(5).rv_VID_BUF0_BASE_ADRS, y(7));
  EXPECT_EQ(op(5).rv_VID_BUF1_BASE_ADRS, y(3)) << "bit 6: the previous field";
  EXPECT_EQ(op(5).rfv_VC_WEAVE_FOUR_FIELDS, 1);
  EXPECT_EQ(op(6).rv_OV0_FOUR_TAP_COEF_2, 0xFD1313FDu) << names[6];
  EXPECT_EQ(op(6).rv_VID_BUF0_BASE_ADRS, y(4));
  EXPECT_EQ(op(6).rfv_OV0_P1_V_ACCUM_INIT, 96);
  EXPECT_EQ(op(7).rv_OV0_FOUR_TAP_COEF_0, 0x202010u);
  EXPECT_EQ(op(8).rv_OV0_FOUR_TAP_COEF_0, 0x20002020u);
  EXPECT_EQ(op(8).rv_VID_BUF0_BASE_ADRS, y(7)) << "b: the new field";
  // The two clamp passes differ in tap 1, +32 against -32, and so give an upper and a lower limit
  // around the new field. The median of lower limit, bob and upper limit lets the bob through when
  // it lies between them and otherwise gives the nearer limit. Little motion means narrow limits
  // and a result close to the new field.
  EXPECT_EQ(op(9).rv_OV0_FOUR_TAP_COEF_0, 0x2000E020u);
  EXPECT_EQ(op(10).rv_OV0_FOUR_TAP_COEF_0, 0x2000u);
  EXPECT_EQ(op(10).rfv_VLBW_DEINT_RES_OP6, 1);
  EXPECT_EQ(op(10).AdaptiveDeinterlaceActive, 1u);
  EXPECT_EQ(op(10).rv_VLBW_BUF_OFFSET, y(5));
  EXPECT_EQ(op(10).rv_VID_BUF1_BASE_ADRS, op(6).rv_VLBW_BUF_OFFSET) << "the median's spatial input is the bob";
  EXPECT_EQ(op(10).rv_VID_BUF0_BASE_ADRS, op(9).rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(op(10).rv_VID_BUF2_BASE_ADRS, op(8).rv_VLBW_BUF_OFFSET);
  // The frame: curr's own lines on top, the missing lines below.
  EXPECT_EQ(out_.Format, 13u);
  EXPECT_EQ(out_.TopFirst, 1u);
  EXPECT_EQ(out_.YBase[0], y(4));
  EXPECT_EQ(out_.YBase[1], y(5) - 768);
  // The descriptor's pitch is half the buffer's, 768 / 2 = 384, and FieldDistance is counted in
  // these units. Buffers 4 and 5 lie 184320 bytes apart, so it is (184320 - 768) / 384 = 478.
  EXPECT_EQ(out_.Pitch, 384u);
  EXPECT_EQ(out_.FieldDistance, (y(5) - 768 - y(4)) / 384);
  EXPECT_EQ(out_.Is422, 1u);
  EXPECT_EQ(out_.Two, 2u);
  EXPECT_EQ(r_->FieldsProduced, 4u);
  // The work buffers are taken and returned within one call. A buffer missed here would stay busy,
  // and after some fields the allocator would run dry.
  EXPECT_EQ(r_->BusyMask & ~r_->LockedMask, 0u) << "every temporary buffer is back";
}

TEST_F(ThreeField, TheFirstFieldStartsAtFullMotionAndTheSameParityTwiceResynchronises) {
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(r_->HistoryIndex, 1u);
  // A fresh map: the difference plus 63, its old value weighted 0.
  const LOOP_BACK_OP* diff = nullptr;
  // The search goes by the record's set-up and not by its position, since the first field does not
  // run the same list of passes as a primed deinterlacer.
  for (uint32_t k = 0; k < emitted(); ++k)
    if (op(k).rfv_VFIR_TAP0_INPUT_SEL == 2 && op(k).rfv_VC_WEAVE_FOUR_FIELDS) diff = &op(k);
  ASSERT_NE(diff, nullptr);
  EXPECT_EQ(diff->rv_OV0_FOUR_TAP_COEF_0, 0x202000u);
  EXPECT_EQ(diff->rv_VFIR_INPUT_CONST, 63u << 16);
  EXPECT_EQ(hkdtest::tap_count("Deint3F: Warning: Input-to-buffer resynchronization."), 0u);
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(r_->HistoryIndex, 2u);
  // A second top field in a row cannot go to the next slot, which is odd and kept for bottom
  // fields. The index stays at 2 and the copy goes into the same buffer, so slot parity and field
  // parity still agree.
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(r_->HistoryIndex, 2u) << "the newest slot is overwritten";
  EXPECT_EQ(hkdtest::tap_count("Deint3F: Warning: Input-to-buffer resynchronization."), 1u);
  EXPECT_EQ(op(0).rv_VLBW_BUF_OFFSET, y(r_->HistoryOrder[2]));
}

TEST_F(ThreeField, TheAutomaticFlagsTakeTheLargerOfTwoDifferences) {
  r_->Sera[0] = 0;  // automatic: 0xC4, bits 6 and 7
  for (uint32_t type : {1u, 2u, 1u}) ASSERT_EQ(field(type), 1u);
  EXPECT_EQ(r_->DeintFlags, 0xC4u);
  // There are two passes more than the 11 of the program with bit 6 alone: two differences and a
  // combining pass take the place of the single difference.
  ASSERT_EQ(emitted(), 13u);
  // |next - far| and |next - prev| into two work buffers, then their larger plus the map.
  EXPECT_EQ(op(5).rv_OV0_FOUR_TAP_COEF_0, 0x202000u);
  EXPECT_EQ(op(6).rv_OV0_FOUR_TAP_COEF_0, 0x202000u);
  EXPECT_EQ(op(7).rv_VID_BUF0_BASE_ADRS, op(5).rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(op(7).rv_VID_BUF1_BASE_ADRS, op(6).rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(op(7).rv_VID_BUF3_BASE_ADRS, op(7).rv_VLBW_BUF_OFFSET) << "the map adds itself";
  EXPECT_EQ(op(7).rv_OV0_FOUR_TAP_COEF_0, 0x20202010u);
}

TEST_F(ThreeField, DebugSelectionsAndARepeatedPictureChangeOnlyTheDescriptor) {
  for (uint32_t type : {1u, 2u, 1u, 2u}) ASSERT_EQ(field(type), 1u);
  // The selection is one more than the buffer number, so that 0 can mean off: 24 shows buffer 23.
  s_->DeintWords.DebugBufferSelect = 24;
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(out_.YBase[0], y(23)) << "buffer 23 in both halves";
  EXPECT_EQ(out_.YBase[1], y(23));
  // Both halves have the same address, which would make the distance 0, but the descriptor gives
  // 1.
  EXPECT_EQ(out_.FieldDistance, 1u);
  s_->DeintWords.DebugBufferSelect = 25;
  // The taps are restarted so that the print counted below belongs to the next call.
  hkdtest::tap_start();
  ASSERT_EQ(field(2), 1u);
  // curr (slot 4, buffer 8) is a top field: its own lines are the upper half, which now shows next (buffer 11).
  EXPECT_EQ(out_.YBase[0], y(11)) << "next in the present half";
  EXPECT_EQ(out_.YBase[1], y(9) - 768) << "the missing half stays";
  EXPECT_EQ(out_.BottomFirst, 1u);
  EXPECT_EQ(hkdtest::tap_count("Deint3F: Cannot weave two fields with BottomBase < TopYBase"), 1u);
  s_->DeintWords.DebugBufferSelect = 0;
  ASSERT_EQ(field(1), 1u);
  const DeintOutputDescriptor shown = out_;
  const uint32_t index = r_->HistoryIndex;
  s_->DeintWords.RepeatOutput = 1;
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(emitted(), 0u) << "no pass for a repeated picture";
  EXPECT_EQ(r_->HistoryIndex, index) << "no field taken in";
  EXPECT_EQ(out_.YBase[0], shown.YBase[0]);
  EXPECT_EQ(out_.YBase[1], shown.YBase[1]);
  // Without a descriptor a primed deinterlacer has nothing to build.
  s_->DeintWords.RepeatOutput = 0;
  // This call does not go through field(), so the ring has to be emptied by hand before pending()
  // can show that nothing was queued.
  s_->VLBTableRead = s_->VLBTableWrite;
  EXPECT_EQ(ThreeFieldDeinterlace(info(), s_, nullptr), 1u);
  EXPECT_EQ(pending(), 0u);
}

TEST_F(ThreeField, A576LineCapabilitySizesTheFields) {
  r_->Sera[0] = 0;
  s_->LoopbackFeatureMask = 1u << 1;  // mode flags 0xCC: bit 3 allows 576 lines
  // A field of 288 lines makes 576 frame lines, exactly the limit. The sizes follow from the
  // pitch: 768 * 288 = 221184 for luma and 768 * 144 = 110592 for chroma.
  s_->DeintWords.SourceHeight = 288;
  fd_.Picture.display_height = 288;
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(r_->MaxWidth, 768u);
  EXPECT_EQ(r_->MaxHeight, 576u);
  EXPECT_EQ(r_->DPitch, 768u);
  EXPECT_EQ(r_->FieldLines, 288u);
  EXPECT_EQ(r_->FieldYSize, 221184u);
  EXPECT_EQ(r_->FieldUVSize, 110592u);
}

TEST_F(ThreeField, AWindowOneByteShortRefusesTheField) {
  // The sum is 368640 + 2580480 = 2949120 bytes, and the six pairs and two maps make up the 14
  // luma-sized buffers. One byte less is refused before a pass is queued.
  const uint32_t needed = 4 * 92160 + 14 * 184320;  // four chroma areas, six pairs and two maps
  s_->DeintWords.WindowSize = needed - 1;
  EXPECT_EQ(field(1), 0u);
  EXPECT_EQ(hkdtest::tap_count("Deint3f: Insufficient memory; 2949119 / 2949120."), 1u);
  EXPECT_EQ(r_->Active, 0u);
  EXPECT_EQ(emitted(), 0u);
  s_->DeintWords.WindowSize = needed;
  EXPECT_EQ(ThreeFieldDeinterlace(info(), s_, nullptr), 1u) << "the checks and layout alone";
}

TEST_F(ThreeField, RunningOutOfWorkBuffersUndoesTheCallsPasses) {
  // The maps fit, no work buffer does.
  s_->DeintWords.WindowSize = 4 * 92160 + 14 * 184320;
  const uint32_t before = s_->VLBTableWrite;
  // The same window satisfies the layout check but not the allocations made while the passes are
  // being built, so the call fails half way. The write index goes back to where it was, because
  // the records already queued would otherwise run and write without the rest of their program.
  EXPECT_EQ(field(1), 0u) << "four free buffers; the missing lines' program takes five";
  EXPECT_EQ(s_->VLBTableWrite, before) << "the ring's write index is restored";
  EXPECT_EQ(r_->Active, 0u);
  EXPECT_GT(r_->MemoryOverruns, 0u);
  EXPECT_EQ(hkdtest::tap_count("Multi-Field Deinterlacing: Insufficient memory."), 1u);
}

TEST_F(ThreeField, IneligibleFieldsAreRefusedWithTheirReasons) {
  const char* const cases[] = {"Deint3f: Unsupported surface format.",
                               "Deint3f: Source is already progressive.",
                               "Deint3f: Unsupported chip.",
                               "Deint3f: Advanced-Deinterlacing is disabled.",
                               "Deint3f: Force disable.",
                               "Deint3f: Outside capabilities."};
  for (uint32_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k]);
    // All inputs are made valid again on each round, so that one reason at a time can cause the
    // refusal. The function stops at the first reason it meets, and a fault left over from an
    // earlier case could hide the one under test.
    vyr_dev.info.chip_id = 0x14884;
    surface_.words[3] = 12;
    s_->DeintWords.CapabilityFlags = 1;
    fd_.Picture.display_width = 720;
    frame_ = false;
    r_->Sera[4] = 1 << 2;  // verbose
    r_->Sera[0] = 0x41;
    switch (k) {
      case 0: surface_.words[3] = 16; break;
      case 1: frame_ = true; break;
      case 2: vyr_dev.info.chip_id = 0x14845; break;
      case 3: s_->DeintWords.CapabilityFlags = 0; break;
      case 4: r_->Sera[4] = (1 << 3) | (1 << 2); break;
      // The default case is the sixth reason: 800 pixels are wider than the 768 allowed.
      default: fd_.Picture.display_width = 800; break;
    }
    hkdtest::tap_start();
    EXPECT_EQ(field(frame_ ? 3 : 1), 0u);
    EXPECT_EQ(hkdtest::tap_count(cases[k]), 1u);
    EXPECT_EQ(r_->Active, 0u);
    EXPECT_EQ(emitted(), 0u);
  }
  // The last round left only the width wrong, and it is corrected below, so the command lists are
  // the one remaining obstacle. The verbose bit is cleared here, and yet this reason is still
  // printed.
  s_->CmdListEnabled = 0;
  r_->Sera[4] = 0;
  r_->Sera[0] = 0x40;  // bit 0 would stand in for the command lists
  fd_.Picture.display_width = 720;
  EXPECT_EQ(field(1), 0u);
  EXPECT_EQ(hkdtest::tap_count("Command-list hardware does not exist or is not available."), 1u);
}

}  // namespace
