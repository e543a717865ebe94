// Board control's source query as the end-to-end tests' boards answer it:
// their boards list the tuner first (qe_board_set_sources) and only route
// sources through the recorded BCM_SetSource, so board path 0 shows source
// 0, the tuner, at its input 0, and the other paths show none. Each call
// is recorded as a step of the journal; a scripted answer lands over this.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"

VYR_STANDIN(int32_t, BCM_GetSource, (int32_t board_path, int32_t* source, uint32_t* input_index)) {
  steps::clear_outputs(source);
  steps::clear_outputs(input_index);
  const bool tuner = board_path == 0;
  if (source) *source = tuner ? 0 : -1;
  if (input_index) *input_index = 0;
  return steps::step_or(tuner ? BCM_SUCCESS : BCM_ERR_INVALID, "BCM_GetSource", board_path, source, input_index);
}
