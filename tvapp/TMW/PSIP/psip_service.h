// The PSIP service's instance records and the parts of its thread that
// tests reach directly (the entries are in psip.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/chiplib/os/os_queue.h"
#include "tvapp/chiplib/os/os_thread.h"

inline constexpr uint32_t PSIP_INSTANCES = 2;

enum : int32_t {
  PSIP_STATE_FREE = 0,
  PSIP_STATE_STANDBY = 1,  // initialised, or in standby
  PSIP_STATE_STOPPED = 2,
  PSIP_STATE_ACQUIRING = 3,  // notifications are acted on only here
};

// Presence bits of a virtual channel record of the channel set.
enum : uint32_t {
  PSIP_VCT_NAME = 1u << 0,
  PSIP_VCT_SOURCE = 1u << 1,
  PSIP_VCT_PROGRAM = 1u << 2,
  PSIP_VCT_NOT_VIEWABLE = 1u << 5,
  PSIP_VCT_HIDDEN = 1u << 6,
  PSIP_VCT_HIDE_GUIDE = 1u << 7,
  PSIP_VCT_SERVICE = 1u << 8,
  PSIP_VCT_MATCHED = 1u << 11,
  PSIP_VCT_FROM_PAT = 1u << 12,
};

// The out-of-band channel map block: 256 frequency words, 256 modulation
// words and one more word.
inline constexpr uint32_t PSIP_OOB_MAP_BYTES = 2052;

struct PsipInstance {
  uint32_t handle;
  int32_t index;
  VyrCoreQueue* queue;
  VyrCore_TaskId thread;
  uint32_t api_mutex;
  uint32_t response;  // OS event: a request was carried out
  int32_t valid;
  int32_t state;  // PSIP_STATE_*
  int32_t mode;   // 0 in-band; 1 a CableCARD, tables in-band; 2 out-of-band
  SiEngineInstance* engine;
  uint32_t oob;          // the out-of-band source (instance 0)
  uint32_t answer_size;  // bytes of an answer record
  uint32_t answer;       // a result code or an answer record
  int32_t channel_set;   // a current channel was given since the start
  int32_t switch_announced;
  int32_t oob_captions;  // the out-of-band source delivered caption services
  uint32_t dmx;
};
static_assert(sizeof(PsipInstance) == 68 && offsetof(PsipInstance, engine) == 36 &&
              offsetof(PsipInstance, answer) == 48 && offsetof(PsipInstance, dmx) == 64);

// The instance of a valid handle, or null.
PsipInstance* psip_instance(uint32_t handle);

// The copy of an engine event's payload: events 41, 42, 44, 45 and 48 are
// re-linked (every pointer into the block points to the same place in the
// copy); a program record (41) becomes one block with its raw section
// behind its audio entries. Null when no memory.
void psip_copy_payload(uint32_t event, uint32_t size, const void* block, void** out);

// A channel record of the channel set as the channel map's channel data.
void psip_vct_entry_to_channel_data(CM_CHANNEL_DATA* data, const SiChannelRecord* record);

// The engine's notification callback (user: the instance): queued as
// request 16 when at least 5 queue entries are free, else freed.
void psip_engine_callback(uint32_t zero, void* user, uint32_t kind, uint32_t size, void* payload);
void psip_oob_callback(uint32_t zero, void* user, uint32_t kind, uint32_t size, void* payload);
