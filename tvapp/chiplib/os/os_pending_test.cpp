// The OS layer's empty steps record their calls and answer as a test
// scripts, else their own fallback.
#include "tvapp/chiplib/os/os_pending.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"

namespace {

TEST(OsPending, TheTimerClockSetUpRecordsItsCallAndAnswersAsScripted) {
  steps::clear();
  EXPECT_EQ(Os_TimerClockInit(), 1) << "unscripted, the set-up answers 1";
  steps::answer_once("Os_TimerClockInit", 4);
  EXPECT_EQ(Os_TimerClockInit(), 4);
  EXPECT_EQ(steps::count("Os_TimerClockInit"), 2u);

  // The core's timer clock start runs the set-up once.
  EXPECT_EQ(VyrCore_InitTimerClock(), 1);
  EXPECT_EQ(steps::count("Os_TimerClockInit"), 3u);
  steps::clear();
}

}  // namespace
