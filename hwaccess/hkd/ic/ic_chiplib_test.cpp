// The image-correction services answering the chip library's image-correction
// component (`HwlIc`) on the overlay's board: the asked messages are
// answered, the picture mute and the dynamic-contrast enable reach the
// units, and the analysis set-up the component reads, changes and writes
// back round-trips through the library's layout.
#include <gtest/gtest.h>

#include "hwaccess/hfw/ic/hfw_icdc.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

class IcChiplib : public ovltest::OverlayBoard {
 protected:
  void SetUp() override {
    OverlayBoard::SetUp();
    uint32_t existed = 0;
    ASSERT_EQ(HwlIc_Open(&ic_, context_, HWL_PRI_IC1, HWL_MODE_SHARED, &existed), 0) << console_.text();
  }
  void TearDown() override {
    if (ic_) HwlIc_Close(ic_);
    OverlayBoard::TearDown();
  }
  HkiIcUnit unit(uint32_t i) {
    HkCpu cpu;
    return g_hki_ic.unit[i];
  }
  HWL_HANDLE ic_ = nullptr;
};

TEST_F(IcChiplib, ThePictureMuteIsKeptByTheUnitAndAnsweredBack) {
  ASSERT_EQ(HwlIc_PcMutePicture(ic_, 1), 0) << console_.text();
  EXPECT_EQ(unit(0).picture_mute, 1u);
  uint32_t muted = 0;
  ASSERT_EQ(HwlIc_PcIsPictureMuted(ic_, &muted), 0) << console_.text();
  EXPECT_EQ(muted, 1u);
  ASSERT_EQ(HwlIc_PcMutePicture(ic_, 0), 0);
  ASSERT_EQ(HwlIc_PcIsPictureMuted(ic_, &muted), 0);
  EXPECT_EQ(muted, 0u);
}

TEST_F(IcChiplib, DynamicContrastEnableReachesTheEngineAndIsAnswered) {
  ASSERT_EQ(HwlIc_DcEnable(ic_, 1), 0) << console_.text();
  uint32_t on = 0;
  ASSERT_EQ(HwlIc_DcIsEnabled(ic_, &on), 0) << console_.text();
  EXPECT_EQ(on, 1u);
  {
    HkCpu cpu;
    uint32_t engine = 0;
    ASSERT_EQ(HfwIcdc_IsEnabled(&vyr_dev.info, 0, &engine), 0);
    EXPECT_EQ(engine, 1u);
  }
  ASSERT_EQ(HwlIc_DcEnable(ic_, 0), 0);
  ASSERT_EQ(HwlIc_DcIsEnabled(ic_, &on), 0);
  EXPECT_EQ(on, 0u);
}

TEST_F(IcChiplib, TheAnalysisSetUpRoundTrips) {
  HWL_IC_DC_DYNAMIC_CONTRAST d{};
  d.eDynamicContrastControl = 0x10 | 0x8;
  d.dwLowPerc = 40;
  d.dwHistogramTimeConstant = 12;
  ASSERT_EQ(HwlIc_DcSetDynamicContrast(ic_, &d), 0) << console_.text();
  HWL_IC_DC_DYNAMIC_CONTRAST got{};
  got.eDynamicContrastControl = 1;
  ASSERT_EQ(HwlIc_DcGetDynamicContrast(ic_, &got), 0) << console_.text();
  EXPECT_EQ(got.dwLowPerc, 40u);
  EXPECT_EQ(got.dwHistogramTimeConstant, 12u);
  HkCpu cpu;
  HFW_IC_DC_SETUP lib{};
  ASSERT_EQ(HfwIcdc_GetAnalysisSetup(&vyr_dev.info, 0, &lib), 0);
  EXPECT_EQ(lib.filterLength, 12u);
}

}  // namespace
