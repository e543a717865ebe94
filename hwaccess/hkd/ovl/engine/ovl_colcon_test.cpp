// The overlay's colour-converter hook and dynamic-contrast hooks on the
// kernel board, against the image-correction units: the source format each
// picture format code chooses, the mute, the boot-stage line, the unit the
// hooks address in each enable mode, the histogram window, the analysis of
// the picture with a tag along the source delay line and the curve applied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hfw/ic/hfw_icim.h"
#include "hwaccess/hkd/ovl/engine/ovl_colcon.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ic/testing/ic_kernel_testing.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/vc/hki_vc.h"
#include "platform/chip/chip.h"
#include "hwaccess/hfw/ic/hfw_icdc.h"
#include "platform/kernel/hostkernel.h"

namespace {

using ictest::IcKernel;

class OvlColcon : public IcKernel {
 protected:
  void SetUp() override {
    IcKernel::SetUp();
    g_ovlhki.BootStage40Shown = 0;
    // Unit numbers count from 1 while `g_hki_ic.unit` counts from 0: overlay 0 on unit 1 is
    // checked in `unit[0]`, overlay 1 on unit 2 in `unit[1]`.
    g_ovlhki.words[0].IcIndex = 1;
    g_ovlhki.words[1].IcIndex = 2;
    // Cleared last, so that messages from the set-up above are not counted by a test.
    hk_log_clear();
  }
  static size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  static std::string log() {
    // The vector starts zero-filled and the result is taken as a C string, so it ends at the first
    // zero byte of the 64 KiB buffer.
    std::vector<char> buf(1 << 16);
    hk_log_read(buf.data(), buf.size());
    return buf.data();
  }
};

TEST_F(OvlColcon, EachFormatCodeChoosesItsSourceFormat) {
  // Indexed by the picture format code: code 8 must give source format 1, code 9 format 0, codes
  // 10 and 11 format 3.
  const uint32_t expected[12] = {5, 4, 4, 4, 5, 5, 5, 4, 1, 0, 3, 3};
  for (uint32_t code = 0; code < 12; ++code) {
    EXPECT_EQ(ovlhki_update_colcon(info(), 0, code, 0), 0u) << code;
    EXPECT_EQ(g_hki_ic.unit[0].source_format, expected[code]) << code;
  }
  // Overlay 1 must reach its own unit, `unit[1]`, and not the one the loop has just programmed.
  EXPECT_EQ(ovlhki_update_colcon(info(), 1, 9, 0), 0u);
  EXPECT_EQ(g_hki_ic.unit[1].source_format, 0u);
}

TEST_F(OvlColcon, AMutedOverlayProgramsFormat1WithoutTheBootStageWhichTheFirstUnmutedPrintsOnce) {
  HFW_ICIM_ENTRY mute;
  // Each word of the mute table gets its own value, so finding 0x800 in the first register shows
  // that word 0 of this table was loaded.
  for (uint32_t i = 0; i < HFW_ICIM_WORDS; ++i) mute.w[i] = 0x800 + i;
  ASSERT_EQ(HfwIcim_SetRegTable(info(), 0, 8, 1, &mute), 0);
  // Code 2 chooses format 4 when unmuted, so the 1 expected here can come only from the mute.
  ASSERT_EQ(ovlhki_update_colcon(info(), 0, 2, 1), 0u);
  EXPECT_EQ(g_hki_ic.unit[0].source_format, 1u);
  EXPECT_EQ(g_hki_ic.unit[0].converter_mute, 1u);
  EXPECT_EQ(chip::reg_peek(HFW_ICIM_REG[0]), 0x800u) << "a muted converter takes the mute table";
  EXPECT_EQ(count(log(), "BOOTSTAGE40"), 0u);
  // Two unmuted calls follow, yet the log may hold one boot-stage line only; the mute must not
  // have used it up.
  ASSERT_EQ(ovlhki_update_colcon(info(), 0, 2, 0), 0u);
  ASSERT_EQ(ovlhki_update_colcon(info(), 0, 3, 0), 0u);
  const std::string text = log();
  EXPECT_EQ(count(text, "BOOTSTAGE40:"), 1u) << text;
  EXPECT_EQ(count(text, "ms\n"), 1u) << text;
  EXPECT_EQ(g_hki_ic.unit[0].source_format, 4u);
}

TEST_F(OvlColcon, TheDynamicContrastUnitFollowsTheEnableMode) {
  // 7 is none of the expected answers, so a hook that left the output unwritten would be noticed.
  int32_t unit = 7;
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, &unit), 0u);
  EXPECT_EQ(unit, -1) << "off";
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, &unit), 0u);
  EXPECT_EQ(unit, 1);
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 2), 0u);
  // Overlay 1 has unit 2 and overlay 2 is given none by the fixture, yet both must answer 1: in
  // mode 2 the overlay's own index plays no part.
  for (uint32_t overlay : {0u, 1u, 2u}) {
    unit = 7;
    EXPECT_EQ(ovlhki_dc_get_enabled(info(), overlay, &unit), 0u);
    EXPECT_EQ(unit, 1) << "mode 2 analyses on unit 1 for every overlay";
  }
  g_ovlhki.words[0].IcIndex = OVL_NO_INDEX;
  // Back to mode 1, since in mode 2 the missing index would not show.
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, &unit), 0u);
  EXPECT_EQ(unit, -1) << "an overlay without an image-correction unit";
  // The output pointer may be null; the result is still 0.
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, nullptr), 0u);
}

