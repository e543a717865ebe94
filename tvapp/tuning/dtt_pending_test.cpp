// The tuning modules not built yet: each init is an empty step that records
// its call and registers nothing, so their ids answer 10.
#include "tvapp/tuning/dtt_pending.h"

#include "platform/steps/step_journal.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

class Pending : public dtttest::TuningMachine {};

TEST_F(Pending, TheLaterModulesRecordTheirInitsAndAnswerTen) {
  steps::clear();
  DttDisp_Init();
  EXPECT_EQ(steps::count("DttDisp_Init"), 1u);
  initialize();
  // The display and front-end modules: each get answers 10, each set 0.
  const struct {
    int32_t id;
    uint32_t index, opcode;
  } later[] = {{kDttDispId, 1, 1}, {kDttFeId, 0, 1}};
  for (const auto& k : later) {
    uint32_t v[4] = {};
    tap_->mark();
    EXPECT_EQ(DTT_GetParameter(nullptr, static_cast<uint32_t>(k.id), k.index, k.opcode, 1, v), kDttNotSupported);
    EXPECT_EQ(DTT_SetParameter(nullptr, static_cast<uint32_t>(k.id), k.index, k.opcode, 1, v), 0);
    EXPECT_EQ(tap_->count(" Not Supported Component ( " + std::to_string(k.id) + ") \n"), 2u) << k.id;
  }
}

}  // namespace
