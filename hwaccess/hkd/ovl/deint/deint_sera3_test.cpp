// The SERA3 deinterlacer on unit 1 of a chip with command lists and the
// SERA engine: 720 x 240 fields, the field types scripted per call, the pass
// ring read back field by field, the pulldown window from its registers and
// the messages from the firmware's trace.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "hwaccess/hkd/ovl/deint/deint_history.h"
#include "hwaccess/hkd/ovl/deint/testing/deint_pass_testing.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"

namespace {

constexpr uint32_t kCopyIn = 0x20794350;         // the input field's luma copy
constexpr uint32_t kRawToFiltered = 0x20464359;  // a raw field into the filtered history
constexpr uint32_t kBlend = 0x20204E52;
constexpr uint32_t kMaxDiff = 0x20204D44;
constexpr uint32_t kMotionMap = 0x20204D4D;
constexpr uint32_t kSlopes = 0x47536C49;
constexpr uint32_t kSlopeInterp = 0x20205349;

// Unit 1 of a chip with the SERA engine, 720 x 240 fields of format 12.
class Sera3 : public deinttest::DeintProgram {
 protected:
  void SetUp() override {
    DeintProgram::SetUp();
    if (HasFatalFailure()) return;
    s_->LoopbackFeatureMask = 1u << 3;  // the SERA engine
    s_->DeintWords.SlopeFilterPasses = 1;
  }
  // Noise reduction on, with its raw histories.
  void with_nr() { s_->LoopbackFeatureMask |= 1u << 5; }
  uint32_t field(uint32_t type) { return run(Sera3Deinterlace, type); }
};

TEST_F(Sera3, AFourTwoTwoFieldRunsTheWholeProgramIntoTheDescriptor) {
  for (uint32_t type : {1u, 2u, 1u}) ASSERT_EQ(field(type), 1u);
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(r_->DeintFlags, 0xC0u);
  EXPECT_EQ(r_->NumHistoryBuf, 6u);
  EXPECT_EQ(r_->NumHistoryUVBuf, 4u);
  // The copy of the bottom field into its slot: luma, then the two chroma halves.
  const LOOP_BACK_OP* copy = find(kCopyIn);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rv_VID_BUF0_BASE_ADRS, 0x00400000u);
  EXPECT_EQ(copy->rv_VLBW_BUF_OFFSET, y(luma_back(0)));
  EXPECT_EQ(copy->HardCodedSpacingX16, 100);
  EXPECT_EQ(count(0x75435065), 1u);
  EXPECT_EQ(count(0x7543506F), 1u);
  EXPECT_EQ(find(0x7543506F)->rv_VLBW_BUF_OFFSET, r_->BufInfo[chroma_back(0)].UV2Base);
  // The SERA map of the missing lines from next, prev and prm2.
  const LOOP_BACK_OP* map = find(kMotionMap);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->rv_VID_BUF0_BASE_ADRS, y(luma_back(0)));
  EXPECT_EQ(map->rv_VID_BUF1_BASE_ADRS, y(luma_back(2)));
  EXPECT_EQ(map->rv_VID_BUF2_BASE_ADRS, y(luma_back(4)));
  EXPECT_EQ(map->rv_VLBW_BUF_OFFSET, y(r_->MotionMap[r_->MissingLinesBottom]));
  // Slopes from curr, prev, next; their filter in place; max difference; the interpolation.
  const LOOP_BACK_OP* slopes = find(kSlopes);
  ASSERT_NE(slopes, nullptr);
  EXPECT_EQ(slopes->rv_VID_BUF0_BASE_ADRS, y(luma_back(1)));
  const LOOP_BACK_OP* filter = find(0x46536C49);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->rv_VID_BUF0_BASE_ADRS, slopes->rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(filter->rv_VLBW_BUF_OFFSET, slopes->rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(filter->rfv_SRA_OP_SEL, 2);
  EXPECT_EQ(filter->rfv_OV0_P1_V_ACCUM_INIT, 96);
  const LOOP_BACK_OP* md = find(kMaxDiff);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md->rfv_SRA_OP_SEL, 3);
  EXPECT_EQ(md->rfv_P1_MAX_LN_IN_PER_LN_OUT, 3);
  EXPECT_EQ(md->rv_VID_BUF2_BASE_ADRS, y(r_->MotionMap[r_->MissingLinesBottom]));
  EXPECT_EQ(md->rv_VID_BUF3_BASE_ADRS, slopes->rv_VLBW_BUF_OFFSET);
  const LOOP_BACK_OP* si = find(kSlopeInterp);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->rfv_SRA_OP_SEL, 4);
  EXPECT_EQ(si->rfv_P1_MAX_LN_IN_PER_LN_OUT, 2);
  const uint32_t curr = y(luma_back(1));
  EXPECT_EQ(si->rv_VID_BUF0_BASE_ADRS, curr);
  // curr is a top field: the missing lines are the bottom lines (m = 1).
  ASSERT_EQ(r_->MissingLinesBottom, 1u);
  EXPECT_EQ(si->rv_VID_BUF1_BASE_ADRS, curr + 768);
  EXPECT_EQ(si->rv_VID_BUF2_BASE_ADRS, curr + 2 * 768);
  EXPECT_EQ(si->rfv_SR_SKIP_TOP_BOT_LINE, 1);
  const uint32_t spatial = y(r_->ExtraMap[r_->SpatialSelect & 1]);
  EXPECT_EQ(si->rv_VLBW_BUF_OFFSET, spatial);
  // The temporal candidate and the mix into the spatial buffer.
  EXPECT_EQ(count(0x20204256), 1u);
  const LOOP_BACK_OP* mix = find(0x20204D46);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->rv_VLBW_BUF_OFFSET, spatial);
  EXPECT_EQ(mix->rv_VID_BUF3_BASE_ADRS, spatial);
  // The descriptor: curr on top, the mixed missing lines below.
  EXPECT_EQ(out_.Format, 13u);
  EXPECT_EQ(out_.YBase[0], curr);
  EXPECT_EQ(out_.YBase[1], spatial);
  EXPECT_EQ(out_.YBase2[1], spatial);
  EXPECT_EQ(out_.UVBase[0], uv(chroma_back(1)));
  EXPECT_EQ(out_.UVBase[1], r_->BufInfo[chroma_back(1)].UV2Base);
  EXPECT_EQ(out_.Pitch, 768u);
  EXPECT_EQ(out_.FieldDistance, 0u);
  EXPECT_EQ(out_.PrevY, y(luma_back(2)));
  EXPECT_EQ(out_.NextY, y(luma_back(0)));
  EXPECT_EQ(out_.NextIsBot, 1u);
  EXPECT_EQ(out_.Hundred, 100u);
  EXPECT_EQ(out_.Two, 2u);
  EXPECT_EQ(hkdtest::tap_count("DOutFrame "), 4u);
  EXPECT_EQ(r_->BusyMask & ~r_->LockedMask, 0u) << "every temporary buffer is back";
  // The spatial buffers alternate from call to call.
  const uint32_t before = r_->SpatialSelect & 1;
  ASSERT_EQ(field(1), 1u);
  EXPECT_NE(r_->SpatialSelect & 1, before);
}

