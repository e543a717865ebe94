// The progressive and HD noise reducers on unit 1 of a chip with command
// lists: frames and fields scripted per call, the pass ring read back by
// name, the output descriptor and the measurement window checked, the
// messages read from the firmware's trace.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "hwaccess/hkd/ovl/deint/testing/deint_pass_testing.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"

namespace {

// Passes in the ring are told apart by their Name word; take_in_frame, for one, stores the
// kCopyInChroma value in Tmpl.Name before it queues the chroma copy. A name changed there must
// change here too, or find returns null and the counts drop to zero.
constexpr uint32_t kCopyIn = 0x20794350;
constexpr uint32_t kCopyInChroma = 0x20754350;
constexpr uint32_t kRawToFiltered = 0x20464359;
// Luma and chroma blends carry this same name, so one blended frame counts as two; find yields the
// luma one, as the address checks below show.
constexpr uint32_t kBlend = 0x20204E52;

// 720 x 480 frames of format 12 on a unit with the noise-reduction capability.
class NrProgressive : public deinttest::DeintProgram {
 protected:
  // A fatal assertion in the base SetUp leaves just that function, so the failure has to be tested
  // here before s_ and fd_ are touched.
  void SetUp() override {
    DeintProgram::SetUp();
    if (HasFatalFailure()) return;
    // Bit 6 is the one eligible() tests; with it clear, each call would be refused with "NR is
    // disabled".
    s_->LoopbackFeatureMask = 1u << 6;
    s_->DeintWords.SourceHeight = 480;
    fd_.Picture.display_height = 480;
  }
  // Type 3 is the progressive frame that eligible() insists on. The parameter exists so that a
  // test can hand in a field and see it refused.
  uint32_t frame(uint32_t type = 3) { return run(NRProgressive, type); }
};

// The three calls follow the validity of the history slots. Call 1 has neither slot 1 nor slot 2
// valid, call 2 has slot 1, and call 3 has both, which is what blend() and motion_map() wait for.
TEST_F(NrProgressive, TheFirstTwoFramesAreCopiedAndTheOutputIsOneFrameLate) {
  ASSERT_EQ(frame(), 1u);
  // 0x1000 is bit 12, which activate_and_choose_intake reads into nr; without it the raw rings
  // would not be used and the addresses below would differ.
  EXPECT_EQ(r_->DeintFlags & 0x1000, 0x1000u) << "noise reduction on";
  EXPECT_EQ(r_->FieldLines, 480u);
  EXPECT_EQ(r_->NumHistoryBuf, 3u);
  EXPECT_EQ(r_->NumHistoryRawYBuf, 3u);
  // The frame into the raw history, whole and without skipping.
  const LOOP_BACK_OP* copy = find(kCopyIn);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rv_VID_BUF0_BASE_ADRS, 0x00400000u);
  EXPECT_EQ(copy->rv_VLBW_BUF_OFFSET, y(raw_back(0)));
  EXPECT_EQ(copy->rfv_OV0_SOURCE_Y_START, 0);
  // The end line is inclusive: 0 to 479 makes the 480 lines of a whole frame.
  EXPECT_EQ(copy->rfv_OV0_SOURCE_Y_END, 479);
  EXPECT_EQ(copy->rfv_OV0_SKIP_LINES, 0);
  EXPECT_EQ(copy->HardCodedSpacingX16, 100);
  const LOOP_BACK_OP* chroma = find(kCopyInChroma);
  ASSERT_NE(chroma, nullptr);
  EXPECT_EQ(chroma->rv_VLBW_BUF_OFFSET, uv(raw_chroma_back(0)));
  // Start-up: the raw frame copied into the filtered history, no blend.
  EXPECT_EQ(count(kRawToFiltered), 1u);
  EXPECT_EQ(count(kBlend), 0u);
  // Slot 1 is not valid and RawYEnable is set, so output_descriptor takes RawY[1] and RawUV[1] in
  // place of the filtered pair chosen by shown_frame.
  EXPECT_EQ(out_.YBase[0], y(raw_back(1))) << "curr is not valid yet: the raw frame one back";
  EXPECT_EQ(out_.UVBase[0], uv(raw_chroma_back(1)));
  // Slot 1 now holds the first frame's filtered copy, so the descriptor moves to the filtered
  // ring, while slot 2 is still not valid and blend() copies once more.
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(count(kRawToFiltered), 1u);
  EXPECT_EQ(count(kBlend), 0u);
  EXPECT_EQ(out_.YBase[0], y(luma_back(1))) << "the filtered previous frame";
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(count(kRawToFiltered), 0u);
  EXPECT_EQ(count(kBlend), 2u) << "luma and chroma";
  // The blend: the raw newest into next, with curr as the old frame.
  const LOOP_BACK_OP* blend = find(kBlend);
  ASSERT_NE(blend, nullptr);
  // The target is the newest filtered slot, which the next call will show as the previous frame;
  // writing to slot 1 would alter the picture being shown now.
  EXPECT_EQ(blend->rv_VLBW_BUF_OFFSET, y(luma_back(0)));
  EXPECT_EQ(blend->rv_VID_BUF1_BASE_ADRS, y(raw_back(0)));
  EXPECT_EQ(blend->rv_VID_BUF2_BASE_ADRS, y(luma_back(1)));
  EXPECT_EQ(out_.YBase[0], y(luma_back(1)));
  EXPECT_EQ(out_.YBase[1], y(luma_back(1)));
  EXPECT_NE(out_.YBase[0], y(luma_back(0))) << "one frame of delay";
  // eligible() sets OutFormat to 13 whatever comes in, whereas ChromaFullHeight is worked out from
  // the source format, here 12.
  EXPECT_EQ(out_.Format, 13u);
  EXPECT_EQ(out_.Pitch, 768u);
  EXPECT_EQ(out_.ChromaFullHeight, 1u) << "format 12 is not 13";
  EXPECT_EQ(out_.Hundred, 100u);
  EXPECT_EQ(out_.Two, 2u);
  // The motion map of the new frame, from next, prev and prm2 of the raw ring.
  EXPECT_EQ(count(0x20204D4D), 1u);
}

