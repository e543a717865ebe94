// The tuning server's entries that board control calls, as recorded empty
// steps: for board control's tests that see what it hands the server and
// script the answers (link-time wrapping, the list VYR_DTT_STEP_WRAPS of dtt_entries_as_steps in
// tvapp/tuning/CMakeLists.txt). Each records its name and argument words in
// the journal of empty steps and answers what the test scripted, else 0;
// scripted outputs are written through its pointer arguments (the values
// array of DTT_GetParameter is word 5).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(int, DTT_Initialize, ()) { return steps::step("DTT_Initialize"); }

VYR_STANDIN(
    int, DTT_SetParameter,
    (void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, const uint32_t* values)) {
  return steps::step("DTT_SetParameter", instance, module, index, opcode, count, values);
}

VYR_STANDIN(int, DTT_GetParameter,
            (void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values)) {
  return steps::step("DTT_GetParameter", instance, module, index, opcode, count, values);
}

VYR_STANDIN(int, LOMA_Run, (const char* device)) { return steps::step("LOMA_Run", device); }