TEST_F(Sera3, APlanarFieldOfPitch720IsRefusedAndOfPitch768IsUsedInPlace) {
  surface_.words[3] = 16;
  s_->DeintWords.InPitch = 720;
  EXPECT_EQ(field(1), 0u);
  EXPECT_EQ(hkdtest::tap_count("Sera3Deinterlace: Fmt 16 and pitch not 768!"), 1u);
  EXPECT_EQ(r_->Active, 0u);
  EXPECT_EQ(emitted(), 0u);
  s_->DeintWords.InPitch = 768;
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(count(kCopyIn), 0u) << "no copy pass";
  EXPECT_EQ(count(0x20754350), 0u);
  EXPECT_EQ(y(luma_back(0)), 0x00400000u) << "the history points at the capture buffer";
  EXPECT_EQ(uv(chroma_back(0)), 0x00480000u);
  // The next field takes the next slot; the earlier one still names its capture buffer.
  s_->DeintWords.InLumaBase = 0x00500000;
  s_->DeintWords.InChromaBase = 0x00580000;
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(y(luma_back(0)), 0x00500000u);
  EXPECT_EQ(y(luma_back(1)), 0x00400000u);
  EXPECT_EQ(out_.YBase[0], 0x00400000u) << "curr, a top field, is the upper half";
  EXPECT_EQ(out_.UVBase[0], 0x00480000u);
  EXPECT_EQ(out_.UVBase[1], 0x00480000u) << "format 16: curr's chroma for both halves";
  // A planar capture that would need a copy (a frame store) is refused.
  s_->DeintWords.InPlanarCapture = 1;
  s_->DeintWords.InPitch = 768;
  r_->Sera[0] = 1 | (1 << 2);  // set flags: always copy
  EXPECT_EQ(field(1), 0u);
  EXPECT_EQ(hkdtest::tap_count("Copy passes are not supported with Planar Capture"), 1u);
  EXPECT_EQ(emitted(), 0u);
}