// For format 16 take_in_frame stores the capture addresses in the slot's YBase and UVBase and
// returns before any CreateDeintOp, so the slot owns no copy of the picture.
TEST_F(NrProgressive, APlanarFrameIsUsedWhereItWasCaptured) {
  surface_.words[3] = 16;
  s_->DeintWords.InPitch = 768;
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(count(kCopyIn), 0u) << "no copy pass";
  EXPECT_EQ(count(kCopyInChroma), 0u);
  EXPECT_EQ(y(raw_back(0)), 0x00400000u) << "the raw history points at the capture buffer";
  EXPECT_EQ(uv(raw_chroma_back(0)), 0x00480000u);
  // The second frame gets addresses of its own; with the same ones, a slot overwritten by mistake
  // could not be told from one that was kept.
  s_->DeintWords.InLumaBase = 0x00500000;
  s_->DeintWords.InChromaBase = 0x00580000;
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(y(raw_back(0)), 0x00500000u);
  EXPECT_EQ(y(raw_back(1)), 0x00400000u) << "the earlier frame keeps its capture buffer";
}

TEST_F(NrProgressive, ABypassedReducerShowsCurrWithoutBlendsOrCopies) {
  // Bit 0 of NrParam[0] is the bypass. It turns raw_y and raw_uv off, so the frame goes straight
  // into the filtered slot, and blend() returns at once.
  r_->NrParam[0] = 1;
  // Three frames, because the third is the first that would blend if the bypass did not hold.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(count(kBlend), 0u);
  EXPECT_EQ(count(kRawToFiltered), 0u);
  ASSERT_NE(find(kCopyIn), nullptr);
  EXPECT_EQ(find(kCopyIn)->rv_VLBW_BUF_OFFSET, y(luma_back(0))) << "into the filtered history";
  EXPECT_EQ(y(raw_back(0)), y(luma_back(0))) << "both views name the same memory";
  EXPECT_EQ(out_.YBase[0], y(luma_back(1)));
}

TEST_F(NrProgressive, IneligibleSourcesAreRefusedWithTheirReasons) {
  const char* const cases[] = {"NRProgressive: Source is not progressive.", "NRProgressive: NR is disabled.",
                               "NRProgressive: Unsupported surface format.", "NRProgressive: Force disable.",
                               "NRProgressive: Unsupported chip."};
  // Each round first restores a source that is accepted and then spoils one input, so nothing left
  // by the round before can cause the refusal.
  for (uint32_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k]);
    vyr_dev.info.chip_id = 0x14884;
    surface_.words[3] = 12;
    s_->LoopbackFeatureMask = 1u << 6;
    r_->Sera[4] = 1 << 2;
    uint32_t type = 3;
    switch (k) {
      case 0: type = 1; break;
      // The mask stays nonzero but lacks bit 6, which shows that this one bit decides.
      case 1: s_->LoopbackFeatureMask = 1u << 3; break;
      case 2: surface_.words[3] = 14; break;
      case 3: r_->Sera[4] = (1 << 3) | (1 << 2); break;
      default: vyr_dev.info.chip_id = 0x14865; break;
    }
    hkdtest::tap_start();
    EXPECT_EQ(frame(type), 0u);
    // eligible() gathers refusals in a flag and goes on checking, so one call may print several
    // reasons; the test looks for its own.
    EXPECT_EQ(hkdtest::tap_count(cases[k]), 1u);
    EXPECT_EQ(r_->Active, 0u);
    // The refusal comes before DeintPrepareTemplate and the intake, so no pass may have been
    // queued.
    EXPECT_EQ(emitted(), 0u);
  }
}

