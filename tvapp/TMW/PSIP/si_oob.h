// The out-of-band table source that a CableCARD feeds (PSIP instance 0),
// and the CableCARD manager's hook for a received table. In this set the
// source's operations succeed, fill none of their outputs and never call
// back; they are the middleware's empty steps (tmw_pending.cpp).
#pragma once

#include <cstdint>

#include "tvapp/TMW/PSIP/si_engine.h"

using SiOobTableHook = void (*)(uint32_t psip, uint32_t table, uint32_t size, void* data);

uint32_t si_oob_open(uint32_t psip, SiOobTableHook table, SiOobTableHook status, SiOobTableHook error,
                     uint32_t* source);
uint32_t si_oob_close(uint32_t source);
uint32_t si_oob_reset(uint32_t source);
uint32_t si_oob_enable(uint32_t source, uint32_t enable);
uint32_t si_oob_stop(uint32_t source);
// A table the CableCARD manager received: its id, size and bytes.
uint32_t si_oob_table_received(uint32_t source, uint32_t table, uint32_t size, uint32_t data);
uint32_t si_oob_set_current_channel(uint32_t source, uint32_t transaction, int32_t major, int32_t minor,
                                    uint16_t program_number, uint16_t source_id);
uint32_t si_oob_get_ratings(uint32_t source, void** record);
uint32_t si_oob_get_cc_services(uint32_t source, uint16_t source_id, void** record);
uint32_t si_oob_get_system_time(uint32_t source, void** record);
uint32_t si_oob_register_callback(uint32_t source, uint32_t kind, SiNotifyCallback callback, void* user);
// The 256 frequency words and the 256 modulation words of the out-of-band
// channel map.
uint32_t si_oob_frequency_map(uint32_t source, uint32_t* frequencies);
uint32_t si_oob_modulation_map(uint32_t source, uint32_t* modulations);

// The CableCARD manager's hook: a table of the out-of-band source.
int32_t PODM_NotifySiTable(uint32_t handle, uint32_t table, uint32_t size, void* data);
