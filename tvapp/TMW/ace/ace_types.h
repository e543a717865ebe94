// The vocabulary every middleware module shares: module ids and module
// handles, the result codes of the middleware's OS services, the engine
// event ids with their trace names, and the 4-word engine event message
// that travels through an engine event queue.
//
// The middleware engine, the channel map, the stream manager, the PSIP
// engine, the captions and the event database include this one header for
// these values; nothing here depends on anything but the C library.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Module ids and handles ----------------------------------------------------------

// Module ids (the name table of Ace_GetModuleName holds their four-character
// names). Ids without a module in this system keep their name.
inline constexpr uint32_t ACE_MODULE_NULL = 0;
inline constexpr uint32_t ACE_MODULE_AUTO = 1;
inline constexpr uint32_t ACE_MODULE_ACE = 2;
inline constexpr uint32_t ACE_MODULE_FEM = 3;
inline constexpr uint32_t ACE_MODULE_FDCM = 4;
inline constexpr uint32_t ACE_MODULE_CM = 5;    // channel map
inline constexpr uint32_t ACE_MODULE_PODM = 6;  // POD manager
inline constexpr uint32_t ACE_MODULE_AVSM = 7;  // stream manager
inline constexpr uint32_t ACE_MODULE_PSIP = 8;  // PSIP engine
inline constexpr uint32_t ACE_MODULE_ADCC = 9;  // captions
inline constexpr uint32_t ACE_MODULE_PMUI = 10;
inline constexpr uint32_t ACE_MODULE_OSDM = 11;
inline constexpr uint32_t ACE_MODULE_PMCM = 12;  // composition manager
inline constexpr uint32_t ACE_MODULE_EDM = 13;   // event database
inline constexpr uint32_t ACE_MODULE_TMW = 14;   // middleware API and engine
inline constexpr uint32_t ACE_MODULE_DK = 15;
inline constexpr uint32_t ACE_MODULE_DMX = 16;  // demultiplexer
inline constexpr uint32_t ACE_MODULE_ZLN = 17;
inline constexpr uint32_t ACE_MODULE_NAMES = 18;  // ids with a name: 0 to 17

// A module handle: bits 0-7 the module id, bits 8-15 the instance (0 to 7),
// the upper bits 0. The per-handle tables (debug masks, event queues) have
// room for module ids below 20 and instances below 8.
inline constexpr uint32_t ACE_MAX_MODULES = 20;
inline constexpr uint32_t ACE_MAX_INSTANCES = 8;
inline constexpr uint32_t ACE_HANDLE_SLOTS = ACE_MAX_MODULES * ACE_MAX_INSTANCES;  // 160

constexpr uint32_t ACE_MAKE_HANDLE(uint32_t module, uint32_t instance) {
  return (module & 0xFF) | ((instance & 0xFF) << 8);
}
constexpr uint32_t ACE_HANDLE_MODULE(uint32_t handle) { return handle & 0xFF; }
constexpr uint32_t ACE_HANDLE_INSTANCE(uint32_t handle) { return (handle >> 8) & 0xFF; }

// The middleware's own handle (module 14, instance 0).
inline constexpr uint32_t TMW_MODULE_HANDLE = ACE_MAKE_HANDLE(ACE_MODULE_TMW, 0);

// ---- Result codes ------------------------------------------------------------------------

// What the middleware's OS services answer. The modules add codes of their
// own (26 not found, 32 out of range, 42 busy with a scan, 77 no events ...);
// the API translates all of them into its results.
inline constexpr int ACE_OK = 0;
inline constexpr int ACE_ERROR_POOL_CHECK = 2;     // a pool's map differs from a fresh one
inline constexpr int ACE_ERROR_NVM_OFFSET = 3;     // settings-file offset out of range
inline constexpr int ACE_ERROR_BAD_HANDLE = 4;     // a handle (or pool) that is not the module's
inline constexpr int ACE_ERROR_MUTEX = 5;          // mutex operation failed (invalid mutex)
inline constexpr int ACE_ERROR_NO_MEMORY = 6;      // out of memory
inline constexpr int ACE_ERROR_OUTSIDE_POOL = 9;   // a block that is not inside the pool
inline constexpr int ACE_ERROR_NULL_POINTER = 14;  // null pointer argument
inline constexpr int ACE_ERROR_NVM_IO = 22;        // settings-file read or write failed
inline constexpr int ACE_ERROR_QUEUE_OPEN = 48;    // event queue already open or cannot be created
inline constexpr int ACE_ERROR_QUEUE_NOT_OPEN = 49;
inline constexpr int ACE_ERROR_POST = 50;          // event could not be posted
inline constexpr int ACE_ERROR_WAIT = 51;          // wait failed or delivered an invalid event
inline constexpr int ACE_ERROR_WAIT_TIMEOUT = 53;  // time-out while waiting for an event
inline constexpr int ACE_ERROR_CRC = 65;           // CRC mismatch
inline constexpr int ACE_ERROR_MUTEX_BUSY = 71;    // mutex busy
inline constexpr int ACE_ERROR_POOL_MUTEX = 81;    // memory-pool mutex failure
inline constexpr int ACE_ERROR_LOCK_TIMEOUT = 90;  // time-out while locking a mutex