TEST_F(Sera3, AfterARestartTheFirstTwoFieldsAreCopiedAndTheMaxDifferenceStartsAtTheFourth) {
  with_nr();
  struct Expect {
    uint32_t type;
    uint32_t raw_copies, blends, maxdiffs;
  };
  // clang-format off
  const Expect fields[] = {
      {1, 1, 0, 0},
      {2, 1, 0, 0},
      {1, 0, 2, 0},  // luma and chroma blends
      {2, 0, 2, 1},
      {1, 0, 2, 1},
  };
  // clang-format on
  for (const Expect& e : fields) {
    SCOPED_TRACE(testing::Message() << "field " << (&e - fields) + 1);
    ASSERT_EQ(field(e.type), 1u);
    EXPECT_EQ(r_->DeintFlags & 0x800, 0x800u) << "noise reduction on";
    EXPECT_EQ(count(kRawToFiltered), e.raw_copies);
    EXPECT_EQ(count(kBlend), e.blends);
    EXPECT_EQ(count(kMaxDiff), e.maxdiffs);
    // The new field goes into the raw history.
    const LOOP_BACK_OP* copy = find(kCopyIn);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rv_VLBW_BUF_OFFSET, y(r_->RawYOrder[r_->RawYHistoryIndex]));
  }
  // The blend: the raw newest into next, compared with prev, prev's raw as the alternative.
  const LOOP_BACK_OP* blend = find(kBlend);
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->rv_VLBW_BUF_OFFSET, y(luma_back(0)));
  EXPECT_EQ(hkdtest::tap_count("Sera3Deinterlace: history reset."), 1u);
  EXPECT_EQ(hkdtest::tap_count("Input-to-buffer resynchronization"), 0u);
  // A deinterlacer that restarts copies again.
  r_->Active = 0;
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(count(kRawToFiltered), 1u);
  EXPECT_EQ(count(kBlend), 0u);
  EXPECT_EQ(count(kMaxDiff), 0u);
}

TEST_F(Sera3, ThePulldownWindowFollowsTheFieldHeight) {
  s_->LoopbackFeatureMask |= 1u << 1;  // mode flag 3: 576 lines
  for (uint32_t lines : {240u, 288u}) {
    SCOPED_TRACE(lines);
    s_->DeintWords.SourceHeight = static_cast<uint16_t>(lines);
    fd_.Picture.display_height = static_cast<uint16_t>(lines);
    lld_wr32(info()->regbase, 0x6450, 0);
    ASSERT_EQ(field(1), 1u);
    EXPECT_EQ(lld_rd32(info()->regbase, 0x6450) >> 16 & 0xFFF, lines == 240 ? 478u : 574u);
    EXPECT_EQ(lld_rd32(info()->regbase, 0x644C) >> 16 & 0x3FFF, 714u);
  }
}

