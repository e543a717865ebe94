// Dynamic contrast against the scripted kernel handler, which keeps the
// analysis set-up, the set-ups, the curve and the histograms at the
// addresses it is sent: validation, the records' positions, the
// read-backs, and the register-table debug entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/ic/ic_testing.h"

namespace {

using ictest::Message;

// Reduces recorded messages to their ids, in the order sent, so one comparison pins which messages
// went out, how many there were and their order.
std::vector<uint32_t> ids(const std::vector<Message>& m) {
  std::vector<uint32_t> out;
  for (const Message& x : m) out.push_back(x.id());
  return out;
}

// Opens the primary instance and gives each test a seeded kernel state. Tests drive the library
// through ic_, then check three things: the words held by kernel_, the messages recorded by ictest
// and the text in console_.
class IcDynamicContrast : public ictest::IcBoard {
 protected:
  void SetUp() override {
    IcBoard::SetUp();
    ic_ = open_ic(HWL_PRI_IC1);
    // The count is taken after the open, so video memory that the open itself keeps belongs to the
    // baseline. TearDown must therefore compare before it closes the handle.
    blocks_ = ovltest::outstanding_video_blocks();
    // Drops what the open sent and printed, so the message lists compared in the tests hold only
    // the calls made by the test.
    ictest::clear_messages();
    console_.clear();
    kernel_ = ictest::dc_kernel();
    // Gives the 41 analysis words distinct values, so a word that is overwritten or lands at the
    // wrong position shows up. Position 27, for example, starts as 0xA000001B.
    for (uint32_t i = 0; i < 41; ++i) kernel_->analysis[i] = 0xA0000000u + i;
  }
  void TearDown() override {
    EXPECT_EQ(ovltest::outstanding_video_blocks(), blocks_) << "no video-memory block stays allocated";
    HwlIc_Close(ic_);
    IcBoard::TearDown();
  }
  HWL_HANDLE ic_ = nullptr;
  // State of the scripted handler, used in both directions: tests seed it before a get and inspect
  // it after a set. The fixture does not free it.
  ictest::DcKernel* kernel_ = nullptr;
  int blocks_ = 0;
};

// Checks the limits on both sides with a table of single edits, then the control value 0x4, which
// takes a different message path from the other fields.
TEST_F(IcDynamicContrast, SetValidationAndTheHistogramSetupAlone) {
  using Edit = void (*)(HWL_IC_DC_DYNAMIC_CONTRAST&);
  // Each edit starts from a zeroed record and sets the control bits plus at most one field, so a
  // refusal can come only from that pair. Limits are inclusive: a peak white limit of 768 or 1023
  // passes, while 767 and 1024 fail. Printed names of custom fields count from one, so dwCustom[2]
  // is reported as Custom3. The last two rows have the sign bit set, which lies outside the
  // 0x7FFFFFFF that the get reports as its full selection.
  const struct Case {
    Edit edit;
    int result;
    const char* field;  // named in the refusal
  } cases[] = {
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x200, d.dwPeakWhtLimit = 767; }, 7,
       "PeakWhtLimit"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x200, d.dwPeakWhtLimit = 768; }, 0, nullptr},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x200, d.dwPeakWhtLimit = 1023; }, 0, nullptr},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x200, d.dwPeakWhtLimit = 1024; }, 7,
       "PeakWhtLimit"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x1000, d.dwChromaGain = 1023; }, 7,
       "ChromaGain"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x1000, d.dwChromaGain = 4096; }, 0, nullptr},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x1000, d.dwChromaGain = 4097; }, 7,
       "ChromaGain"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x80000, d.dwCustom[0] = 204800; }, 0, nullptr},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x80000, d.dwCustom[0] = 204801; }, 7,
       "Custom1"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x200000, d.dwCustom[2] = 511; }, 7, "Custom3"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x8, d.dwHistogramTimeConstant = 256; }, 7,
       "dwHistogramTimeConstant"},
      // Unselected fields are not looked at.
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0x10, d.dwChromaGain = 1; }, 0, nullptr},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = 0; }, 7, "eDynamicContrastControl"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = -1; }, 7, "eDynamicContrastControl"},
      {[](HWL_IC_DC_DYNAMIC_CONTRAST& d) { d.eDynamicContrastControl = INT32_MIN; }, 7, "eDynamicContrastControl"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    HWL_IC_DC_DYNAMIC_CONTRAST d{};
    cases[i].edit(d);
    // Messages and console text are cleared per case, since several rows expect the same field
    // name and an earlier refusal would otherwise satisfy the check.
    ictest::clear_messages();
    console_.clear();
    EXPECT_EQ(HwlIc_DcSetDynamicContrast(ic_, &d), cases[i].result) << "case " << i << "\n" << console_.text();
    if (cases[i].field) {
      EXPECT_TRUE(
          console_.contains(std::string("HwlIc_DcSetDynamicContrast: ") + cases[i].field + " value is INVALID.\n"))
          << "case " << i;
      EXPECT_TRUE(ictest::messages().empty()) << "nothing is sent, case " << i;
    } else {
      // An accepted set is a read-modify-write: message 22 fetches the analysis block, and message
      // 21 sends it back with the selected positions changed. Without the read first, unselected
      // positions would lose their kernel values.
      EXPECT_EQ(ids(ictest::messages()), (std::vector<uint32_t>{22, 21})) << "case " << i;
    }
  }
  // A null record is answered with the invalid-handle code here, whereas
  // DbgIc_DcSetDynamicContrast answers HWL_ERROR_NULL_POINTER.
  EXPECT_EQ(HwlIc_DcSetDynamicContrast(ic_, nullptr), HWL_ERROR_INVALID_HANDLE);

  // Exactly 0x4: the histogram set-up is read and replaced, and no
  // analysis block is exchanged.
  kernel_->histogram_setup[0] = 0x11112222;
  kernel_->histogram_setup[1] = 0x33334444;
  HWL_IC_DC_DYNAMIC_CONTRAST d{};
  d.eDynamicContrastControl = 0x4;
  d.wHistogramSetup[0] = 90;
  d.wHistogramSetup[1] = 10;
  d.wHistogramSetup[2] = 7;
  d.wHistogramSetup[3] = 8;
  ictest::clear_messages();
  ASSERT_EQ(HwlIc_DcSetDynamicContrast(ic_, &d), 0);
  EXPECT_EQ(ids(ictest::messages()), (std::vector<uint32_t>{26, 25}));
  // Four 16-bit values are packed two to a word, the lower index in the low half: 90 and 10 become
  // 0x000A005A. The seeded 0x11112222 must be gone completely.
  EXPECT_EQ(kernel_->histogram_setup[0], 10u << 16 | 90u);
  EXPECT_EQ(kernel_->histogram_setup[1], 8u << 16 | 7u);
}

