// The engine's periodic service: its time keeping, the lock report, and
// the pacing of auto-detection and of the input-signal scan.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

// The cases hand in their own millisecond times, so the pacing is exact and no clock takes part.
class VdecService : public VdecBoard {
 protected:
  void SetUp() override {
    VdecBoard::SetUp();
    run_composite();  // standard 2, running
  }
  // Goes through the engine's common entry with context_; only the null-state checks at the end
  // call HfwVdec_ProcessService directly.
  uint32_t service(uint32_t now) { return HfwEngine_ProcessService(&context_, now, 0, 0); }
  // Auto-detection on, allowing standards 1 and 7; the detector sees 7.
  void detect_standard_7() {
    ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION, 0, 0x3, 1), HFW_VDEC_OK);
    ASSERT_EQ(state().autoDetect, 1u);
    status(0xA134, 1u << 15);
    status(0xA114, 1u << 1);
  }
};

// The period is 50 ms and a step needs strictly more: 1050 - 1000 = 50 is not due, 1051 - 1000 =
// 51 is.
TEST_F(VdecService, StepsRunOnlyMoreThanAPeriodAfterTheLast) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_START, 3, 255, 12, 255), HFW_VDEC_OK);
  ASSERT_EQ(state().servicePeriodMs, 50u);
  EXPECT_EQ(service(1000), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(lastServiceMs, 1000u) << "the first call records the time";
  EXPECT_EQ(state().inputDetectIndex, 0u);
  EXPECT_EQ(service(1050), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(state().inputDetectIndex, 0u) << "exactly a period is not enough";
  EXPECT_EQ(service(1051), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(state().inputDetectIndex, 2u) << "the first step: input 3 measured, 12 selected";
  EXPECT_EQ(lastServiceMs, 1051u);

  // A time below the last one is recorded afresh.
  EXPECT_EQ(service(900), HFW_VDEC_SERVICE_NONE);
  // Re-recording matters because the elapsed time is unsigned: 900 - 1051 would wrap to 0xFFFFFF69
  // and look long overdue. The scan index therefore stays at 2 until 951, which is 51 ms after the
  // new mark.
  EXPECT_EQ(lastServiceMs, 900u);
  EXPECT_EQ(service(950), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(state().inputDetectIndex, 2u);

  // The second step measures the last listed input: done, running again.
  EXPECT_EQ(service(951), HFW_VDEC_SERVICE_INPUT_SCAN_DONE);
  EXPECT_EQ(state().inputDetectIndex, kVdecScanDone);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_RUNNING);
  // The end of a scan puts the time back to 0, the value that means "nothing recorded", so the
  // next call only records and cannot step.
  EXPECT_EQ(lastServiceMs, 0u);
  EXPECT_EQ(service(2000), HFW_VDEC_SERVICE_NONE) << "the next call records again";
  EXPECT_EQ(lastServiceMs, 2000u);
}

// With 255 in all four places there is no input to measure, yet the scan still waits for its first
// due step: 10 is recorded and 61 is 51 ms later.
TEST_F(VdecService, AnEmptyScanEndsAtItsFirstStepAndLeavesTheAdcs) {
  const uint32_t control = reg(0xBA4), select = reg(0xBA8);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_START, 255, 255, 255, 255), HFW_VDEC_OK);
  EXPECT_EQ(service(10), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(service(61), HFW_VDEC_SERVICE_INPUT_SCAN_DONE);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_RUNNING);
  EXPECT_EQ(reg(0xBA4), control);
  EXPECT_EQ(reg(0xBA8), select);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_RESULT), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 0 && frame_.param2 == 0 && frame_.param3 == 0 && frame_.param4 == 0);
}

TEST_F(VdecService, ALockChangeIsReportedFirstAndOnce) {
  detect_standard_7();
  EXPECT_EQ(service(100), HFW_VDEC_SERVICE_NONE);
  status(0xA0C4, 1u << 8);
  // Detection is due here as well (200 - 100 = 100 ms), but the lock report returns before the
  // time keeping. The mark stays at 100, so the step is only postponed and runs in the call at
  // 201.
  EXPECT_EQ(service(200), HFW_VDEC_SERVICE_LOCK_CHANGED);
  EXPECT_EQ(state().lastLocked, 1u);
  EXPECT_EQ(state().activeStandard, 0u) << "no detection step in that call (INIT programs none)";
  EXPECT_EQ(lastServiceMs, 100u);
  EXPECT_EQ(service(201), HFW_VDEC_SERVICE_STANDARD_DETECTED);
  EXPECT_EQ(state().activeStandard, 7u);
  EXPECT_EQ(lastServiceMs, 201u);
  EXPECT_EQ(service(300), HFW_VDEC_SERVICE_STANDARD_DETECTED) << "still not programmed";

  // A change already read through GET_SIGNAL_STATUS is not reported again.
  status(0xA0C4, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_VDEC_OK);
  status(0xA134, 0);
  // Only 1 ms has passed since the step at 300, so no detection is due and the result depends on
  // the lock report alone.
  EXPECT_EQ(service(301), HFW_VDEC_SERVICE_NONE);
}

TEST_F(VdecService, ASettlingDetectorHoldsTheReportForTenSteps) {
  detect_standard_7();
  status(0xA134, (1u << 13) | (1u << 15));  // settling, with colour (0xA10C bit 10 clear)
  uint32_t now = 1000;
  EXPECT_EQ(service(now), HFW_VDEC_SERVICE_NONE);
  // The mark moves at each due step even when the step reports nothing, so steps are 51 ms apart.
  // The extra call 10 ms after each one must not count towards the ten.
  for (int step = 1; step <= 9; ++step) {
    now += 51;
    ASSERT_EQ(service(now), HFW_VDEC_SERVICE_NONE) << "step " << step;
    ASSERT_EQ(service(now + 10), HFW_VDEC_SERVICE_NONE) << "not due";
  }
  EXPECT_EQ(state().activeStandard, 0u);
  EXPECT_EQ(service(now + 51), HFW_VDEC_SERVICE_STANDARD_DETECTED);
  EXPECT_EQ(state().activeStandard, 7u);
}

TEST_F(VdecService, OnlyARunningEngineAdaptsAndAutoDetects) {
  detect_standard_7();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_STOP), HFW_VDEC_OK);
  status(0xA0C4, 1u << 8);
  log_on();
  EXPECT_EQ(service(100), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(service(200), HFW_VDEC_SERVICE_NONE);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(state().activeStandard, 0u);
  // The call at 200 was past the period, but a stopped engine leaves before the mark is moved, so
  // it still holds the first call's time.
  EXPECT_EQ(lastServiceMs, 100u);

  // Running, a pass adapts: the measurement set-up is written.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_VDEC_OK);
  log_on();
  // Detection is due too at 250, yet the lock status set while stopped is seen for the first time
  // now and is returned first.
  EXPECT_EQ(service(250), HFW_VDEC_SERVICE_LOCK_CHANGED);
  EXPECT_EQ(writes_to(0xA69C), (std::vector<uint32_t>{0x86020}));

  HfwVdecContext no_state = {0, 0, kHfwEngineModuleVdec, nullptr};
  EXPECT_EQ(HfwVdec_ProcessService(&no_state, 300, 0, 0), HFW_VDEC_SERVICE_LOCK_CHANGED);
  EXPECT_EQ(HfwVdec_ProcessService(nullptr, 300, 0, 0), HFW_VDEC_SERVICE_LOCK_CHANGED);
}

}  // namespace
