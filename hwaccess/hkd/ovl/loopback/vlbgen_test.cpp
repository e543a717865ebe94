// The loopback list generator: field types of a 3:2 sequence, display
// records only without passes, the luma and chroma pairs of a three-pass
// planar picture, the full list, a short loopback buffer, the accumulator
// starts (a top field from line 10: 104), the line-buffer request's ratio
// and the dummy operation.
#include "hwaccess/hkd/ovl/loopback/vlbgen.h"

#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

// The three bases lie far enough apart that an address in an operation or a display record tells
// which buffer it belongs to: the picture read, the loopback buffer or a display buffer.
constexpr uint32_t kPicture = 0x01000000, kTemp = 0x02000000, kDisplay = 0x03000000;

// The fixture sets up unit 0 with empty rings, one loopback buffer, three display buffers and a
// planar 1920 x 1080 picture. Tests change only what they are about, then call generate() and read
// the operations, their words and the display records back.
class ListGenerator : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    ovl_vlb_info_init();
    info()->chip_id = 0x14884;
    OvlhkiOverlayState& s = state();
    // The global state only borrows the fixture's ring, so the pointer must be cleared again
    // before ring_ goes away.
    s.VLB_Table = ring_.data();
    s.DisplayOutputs = g_ovlhki.DisplayBuffers[0];
    s.DisplayLink = g_ovlhki.DisplayLink[0];
    s.VLBTableRead = s.VLBTableWrite = 0;
    s.DisplayBufRead = s.DisplayBufWrite = 0;
    // This count is the capacity of the display ring, and also the value an operation's
    // DisplayBuffer word holds when it writes no display buffer.
    s.NumOfDisplayBuffers = 3;
    s.DisplayInterlaced = 0;
    s.LoopbackFeatureMask = 0;
    // With command lists on, the list holds just the operations of its passes. With 0 a dummy
    // operation follows them, which would shift the counts the tests expect.
    s.CmdListEnabled = 1;
    s.VertFuzzFactor = 100;
    s.DelayLineMode = 0;
    VLB_Info& v = vlb();
    // With these ratios each temporary pass halves the height: 1080 lines become 540, then 270.
    // Tests pick a destination height that continues the series, 270 for two passes or 135 for
    // three.
    v.LoopbackCntrl.VRatio = v.LoopbackCntrl.FinalVRatio = 0x20000;
    v.LoopbackBuffer.LumaBase = kTemp;
    v.LoopbackBuffer.LumaSize = 1920 * 1088;
    // Chroma follows luma directly, 1920 x 1088 = 2088960 bytes in, and takes half as much. A pass
    // of a planar picture therefore writes to one of two addresses that differ by exactly this
    // amount.
    v.LoopbackBuffer.ChromaBase = kTemp + 1920 * 1088;
    v.LoopbackBuffer.ChromaSize = 1920 * 544;
    v.LoopbackBuffer.TotalSize = v.LoopbackBuffer.LumaSize + v.LoopbackBuffer.ChromaSize;
    for (uint32_t i = 0; i < 3; ++i) {
      // The display buffers are 8 MiB each and lie end to end, so buffer i starts at kDisplay + i
      // x 8 MiB and none overlaps the next.
      v.DisplayBufferSurface[i].LumaBase = kDisplay + i * 0x00800000;
      v.DisplayBufferSurface[i].TotalSize = 0x00800000;
    }
    surface_.Format = 13;
    surface_.LumaBase = kPicture;
    surface_.ChromaBase = kPicture + 1920 * 1088;
    surface_.LumaPitch = 1920;
    picture(1, 3, 1080);
  }
  void TearDown() override {
    // The state is a global that outlives the fixture, while ring_ is destroyed with it; a pointer
    // left here would dangle into the next test.
    state().VLB_Table = nullptr;
    KernelBoard::TearDown();
  }
  OvlhkiOverlayState& state() { return g_ovlhki.unit[0]; }
  VLB_Info& vlb() { return g_vlb_info[0]; }
  // A 1920 x 1080 picture of `length` fields shown on `dest` lines.
  void picture(uint8_t length, uint8_t flags, int32_t dest) {
    // The whole descriptor is cleared, so fields a test set by hand, such as buffer_index, are
    // lost here. Set them after calling picture().
    pic_ = {};
    pic_.coded_width = pic_.display_width = 1920;
    pic_.coded_height = pic_.display_height = 1080;
    pic_.nFieldSequenceLength = length;
    pic_.nFieldSequence = flags;
    pic_.surface = &surface_;
    PanScanResult& r = vlb().PanScanResult;
    r = {};
    r.PictureDescriptor = &pic_;
    // All three windows are filled whatever the sequence length is, so a field index from 0 to 2
    // finds a valid window.
    for (uint32_t f = 0; f < 3; ++f) {
      // Source edges are exclusive (1920, 1080) while destination edges are inclusive (1919, dest
      // - 1). That is why a register's source end is expected as 1079 but a record's destination
      // right as 1919.
      r.SrcRight[f] = 1920;
      r.SrcBottom[f] = 1080;
      r.DestRight[f] = 1919;
      r.DestBottom[f] = dest - 1;
    }
  }
  uint32_t generate() { return LoopbackListGeneratorEx(info(), &vlb(), 0); }
  // The write position equals the number of operations only because SetUp starts it at 0; a test
  // that starts elsewhere has to compare VLBTableWrite itself.
  uint32_t ops() const { return g_ovlhki.unit[0].VLBTableWrite & 0xFFu; }
  LOOP_BACK_OP& op(uint32_t i) { return ring_[i % VLB_RING_SLOTS]; }
  // The words run parallel to the ring: the same slot number holds an operation in one and its
  // extra words in the other.
  LoopbackOpWords& words(uint32_t i) { return vlb().OpWords[i % VLB_RING_SLOTS]; }

  std::vector<LOOP_BACK_OP> ring_ = std::vector<LOOP_BACK_OP>(VLB_RING_SLOTS);
  tag_PICT_DESC pic_{};
  VideoSurface surface_{};
};

