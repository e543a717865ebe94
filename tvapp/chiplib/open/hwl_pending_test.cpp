// The chip components' empty steps record what board control hands them,
// answer and fill their outputs as a test scripts, and answer 0 otherwise.
#include "tvapp/chiplib/overlay/hwl_ovl.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"

namespace {

TEST(HwlPending, ComponentEntriesRecordAndAnswerAsScripted) {
  steps::clear();
  HWL_HANDLE const ovl = reinterpret_cast<HWL_HANDLE>(0x14000545);

  // A refusal the test scripts, then the default again.
  steps::answer_once("HwlOvl_HEEReset", 25);
  EXPECT_EQ(HwlOvl_HEEReset(ovl), 25);
  EXPECT_EQ(HwlOvl_HEEReset(ovl), 0);

  // What board control hands over is recorded word by word.
  steps::Entry e{};
  EXPECT_EQ(HwlOvl_HEESetMode(ovl, 3), 0);
  ASSERT_TRUE(steps::last("HwlOvl_HEESetMode", &e));
  EXPECT_EQ(e.words[0], 0x14000545u);
  EXPECT_EQ(e.words[1], 3u);
  EXPECT_EQ(steps::count(), 3u);
  steps::clear();
}

}  // namespace