// The dynamic-contrast hooks over overlay 0's source delay line.
class OvlDc : public OvlColcon {
 protected:
  void SetUp() override {
    OvlColcon::SetUp();
    ASSERT_EQ(send(HKI_IC_DC_RESET, 0, 1), 0u);
    ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
    OvlhkiOverlayState& s = g_ovlhki.unit[0];
    // Descriptors live in global state, so they are zeroed before the line is built; a `Valid` or
    // `Tag` left by an earlier test could otherwise match a lookup.
    for (OvlFieldDescriptor& f : s.FieldDescriptors) std::memset(&f, 0, sizeof f);
    ASSERT_EQ(dl_init(0, s.FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor)), 0u);
    s.CurrentFieldDescriptor = nullptr;
    // Kept because a test sets the capture port source to 4; `TearDown` writes it back.
    captures_ = g_hkd_vc.channel[0].source;
  }
  void TearDown() override {
    // Tests may point this at a descriptor in the array, and the next test must not find it as a
    // current field.
    g_ovlhki.unit[0].CurrentFieldDescriptor = nullptr;
    dl_reset(0);
    g_hkd_vc.channel[0].source = captures_;
    OvlColcon::TearDown();
  }
  // A field of a picture taken into the newest slot (the others shift on).
  OvlFieldDescriptor* field(uint32_t tag, uint8_t sequence = 1) {
    dl_shift(0);
    auto* fd = static_cast<OvlFieldDescriptor*>(dl_get_free(0));
    // `ASSERT_NE` works only in functions returning void, so the failure is recorded here and null
    // returned; callers check the pointer before using it.
    EXPECT_NE(fd, nullptr);
    if (!fd) return nullptr;
    fd->Valid = 1;
    fd->Tag = tag;
    fd->Picture.nFieldSequence = sequence;
    fd->Picture.nFieldSequenceLength = 1;
    fd->Picture.coded_width = fd->Picture.display_width = 720;
    fd->Picture.coded_height = fd->Picture.display_height = 240;
    return fd;
  }
  // The read-back area is viewed as 32-bit words, indexed by the `kHkiIcX` constants.
  static uint32_t* block(OvlFieldDescriptor* fd) { return reinterpret_cast<uint32_t*>(fd->Picture.dc_readback); }
  // An analysed block: a valid top histogram between two bins, analysed as a top field.
  void analysed(uint32_t* x) {
    std::memset(x, 0, 4 * kHkiIcXWords);
    auto* h = reinterpret_cast<HFW_IC_HISTOGRAM*>(x + kHkiIcXTop);
    h->overflow = 1;
    h->collector = 1;
    // Bins 4 to 20 hold 1000 each, 17000 in all. At 32 levels a bin, the lowest level is 32 * 4 =
    // 128 and the highest 32 * 20 + 31 = 671, the last level of bin 20, so the limits agree with
    // the filled bins.
    for (uint32_t b = 4; b <= 20; ++b) h->bins[b] = 1000;
    h->maxLevel = 32 * 20 + 31;
    h->minLevel = 32 * 4;
    // Marks the bins as read back from the unit; it is set before the analysis, which takes the
    // block as its input.
    x[kHkiIcXBinsRead] = 1;
    ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x, 1), 0u);
  }
  static void poke_segments() {
    // Fills the 16 segment registers with a marker, so that a later write of the curve can be told
    // from no write.
    for (uint32_t i = 0; i < 16; ++i) chip::reg_poke(HFW_ICDC_SEGMENTS + 4 * i, 0xCAFE);
  }
  static uint32_t untouched_segments() {
    uint32_t n = 0;
    // Counts registers still holding the marker: 16 means no curve was written, 0 that every
    // segment was.
    for (uint32_t i = 0; i < 16; ++i) n += chip::reg_peek(HFW_ICDC_SEGMENTS + 4 * i) == 0xCAFE;
    return n;
  }
  // The callers mostly compare the count before and after a call, so that earlier messages do not
  // matter.
  static size_t traced(const std::string& text) { return hkdtest::tap_count(text); }
  uint32_t captures_ = 0;
};

