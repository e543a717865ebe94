// The path's current transaction id as a recorded step, for the tests that
// script the ids an agent works under (linked in by wrapping
// qe_get_current_transaction_id; see tvapp/TMW/CMakeLists.txt).
#include <cstdint>

#include "platform/steps/step_journal.h"

extern "C" uint32_t __wrap__Z29qe_get_current_transaction_idi(int32_t path) {
  return static_cast<uint32_t>(steps::step("qe_get_current_transaction_id", path));
}
