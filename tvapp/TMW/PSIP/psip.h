// The PSIP service's entries that the engine calls besides the PSIP agent.
#pragma once

#include <cstdint>

// The two status words of a PSIP instance (the virtual channel table's
// completion count and a word that stays 0). 0, or 27 with both 0 when the
// instance has none.
int32_t PSIP_GetStatus(uint32_t handle, uint32_t* value1, uint32_t* value2);