TEST_F(OvlDc, TheHistogramWindowIsSetUpOnlyForAnOverlayWithADynamicContrastUnit) {
  const HkiIcSourceWindow window = {0, 0, 1000, 500};
  uint32_t flag = 7;
  ASSERT_EQ(ovlhki_dc_setup(info(), 0, 20, 1, &window, 2, &flag, 2, 1), 0u);
  EXPECT_EQ(flag, 1u);
  const HFW_IC_HIST_SETUP& h = g_hki_ic.unit[0].hist_setup;
  EXPECT_EQ(h.inputSel, 2u) << "capture channel 1";
  // The starts are a twentieth of the window's sides: 500 / 20 = 25 down and 1000 / 20 = 50
  // across.
  EXPECT_EQ(h.vStart, 25u);
  EXPECT_EQ(h.hStart, 50u);
  EXPECT_EQ(h.picId, 2u);
  EXPECT_EQ(h.hScale, 2u);
  g_ovlhki.words[0].IcIndex = OVL_NO_INDEX;
  // Set to 7 again so that the 0 below proves the failing call clears the flag as well as
  // returning 11.
  flag = 7;
  EXPECT_EQ(ovlhki_dc_setup(info(), 0, 20, 1, &window, 2, &flag, 2, 1), 11u);
  EXPECT_EQ(flag, 0u);
}

TEST_F(OvlDc, TwoFieldsOfOnePictureReadTheHistogramOnceAndTheLaterTakesACopy) {
  // Each call shifts the line, so the picture with tag 7 ends up in the newest and the oldest of
  // the three slots, with tag 8 between them.
  OvlFieldDescriptor* first = field(7);
  OvlFieldDescriptor* other = field(8);
  OvlFieldDescriptor* second = field(7);
  ASSERT_TRUE(first && other && second);
  // Set beforehand, so the 0 checked below shows that the hook cleared it.
  block(other)[kHkiIcXBinsRead] = 1;
  const size_t reads = traced("HkiIc_DcReadHistogram (IC1)");
  ASSERT_EQ(ovlhki_dc_pd_ready(info(), 0, 7), 0u);
  EXPECT_EQ(traced("HkiIc_DcReadHistogram (IC1)") - reads, 1u) << "one read from the unit";
  // Compares words 1 up to the one before `kHkiIcXFieldSeq`; word 0 and everything from the field
  // sequence on are left out of the check.
  EXPECT_EQ(std::memcmp(block(first) + 1, block(second) + 1, 4 * (kHkiIcXFieldSeq - 1)), 0)
      << "the later field's bins are the earlier one's";
  EXPECT_EQ(block(other)[kHkiIcXBinsRead], 0u) << "a field of another picture reads no bins";
  // The last word of the block is the picture value; it has to be published in three places: per
  // overlay, for the engine, and as the capture's dither level.
  EXPECT_EQ(g_ovlhki.unit[0].DcPictureValue[0], block(second)[kHkiIcXWords - 1]);
  EXPECT_EQ(g_ovlhki.DcPictureValue, block(second)[kHkiIcXWords - 1]);
  EXPECT_EQ(ovl_dither_level, block(second)[kHkiIcXWords - 1]) << "the capture's dither key";
}

