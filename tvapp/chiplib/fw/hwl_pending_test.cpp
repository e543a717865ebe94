// The chip components' empty steps record what board control hands them,
// answer and fill their outputs as a test scripts, and answer 0 otherwise.
#include "tvapp/chiplib/fw/hwl_pending.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"

namespace {

TEST(HwlPending, ComponentEntriesRecordAnswerAndFillAsScripted) {
  steps::clear();
  // An open: the handle and the "exists" flag come from the script.
  HWL_HANDLE const fake = reinterpret_cast<HWL_HANDLE>(0x14000545);
  const uint32_t exists = 1;
  steps::output("HwlFe_Open", 0, &fake, sizeof fake);
  steps::output("HwlFe_Open", 4, &exists, sizeof exists);
  HWL_HANDLE vc = nullptr;
  uint32_t ex = 0;
  EXPECT_EQ(HwlFe_Open(&vc, nullptr, 545, 0, &ex), 0);
  EXPECT_EQ(vc, fake);
  EXPECT_EQ(ex, 1u);

  // A refusal the test scripts, then the default again.
  steps::answer_once("HwlFe_Stop", 25);
  EXPECT_EQ(HwlFe_Stop(vc), 25);
  EXPECT_EQ(HwlFe_Stop(vc), 0);

  // The callback word is recorded; nothing is ever written through it.
  steps::Entry e{};
  steps::output("HwlFe_SetConfigCallback", 2, &exists, sizeof exists);
  HwlFeConfigCallback cb = [](HWL_HANDLE, uint32_t, void*) {};
  EXPECT_EQ(HwlFe_SetConfigCallback(vc, 1, cb, vc), 0);
  ASSERT_TRUE(steps::last("HwlFe_SetConfigCallback", &e));
  EXPECT_EQ(e.words[2], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cb)));
  EXPECT_EQ(steps::count(), 4u);
  steps::clear();
}

}  // namespace
