// The caption decoder as the module's entries and the caption state call
// it; the lock wrappers, which the caption state takes its serviceLock
// through, are adccDecode_lock.cpp's.
//
// Results of the decoder: 0 success, 2 a chip or OS call failed, 5 no
// decode state, 6 out of memory, 14 bad argument, 71 the decodeLock could
// not be taken.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ADCC/adcc.h"

struct AdccInstance;
struct AdccHwContext;

// ---- The shared hardware context -------------------------------------------------------------

// Looks the context up, or creates it, for the capture ports and the video
// decoder; non-zero when none can be had.
int32_t adcc_decode_get_context(uint32_t port_a, uint32_t port_b, uint32_t decoder, AdccHwContext** context);
// Releases the context (after the last instance has gone).
int32_t adcc_decode_release_context();

// ---- The decoder of one instance --------------------------------------------------------------

// Gives the instance its decoder's first values and creates its decode
// state (with the caption state, for an instance with captions); closes it.
int32_t adcc_decode_open(AdccInstance* instance, const ADCC_INSTANCE_CONFIG* config, AdccHwContext* context);
int32_t adcc_decode_close(AdccInstance* instance);
int32_t adcc_decode_start(AdccInstance* instance, const ADCC_DECODE_CONFIG* config);
int32_t adcc_decode_stop(AdccInstance* instance);
int32_t adcc_decode_render_on(AdccInstance* instance);
int32_t adcc_decode_render_off(AdccInstance* instance);
// Stores the digital services' use (1) or the line-21 ones' (0).
int32_t adcc_decode_set_708(AdccInstance* instance, uint32_t value);
// The digital services again after a service choice on a running digital instance.
int32_t adcc_decode_rearm_708(AdccInstance* instance);
// Shows the selected service (a changed active slot).
int32_t adcc_decode_apply_service(AdccInstance* instance);
// Frame-rate code 0-8 of the stream manager.
int32_t adcc_decode_set_frame_rate(AdccInstance* instance, uint32_t code);
// Store the injection flag (on: its pass-through buffers emptied; off: the
// line-21 output erased first).
int32_t adcc_decode_injection_on(AdccInstance* instance);
int32_t adcc_decode_injection_off(AdccInstance* instance);
int32_t adcc_decode_inject_pair(AdccInstance* instance, uint32_t field, uint32_t byte1, uint32_t byte2);
int32_t adcc_decode_inject_user_data(AdccInstance* instance, const void* record, uint32_t unused, uint32_t argument);
// Copies the current line-21 programme into the instance's record.
int32_t adcc_decode_get_program_info(AdccInstance* instance);

// ---- Lock wrappers ----------------------------------------------------------------------------

// A mutex of the chip library's OS layer for a decodeLock or serviceLock:
// its id, 0 when none could be made; deleted again.
uint32_t adcc_decode_mutex_create();
void adcc_decode_mutex_delete(uint32_t mutex);
// Takes the mutex in up to 10 attempts of 1,000 ms each (a failure other
// than a time-out ends them) and releases it: 1 on success, 0 on failure.
// The owner, the lock's text and the caller's source path are not used.
int32_t adcc_decode_lock(const void* owner, uint32_t mutex, const char* text, const char* path);
int32_t adcc_decode_unlock(const void* owner, uint32_t mutex, const char* text, const char* path);