TEST_F(OvlDc, APictureNotInTheLineIsReadIntoTheCurrentFieldOrNotFound) {
  field(3);
  const size_t missing = traced("Warning:Could not find FD with TagSource 9.");
  EXPECT_EQ(ovlhki_dc_pd_ready(info(), 0, 9), 11u);
  EXPECT_EQ(traced("Warning:Could not find FD with TagSource 9.") - missing, 1u);
  // The field being worked on counts as the match, its bins marked unread when its tag differs.
  OvlFieldDescriptor* current = &g_ovlhki.unit[0].FieldDescriptors[OVL_SOURCE_LINE_ELEMENTS];
  current->Valid = 1;
  current->Tag = 4;
  current->Picture.nFieldSequenceLength = 1;
  current->Picture.coded_width = current->Picture.display_width = 720;
  current->Picture.coded_height = current->Picture.display_height = 240;
  block(current)[kHkiIcXBinsRead] = 1;
  g_ovlhki.unit[0].CurrentFieldDescriptor = current;
  const size_t reads = traced("HkiIc_DcReadHistogram (IC1)");
  EXPECT_EQ(ovlhki_dc_pd_ready(info(), 0, 9), 0u);
  // The histogram is still read once from the unit although the tags differ (4 against 9); the
  // cleared flag then marks those bins as not belonging to this picture.
  EXPECT_EQ(traced("HkiIc_DcReadHistogram (IC1)") - reads, 1u);
  EXPECT_EQ(block(current)[kHkiIcXBinsRead], 0u);
  EXPECT_EQ(traced("Warning: Histo Bins read into non-matching PD (Tag 4 not 9)"), 1u);
  // A field index past its sequence is not a usable field.
  current->FieldIndex = 1;
  // With a sequence length of 1 the only usable index is 0, so index 1 makes the descriptor
  // invalid and the fallback finds nothing.
  EXPECT_EQ(ovlhki_fd_valid(current), 0u);
  EXPECT_EQ(ovlhki_dc_pd_ready(info(), 0, 9), 11u);
  // Without a dynamic-contrast unit the hook does nothing.
  g_ovlhki.words[0].IcIndex = OVL_NO_INDEX;
  // Tag 3 is in the line, so the 11 here comes from the missing unit and not from a failed search.
  EXPECT_EQ(ovlhki_dc_pd_ready(info(), 0, 3), 11u);
}

TEST_F(OvlDc, TheAnalysedCurveIsAppliedExceptInEnableMode2OrForCapturePortSource4) {
  OvlFieldDescriptor* fd = field(5);
  ASSERT_NE(fd, nullptr);
  analysed(block(fd));
  // Poked after the analysis, so that only `ovlhki_update_cmng` can account for overwritten
  // markers.
  poke_segments();
  ovlhki_update_cmng(info(), 0, fd);
  EXPECT_EQ(untouched_segments(), 0u) << "the analysed curve written";
  // One fresh marker pattern serves the remaining checks: none of the later calls may write, so
  // the count must stay at 16 to the end.
  poke_segments();
  ovlhki_update_cmng(info(), 0, nullptr);
  g_hkd_vc.channel[0].source = 4;
  ovlhki_update_cmng(info(), 0, fd);
  EXPECT_EQ(untouched_segments(), 16u);
  // Source 4 would block the curve by itself, so it is undone before the enable mode is tested.
  g_hkd_vc.channel[0].source = 0;
  // Mode 2: every overlay analyses on unit 1, and nothing is applied.
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 2), 0u);
  int32_t unit = -1;
  ovlhki_dc_get_enabled(info(), 0, &unit);
  EXPECT_EQ(unit, 1);
  // The hook reports unit 1, which is overlay 0's own unit, so it is the mode that must hold the
  // curve back.
  ovlhki_update_cmng(info(), 0, fd);
  EXPECT_EQ(untouched_segments(), 16u);
  // Overlay 1 on unit 2 while dynamic contrast runs on unit 1: not its unit.
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  // Overlay 1 has unit 2, and the field is the one that was applied for overlay 0, so only the
  // unit differs.
  ovlhki_update_cmng(info(), 1, fd);
  EXPECT_EQ(untouched_segments(), 16u);
}

