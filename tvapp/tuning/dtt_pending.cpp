// Empty steps for the tuning server's entries until it is built (see
// dtt_pending.h).
#include "tvapp/tuning/dtt_pending.h"

#include "platform/steps/step_journal.h"

int DTT_Initialize() { return steps::step("DTT_Initialize"); }

int DTT_SetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     const uint32_t* values) {
  return steps::step("DTT_SetParameter", instance, module, index, opcode, count, values);
}

int DTT_GetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     uint32_t* values) {
  return steps::step("DTT_GetParameter", instance, module, index, opcode, count, values);
}

int LOMA_Run(const char* device) { return steps::step("LOMA_Run", device); }