TEST_F(Sera3, DebugOptionsChooseWhatTheMissingHalfShows) {
  for (uint32_t type : {1u, 2u, 1u, 2u}) ASSERT_EQ(field(type), 1u);
  // Bit 19: the spatial result (the max difference and the mix are suppressed).
  r_->Sera[4] = (1 << 2) | (1 << 19);
  ASSERT_EQ(field(1), 1u);
  const LOOP_BACK_OP* si = find(kSlopeInterp);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(missing_y(), si->rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(count(kMaxDiff), 0u) << "bit 19 suppresses the max difference";
  // Bit 16: no motion or slope pass; the missing half shows next.
  r_->Sera[4] = (1 << 2) | (1 << 16);
  ASSERT_EQ(field(2), 1u);
  for (uint32_t name : {kMotionMap, kSlopes, kMaxDiff, kSlopeInterp, 0x20204256u, 0x20204D46u})
    EXPECT_EQ(count(name), 0u) << std::hex << name;
  EXPECT_EQ(missing_y(), y(luma_back(0)));
  EXPECT_EQ(present_y(), y(luma_back(1)));
}

TEST_F(Sera3, WeaveTakesTheChromaPairFromNextAndCurrForPlanarInputs) {
  for (uint32_t format : {13u, 16u}) {
    SCOPED_TRACE(format);
    surface_.words[3] = format;
    s_->DeintWords.InPitch = 768;
    s_->DeintWords.DeintMethod = 2;
    for (uint32_t type : {1u, 2u, 1u}) ASSERT_EQ(field(type), 1u);
    EXPECT_EQ(missing_y(), y(luma_back(0))) << "weave: next";
    EXPECT_EQ(missing_uv(), uv(chroma_back(0)));
    EXPECT_EQ(present_uv(), uv(chroma_back(1)));
    EXPECT_EQ(present_y(), y(luma_back(1)));
  }
}

TEST_F(Sera3, IneligibleFieldsAreRefusedWithTheirReasons) {
  const char* const cases[] = {"Sera3Deinterlace: Unsupported surface format.",
                               "Sera3Deinterlace: Source is already progressive.",
                               "Sera3Deinterlace: SERA3 Deinterlacing is disabled.",
                               "Sera3Deinterlace: Force disable.",
                               "Sera3Deinterlace: Outside capabilities.",
                               "Sera3Deinterlace: Unsupported chip.",
                               "Sera3Deinterlace: Unsupported overlay."};
  for (uint32_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k]);
    vyr_dev.info.chip_id = 0x14884;
    surface_.words[3] = 12;
    s_->LoopbackFeatureMask = 1u << 3;
    s_->PhysicalOverlay = 1;
    fd_.Picture.display_width = 720;
    r_->Sera[4] = 1 << 2;
    uint32_t type = 1;
    switch (k) {
      case 0: surface_.words[3] = 14; break;
      case 1: type = 3; break;
      case 2: s_->LoopbackFeatureMask = 1u << 6; break;
      case 3: r_->Sera[4] = (1 << 3) | (1 << 2); break;
      case 4: fd_.Picture.display_width = 800; break;
      case 5: vyr_dev.info.chip_id = 0x24865; break;
      default: s_->PhysicalOverlay = 0; break;
    }
    hkdtest::tap_start();
    EXPECT_EQ(field(type), 0u);
    EXPECT_EQ(hkdtest::tap_count(cases[k]), 1u);
    EXPECT_EQ(r_->Active, 0u);
    EXPECT_EQ(emitted(), 0u);
  }
  s_->PhysicalOverlay = 1;
  s_->CmdListEnabled = 0;
  EXPECT_EQ(field(1), 0u);
  EXPECT_EQ(hkdtest::tap_count("Sera3Deinterlace: Command-list hardware does not exist or is not available."), 1u);
}

TEST_F(Sera3, TheNoiseMeasurementReadsTheRawFieldThreeBackOnTasklet0) {
  with_nr();
  std::memset(&g_nm_args, 0, sizeof g_nm_args);
  for (uint32_t type : {1u, 2u, 1u}) ASSERT_EQ(field(type), 1u);
  EXPECT_EQ(g_nm_args.record, nullptr) << "three fields back holds none yet";
  r_->NrParam[1] = 8;
  r_->NrParam[42] = 700;
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(g_nm_args.record, r_);
  EXPECT_EQ(g_nm_args.info, info());
  EXPECT_EQ(g_nm_args.field, y(raw_back(3)) & ~(1u << 29));
  EXPECT_EQ(g_nm_args.lines, 240u);
  EXPECT_EQ(g_nm_args.window, 8u);
  EXPECT_EQ(g_nm_args.width, 700u);
  EXPECT_EQ(g_nm_args.spare[1], 0u) << "a field";
  // NrParam[63]: prm1 of the filtered history instead.
  r_->NrParam[63] = 1;
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(g_nm_args.field, y(luma_back(3)));
}

