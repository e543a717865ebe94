// Dynamic contrast per field on the kernel board: the histogram window of a
// source, the choice between the field histograms of the exchange record,
// one analysis a field with the saved analysis reused, and the curves the
// unit writes to the chip's segment registers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "hwaccess/hkd/ic/testing/ic_kernel_testing.h"
#include "platform/chip/chip.h"

namespace {

using ictest::IcKernel;

class IcDc : public IcKernel {
 protected:
  void SetUp() override {
    IcKernel::SetUp();
    ASSERT_EQ(send(HKI_IC_DC_RESET, 0, 1), 0u);
    ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
    x_.fill(0);
  }
  HFW_IC_HISTOGRAM* field(uint32_t at) { return reinterpret_cast<HFW_IC_HISTOGRAM*>(x_.data() + at); }
  // A histogram of a picture spread over the bins between `low` and `high`.
  void fill(uint32_t at, uint32_t valid, uint32_t picture, uint32_t low, uint32_t high) {
    HFW_IC_HISTOGRAM* h = field(at);
    std::memset(h, 0, sizeof *h);
    h->overflow = valid;
    h->collector = picture;
    for (uint32_t b = low; b <= high; ++b) h->bins[b] = 1000;
    h->maxLevel = 32 * high + 31;
    h->minLevel = 32 * low;
    x_[kHkiIcXBinsRead] = 1;
  }
  std::array<uint32_t, kHkiIcXWords> x_{};
};

TEST_F(IcDc, AnInvalidBottomHistogramWithAValidTopAnalysesTheTopWithTheWarning) {
  fill(kHkiIcXTop, 1, 1, 4, 20);
  fill(kHkiIcXBottom, 0, 2, 0, 31);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 2), 0u);
  EXPECT_EQ(hkdtest::tap_count("Warning: Histogram bins do not match input field sequence, using the opposite "
                               "histogram bin."),
            1u);
  EXPECT_EQ(hkdtest::tap_count("Call to HfwIcdc_HistogramAnalysisWrapper suceeded."), 1u);
  EXPECT_EQ(x_[kHkiIcXAnalysed], 1u);
  EXPECT_EQ(x_[kHkiIcXFieldSeq], 2u);
  EXPECT_EQ(g_hki_ic.unit[0].analysed_field, 0u);
  EXPECT_EQ(g_hki_ic.unit[0].analysis_valid, 1u);
  EXPECT_EQ(std::memcmp(g_hki_ic.unit[0].saved, x_.data() + kHkiIcXOutput, 40 * 4), 0);
  // The analysis of a picture spanning codes 128 to 671 finds its levels there.
  HFW_IC_DC_LEVELS levels{};
  HfwIcdc_DbgGetLevels(0, &levels);
  EXPECT_GT(levels.white, levels.black);
}

TEST_F(IcDc, ASecondAnalyseOfTheFieldReusesTheSavedAnalysis) {
  fill(kHkiIcXTop, 1, 1, 4, 20);
  fill(kHkiIcXBottom, 1, 2, 4, 20);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 1), 0u);
  std::array<uint32_t, 40> first;
  std::memcpy(first.data(), x_.data() + kHkiIcXOutput, sizeof first);
  // The next field's record is fresh but its top field is already analysed.
  std::memset(x_.data() + kHkiIcXOutput, 0, 40 * 4);
  x_[kHkiIcXAnalysed] = 0;
  fill(kHkiIcXTop, 1, 1, 0, 31);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 1), 0u);
  EXPECT_EQ(hkdtest::tap_count("Call to HfwIcdc_HistogramAnalysisWrapper suceeded."), 1u);
  EXPECT_EQ(x_[kHkiIcXAnalysed], 1u);
  EXPECT_EQ(std::memcmp(first.data(), x_.data() + kHkiIcXOutput, sizeof first), 0);
  // An invalid chosen histogram marks the next field analysed with the
  // output words its record carries from the last.
  x_[kHkiIcXFieldSeq] = x_[kHkiIcXAnalysed] = 0;
  fill(kHkiIcXTop, 0, 1, 0, 31);
  fill(kHkiIcXBottom, 0, 2, 0, 31);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 2), 0u);
  EXPECT_EQ(x_[kHkiIcXAnalysed], 1u);
  EXPECT_EQ(std::memcmp(first.data(), x_.data() + kHkiIcXOutput, sizeof first), 0);
  EXPECT_EQ(hkdtest::tap_count("Call to HfwIcdc_HistogramAnalysisWrapper suceeded."), 1u);
}

TEST_F(IcDc, AFrameWithBothFieldsMergesTheBottomBinsIntoTheTop) {
  fill(kHkiIcXTop, 1, 1, 4, 10);
  fill(kHkiIcXBottom, 1, 2, 8, 20);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 3), 0u);
  EXPECT_EQ(field(kHkiIcXTop)->bins[9], 2000u);
  EXPECT_EQ(field(kHkiIcXTop)->bins[20], 1000u);
  EXPECT_EQ(hkdtest::tap_count("Warning: Histogram bins [1 2] do not match FRAME Field Sequence"), 1u);
  EXPECT_EQ(x_[kHkiIcXFieldSeq], 3u);
}

