// The tuning server's empty steps record what board control hands them and
// answer, and fill values, as a test scripts.
#include "tvapp/tuning/dtt_pending.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"

namespace {

TEST(TuningPending, EntriesRecordTheirArgumentsAndAnswerAsScripted) {
  steps::clear();
  EXPECT_EQ(DTT_Initialize(), 0);
  const uint32_t gains[2] = {0x80, 0x7F};
  steps::answer_once("DTT_SetParameter", 5);
  EXPECT_EQ(DTT_SetParameter(nullptr, 8, 0, 11, 2, gains), 5);
  EXPECT_EQ(DTT_SetParameter(nullptr, 8, 0, 12, 2, gains), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("DTT_SetParameter", &e));
  ASSERT_EQ(e.count, 6u);
  EXPECT_EQ(e.words[1], 8u);
  EXPECT_EQ(e.words[3], 12u);
  EXPECT_EQ(e.words[4], 2u);
  EXPECT_EQ(e.words[5], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gains)));

  // Module 13 index 3 opcode 3: three channel averages come back in values.
  const uint32_t averages[3] = {512, 498, 530};
  steps::output("DTT_GetParameter", 5, averages, sizeof averages);
  uint32_t values[4] = {0, 0, 0, 0xEEEE};
  EXPECT_EQ(DTT_GetParameter(nullptr, 13, 3, 3, 3, values), 0);
  EXPECT_EQ(values[0], 512u);
  EXPECT_EQ(values[2], 530u);
  EXPECT_EQ(values[3], 0xEEEEu);

  EXPECT_EQ(LOMA_Run(nullptr), 0);
  ASSERT_TRUE(steps::last("LOMA_Run", &e));
  EXPECT_EQ(e.words[0], 0u);
  EXPECT_EQ(steps::count(), 5u);
  steps::clear();
}

}  // namespace