// The HD noise reducer on 1920 x 1080 frames of format 12, the measurement
// window over the whole picture in raster mode.
class NrHd : public deinttest::DeintProgram {
 protected:
  // Bit 8 together with ChosenNRHD selects noise reduction; the deinterlacer tests replace both
  // with bit 11 and ChosenHdMFD.
  void SetUp() override {
    DeintProgram::SetUp();
    if (HasFatalFailure()) return;
    s_->LoopbackFeatureMask = 1u << 8;
    s_->DeintWords.ChosenNRHD = 1;
    source(1920, 1080, 3840);
    InitHDMFDTuningParams(r_->Hdmfd);
    int32_t* w = r_->NmTuningHD.Tuning;
    w[nmhd::ENABLE] = 1;
    w[nmhd::LEFT] = 0;
    w[nmhd::RIGHT] = 100;
    w[nmhd::TOP] = 0;
    w[nmhd::BOTTOM] = 100;
    w[nmhd::MODE] = 0;
  }
  uint32_t frame(uint32_t type = 3) { return run(NRHD, type); }
  // The source's size and pitch, and the picture shown at that size.
  void source(uint32_t width, uint32_t height, uint32_t pitch) {
    // The source and display sizes are changed together so that a test never describes a scaled
    // picture by accident.
    s_->DeintWords.SourceWidth = width;
    s_->DeintWords.SourceHeight = height;
    s_->DeintWords.InPitch = pitch;
    fd_.Picture.display_width = width;
    fd_.Picture.display_height = height;
  }
};

TEST_F(NrHd, TheMeasurementWindowWalksTheColumnsAndRowsAndWraps) {
  // The grid has 4 by 4 positions, so 17 frames cover it once and the last one proves the return
  // to the origin.
  for (uint32_t f = 0; f < 17; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f + 1);
    ASSERT_EQ(frame(), 1u);
    // The word packs two widths: the current one in the low 16 bits and that of the call before in
    // the high 16, hence the mask here and the shift below.
    EXPECT_EQ(r_->HdNmWidth & 0xFFFF, 480u) << "a quarter of 1920";
    EXPECT_EQ(r_->HdNmHeight & 0xFFFF, 270u);
    if (f > 0) {
      EXPECT_EQ(r_->HdNmWidth >> 16, 480u) << "the previous width";
    }
    // For f = 5 the step is 5, giving column 1 and row 1: X is 480 rounded down to 384, the
    // inclusive end is 863, and Y is 270. At f = 16 the step is 0 again.
    const uint32_t step = f % 16, column = step % 4, row = step / 4;
    const LOOP_BACK_OP* nm = find(0x20704E4D);
    ASSERT_NE(nm, nullptr);
    // Columns are rounded down to multiples of 128, so they start at 0, 384, 896 and 1408; rows
    // are not rounded.
    EXPECT_EQ(r_->HdNmX, (column * 480) & ~127u);
    EXPECT_EQ(nm->rfv_OV0_SOURCE_X_START, (column * 480) & ~127u);
    EXPECT_EQ(nm->rfv_OV0_SOURCE_X_END, ((column * 480) & ~127u) + 479);
    EXPECT_EQ(nm->rfv_OV0_SOURCE_Y_START, row * 270);
    EXPECT_EQ(nm->rfv_OV_DEINT_NM_ENABLE, 1);
    EXPECT_EQ(nm->rv_VLBW_PITCH, 512) << "the window-size helper";
    EXPECT_EQ(nm->rfv_VLBW_HEIGHT, 272);
  }
  EXPECT_EQ(r_->HdNmPixels, 480u * 270u);
}

