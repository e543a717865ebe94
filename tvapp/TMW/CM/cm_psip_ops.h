// The PSIP service's acquisition entries that the channel map's tune and
// scan jobs drive. The service stands above the channel map (it writes the
// map's channels from the tables it reads), so the map reaches it through
// this table, which the floor above registers before it starts the map: the
// channel agent in the engine (QE/agents/agent_channel.cpp), a test's
// fixture otherwise. The entries are those of PSIP/psip.h, under the same
// arguments and results.
#pragma once

#include <cstdint>

struct CmPsipOps {
  int32_t (*start_acquisition)(uint32_t psip, int32_t tune, int32_t vct_selection, uint16_t physical_channel);
  int32_t (*stop_acquisition)(uint32_t psip);
  int32_t (*set_current_channel)(uint32_t psip, int32_t transaction, int32_t major, int32_t minor);
  int32_t (*timeout)(uint32_t psip, int32_t* timeout);
};

// Registers the table (null forgets it); the table is the caller's and
// outlives the map.
void cm_register_psip_ops(const CmPsipOps* ops);

// The jobs' calls through the registered table. Without one, nothing is
// called: a start answers -1 (not started), the others 0, and the timeout's
// word is left as it is.
int32_t cm_psip_start_acquisition(uint32_t psip, int32_t tune, int32_t vct_selection, uint16_t physical_channel);
int32_t cm_psip_stop_acquisition(uint32_t psip);
int32_t cm_psip_set_current_channel(uint32_t psip, int32_t transaction, int32_t major, int32_t minor);
int32_t cm_psip_timeout(uint32_t psip, int32_t* timeout);
