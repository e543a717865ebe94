// The chip components' empty steps record what board control hands them,
// answer and fill their outputs as a test scripts, and answer 0 otherwise.
#include "tvapp/chiplib/fw/hwl_pending.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"

namespace {

uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

TEST(HwlPending, ComponentEntriesRecordAnswerAndFillAsScripted) {
  steps::clear();
  // An open: the handle comes from the script.
  HWL_HANDLE const fake = reinterpret_cast<HWL_HANDLE>(0x14000545);
  steps::output("HwlApr_Open", 0, &fake, sizeof fake);
  HWL_HANDLE vc = nullptr;
  EXPECT_EQ(HwlApr_Open(&vc, nullptr, 545, 0), 0);
  EXPECT_EQ(vc, fake);

  // A refusal the test scripts, then the default again.
  steps::answer_once("HwlOvl_HEEReset", 25);
  EXPECT_EQ(HwlOvl_HEEReset(vc), 25);
  EXPECT_EQ(HwlOvl_HEEReset(vc), 0);

  // A record's address is recorded; nothing is written through it unless
  // scripted.
  steps::Entry e{};
  const uint32_t record[2] = {7, 9};
  EXPECT_EQ(HwlApr_SetBBE(vc, record), 0);
  ASSERT_TRUE(steps::last("HwlApr_SetBBE", &e));
  EXPECT_EQ(e.words[1], word(record));
  EXPECT_EQ(record[0], 7u);
  EXPECT_EQ(steps::count(), 4u);
  steps::clear();
}

TEST(HwlPending, AudioNameQueriesAnswerNameZeroUntilScripted) {
  steps::clear();
  using Query = int (*)(HWL_HANDLE, uint32_t*);
  const struct {
    const char* name;
    Query query;
  } queries[] = {{"Adc_GetInstanceName", Adc_GetInstanceName}, {"Ap_GetInstanceName", Ap_GetInstanceName}};
  HWL_HANDLE const h = reinterpret_cast<HWL_HANDLE>(0x1234);
  for (const auto& q : queries) {
    uint32_t name = 77;
    EXPECT_EQ(q.query(h, &name), 0) << q.name;
    EXPECT_EQ(name, 0u) << q.name;
    const uint32_t two = 2;
    steps::output(q.name, 1, &two, sizeof two);
    EXPECT_EQ(q.query(h, &name), 0);
    EXPECT_EQ(name, 2u) << q.name;
    steps::Entry e{};
    ASSERT_TRUE(steps::last(q.name, &e));
    EXPECT_EQ(e.words[0], word(h));
    EXPECT_EQ(q.query(h, nullptr), 0) << "a null out is recorded, never written";
  }
  // The audio decoder's connect names no FIFO (index 4) unless scripted.
  uint32_t fifo = 9;
  EXPECT_EQ(AdcSetConnect(h, h, 14, 1, &fifo), 0);
  EXPECT_EQ(fifo, 4u);
  const uint32_t two = 2;
  steps::output("AdcSetConnect", 4, &two, sizeof two);
  EXPECT_EQ(AdcSetConnect(h, h, 14, 1, &fifo), 0);
  EXPECT_EQ(fifo, 2u);
  steps::clear();
}

}  // namespace