TEST_F(NrHd, AWindowBeforeTheAreaOriginMovesToTheNextColumnOfTheGrid) {
  int32_t* w = r_->NmTuningHD.Tuning;
  w[nmhd::MODE] = 1;
  w[nmhd::X] = 300;
  w[nmhd::Y] = 40;
  s_->DeintWords.WindowX = 260;
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(r_->HdNmX, 384u) << "300 rounds down to 256, below the origin 260";
  EXPECT_EQ(r_->HdNmY, 40u);
  // Free placement without a fixed position stays on the grid and inside the area.
  w[nmhd::X] = w[nmhd::Y] = 0;
  // Eight calls sample several placements. Being a multiple of 128 and at least 260, X cannot be
  // less than 384.
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(frame(), 1u);
    EXPECT_EQ(r_->HdNmX % 128, 0u);
    EXPECT_GE(r_->HdNmX, 260u);
    EXPECT_LT(r_->HdNmX, 260u + 1920u);
  }
}

TEST_F(NrHd, WithoutHdNoiseReductionOrTheHdDeinterlacerItAnswersZero) {
  // ChosenNRHD is still 1 from SetUp, so the refusal comes from the mask: bit 6 serves the
  // progressive reducer, not this one.
  s_->LoopbackFeatureMask = 1u << 6;
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(hkdtest::tap_count("NRHD: NR and MFD disabled."), 1u);
  EXPECT_EQ(r_->Active, 0u);
  EXPECT_EQ(emitted(), 0u);
}

TEST_F(NrHd, NoiseReductionAloneShowsTheFilteredNewestPicture) {
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(r_->NumHistoryBuf, 2u);
  EXPECT_EQ(count(kRawToFiltered), 1u) << "no earlier picture: the raw one copied";
  EXPECT_EQ(count(kBlend), 0u);
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(count(kRawToFiltered), 0u);
  const LOOP_BACK_OP* blend = find(kBlend);
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->rv_VLBW_BUF_OFFSET, y(luma_back(0)));
  EXPECT_EQ(blend->rv_VID_BUF0_BASE_ADRS, y(luma_back(1))) << "a frame compares with curr";
  // Unlike the progressive reducer, the newest picture is shown, with no frame of delay.
  EXPECT_EQ(out_.YBase[0], y(luma_back(0)));
  EXPECT_EQ(out_.YBase[1], y(luma_back(0)));
  EXPECT_EQ(out_.UVBase[0], uv(chroma_back(0)));
  EXPECT_EQ(out_.SourceIsFrame, 1u);
  EXPECT_EQ(out_.SourceIsField, 0u);
  EXPECT_EQ(out_.Pitch, 1920u);
  EXPECT_EQ(out_.Hundred, 100u);
}

TEST_F(NrHd, TheHdDeinterlacerMixesTheMissingLinesOfFields) {
  s_->LoopbackFeatureMask = 1u << 11;
  s_->DeintWords.ChosenNRHD = 0;
  s_->DeintWords.ChosenHdMFD = 1;
  source(720, 240, 1440);
  // Two fields of opposite parity fill the history; the third call is the first with two earlier
  // fields to compare.
  for (uint32_t type : {1u, 2u}) ASSERT_EQ(run(NRHD, type), 1u);
  EXPECT_EQ(count(0x20684D44), 0u) << "no max difference before two earlier fields";
  ASSERT_EQ(run(NRHD, 1), 1u);
  EXPECT_EQ(r_->FieldLines, 240u);
  EXPECT_EQ(r_->NumHistoryBuf, 5u);
  const LOOP_BACK_OP* map = find(0x204E4D4D);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->rv_VLBW_BUF_OFFSET, y(r_->NrMotionMap[r_->MissingLinesBottom]));
  const LOOP_BACK_OP* md = find(0x20684D44);
  ASSERT_NE(md, nullptr);
  // SpatialSelect picks one of two buffers, and the max difference pass, the mix and the missing
  // lines shown must all agree on it.
  const uint32_t spatial = y(r_->ExtraMap[r_->SpatialSelect & 1]);
  EXPECT_EQ(md->rv_VLBW_BUF_OFFSET, spatial);
  const LOOP_BACK_OP* mix = find(0x20204D46);
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->rv_VLBW_BUF_OFFSET, spatial);
  EXPECT_EQ(mix->rv_VID_BUF0_BASE_ADRS, y(luma_back(2))) << "HDMFD parameter 13: prev as the temporal input";
  // Without a bob of its own, curr (a line lower when the missing lines are the top ones).
  EXPECT_EQ(mix->rv_VID_BUF3_BASE_ADRS, y(luma_back(1)) + (r_->MissingLinesBottom ? 0 : 768));
  EXPECT_EQ(missing_y(), spatial);
  EXPECT_EQ(present_y(), y(luma_back(1)));
  // The same parity twice overwrites the newest slot.
  const uint32_t index = r_->HistoryIndex;
  ASSERT_EQ(run(NRHD, 1), 1u);
  EXPECT_EQ(r_->HistoryIndex, index);
  EXPECT_EQ(hkdtest::tap_count("NRHD: Warning: Input-to-buffer resynchronization."), 1u);
}