// A field the overlay takes from its display list is analysed as the field
// it is (its polarity) and its curve applied; the source delay line's entry
// carries the analysis on.
class OvlDcField : public OvlDc {
 protected:
  void SetUp() override {
    OvlDc::SetUp();
    // This zeroes the field records, `InputPolarity` included, so the polarity below has to be set
    // after it.
    ovl_engine_records_init(info());
    ASSERT_EQ(HKI_RouteDispList(info(), 0, DLM_SOURCE_VDC, 0), 0u);
    ASSERT_EQ(HKI_EnableOverlay(info(), 0, 1), 0u);
    ovl_overlay_display[0] = 0;
    g_ovl_fd[0].InputPolarity = 3;  // a progressive display takes every field
  }
  void TearDown() override {
    // The line is emptied and the records restarted before the base clean-up, so the next test
    // sees neither this input field nor its polarity.
    dl_reset(0);
    ovl_engine_records_init(info());
    OvlDc::TearDown();
  }
  // A one-field decoder picture of the given code whose histogram block was
  // read back (a valid record between bins 4 and 20 in the field's half).
  tag_PICT_DESC* picture(uint8_t code) {
    // The picture and its surface are fixture members, reset at each call; a pointer from an
    // earlier call then shows the new picture.
    surface_ = {};
    // `ovlhki_get_next_fd` drops a decoder picture whose surface format is not the decoder's, so
    // this has to be that code.
    surface_.Format = 13;
    surface_.Width = 720;
    surface_.Height = 240;
    picture_ = {};
    picture_.coded_width = picture_.display_width = 720;
    picture_.coded_height = picture_.display_height = 240;
    picture_.nFieldSequence = code;
    picture_.nFieldSequenceLength = 1;
    picture_.field_repeat = 1;
    picture_.surface = &surface_;
    auto* x = reinterpret_cast<uint32_t*>(picture_.dc_readback);
    // Code 2 is a bottom field and uses the bottom half of the block; code 1 uses the top half.
    auto* h = reinterpret_cast<HFW_IC_HISTOGRAM*>(x + (code == 2 ? kHkiIcXBottom : kHkiIcXTop));
    h->overflow = 1;
    h->collector = code;
    for (uint32_t b = 4; b <= 20; ++b) h->bins[b] = 1000;
    h->maxLevel = 32 * 20 + 31;
    h->minLevel = 32 * 4;
    x[kHkiIcXBinsRead] = 1;
    return &picture_;
  }
  tag_PICT_DESC picture_ = {};
  VideoSurface surface_ = {};
};

TEST_F(OvlDcField, AFieldTakenFromTheDisplayListIsAnalysedAsItsPolarityAndItsCurveApplied) {
  for (uint8_t code : {uint8_t{1}, uint8_t{2}}) {
    poke_segments();
    ASSERT_EQ(HKI_AddToDispList(info(), DLM_SOURCE_VDC, 0, picture(code)), 0u);
    const size_t analyses =
        traced("HkiIc_DcAnalyze(IC1; OVL0): bBinsRead=1 BinsAn=0 nFieldSeq=" + std::to_string(code));
    // Makes room in the source line; without a free slot `ovlhki_get_next_fd` would neither
    // analyse the field nor store it.
    dl_shift(0);
    ovlhki_get_next_fd(info(), ovl_vlb_info(0));
    EXPECT_EQ(traced("HkiIc_DcAnalyze(IC1; OVL0): bBinsRead=1 BinsAn=0 nFieldSeq=" + std::to_string(code)) - analyses,
              1u)
        << int(code);
    uint32_t* x = block(&g_ovl_fd[0].Input);
    EXPECT_EQ(x[kHkiIcXAnalysed], 1u) << int(code);
    EXPECT_EQ(x[kHkiIcXFieldSeq] & code, code) << "the field kind analysed";
    // The unit numbers the fields from 0: code 1 (top) gives 0 and code 2 (bottom) gives 1.
    EXPECT_EQ(g_hki_ic.unit[0].analysed_field, code == 2 ? 1u : 0u) << "the field's own histogram";
    EXPECT_NE(x[kHkiIcXOutput + 1], 0u) << "a peak white";
    EXPECT_EQ(untouched_segments(), 0u) << "the analysed curve written";
    // The shift left the newest slot free, so the field just taken is in slot 0.
    auto* entry = static_cast<OvlFieldDescriptor*>(g_dl_lines[0].slot[0]);
    ASSERT_NE(entry, nullptr);
    // Holds because the input field is analysed before it is copied into the line; the other order
    // would store a block without results.
    EXPECT_EQ(std::memcmp(block(entry), x, 4 * kHkiIcXWords), 0) << "the delay line's field carries the analysis";
  }
}

TEST_F(OvlDcField, WithoutADynamicContrastUnitTheFieldIsNeitherAnalysedNorApplied) {
  g_ovlhki.words[0].IcIndex = OVL_NO_INDEX;
  poke_segments();
  ASSERT_EQ(HKI_AddToDispList(info(), DLM_SOURCE_VDC, 0, picture(1)), 0u);
  dl_shift(0);
  ovlhki_get_next_fd(info(), ovl_vlb_info(0));
  // Checked first, because an input that was never filled would pass the next check with its
  // zeroed block.
  ASSERT_TRUE(ovlhki_fd_valid(&g_ovl_fd[0].Input)) << "the field itself is taken";
  EXPECT_EQ(block(&g_ovl_fd[0].Input)[kHkiIcXAnalysed], 0u);
  EXPECT_EQ(untouched_segments(), 16u);
}

}  // namespace