TEST_F(ListGenerator, FieldTypesComeFromTheSequenceFirstFieldHighest) {
  tag_PICT_DESC p{};
  // Each field takes two bits, the first field the highest pair in use. For length 3 and 0b011001
  // the pairs are 01, 10, 01, so field 0 is (25 >> 4) & 3 = 1, field 1 is (25 >> 2) & 3 = 2 and
  // field 2 is 1.
  const struct {
    uint8_t length, flags;
    uint32_t types[3];
  } cases[] = {
      {3, 0b011001, {1, 2, 1}},  // 3:2 pulldown
      {2, 0b0110, {1, 2, 0}},
      {1, 0b11, {3, 0, 0}},
  };
  for (const auto& c : cases) {
    p.nFieldSequenceLength = c.length;
    p.nFieldSequence = c.flags;
    // The loop stops at the sequence length, so the zeros that pad the expected types are not
    // compared.
    for (uint32_t f = 0; f < c.length; ++f)
      EXPECT_EQ(DetermineFieldType(&p, f), c.types[f]) << int{c.flags} << " " << f;
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  p.nFieldSequenceLength = 2;
  p.nFieldSequence = 0b0010;  // the first field's pair is 0
  // A pair of 0 is no valid type: it is reported twice, as a general message and with its values,
  // and the field is then treated as a frame.
  EXPECT_EQ(DetermineFieldType(&p, 0), 3u);
  EXPECT_EQ(hkdtest::tap_count(" Illegal field type (must be 1=Top | 2=Botttom | 3=Frame)!"), 1u);
  EXPECT_EQ(hkdtest::tap_count("DetermineFieldType field#(0) seq(2) len(2), field(0)"), 1u);
  // Index 3 lies outside the three possible fields. Only its report is checked here, but the call
  // also counts towards the running total of illegal types below.
  DetermineFieldType(&p, 3);
  EXPECT_EQ(hkdtest::tap_count("Illegal index passed (index must be 0 - 2"), 1u);
  // A field past the sequence reads no pair: a frame, reported.
  p.nFieldSequence = 0b0110;
  EXPECT_EQ(DetermineFieldType(&p, 2), 3u);
  EXPECT_EQ(hkdtest::tap_count(" Illegal field type (must be 1=Top | 2=Botttom | 3=Frame)!"), 3u);
}

TEST_F(ListGenerator, NoPassesGiveOneDisplayRecordAFieldAndNoOperation) {
  // Without passes the overlay shows the picture directly, so the generator fills display records
  // and leaves the operation ring alone.
  state().TotalNumOfPasses = 0;
  picture(3, 0b011001, 1080);
  generate();
  EXPECT_EQ(ops(), 0u);
  EXPECT_EQ(state().DisplayBufWrite, 3u);
  const uint32_t types[3] = {1, 2, 1};
  for (uint32_t f = 0; f < 3; ++f) {
    const DisplayOutput& d = state().DisplayOutputs[f];
    EXPECT_EQ(d.DirectRead, 1u) << "the overlay reads the picture itself";
    EXPECT_EQ(d.DisplaySurface, &surface_);
    EXPECT_EQ(d.VideoImageType, types[f]);
    // The record's source edges are in 16.16 fixed point, so 1080 whole lines are 1080 << 16.
    EXPECT_EQ(d.PHYSICAL_Src16Bottom, 1080u << 16);
    EXPECT_EQ(d.PHYSICAL_DestRight, 1919u);
  }
  EXPECT_EQ(hkdtest::tap_count("VLBGen   (0)"), 3u);
  // The ring is full after three: a fourth field has no room.
  picture(1, 3, 1080);
  // Nothing has advanced DisplayBufRead, so write 3 minus read 0 equals the three buffers and the
  // new field is turned away.
  generate();
  EXPECT_EQ(hkdtest::tap_count("No room in DisplayBuf"), 1u);
  // A buffer count of 0 has its own report, separate from the one for a full ring.
  state().NumOfDisplayBuffers = 0;
  generate();
  EXPECT_EQ(hkdtest::tap_count("NumOfDisplayBuffers must be not null"), 1u);
}

TEST_F(ListGenerator, ADirectRecordTakesTheSurfaceSizeAndATiledDecoderPictureItsBuffer) {
  state().TotalNumOfPasses = 0;
  // The surface is given a size unlike the picture's 1920 x 1080, so the assertions show that the
  // record takes its size from the surface.
  surface_.Width = 720;
  surface_.Height = 480;
  const struct {
    uint32_t tiled;
    uint8_t buffer, kind;
    uint32_t number, woven;
  } cases[] = {
      {1, 1, 1, 1, 1},  // a buffer of a pair: its chroma lines woven with the other's
      {1, 2, 2, 2, 0},  // the last buffer of an odd count: its own chroma lines
      {0, 2, 1, 0, 0},  // a linear surface keeps the record's defaults
  };
  for (const auto& c : cases) {
    surface_.Tiled = c.tiled;
    // Both positions go back to 0, so each case writes record 0 and the ring does not fill up.
    state().DisplayBufRead = state().DisplayBufWrite = 0;
    picture(1, 3, 1080);
    // These two come after picture(), which clears the descriptor.
    pic_.buffer_index = c.buffer;
    pic_.buffer_kind = c.kind;
    generate();
    const DisplayOutput& d = state().DisplayOutputs[0];
    EXPECT_EQ(d.SrcWidth, 720u);
    EXPECT_EQ(d.SrcHeight, 480u);
    EXPECT_EQ(d.SurfaceIsTiled, c.tiled);
    EXPECT_EQ(d.BufferNumber, c.number) << int{c.buffer};
    EXPECT_EQ(d.rfv_UV_PLANE_IS_WOVEN, c.woven) << int{c.buffer};
  }
}

TEST_F(ListGenerator, ThreePassesOfAPlanarPictureGiveTwoLumaChromaPairsAndTheLast) {
  state().TotalNumOfPasses = 3;
  picture(1, 3, 135);
  generate();
  // Two temporary passes give a luma and a chroma operation each, and the last pass gives one: 2 x
  // 2 + 1 = 5.
  ASSERT_EQ(ops(), 5u);
  const struct {
    uint32_t dest;
    uint8_t luma, chroma;
  } expected[] = {
      {kTemp, 1, 0}, {kTemp + 1920 * 1088, 0, 1}, {kTemp, 1, 0}, {kTemp + 1920 * 1088, 0, 1}, {kDisplay, 0, 0}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(op(i).rv_VLBW_BUF_OFFSET, expected[i].dest) << "op " << i;
    EXPECT_EQ(words(i).LumaPlane, expected[i].luma) << "op " << i;
    EXPECT_EQ(words(i).ChromaPlane, expected[i].chroma) << "op " << i;
    // Only the first operation of the list marks a new picture; the chroma half and the later
    // passes belong to the same one.
    EXPECT_EQ(words(i).NewPicture, i == 0 ? 1u : 0u) << "op " << i;
    EXPECT_EQ(op(i).rfv_SURFACE_FORMAT, 13u);
  }
  // Pass 0 reads the picture, pass 1 the loopback buffer.
  EXPECT_EQ(op(0).rv_VID_BUF0_BASE_ADRS, kPicture);
  EXPECT_EQ(op(0).rfv_OV0_SOURCE_Y_END, 1079u);
  // Operation 2 is the luma half of pass 1. It reads the address operation 0 wrote, so the order
  // of the list is also the order of the data.
  EXPECT_EQ(op(2).rv_VID_BUF0_BASE_ADRS, kTemp);
  EXPECT_EQ(op(4).rv_VID_BUF0_BASE_ADRS, kTemp);
  // Heights 540, 270, then 135; the chroma halves.
  EXPECT_EQ(op(0).rfv_VLBW_HEIGHT, 540u);
  EXPECT_EQ(op(1).rfv_VLBW_HEIGHT, 270u);
  EXPECT_EQ(op(2).rfv_VLBW_HEIGHT, 270u);
  EXPECT_EQ(op(4).rfv_VLBW_HEIGHT, 135u);
  // The chroma operation writes 270 lines where luma writes 540, and its vertical step is twice as
  // large.
  EXPECT_EQ(op(1).rfv_OV0_V_INC, 2 * op(0).rfv_OV0_V_INC);
  // The last pass completes the display record, which reads its output.
  const DisplayOutput* d = &state().DisplayOutputs[0];
  // The last operation points at the display record it completes, which ties the operation ring to
  // the display ring.
  EXPECT_EQ(op(4).Display_Read_Pntr, d);
  EXPECT_EQ(words(4).DisplayBuffer, 0u);
  EXPECT_EQ(words(0).DisplayBuffer, 3u) << "N for a temporary pass";
  EXPECT_EQ(words(4).FirstField, 1u);
  EXPECT_EQ(d->DirectRead, 0u);
  EXPECT_EQ(d->LoopbackBaseOffset, kDisplay);
  EXPECT_EQ(d->DisplaySurface, &vlb().DisplayBufferSurface[0]);
  // The record describes the scaled output, 135 lines, and not the 1080 lines of the picture as a
  // direct record would.
  EXPECT_EQ(d->PHYSICAL_Src16Bottom, 135u << 16);
  EXPECT_EQ(d->PHYSICAL_Src16Right, 1920u << 16);
  // 4:2:2 needs two bytes a pixel, 1920 x 2 = 3840, while the luma plane of a temporary pass needs
  // one, 1920.
  EXPECT_EQ(op(4).rv_VLBW_PITCH, 3840u) << "the last pass writes 4:2:2";
  EXPECT_EQ(op(0).rv_VLBW_PITCH, 1920u);
}

// The buffer selection of each operation by chip: the newer chips take the
// operation's addresses under software control (weaving the two fields of a
// format-16 picture in the pass that reads it), the older ones choose the
// active buffer.
TEST_F(ListGenerator, TheBufferSelectionBytesFollowTheChipAndAFormat16PictureIsWoven) {
  // The first_weave value is expected on operation 0 alone, the one that reads the picture; the
  // others read the loopback buffer and expect 0. The last two values apply to every operation of
  // the list.
  struct Case {
    uint32_t chip, format;
    uint8_t first_weave, sw_control, choose;
  };
  for (const Case& c : {Case{0x14884, 13, 0, 1, 0}, Case{0x14865, 16, 1, 1, 0}, Case{0x14845, 13, 0, 0, 1},
                        Case{0x4855, 11, 0, 0, 1}}) {
    info()->chip_id = c.chip;
    // All four positions are rewound so that each chip's list starts at operation 0 again.
    state().VLBTableRead = state().VLBTableWrite = 0;
    state().DisplayBufRead = state().DisplayBufWrite = 0;
    state().TotalNumOfPasses = 2;
    surface_.Format = c.format;
    picture(1, 3, 270);
    generate();
    // The count depends on the format: two passes give three operations for planar format 13 and
    // two for format 11, so only the lower bound is common.
    ASSERT_GE(ops(), 2u) << std::hex << c.chip;
    for (uint32_t i = 0; i < ops(); ++i) {
      EXPECT_EQ(op(i).rfv_MPEG_BUF_WEAVE_ON, i == 0 ? c.first_weave : 0) << std::hex << c.chip << " op " << i;
      EXPECT_EQ(op(i).rfv_MPEG_SW_CNTRL_MODE, c.sw_control) << std::hex << c.chip << " op " << i;
      EXPECT_EQ(op(i).rfv_MPEG_CURR_FIELD_ODD, 0) << std::hex << c.chip << " op " << i;
      EXPECT_EQ(op(i).rfv_OV0_CHOOSE_BUF_ACTV, c.choose) << std::hex << c.chip << " op " << i;
      EXPECT_EQ(op(i).rfv_OV0_EVEN_BUF_ACTV, c.choose) << std::hex << c.chip << " op " << i;
    }
  }
}

// OV1 bound to OV0 and sharing its picture builds its deinterlacing stage
// from the partner's field (the three-field stage takes that field's window);
// without the sharing, from its own.
TEST_F(ListGenerator, Ov1SharingItsPartnersPictureBuildsItsStageFromThePartnersField) {
  OvlhkiOverlayState& s1 = g_ovlhki.unit[1];
  VLB_Info& v1 = g_vlb_info[1];
  // This ring is a local, so the global state must let go of it before the test ends.
  std::vector<LOOP_BACK_OP> ring1(VLB_RING_SLOTS);
  s1.VLB_Table = ring1.data();
  s1.DisplayOutputs = g_ovlhki.DisplayBuffers[1];
  s1.DisplayLink = g_ovlhki.DisplayLink[1];
  s1.VLBTableRead = s1.VLBTableWrite = 0;
  s1.DisplayBufRead = s1.DisplayBufWrite = 0;
  s1.NumOfDisplayBuffers = 3;
  s1.DelayLineMode = 0;
  s1.TotalNumOfPasses = 1;
  s1.LoopbackFeatureMask = 1;  // the three-field stage
  s1.PartnerActive = 1;
  s1.PartnerOverlay = 0;
  v1.LoopbackCntrl.ChosenForAdv = 1;
  // OV1 gets the same pan-scan result as OV0, including the pointer to pic_.
  v1.PanScanResult = vlb().PanScanResult;
  OvlFieldDescriptor own{}, theirs{};
  own.Valid = theirs.Valid = 1;
  own.Picture = pic_;
  theirs.Picture = pic_;
  // The two descriptors differ only in display size, so a stage width of 720 or 1920 tells which
  // field the stage was built from.
  theirs.Picture.display_width = 720;
  theirs.Picture.display_height = 480;
  // Sharing runs first and the unshared case second, which also shows that the partner's field
  // does not stick.
  for (const bool shares : {true, false}) {
    v1.PartnerSharesPicture = shares ? 1 : 0;
    s1.VLBTableRead = s1.VLBTableWrite = 0;
    s1.DisplayBufRead = s1.DisplayBufWrite = 0;
    LoopbackListGeneratorEx2(info(), &v1, 1, &own, &theirs, nullptr, 0);
    EXPECT_EQ(s1.DeintWords.CurrentField, shares ? &theirs : &own) << shares;
    EXPECT_EQ(s1.Deint.WinWidth, shares ? 720u : 1920u) << "the stage's window " << shares;
  }
  s1.VLB_Table = nullptr;
  s1.PartnerActive = 0;
}

TEST_F(ListGenerator, AFullListSkipsEveryFurtherOperationWithItsReport) {
  state().TotalNumOfPasses = 3;
  state().VLBTableRead = 100;
  // The positions wrap at 256 while the list is full at 128 entries outstanding: read 100, write
  // 228.
  state().VLBTableWrite = (100 + 128) & 0xFF;
  picture(1, 3, 135);
  generate();
  EXPECT_EQ(state().VLBTableWrite, (100u + 128) & 0xFF) << "nothing added";
  // The report comes once a pass and not once an operation; with room, these three passes would
  // have given five operations.
  EXPECT_EQ(hkdtest::tap_count("VLB_List is full, can't add new entries to it."), 3u) << "one a pass";
  EXPECT_EQ(state().DisplayBufWrite, 1u) << "the display record is still written";
}

TEST_F(ListGenerator, AnOperationRefilledFromTheTemporaryBufferReadsItFromItsFirstColumnAndLine) {
  // An operation that read a cropped picture, then refilled to read the
  // loopback buffer: the picture's window does not survive.
  for (uint32_t f = 0; f < 3; ++f) {
    vlb().PanScanResult.SrcLeft[f] = 64;
    vlb().PanScanResult.SrcTop[f] = 8;
  }
  // The operation is a ring slot used directly, without the generator, so it is cleared first.
  LOOP_BACK_OP& o = op(0);
  o = {};
  FillOutUsingVideoSurface(&vlb(), &o, &pic_, 0, 3);
  // These checks make sure the crop was really there before the refill, otherwise the zeros below
  // would prove nothing.
  ASSERT_EQ(o.rfv_OV0_SOURCE_X_START, 64u);
  ASSERT_EQ(o.rfv_OV0_SOURCE_Y_START, 8u);
  LbPassSize pass{};
  pass.SrcWidth = 960;
  // The pitch is twice the width on purpose: the operation has to take SrcPitch and not derive it
  // from the 960 pixels.
  pass.SrcPitch = 1920;
  pass.SrcHeight = 540;
  FillOutUsingTemporarySurface(&vlb(), &o, &pass);
  EXPECT_EQ(o.rv_VID_BUF0_BASE_ADRS, kTemp);
  EXPECT_EQ(o.rv_VID_BUF1_BASE_ADRS, kTemp + 1920 * 1088);
  EXPECT_EQ(o.SRC_PITCH_IN_BYTES, 1920u);
  EXPECT_EQ(o.rfv_OV0_SOURCE_X_START, 0u);
  EXPECT_EQ(o.rfv_OV0_SOURCE_X_END, 959u);
  EXPECT_EQ(o.rfv_OV0_SOURCE_Y_START, 0u);
  EXPECT_EQ(o.rfv_OV0_SOURCE_Y_END, 539u);
}

TEST_F(ListGenerator, APassLargerThanTheLoopbackBufferIsShortened) {
  state().TotalNumOfPasses = 2;
  picture(1, 3, 270);
  // The first pass wants 540 lines of 1920 bytes, but the buffer now holds 576000 bytes, and
  // 576000 / 1920 = 300 lines.
  vlb().LoopbackBuffer.LumaSize = 1920 * 300;
  generate();
  ASSERT_GE(ops(), 3u);
  EXPECT_EQ(op(0).rfv_VLBW_HEIGHT, 300u) << "buffer size / pitch lines";
  EXPECT_EQ(hkdtest::tap_count("Loopback temporary buffer is too small."), 1u);
}

TEST_F(ListGenerator, TheAccumulatorStartOfATopFieldFromLine10Is104) {
  LOOP_BACK_OP& o = op(0);
  o = {};
  words(0) = {};
  o.rfv_OV0_SOURCE_Y_START = 10;
  o.rfv_OV0_V_INC = 4096;
  o.rfv_SURFACE_FORMAT = 11;
  // The field type lives in the words of the operation's slot, while the call below gets only the
  // operation. The operation therefore has to be an element of the unit's ring.
  words(0).PassFieldType = 1;
  vlb().FilterPhaseOption = 0;
  ComputeLBAccumInit(&vlb(), &o);
  // 10 x 4096 + 1024 + 2048 - 2048 = 41984: line 10, phase 1024.
  EXPECT_EQ(o.rfv_OV0_P1_V_ACCUM_INIT, (10 - 10 + 3) * 32 + 1024 / 128);
  EXPECT_EQ(o.rfv_OV0_P1_V_ACCUM_INIT, 104u);
  EXPECT_EQ(o.rfv_OV0_P23_V_ACCUM_INIT, 0u) << "format 11 keeps no chroma start";
  // On an interlaced display the step is half the ratio: 41984 + 1024 - 2048.
  state().DisplayInterlaced = 1;
  ComputeLBAccumInit(&vlb(), &o);
  // The sum is 40960, exactly 10 x 4096, so the phase is 0 and only the pre-shift of 3 lines
  // remains: 96.
  EXPECT_EQ(o.rfv_OV0_P1_V_ACCUM_INIT, 3u * 32);
  // A bottom field starts a line earlier and a quarter line up: 9 x 4096 -
  // 1024 = 35840, line 8, phase 3072, pre-shift 8 - 9 + 3.
  state().DisplayInterlaced = 0;
  words(0).PassFieldType = 2;
  o.rfv_SURFACE_FORMAT = 13;
  ComputeLBAccumInit(&vlb(), &o);
  // A pre-shift of 2 lines gives 64 and phase 3072 adds 24, so the start is 88.
  EXPECT_EQ(o.rfv_OV0_P1_V_ACCUM_INIT, 2u * 32 + 3072 / 128);
  EXPECT_NE(o.rfv_OV0_P23_V_ACCUM_INIT, 0u) << "planar chroma has its own start";
}

TEST_F(ListGenerator, APassRatioOtherThanOneOrTwoIsReportedAndTheLineBufferStaysPlain) {
  LOOP_BACK_OP& o = op(0);
  o = {};
  o.rfv_SURFACE_FORMAT = 13;
  o.rfv_OV0_SOURCE_X_END = 719;
  // A ratio of one is 4096, so the 12288 used below is three, which is neither one nor two.
  o.PassHRatio = 4096;
  AutoSetVLBWLineBuffer(&vlb(), &o, 0);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  const uint8_t plain = o.rfv_P1_LB_LINE_LENGTH;
  o.PassHRatio = 12288;
  AutoSetVLBWLineBuffer(&vlb(), &o, 0);
  EXPECT_EQ(hkdtest::tap_count("Pass H Ratio is not supported in this chip."), 1u);
  // After the report the line length is the same as for ratio one, and the slot's words carry that
  // value too.
  EXPECT_EQ(o.rfv_P1_LB_LINE_LENGTH, plain);
  EXPECT_EQ(words(0).LineBuffer[1], plain);
}

TEST_F(ListGenerator, ARegisterDispatchedListEndsWithTheDummyOperation) {
  state().CmdListEnabled = 0;
  state().TotalNumOfPasses = 2;
  // Format 11 is not split into luma and chroma, so two passes are two operations and the third
  // can only be the dummy.
  surface_.Format = 11;
  picture(1, 3, 270);
  generate();
  ASSERT_EQ(ops(), 3u) << "two passes and the dummy";
  const LOOP_BACK_OP& d = op(2);
  // The dummy has its own format, 13, whatever the picture's is, and writes 256 x 8 into the
  // loopback buffer, so it touches no display buffer.
  EXPECT_EQ(d.rfv_SURFACE_FORMAT, 13u);
  EXPECT_EQ(d.rv_VLBW_BUF_OFFSET, kTemp);
  EXPECT_EQ(d.DestWidth, 256u);
  EXPECT_EQ(d.rfv_VLBW_HEIGHT, 8u);
  // 96 is the pre-shift of 3 lines at 32 each with a phase of 0.
  EXPECT_EQ(d.rfv_OV0_P1_V_ACCUM_INIT, 96u);
  EXPECT_EQ(d.rfv_OV0_P23_V_ACCUM_INIT, 96u);
  EXPECT_EQ(words(2).LumaPlane, 1u);
  EXPECT_EQ(words(2).NewPicture, 0u);
  // 3 is the number of display buffers and means none of them, so the dummy completes no display
  // record.
  EXPECT_EQ(words(2).DisplayBuffer, 3u);
  EXPECT_EQ(vlb().DummyRequest, 0u);
}

}  // namespace
