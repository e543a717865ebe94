// The PSIP service: the middleware's front to the SI table engine. Two
// instances, one per tuner path (handles 0x0008 and 0x0108); each has a
// thread, the PSIP thread, that is the only caller of its engine instance.
// Every entry is a request that the caller posts as engine event 49 to the
// instance's queue and whose answer it waits for; the same thread turns
// the engine's notifications into engine events of the path's middleware
// queue, channel-map updates and event-database stores.
//
// Results: 0; 4 a bad handle (low byte not 8, instance 2 or above, or an
// instance that is not valid); 19 an instance other than 0 or 1; 21 an
// instance in use; 27 no answer record; 28 started while the tables come
// out of band (treated as 0).
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/ace/ace_types.h"  // ACE_DIGITAL_SOURCE_SETTINGS

inline constexpr uint32_t PSIP_MODULE_ID = 8;
inline constexpr int32_t PSIP_ERROR_BAD_HANDLE = 4;
inline constexpr int32_t PSIP_ERROR_BAD_INSTANCE = 19;
inline constexpr int32_t PSIP_ERROR_IN_USE = 21;
inline constexpr int32_t PSIP_ERROR_NO_RECORD = 27;
inline constexpr int32_t PSIP_OUT_OF_BAND_STARTED = 28;

// The demultiplexer pipe of the sections. The digital source settings
// (ace/ace_types.h) are the engine's SiSourceSettings: ten words of
// transport-stream input settings and the engine's mode word.
using PSIP_PIPE = uint32_t;
static_assert(sizeof(ACE_DIGITAL_SOURCE_SETTINGS) == sizeof(SiSourceSettings));

// Engine events the service posts to the path's middleware queue.
enum : uint32_t {
  PSIP_EVENT_PIDS = 41,           // program record
  PSIP_EVENT_RATINGS = 42,        // ratings record
  PSIP_EVENT_TIME = 43,           // system time record, 16 bytes
  PSIP_EVENT_ALERT = 44,          // emergency alert record
  PSIP_EVENT_RRT = 45,            // rating region table
  PSIP_EVENT_SWITCH = 46,         // {in-band, out-of-band}
  PSIP_EVENT_CC_SERVICES = 47,    // caption services record
  PSIP_EVENT_ANALOG_MAP = 48,     // out-of-band analogue channel map
  PSIP_EVENT_REQUEST = 49,        // the service's own requests (its own queue)
  PSIP_EVENT_CURRENT_EVENT = 50,  // no payload
};

// The 52-byte request record of event 49: the code and its arguments.
struct PsipRequest {
  uint32_t code;
  uint32_t word[12];
};
static_assert(sizeof(PsipRequest) == 52);

int32_t PSIP_Initialize(uint32_t* handle, int32_t instance);
int32_t PSIP_Configure(uint32_t handle, ACE_DIGITAL_SOURCE_SETTINGS settings, PSIP_PIPE pipe);
// Waits at most 5 s for the thread; releases the instance in any case.
int32_t PSIP_Terminate(uint32_t handle);
int32_t PSIP_Standby(uint32_t handle, int32_t enable);

// ---- Acquisition, as the channel map drives it ---------------------------------------

// Starts the acquisition of a multiplex: tune 1 for a tuned channel, 0 for
// a channel scan; VCT selection 1 terrestrial, 2 as the MGT lists (3, 4, 5
// and 7 pass as 2). 0, 28 (started, treated as 0), or the table engine's
// error.
int32_t PSIP_StartAcquisition(uint32_t handle, int32_t tune, int32_t vct_selection, uint16_t physical_channel);
int32_t PSIP_StopAcquisition(uint32_t handle);
// The channel now current, with the transaction it was tuned under.
int32_t PSIP_SetCurrentChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor);
// Asked when no table came in time: *timeout := how much longer (ms) the
// engine still looks for the program tables (0: no extension). 0.
int32_t PSIP_Timeout(uint32_t handle, int32_t* timeout);

// ---- Queries: the caller owns the record and frees it with VyrCore_MemFree ----------

int32_t PSIP_GetProgramPIDs(uint32_t handle, void** record);
// *count := the record's rating count (low byte), 0 with no record.
int32_t PSIP_GetEventRatings(uint32_t handle, uint8_t* count, void** record);
int32_t PSIP_GetCcServices(uint32_t handle, void** record);
int32_t PSIP_GetCurrentEventInformation(uint32_t handle, void** record);
int32_t PSIP_GetSystemTime(uint32_t handle, void** record);
int32_t PSIP_Request12(uint32_t handle);
// The two status words of a PSIP instance (the virtual channel table's
// completion count and a word that stays 0). 0, or 27 with both 0 when the
// instance has none.
int32_t PSIP_GetStatus(uint32_t handle, uint32_t* value1, uint32_t* value2);

// ---- The CableCARD's out-of-band tables (instance 0) -----------------------------------

int32_t PSIP_ExitOutOfBand(uint32_t handle);
// present 1: a CableCARD is present; any other value: none.
int32_t PSIP_PODPresent(uint32_t handle, int32_t present);

// The acquisition entries as the channel map's table (CM/cm_psip_ops.h),
// which the floor above both registers before it starts the map.
inline constexpr CmPsipOps kPsipAcquisitionOps = {PSIP_StartAcquisition, PSIP_StopAcquisition, PSIP_SetCurrentChannel,
                                                  PSIP_Timeout};
