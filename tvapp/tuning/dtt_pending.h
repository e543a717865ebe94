// Entries of the tuning server that board control calls before the server
// is built. Until then each is an empty step, all of them here in
// dtt_pending.cpp: building the server moves each entry into its own file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0; scripted outputs are written through its
// pointer arguments (the values array of DTT_GetParameter is word 5).
#pragma once

#include <cstdint>

// Initialises the tuning modules; 0.
int DTT_Initialize();
// Hands `count` 32-bit values to the opcode handler of a tuning module (set
// direction); `instance` is a component handle or none.
int DTT_SetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     const uint32_t* values);
// The same call in the get direction: the handler writes into `values`.
int DTT_GetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     uint32_t* values);
// Runs the tuning server until it ends; with no device name it serves the
// network transports only. 0.
int LOMA_Run(const char* device);