TEST_F(Sera3, AFourTwoZeroFieldsChromaIsBobbedAndItsOtherHalfFilled) {
  surface_.words[3] = 13;
  s_->DeintWords.InPitch = 768;
  r_->FillColour[0] = 16;
  r_->FillColour[1] = 128;
  r_->FillColour[2] = 129;
  for (uint32_t type : {1u, 2u}) ASSERT_EQ(field(type), 1u);
  // curr is the top field: its chroma bobbed from the 64 / 80 phases.
  const LOOP_BACK_OP* bob = find(0x75426F62);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->rv_VID_BUF0_BASE_ADRS, uv(chroma_back(1)));
  EXPECT_EQ(bob->rfv_OV0_P1_V_ACCUM_INIT, 64);
  EXPECT_EQ(bob->rfv_OV0_P23_V_ACCUM_INIT, 80);
  EXPECT_EQ(bob->rfv_OV0_V_INC, 8192u);
  // The fill pass after it: the caller's colour into curr's second chroma area.
  const LOOP_BACK_OP* fill = bob + 1;
  EXPECT_EQ(fill->rfv_OVx_DEBUG, 0x80000000u);
  EXPECT_EQ(fill->rfv_PWLT_ZONE1_START, 16);
  EXPECT_EQ(fill->rfv_PWLT_ZONE2_START, 128);
  EXPECT_EQ(fill->rfv_PWLT_ZONE3_START, 129);
  EXPECT_EQ(fill->rv_VLBW_BUF_OFFSET, r_->BufInfo[chroma_back(1)].UV2Base);
  // The missing half's chroma is the bob's output, the present half curr's.
  EXPECT_EQ(missing_uv(), bob->rv_VLBW_BUF_OFFSET);
  EXPECT_EQ(present_uv(), uv(chroma_back(1)));
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(find(0x75426F62)->rfv_OV0_P23_V_ACCUM_INIT, 48) << "a bottom current field";
}

TEST_F(Sera3, ThePulldownDetectorsWordsAndTheDecoderStatusTrace) {
  Still_NR[STILL_TRACE] = 1;
  g_nm_sd.Tuning[49] = 20;
  s_->PulldownState.high_motion = 1;
  r_->NrParam[30] = 1;       // the trace every field
  r_->NrParam[31] = 1 << 4;  // ... of the decoder's status
  lld_wr32(info()->regbase, 0x8458, (2u << 9) | (1u << 12) | (1u << 8) | 0x42);
  // The console's first character of a call: the detector's change, "m" or "s".
  auto first_char = [] {
    std::vector<char> console(1 << 16);
    hk_log_read(console.data(), console.size());
    hk_log_clear();
    return console[0];
  };
  hk_log_clear();
  ASSERT_EQ(field(1), 1u);
  EXPECT_EQ(first_char(), 'm');
  EXPECT_EQ(s_->PulldownState.motion_threshold, 400u >> 3);
  EXPECT_EQ(hkdtest::tap_count("nr vdec: NOISE=2 STATUS=1 BURST=1 VER=42"), 1u);
  s_->PulldownState.high_motion = 0;
  ASSERT_EQ(field(2), 1u);
  EXPECT_EQ(first_char(), 's');
  ASSERT_EQ(field(1), 1u);
  const char c = first_char();
  EXPECT_TRUE(c != 'm' && c != 's') << "no change, no character";
}

TEST_F(Sera3, RunningOutOfWorkBuffersUndoesTheCallsPasses) {
  ASSERT_EQ(field(1), 1u);
  // A window that ends with the last map: the histories and maps fit, no work buffer does.
  s_->DeintWords.WindowSize = r_->BufInfo[r_->ExtraMap[1]].UVEnd - s_->DeintWords.WindowBase;
  const uint32_t before = s_->VLBTableWrite;
  EXPECT_EQ(field(2), 0u);
  EXPECT_EQ(s_->VLBTableWrite, before) << "the ring's write index is restored";
  EXPECT_GT(r_->MemoryOverruns, 0u);
  EXPECT_EQ(r_->Active, 0u);
  EXPECT_EQ(hkdtest::tap_count("Sera3Deinterlace: Insufficient memory."), 1u);
}

}  // namespace