// ---- Engine events ---------------------------------------------------------------------

// Engine event ids: modules post them into the engine queue of a viewing
// path; only 1 to 53 can be posted.
enum : uint32_t {
  ACE_EVENT_NULL = 0,
  ACE_EVENT_ANALOG_RATING_UPDATED = 1,
  ACE_EVENT_ANALOG_STATION_ID_UPDATED = 2,
  ACE_EVENT_ANALOG_PROGRAM_TITLE_UPDATED = 3,
  ACE_EVENT_ANALOG_TIME_UPDATED = 4,
  ACE_EVENT_ANALOG_EPG_DATA = 5,
  ACE_EVENT_AVSM_PICTURE_READY = 6,
  ACE_EVENT_AVSM_NO_PICTURE = 7,
  ACE_EVENT_AVSM_VIDEO_PROPERTY_UPDATED = 8,
  ACE_EVENT_AVSM_VC_VIDEO_PROPERTY_UPDATED = 9,
  ACE_EVENT_AVSM_AUDIO_PROPERTY_UPDATED = 10,
  ACE_EVENT_CM_CHANNEL_ACQUIRED = 11,
  ACE_EVENT_CM_CHANNEL_SCAN_DONE = 12,
  ACE_EVENT_CM_CHANNEL_SCAN_PROGRESS = 13,
  ACE_EVENT_CM_NVRAM_CORRUPT = 14,
  ACE_EVENT_CM_CHANNEL_DISCOVERY_DONE = 15,
  ACE_EVENT_CM_PHYSICAL_CHANNEL_FREQUENCY_SET = 16,
  ACE_EVENT_CM_CHANNEL_MAP_FULL = 17,
  ACE_EVENT_CM_AUTODETECT_FAILED = 18,
  ACE_EVENT_FDC_LOCK_ACQUIRED = 19,
  ACE_EVENT_FDC_LOCK_LOST = 20,
  ACE_EVENT_POD_MODULE_INSERTED = 21,
  ACE_EVENT_POD_MODULE_REMOVED = 22,
  ACE_EVENT_POD_MODULE_SCRAMBLE_STATUS = 23,
  ACE_EVENT_POD_MODULE_CHANNEL_GRANTED = 24,
  ACE_EVENT_POD_MODULE_CHANNEL_REFUSED = 25,
  ACE_EVENT_POD_MODULE_APPLICATION_REGISTER = 26,
  ACE_EVENT_POD_MODULE_APPLICATION_CLEAR_ALL = 27,
  ACE_EVENT_POD_MODULE_URL_RECEIVED = 28,
  ACE_EVENT_POD_MODULE_URL_ERROR = 29,
  ACE_EVENT_POD_MODULE_PREPARE_DIALOG = 30,
  ACE_EVENT_POD_MODULE_FORCE_NAVIGATE = 31,
  ACE_EVENT_POD_MODULE_FORCE_CLOSE = 32,
  ACE_EVENT_POD_MODULE_SI_TABLE_RECEIVED = 33,
  ACE_EVENT_POD_MODULE_GENERIC_TABLE_RECEIVED = 34,
  ACE_EVENT_POD_MODULE_HOMING_REQUESTED = 35,
  ACE_EVENT_POD_MODULE_FORCE_TUNE_TO_FREQUENCY = 36,
  ACE_EVENT_POD_MODULE_FORCE_TUNE_TO_SOURCE_ID = 37,
  ACE_EVENT_POD_MODULE_HOMING_COMPLETED = 38,
  ACE_EVENT_POD_MODULE_CRITICAL_ERROR = 39,
  // 40 has no use.
  ACE_EVENT_PSIP_PIDS_UPDATED = 41,
  ACE_EVENT_PSIP_RATINGS_UPDATED = 42,
  ACE_EVENT_PSIP_NETWORK_TIME_UPDATED = 43,
  ACE_EVENT_PSIP_EMERGENCY_ALERT = 44,
  ACE_EVENT_PSIP_RRT_UPDATED = 45,
  ACE_EVENT_PSIP_SWITCHING_SOURCES = 46,
  ACE_EVENT_PSIP_CC_SERVICES_UPDATED = 47,
  ACE_EVENT_PSIP_ANALOG_CHANNEL_MAP_UPDATED = 48,
  ACE_EVENT_PSIP_REQUEST = 49,
  ACE_EVENT_PSIP_NOTICE = 50,
  ACE_EVENT_EDM_GUIDE_UPDATED = 51,
  ACE_EVENT_PRE_SHUTDOWN = 52,
  ACE_EVENT_SHUTDOWN = 53,
  ACE_EVENT_MAX = 54,
};
inline constexpr uint32_t ACE_EVENT_FIRST = 1;
inline constexpr uint32_t ACE_EVENT_LAST = 53;