// Builds the expected block from a copy of the seed and changes only the selected positions, so
// comparing the whole block also proves that the other words were left alone.
TEST_F(IcDynamicContrast, ASetChangesOnlyTheSelectedPositions) {
  uint32_t expected[41];
  std::memcpy(expected, kernel_->analysis, sizeof expected);
  HWL_IC_DC_DYNAMIC_CONTRAST d{};
  // Four control bits cover five fields: the 16-entry chroma table has no bit of its own here and
  // goes out along with the chroma table mode.
  d.eDynamicContrastControl = 0x1000 | 0x1 | 0x8 | 0x4000;
  d.dwChromaGain = 2048;
  d.dwAnalysisOptionA = 0x1FE;  // a byte position: the low byte travels
  d.dwHistogramTimeConstant = 200;
  d.dwChromaLUTMode = 2;
  for (uint32_t i = 0; i < 16; ++i) d.dwChromaLut[i] = 100 + i;
  ASSERT_EQ(HwlIc_DcSetDynamicContrast(ic_, &d), 0) << console_.text();
  // Word 0 is shared by two byte-sized fields. Option A takes the low byte, where 0x1FE is cut to
  // 0xFE, and the time constant takes the top byte, where 200 is 0xC8. The middle bytes are kept,
  // which gives 0xC80000FE.
  expected[0] = (expected[0] & 0x00FFFF00u) | 0xFEu | 200u << 24;
  expected[11] = 2048;
  // No field of the record maps to this word. Selecting the chroma gain switches it on as a side
  // effect, and the later set of dwLowPerc must not clear it.
  expected[12] = 1;  // chroma gain on
  expected[15] = 2;
  EXPECT_EQ(std::memcmp(kernel_->analysis, expected, sizeof expected), 0);
  EXPECT_EQ(kernel_->chroma_lut[15], 115u);
  // Message 23 carries the chroma table and goes out between the read and the write-back of the
  // analysis block.
  EXPECT_EQ(ids(ictest::messages()), (std::vector<uint32_t>{22, 23, 21}));

  // A later set of another field keeps chroma gain on.
  d = {};
  d.eDynamicContrastControl = 0x10;
  d.dwLowPerc = 40;
  ASSERT_EQ(HwlIc_DcSetDynamicContrast(ic_, &d), 0);
  expected[3] = 40;
  EXPECT_EQ(std::memcmp(kernel_->analysis, expected, sizeof expected), 0);
  EXPECT_EQ(kernel_->analysis[12], 1u);

  // The get fills every position, the chroma table and the histogram set-up.
  kernel_->histogram_setup[0] = 0x00050006;
  HWL_IC_DC_DYNAMIC_CONTRAST got{};
  // The get needs a non-zero control even though the value does not narrow what is filled: 1 still
  // returns the full record, and the control is overwritten with 0x7FFFFFFF. Zero is refused, as
  // the last check shows.
  got.eDynamicContrastControl = 1;
  ASSERT_EQ(HwlIc_DcGetDynamicContrast(ic_, &got), 0);
  EXPECT_EQ(got.eDynamicContrastControl, 0x7FFFFFFF);
  EXPECT_EQ(got.dwAnalysisOptionA, 0xFEu);
  EXPECT_EQ(got.dwHistogramTimeConstant, 200u);
  EXPECT_EQ(got.dwLowPerc, 40u);
  EXPECT_EQ(got.dwChromaGain, 2048u);
  EXPECT_EQ(got.dwHighPerc, expected[4]);
  EXPECT_EQ(got.dwAnalysisWords[7], expected[27]);
  EXPECT_EQ(got.dwCustom[10], expected[39]);
  EXPECT_EQ(got.dwAnalysisOptionI, expected[40]);
  EXPECT_EQ(got.dwChromaLut[0], 100u);
  // Unpacking mirrors the set: the low half of 0x00050006 goes to index 0 and the high half to
  // index 1.
  EXPECT_EQ(got.wHistogramSetup[0], 6u);
  EXPECT_EQ(got.wHistogramSetup[1], 5u);
  got.eDynamicContrastControl = 0;
  EXPECT_EQ(HwlIc_DcGetDynamicContrast(ic_, &got), HWL_ERROR_BAD_PARAMETER);
}