TEST_F(IcDc, AProgressiveLeftEdgeIsAtLeastFivePercentOfTheWidth) {
  ASSERT_EQ(send(HKI_IC_DC_SET_HISTOGRAMSETUP, 0, 1, {0 | 1000u << 16, 10000 | 9000u << 16}), 0u);
  const HkiIcSourceWindow w{100, 20, 1920, 1080};
  struct Case {
    uint32_t progressive, left, h_start;
  };
  for (const Case c : {Case{1, 0, 100 + 96}, Case{0, 0, 100}, Case{1, 600, 100 + 115}, Case{1, 499, 100 + 96}}) {
    g_hki_ic.unit[0].window[0] = static_cast<uint16_t>(c.left);
    ASSERT_EQ(HkiIc_DcHistogramSetup(info(), 1, 21, 0, &w, 1, 1, c.progressive), 0u);
    const HFW_IC_HIST_SETUP& h = g_hki_ic.unit[0].hist_setup;
    EXPECT_EQ(h.hStart, c.h_start) << c.left << " " << c.progressive;
    EXPECT_EQ(h.hEnd, 100u + 1920u - 1u);
    EXPECT_EQ(h.vStart, 20u + 108u);
    EXPECT_EQ(h.vEnd, 20u + 972u - 1u);
    EXPECT_EQ(h.inputSel, 1u);
    EXPECT_EQ(h.picId, 1u);
  }
  // A capture source on instance 1, and an unknown source taken as the decoder's.
  ASSERT_EQ(HkiIc_DcHistogramSetup(info(), 1, 20, 1, &w, 0, 1, 0), 0u);
  EXPECT_EQ(g_hki_ic.unit[0].hist_setup.inputSel, 2u);
  ASSERT_EQ(HkiIc_DcHistogramSetup(info(), 1, 7, 1, &w, 0, 1, 0), 0u);
  EXPECT_EQ(g_hki_ic.unit[0].hist_setup.inputSel, 3u);
  EXPECT_EQ(hkdtest::tap_count("IC1 HkiIc_DcSetup Invalid Source Name 7."), 1u);
  EXPECT_EQ(hkdtest::tap_count("HkiIc_DcHistogramSetup (IC1) InputSel=1 SWin=(20,100,1080,1920) Win=(128,991,196,2019) "
                               "PicID=1"),
            2u);
}

TEST_F(IcDc, TheAnalysedCurveIsWrittenAndTheUserCurveSelectedWritesNothing) {
  fill(kHkiIcXTop, 1, 1, 4, 20);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 1), 0u);
  ASSERT_EQ(HkiIc_DcApplyHistogram(info(), 1, x_.data()), 0u);
  const uint32_t* curve = x_.data() + kHkiIcXOutput + kHkiIcOutCurve;
  for (uint32_t i = 0; i < 16; ++i)
    EXPECT_EQ(chip::reg_peek(HFW_ICDC_SEGMENTS + 4 * i), curve[i] | curve[i + 16] << 16) << i;

  for (uint32_t i = 0; i < 16; ++i) chip::reg_poke(HFW_ICDC_SEGMENTS + 4 * i, 0xCAFE);
  ASSERT_EQ(send(HKI_IC_DC_ENABLE_USER_CURVE, 0, 1, {}, 1), 0u);
  EXPECT_EQ(HkiIc_DcApplyHistogram(info(), 1, x_.data()), 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(chip::reg_peek(HFW_ICDC_SEGMENTS + 4 * i), 0xCAFEu);
  // The user curve, once written, is.
  for (uint32_t i = 0; i < 32; ++i) block()[i] = i < 16 ? 64 * i : 64;
  ASSERT_EQ(send(HKI_IC_DC_WRITE_CURVE, 0, 1, {kBlock}), 0u);
  ASSERT_EQ(HkiIc_DcApplyUserCurve(info(), 1), 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(chip::reg_peek(HFW_ICDC_SEGMENTS + 4 * i), 64 * i | 64u << 16);
  // Not analysed: 11 after a read, 0 without one.
  x_.fill(0);
  x_[kHkiIcXBinsRead] = 1;
  EXPECT_EQ(HkiIc_DcApplyHistogram(info(), 1, x_.data()), 11u);
  x_[kHkiIcXBinsRead] = 0;
  EXPECT_EQ(HkiIc_DcApplyHistogram(info(), 1, x_.data()), 0u);
}

TEST_F(IcDc, AResetOfTheAnalysisDropsTheSavedOneAndOtherIcNumbersAnswer11) {
  fill(kHkiIcXTop, 1, 1, 4, 20);
  ASSERT_EQ(HkiIc_DcAnalyze(info(), 1, x_.data(), 1), 0u);
  ASSERT_EQ(g_hki_ic.unit[0].analysis_valid, 1u);
  ASSERT_EQ(HkiIc_DcResetAnalysis(info(), 1), 0u);
  EXPECT_EQ(g_hki_ic.unit[0].analysis_valid, 0u);
  for (uint32_t ic : {0u, 3u}) {
    EXPECT_EQ(HkiIc_DcAnalyze(info(), ic, x_.data(), 1), 11u);
    EXPECT_EQ(HkiIc_DcApplyUserCurve(info(), ic), 11u);
    EXPECT_EQ(HkiIc_DcResetAnalysis(info(), ic), 11u);
    EXPECT_EQ(HkiIc_IsDcEnabled(info(), ic), 0u);
  }
  EXPECT_EQ(HkiIc_IsDcEnabled(info(), 1), 1u);
}

}  // namespace