TEST_F(NrHd, TheNoiseMeasurementReadsTheRawFieldThreeBack) {
  // Noise reduction with the HD deinterlacer on format 13 fields copied in:
  // a history of four fields and a raw luma ring of its own.
  vyr_dev.info.chip_id = 0x114865;
  surface_.words[3] = 13;
  s_->LoopbackFeatureMask = 1u << 8 | 1u << 11;
  s_->DeintWords.ChosenHdMFD = 1;
  source(720, 240, 1440);
  r_->NrParam[64] = 0;  // a job on every call
  // Clearing the captured arguments lets a null record mean that no job has been scheduled so far.
  std::memset(&g_nm_args, 0, sizeof g_nm_args);
  for (uint32_t type : {1u, 2u, 1u}) ASSERT_EQ(run(NRHD, type), 1u);
  EXPECT_EQ(g_nm_args.record, nullptr) << "three fields back holds none yet";
  ASSERT_EQ(run(NRHD, 2), 1u);
  ASSERT_TRUE(r_->RawYEnable);
  // If both rings named the same memory, the two address checks below could not tell which ring
  // was read.
  ASSERT_NE(raw_back(3), luma_back(3));
  EXPECT_EQ(g_nm_args.record, r_);
  EXPECT_EQ(g_nm_args.field, y(raw_back(3)) & ~(1u << 29));
  EXPECT_EQ(g_nm_args.lines, r_->FieldLines);
  EXPECT_EQ(g_nm_args.spare[1], 0u) << "a field";
  // NrParam[63]: prm1 of the filtered history instead.
  r_->NrParam[63] = 1;
  // Type 1 follows type 2, so the parity alternates and the ring advances; the slot three back is
  // then looked up afresh in the filtered history.
  ASSERT_EQ(run(NRHD, 1), 1u);
  EXPECT_EQ(g_nm_args.field, y(luma_back(3)) & ~(1u << 29));
}

TEST_F(NrHd, FormatThirteenFieldsAreReadInPlaceOnTheSetsOwnChips) {
  s_->LoopbackFeatureMask = 1u << 11;
  s_->DeintWords.ChosenNRHD = 0;
  s_->DeintWords.ChosenHdMFD = 1;
  s_->DeintWords.HdFieldPair = 1;
  surface_.words[3] = 13;
  source(720, 240, 1024);
  // Index 5 gives 5 % 4 = 1 and is odd; with the bottom field of the next line, both bits of
  // FieldPairCode are set, making 3.
  fd_.FieldIndex = 5;
  ASSERT_EQ(run(NRHD, 2), 1u);
  EXPECT_EQ(emitted(), 0u) << "no copy: the decoder's picture is read where it is";
  EXPECT_EQ(r_->DPitch, 1024u) << "the picture's own pitch";
  EXPECT_EQ(y(luma_back(0)), 0x00400000u);
  EXPECT_EQ(uv(chroma_back(0)), 0x00480000u);
  EXPECT_EQ(s_->DeintWords.ExtraWordFlag, 1u);
  EXPECT_EQ(s_->DeintWords.ExtraWords[0], 1u);
  EXPECT_EQ(s_->DeintWords.ExtraWords[1], 1u) << "not a top field";
  EXPECT_EQ(s_->DeintWords.ExtraWords[2], 1u) << "field index 5 modulo 4";
  EXPECT_EQ(s_->DeintWords.SurfacePitchFlags[0], 1u);
  EXPECT_EQ(s_->DeintWords.FieldPairCode, 3u) << "index bit 0 and a bottom field";
  EXPECT_EQ(out_.Pitch, 1024u);
  // Format 13: the missing half shows next, the descriptor says where the missing lines are.
  EXPECT_EQ(missing_y(), y(luma_back(0)));
  EXPECT_EQ(out_.MissingTop, r_->MissingLinesBottom ? 0u : 1u);
  EXPECT_EQ(s_->DeintWords.HdDisplayWords[0], 1u) << "HDMFD parameter 11";
  // Elsewhere the field is copied.
  vyr_dev.info.chip_id = 0x114865;
  // The switch of chip in mid-run also shows that ExtraWordFlag is cleared again and does not keep
  // the value of the in-place call.
  ASSERT_EQ(run(NRHD, 1), 1u);
  EXPECT_EQ(count(kCopyIn), 1u);
  EXPECT_EQ(s_->DeintWords.ExtraWordFlag, 0u);
}

}  // namespace