// Covers a record whose fields live in two kernel blocks: the white level in the analysis block,
// the curve gains and dithers in one packed word of the contrast block.
TEST_F(IcDynamicContrast, StaticContrast) {
  kernel_->contrast[0] = 500;
  kernel_->contrast[1] = 0x01FF0203;  // contrast dither 1, S1 -1, S0 2, gamma dither 3
  kernel_->contrast[2] = 600;
  HWL_IC_DC_STATIC_CONTRAST s{};
  s.eStaticContrastControl = 0x10 | 0x40 | 0x4;
  s.dwDstWhiteLevel = 940;
  s.iS0CurveGain = -128;
  s.eContrastDither = 2;
  ASSERT_EQ(DbgIc_DcSetDynamicContrast(ic_, &s), 0) << console_.text();
  EXPECT_EQ(kernel_->analysis[2], 940u);
  EXPECT_EQ(kernel_->analysis[1], 0xA0000001u) << "black level not selected";
  EXPECT_EQ(kernel_->contrast[0], 500u);
  // Only two bytes of the packed word change. The dither in the top byte goes from 1 to 2, and the
  // S0 gain of -128 is stored as the two's complement byte 0x80. S1 (0xFF) and the gamma dither
  // (3) keep their kernel values.
  EXPECT_EQ(kernel_->contrast[1], 0x02FF8003u);
  EXPECT_EQ(kernel_->contrast[2], 600u);
  // Two read-modify-write pairs, one per block: 22 and 21 for the analysis, then 28 and 27 for the
  // contrast words. A selection touching both blocks needs both pairs.
  EXPECT_EQ(ids(ictest::messages()), (std::vector<uint32_t>{22, 21, 28, 27}));

  HWL_IC_DC_STATIC_CONTRAST got{};
  got.eStaticContrastControl = 1;
  ASSERT_EQ(DbgIc_DcGetDynamicContrast(ic_, &got), 0);
  EXPECT_EQ(got.eStaticContrastControl, 0xFFu);
  EXPECT_EQ(got.dwDstWhiteLevel, 940u);
  EXPECT_EQ(got.iS0CurveGain, -128);
  // The gain bytes are sign-extended on the way back, so 0xFF reads as -1 and not 255.
  EXPECT_EQ(got.iS1CurveGain, -1);
  EXPECT_EQ(got.eContrastDither, 2u);
  EXPECT_EQ(got.eGammaDither, 3u);
  EXPECT_EQ(got.dwContrastOffset, 600u);

  // The control must lie within the eight bits of 0xFF and select something, so 0 and 256 both
  // fail. The other rows sit one past a limit: S1 is refused at 128, and the set after the loop
  // accepts 127, the top of a signed byte.
  const struct {
    uint32_t control;
    uint32_t gamma;
    int32_t s1;
    const char* field;
  } refusals[] = {{0, 0, 0, "eStaticContrastControl"},
                  {256, 0, 0, "eStaticContrastControl"},
                  {0x2, 4, 0, "eGammaDither"},
                  {0x80, 0, 128, "iS1CurveGain"}};
  for (const auto& c : refusals) {
    HWL_IC_DC_STATIC_CONTRAST r{};
    r.eStaticContrastControl = c.control;
    r.eGammaDither = c.gamma;
    r.iS1CurveGain = c.s1;
    ictest::clear_messages();
    console_.clear();
    EXPECT_EQ(DbgIc_DcSetDynamicContrast(ic_, &r), HWL_ERROR_BAD_PARAMETER) << c.field;
    EXPECT_TRUE(console_.contains(std::string("DbgIc_DcSetDynamicContrast: ") + c.field + " value is INVALID.\n"));
    EXPECT_TRUE(ictest::messages().empty());
  }
  s = {};
  s.eStaticContrastControl = 0x80;
  s.iS1CurveGain = 127;
  EXPECT_EQ(DbgIc_DcSetDynamicContrast(ic_, &s), 0);
  EXPECT_EQ(DbgIc_DcSetDynamicContrast(ic_, nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(IcDynamicContrast, HistogramsAnalysisAndCurves) {
  // Top field: valid mask 0x5 reaches bins 0 to 2; bottom field: mask 0.
  uint32_t* top = kernel_->histogram + 1;
  // Word 0 is the bin control, and each field's record then takes 39 words: 7 header words and 32
  // bins. The top field therefore starts at word 1 and the bottom field at word 40.
  uint32_t* bottom = kernel_->histogram + 40;
  top[0] = 0x5, top[1] = 9, top[2] = 8, top[3] = 1000, top[4] = 16, top[5] = 300, top[6] = 301;
  bottom[0] = 0, bottom[3] = 999;
  for (uint32_t i = 0; i < 32; ++i) top[7 + i] = 100 + i, bottom[7 + i] = 200 + i;
  HWL_IC_DC_BINS low{}, high{};
  // Marks the bins with a value the kernel never supplies, so a bin that was not copied can be
  // told from one that was.
  for (uint32_t i = 0; i < 32; ++i) low.dwBin[i] = high.dwBin[i] = 0xEEEE;
  ASSERT_EQ(DbgIc_DcGetHistogram(ic_, 3, &low, &high), 0) << console_.text();
  EXPECT_EQ(kernel_->histogram[0], 3u) << "the bin control travels in word 0";
  EXPECT_EQ(low.dwValidMask, 0x5u);
  EXPECT_EQ(low.dwPeakWhite, 1000u);
  EXPECT_EQ(low.dwPeakBlack, 16u);
  EXPECT_EQ(low.dwValue[1], 301u);
  // The highest set bit of the mask decides how many bins are copied. Mask 0x5 has bits 0 and 2
  // set, so bin 1 is copied too although its bit is clear, and bin 3 keeps the marker.
  EXPECT_EQ((std::vector<uint32_t>(low.dwBin, low.dwBin + 4)), (std::vector<uint32_t>{100, 101, 102, 0xEEEE}));
  EXPECT_EQ(high.dwPeakWhite, 999u);
  EXPECT_EQ(high.dwBin[0], 0xEEEEu) << "a mask of 0 copies no bins";
  EXPECT_EQ(DbgIc_DcGetHistogram(ic_, 5, &low, &high), HWL_ERROR_BAD_PARAMETER);
  // The printed entry name is spelled differently from the function's name, and the check matches
  // the printed text exactly.
  EXPECT_TRUE(console_.contains("DbgIc_DcGetHystogram: eBinControl value is INVALID.\n"));
  EXPECT_EQ(DbgIc_DcGetHistogram(ic_, 0, &low, nullptr), HWL_ERROR_NULL_POINTER);

  // The analysis: the first 8 of the handler's 9 words.
  for (uint32_t i = 0; i < 9; ++i) kernel_->analysis_reply[i] = 50 + i;
  IcHistogramAnalysis a{};
  ASSERT_EQ(DbgIc_DcGetHistogramAnalysis(ic_, &a), 0);
  EXPECT_EQ((std::vector<uint32_t>(a.dwValue, a.dwValue + 8)), (std::vector<uint32_t>{50, 51, 52, 53, 54, 55, 56, 57}));
  // The constant is an index into the reply words. With the words seeded as 50 + i, a value of 55
  // pins it to index 5.
  EXPECT_EQ(a.dwValue[kIcDcAveragePictureLevel], 55u);
  EXPECT_EQ(DbgIc_DcGetHistogramAnalysis(ic_, nullptr), HWL_ERROR_NULL_POINTER);

  // The luma curve goes out with non-decreasing outputs and comes back.
  HWL_IC_DC_Y_CURVE curve{};
  const uint32_t outputs[16] = {10, 5, 20, 19, 30, 30, 0, 40, 50, 60, 70, 80, 90, 100, 110, 1023};
  for (uint32_t i = 0; i < 16; ++i) curve.dwInput[i] = 64 * i, curve.dwOutput[i] = outputs[i];
  ASSERT_EQ(DbgIc_DcSetYCurve(ic_, &curve), 0);
  // Each output is raised to the largest one before it: 5 becomes 10, 19 becomes 20, and 0 becomes
  // 30. Values that already rise pass through unchanged.
  const uint32_t sent[16] = {10, 10, 20, 20, 30, 30, 30, 40, 50, 60, 70, 80, 90, 100, 110, 1023};
  // The kernel block holds the 16 inputs first and the 16 outputs from word 16 on, so word 15 is
  // the last input, 64 * 15 = 960.
  EXPECT_EQ(std::memcmp(kernel_->curve + 16, sent, sizeof sent), 0);
  EXPECT_EQ(kernel_->curve[15], 960u);
  EXPECT_EQ(curve.dwOutput[1], 5u) << "the caller's curve is left as it was";
  HWL_IC_DC_Y_CURVE back{};
  ASSERT_EQ(DbgIc_DcGetYCurve(ic_, &back), 0);
  EXPECT_EQ(std::memcmp(back.dwOutput, sent, sizeof sent), 0);
  EXPECT_EQ(back.dwInput[3], 192u);
  EXPECT_EQ(DbgIc_DcSetYCurve(ic_, nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(IcDynamicContrast, EnablesDefaultsAndUserParameters) {
  ASSERT_EQ(HwlIc_DcEnable(ic_, 2), 0);
  auto m = ictest::messages_of(HKI_IC_DC_ENABLE);
  ASSERT_EQ(m.size(), 1u);
  // The enable value travels in the low bits of the message itself, with no payload. Using 2
  // rather than 1 shows that the value is passed on and read back without being reduced to a flag.
  EXPECT_EQ(m[0].low_bits(), 2u);
  EXPECT_FALSE(m[0].has_payload());
  uint32_t v = 0;
  ASSERT_EQ(HwlIc_DcIsEnabled(ic_, &v), 0);
  EXPECT_EQ(v, 2u);
  // Reset so that the second query cannot pass on the value left by the first.
  v = 0;
  ASSERT_EQ(HwlIc_DcActiveState(ic_, &v), 0);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(HwlIc_DcIsEnabled(ic_, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlIc_DcIsEnabled: Pointer pbIsDcEnabled is NULL.\n"));

  ictest::clear_messages();
  ASSERT_EQ(HwlIc_DcApplyDefault(ic_, 1, 1), 0);
  ASSERT_EQ(HwlIc_DcApplyDefault(ic_, 0, 1), 0);
  ASSERT_EQ(HwlIc_DcApplyDefault(ic_, 1, 0), 0);
  // The two flags act independently: the first sends message 16 and the second message 20, in that
  // order. The three calls thus give 16 and 20, then 20, then 16.
  EXPECT_EQ(ids(ictest::messages()), (std::vector<uint32_t>{16, 20, 20, 16}));

  ASSERT_EQ(DbgIc_DcEnableUserCurve(ic_, 1), 0);
  ASSERT_EQ(DbgIc_DcIsUserCurveEnabled(ic_, &v), 0);
  EXPECT_EQ(v, 1u);

  HWL_IC_DC_USER_PARAMS p{};
  for (uint32_t i = 0; i < 31; ++i) p.dwParam[i] = 1000 + i;
  ASSERT_EQ(HwlIc_DcSetUserDynamicContrast(ic_, &p), 0);
  EXPECT_EQ(kernel_->user_params[30], 1030u);
  HWL_IC_DC_USER_PARAMS q{};
  ASSERT_EQ(HwlIc_DcGetUserDynamicContrast(ic_, &q), 0);
  EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);

  const uint32_t words[4] = {0, 3, 6, 0x1234};
  ictest::clear_messages();
  ASSERT_EQ(DbgIc_PcApplyRegTable(ic_, words), 0);
  m = ictest::messages_of(HKI_IC_PC_APPLY_REG_TABLE);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>(m[0].payload, m[0].payload + m[0].count)),
            (std::vector<uint32_t>(words, words + 4)));

  // The converter computation is the layer's bypass table.
  ictest::DefaultBlock block, same;
  IcColConTable t{}, expect{};
  // Runs the debug entry and the lower layer on separate default blocks with the same selectors,
  // and the resulting tables must match byte for byte. A bad selector such as 11 comes back as the
  // lower layer's own error code.
  ASSERT_EQ(DbgIc_PcComputeColCon(ic_, 3, 6, &block.params, &t), 0);
  ASSERT_EQ(HfwIcpc_GetColConValuesFixed(&context_->chip_info, 3, 6, &same.params, &expect), 0);
  EXPECT_EQ(std::memcmp(&t, &expect, sizeof t), 0);
  EXPECT_EQ(DbgIc_PcComputeColCon(ic_, 3, 11, &block.params, &t), HFW_ICPC_BAD_SELECTOR);

  // The overlay index of each instance.
  uint32_t index = 9;
  // The index starts at 9, so reading 0 proves it was written.
  ASSERT_EQ(Ic_GetOvlIndex(context_, 0, &index), 0);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(Ic_GetOvlIndex(context_, 2, &index), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Ic_GetOvlIndex(context_, 1, nullptr), HWL_ERROR_NULL_POINTER);
  IcInstance lone{};
  lone.name = 3;
  EXPECT_EQ(Ic_SetDefaultOvlIndex(&lone), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(Ic_SetDefaultOvlIndex(nullptr), HWL_ERROR_NULL_POINTER);
  lone.name = HWL_SEC_IC;
  // The rest of the instance is zeroed, so the name alone decides the index; the secondary name
  // gives 1.
  ASSERT_EQ(Ic_SetDefaultOvlIndex(&lone), 0);
  EXPECT_EQ(lone.ovl_index, 1u);
}

TEST_F(IcDynamicContrast, AnInstanceThatIsNotCapableAndTheRegisterTableEntry) {
  HWL_HANDLE sec = open_ic(HWL_SEC_IC);
  // Precondition for the test: with a capable instance the refusals below would not occur.
  ASSERT_EQ(instance(2)->dnc3_capable, 0u);
  ictest::clear_messages();
  HWL_IC_DC_DYNAMIC_CONTRAST d{};
  d.eDynamicContrastControl = 0x4;
  HWL_IC_DC_STATIC_CONTRAST s{};
  s.eStaticContrastControl = 1;
  HWL_IC_DC_BINS b{};
  IcHistogramAnalysis a{};
  HWL_IC_DC_Y_CURVE c{};
  HWL_IC_DC_USER_PARAMS p{};
  uint32_t v = 0;
  const uint32_t words[4] = {};
  // The calls run while this table is initialised, in the order listed, and the loop afterwards
  // only checks stored results and accumulated console text. The last row passes null pointers and
  // still expects the capability error, so that check comes before the argument checks.
  const struct {
    const char* entry;
    int result;
  } cases[] = {
      {"HwlIc_DcEnable", HwlIc_DcEnable(sec, 1)},
      {"HwlIc_DcIsEnabled", HwlIc_DcIsEnabled(sec, &v)},
      {"HwlIc_DcActiveState", HwlIc_DcActiveState(sec, &v)},
      {"HwlIc_DcApplyDefault", HwlIc_DcApplyDefault(sec, 1, 1)},
      {"HwlIc_DcSetDynamicContrast", HwlIc_DcSetDynamicContrast(sec, &d)},
      {"HwlIc_DcGetDynamicContrast", HwlIc_DcGetDynamicContrast(sec, &d)},
      {"HwlIc_DcSetUserDynamicContrast", HwlIc_DcSetUserDynamicContrast(sec, &p)},
      {"HwlIc_DcGetUserDynamicContrast", HwlIc_DcGetUserDynamicContrast(sec, &p)},
      {"DbgIc_DcSetDynamicContrast", DbgIc_DcSetDynamicContrast(sec, &s)},
      {"DbgIc_DcGetDynamicContrast", DbgIc_DcGetDynamicContrast(sec, &s)},
      {"DbgIc_DcGetHystogram", DbgIc_DcGetHistogram(sec, 0, &b, &b)},
      {"DbgIc_DcGetHistogramAnalysis", DbgIc_DcGetHistogramAnalysis(sec, &a)},
      {"DbgIc_DcSetYCurve", DbgIc_DcSetYCurve(sec, &c)},
      {"DbgIc_DcGetYCurve", DbgIc_DcGetYCurve(sec, &c)},
      {"DbgIc_DcEnableUserCurve", DbgIc_DcEnableUserCurve(sec, 1)},
      {"DbgIc_DcIsUserCurveEnabled", DbgIc_DcIsUserCurveEnabled(sec, &v)},
      {"DbgIc_PcApplyRegTable", DbgIc_PcApplyRegTable(sec, words)},
      {"DbgIc_PcComputeColCon", DbgIc_PcComputeColCon(sec, 0, 0, nullptr, nullptr)},
  };
  for (const auto& e : cases) {
    EXPECT_EQ(e.result, HWL_ERROR_NOT_SUPPORTED) << e.entry;
    EXPECT_TRUE(
        console_.contains(std::string(e.entry) + ": This IC instance is not DNC3 capable, request is INVALID.\n"))
        << e.entry;
  }
  EXPECT_TRUE(ictest::messages().empty());
  EXPECT_EQ(HwlIc_DcEnable(nullptr, 1), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlIc_DcEnable: Handle hIcHandle is INVALID.\n"));

  // The register-table entry does not ask for the capability; it answers
  // 25 once its arguments pass.
  HWL_IC_PC_COLOR_VALUES values{};
  uint32_t table[16] = {};
  console_.clear();
  EXPECT_EQ(HwlIc_PcRegTable(sec, 3, 0, 0, table, &values), 25);
  EXPECT_TRUE(console_.contains("DbgIc_PcRegTable: PC reg table access FAILURE.\n"));
  // Result 7 marks a value out of range, 1 a missing pointer, and 25 a call whose arguments
  // passed. Source 6 and destination 3 are accepted; 7 and 4 are not. Request 7 shows the order of
  // checks: with both pointers present it is refused with 7, but a missing pointer is reported
  // first, as 1.
  const struct {
    uint32_t request, source, destination;
    bool table, values;
    int result;
  } reg_cases[] = {
      {0, 0, 0, true, true, 7}, {8, 0, 0, true, true, 7},  {1, 7, 0, true, true, 7},
      {1, 6, 4, true, true, 7}, {2, 6, 3, false, true, 1}, {7, 0, 0, true, false, 1},
      {7, 0, 0, true, true, 7}, {7, 0, 0, false, true, 1}, {6, 6, 3, true, true, 25},
  };
  for (const auto& r : reg_cases) {
    EXPECT_EQ(HwlIc_PcRegTable(ic_, r.request, r.source, r.destination, r.table ? table : nullptr,
                               r.values ? &values : nullptr),
              r.result)
        << r.request << " " << r.source << " " << r.destination;
  }
  EXPECT_EQ(HwlIc_PcRegTable(nullptr, 3, 0, 0, table, &values), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(ictest::messages().empty());
  // TearDown closes only ic_, so the second handle is closed here, before the video-memory blocks
  // are counted.
  HwlIc_Close(sec);
}

}  // namespace
