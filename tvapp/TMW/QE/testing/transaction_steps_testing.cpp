// The path's current transaction id as a recorded step, for the tests that
// script the ids an agent works under (a stand-in of
// qe_get_current_transaction_id).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(uint32_t, qe_get_current_transaction_id, (int32_t path)) {
  return static_cast<uint32_t>(steps::step("qe_get_current_transaction_id", path));
}
