// The PSIP service's entries that the engine calls besides the PSIP agent.
#pragma once

#include <cstdint>

// The two status words of a PSIP instance (the virtual channel table's
// completion count and a word that stays 0). 0, or 27 with both 0 when the
// instance has none.
int32_t PSIP_GetStatus(uint32_t handle, uint32_t* value1, uint32_t* value2);

// ---- Acquisition, as the channel map drives it ---------------------------------------

// Starts the acquisition of a multiplex: tune 1 for a tuned channel, 0 for
// a channel scan; VCT selection 1 terrestrial, 2 as the MGT lists. 0, 28
// (started, treated as 0), or the table engine's error.
int32_t PSIP_StartAcquisition(uint32_t handle, int32_t tune, int32_t vct_selection, uint16_t physical_channel);
int32_t PSIP_StopAcquisition(uint32_t handle);
// The channel now current, with the transaction it was tuned under.
int32_t PSIP_SetCurrentChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor);
// Asked when no table came in time: *timeout := how much longer (ms) the
// engine still looks for the program tables (0: no extension). 0.
int32_t PSIP_Timeout(uint32_t handle, int32_t* timeout);