// The trace names of the engine event ids 0 to 54 (null: the id has none).
inline constexpr const char* kAceEventNames[ACE_EVENT_MAX + 1] = {
    "Null Event",
    "Analog Rating Updated",
    "Analog Station ID Updated",
    "Analog Program Title Updated",
    "Analog Time Updated",
    "Analog EPG data",
    "AVSM Picture Ready",
    nullptr,
    "AVSM Video Property Updated",
    "AVSM VC Video Property Updated",
    "AVSM Audio Property Updated",
    "CM Channel Acquired",
    "CM Channel Scan Done",
    "CM Channel Scan Progress",
    "CM NVRAM Corrupt",
    "Channel Discovery Done",
    "CM Physical Channel Frequency Set",
    nullptr,
    "CM AutoDect Failed",
    "FDC Lock Acquired",
    "FDC Lock Lost",
    "POD Module Inserted",
    "POD Module Removed",
    "POD Module Scramble Status",
    "POD Module Channel Granted",
    "POD Module Channel Refused",
    "POD Module Application Register",
    "POD Module Application Clear All",
    "POD Module URL Received",
    "POD Module URL Error",
    nullptr,
    "POD MOdule Force Navigate",
    "POD Module Force Close",
    "POD Module SI Table Received",
    "POD Module Generic Table Received",
    "POD Module Homing Requested",
    "POD Module Force Tune To Frequency",
    "POD Module Force Tune To Source ID",
    "POD Module Homing Completed",
    "POD Module Critical Error",
    nullptr,
    "PSIP PIDs Updated",
    "PSIP Ratings Updated",
    "PSIP Network Time Updated",
    "PSIP Emergency Alert",
    "PSIP Rating Region Table Updated",
    "PSIP Switching Sources IB <->OOB",
    "PSIP Number of CC Services Updated",
    "PSIP Analog Channel Map Updated",
    nullptr,
    nullptr,
    nullptr,
    "Pre Shutdown",
    "Shutdown",
    "Max Event",
};

// The engine event message: what one entry of an engine event queue holds.
// The payload is the poster's heap copy (null when the length is 0); the
// receiver owns it and frees it with VyrCore_MemFree.
struct ACE_EVENT_MSG {
  uint32_t event;     // engine event id, 1 to 53
  uint32_t length;    // payload bytes
  void* payload;      // the copy, or null
  uint32_t sequence;  // the post's stamp from the process-wide counter
};
static_assert(sizeof(void*) == 4, "the middleware's records hold 32-bit pointers");
static_assert(sizeof(ACE_EVENT_MSG) == 16, "the engine event message is four words");
static_assert(offsetof(ACE_EVENT_MSG, length) == 4 && offsetof(ACE_EVENT_MSG, payload) == 8 &&
              offsetof(ACE_EVENT_MSG, sequence) == 12);

// A poster's copy function for payloads that hold pointers: stores in *copy
// a block that VyrCore_MemFree can release (null when none could be made).
using ACE_EVENT_COPY_FUNC = void (*)(uint32_t event, uint32_t length, const void* payload, void** copy);

// The digital reception settings of a tuner jack, handed to the PSIP
// service's configuration: the tuner's port words 3 to 11, then the
// reception kind and the tuner kind.
struct ACE_DIGITAL_SOURCE_SETTINGS {
  uint32_t words[11];
};
static_assert(sizeof(ACE_DIGITAL_SOURCE_SETTINGS) == 44);
