// The composition manager's entries as the middleware's tests see them
// (pmcm_steps_testing.cpp): every entry records its words (the rectangles
// passed by value as two words each) and answers as scripted; unscripted
// ones clear their out-values; the surface record stays the owner's.
#include "tvapp/graphics/pmcm.h"

#include <gtest/gtest.h>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"

namespace {

using steps_testing::OutField;
using steps_testing::W;

struct Outs {
  uint32_t handle;
};

TEST(PmcmSteps, EntriesRecordTheirWordsAndAnswerAsScripted) {
  Outs o{};
  PmcmSurface surface{};
  surface.index = 0xB00B0001;
  surface.visible = 1;
  const HWL_RECT main{0, 0, 1080, 1920};
  const HWL_RECT pip{40, 1400, 270, 480};
  const char text[] = "TEST ALERT";
  const uint32_t h = 0x010C;
  const std::vector<steps_testing::StepCall> calls = {
      STEP_CALL(PMCM_Initialize(1, &o.handle, main, pip), "PMCM_Initialize", 1, W(&o.handle), 0, 1080u | 1920u << 16,
                40u | 1400u << 16, 270u | 480u << 16),
      STEP_CALL(PMCM_Terminate(h), "PMCM_Terminate", h),
      STEP_CALL(PMCM_Start(h), "PMCM_Start", h),
      STEP_CALL(PMCM_Stop(h), "PMCM_Stop", h),
      STEP_CALL(PMCM_SetRendSurface(h, &surface, 0), "PMCM_SetRendSurface", h, W(&surface), 0),
      STEP_CALL(PMCM_LockCompEnv(h, 1), "PMCM_LockCompEnv", h, 1),
      STEP_CALL(PMCM_LockRendSurface(h, &surface, 0), "PMCM_LockRendSurface", h, W(&surface), 0),
      STEP_CALL(PMCM_Refresh(), "PMCM_Refresh"),
      STEP_CALL(PMCM_Reset(h, 3), "PMCM_Reset", h, 3),
      STEP_CALL(PMCM_Scroll(h, PMCM_SCROLL, text), "PMCM_Scroll", h, 2, W(text)),
      STEP_CALL(PMCM_SetPIP(h, 1), "PMCM_SetPIP", h, 1),
      STEP_CALL(PMCM_SetPIPposition(h, 2, pip), "PMCM_SetPIPposition", h, 2, 40u | 1400u << 16, 270u | 480u << 16),
      STEP_CALL(PMCM_LockCaptionEnv(h, 1), "PMCM_LockCaptionEnv", h, 1),
      STEP_CALL(PMCM_ComposeNow(h), "PMCM_ComposeNow", h),
  };
  const std::vector<OutField> fields = {{&o.handle, 4, 4}};
  steps_testing::check_calls(calls, fields, &o, sizeof o);
  EXPECT_EQ(surface.index, 0xB00B0001u);
  EXPECT_EQ(surface.visible, 1u);
}

}  // namespace
