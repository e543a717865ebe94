// The channel map: the virtual channels the tuner path can show, their
// lists, favourites, locks and names. These are the entries the engine's
// channel agent and the middleware API call; each takes the channel map
// handle (module 5 in the low byte, the instance in the second) first and
// answers the middleware's result codes: 0, 4 a handle of another module,
// 8 no channel qualifies, 14 a null out-pointer, 26 the channel is not in
// the map, 32 a list number out of range, 42 an edit while a scan runs.
//
// A channel is a pair of signed numbers {major, minor}; in lookups (-1, -1)
// is the first channel, (M, -1) the channel of major M with the lowest
// minor, (-2, -2) the map's current channel (CM_GetVirtualChannelInfo only),
// and in the bulk setters (-1, -1), (-1, -6), (-1, -7) all, the analogue
// and the digital channels.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t CM_ERROR_BAD_HANDLE = 4;
inline constexpr int32_t CM_ERROR_NO_CHANNEL = 8;
inline constexpr int32_t CM_ERROR_NULL_POINTER = 14;
inline constexpr int32_t CM_ERROR_NOT_FOUND = 26;
inline constexpr int32_t CM_ERROR_LIST = 32;
inline constexpr int32_t CM_ERROR_SCAN_BUSY = 42;
// The codes of storage, frequencies and detection.
inline constexpr int32_t CM_ERROR_IO = 2;
inline constexpr int32_t CM_ERROR_NO_SLOT = 6;
inline constexpr int32_t CM_ERROR_TUNE = 13;  // also: no channel has that frequency
inline constexpr int32_t CM_ERROR_PLAN = 15;
inline constexpr int32_t CM_ERROR_NOT_LOCKED = 25;
inline constexpr int32_t CM_ERROR_NO_SOURCE_ID = 34;
inline constexpr int32_t CM_ERROR_NO_PROGRAM = 35;
inline constexpr int32_t CM_ERROR_OUTSIDE_PLAN = 38;
inline constexpr int32_t CM_ERROR_NO_WORDS = 39;
inline constexpr int32_t CM_ERROR_ABORTED = 92;

// A channel key as the walks and counts hand it out.
struct CmChannelKey {
  int32_t major;
  int32_t minor;  // -2 for a one-part number
};
static_assert(sizeof(CmChannelKey) == 8);

// Flags word of the channel data.
inline constexpr uint32_t CM_FLAG_SOURCE_ID = 1u << 0;
inline constexpr uint32_t CM_FLAG_PROGRAM_NUMBER = 1u << 1;
inline constexpr uint32_t CM_FLAG_NAME = 1u << 2;
inline constexpr uint32_t CM_FLAG_STATUS = 1u << 3;
inline constexpr uint32_t CM_FLAG_NAME_BY_USER = 1u << 4;

// Status word: bits 0-7 the service type, and the flags of the broadcast's
// channel table.
inline constexpr uint32_t CM_SERVICE_ANALOG = 1;
inline constexpr uint32_t CM_SERVICE_DIGITAL_TV = 2;
inline constexpr uint32_t CM_SERVICE_AUDIO_ONLY = 3;
inline constexpr uint32_t CM_STATUS_SERVICE_MASK = 0xFF;
inline constexpr uint32_t CM_STATUS_PROGRAM_TABLE_NUMBER = 1u << 25;
inline constexpr uint32_t CM_STATUS_SCRAMBLED = 1u << 28;
inline constexpr uint32_t CM_STATUS_NOT_IN_GUIDE = 1u << 29;
inline constexpr uint32_t CM_STATUS_HIDDEN = 1u << 30;  // may not be tuned directly

inline constexpr size_t CM_NAME_BYTES = 36;  // 35 characters and a NUL

// The channel data: how the PSIP service and the scan describe a channel,
// and what CM_GetVirtualChannelInfo answers of it.
struct CM_CHANNEL_DATA {
  uint32_t flags;            // CM_FLAG_*
  uint16_t source_id;        // valid with CM_FLAG_SOURCE_ID
  uint16_t program_number;   // valid with CM_FLAG_PROGRAM_NUMBER
  char name[CM_NAME_BYTES];  // valid with CM_FLAG_NAME
  uint32_t status;           // valid with CM_FLAG_STATUS
};
static_assert(offsetof(CM_CHANNEL_DATA, source_id) == 4);
static_assert(offsetof(CM_CHANNEL_DATA, program_number) == 6);
static_assert(offsetof(CM_CHANNEL_DATA, name) == 8);
static_assert(offsetof(CM_CHANNEL_DATA, status) == 44);
static_assert(sizeof(CM_CHANNEL_DATA) == 48);

// Front-end modulation codes of the physical data.
inline constexpr uint32_t CM_MODULATION_8VSB = 2;
inline constexpr uint32_t CM_MODULATION_QAM64 = 3;
inline constexpr uint32_t CM_MODULATION_QAM256 = 4;
inline constexpr uint32_t CM_MODULATION_AUTO = 5;
inline constexpr uint32_t CM_MODULATION_NTSC = 7;

// The physical data of a virtual channel: five words.
struct CmPhysicalData {
  uint32_t rf_channel;
  uint32_t frequency_valid;  // 1 only for the current channel, when the front end reports it
  uint32_t frequency;        // kHz
  uint32_t modulation_valid;
  uint32_t modulation;  // CM_MODULATION_*
};
static_assert(sizeof(CmPhysicalData) == 20);

// The three words that say which stored map to load: the NVM file (3 the
// set's own, 5 and 6 the vendor maps), the no-add option and the read-only
// flag.
struct CmLoadDescriptor {
  uint32_t nvm_id;
  uint32_t no_add;
  uint32_t read_only;
};
static_assert(sizeof(CmLoadDescriptor) == 12);

// ---- Reads and walks -----------------------------------------------------------------

// count := the channels of the current medium on that physical channel that
// are not hidden; *list := a new array of their keys that the caller frees
// with VyrCore_MemFree (none when the medium is empty). Always 0.
int32_t CM_GetChannelCount(uint32_t handle, uint32_t physical_channel, CmChannelKey** list, int32_t* count);

// The next (previous) channel after (before) {major, minor} in list (0 the
// whole map, 1 to 15 a favourite list) whose properties under mask equal
// values, wrapping when wrap is set. 0 with *key; 8 when none qualifies
// (then *key is {-2, -2}).
int32_t CM_GetNextVirtualChannelByProperty(uint32_t handle, uint32_t list, int32_t major, int32_t minor,
                                           CmChannelKey* key, uint32_t mask, uint32_t values, uint32_t wrap);
int32_t CM_GetPreviousVirtualChannelByProperty(uint32_t handle, uint32_t list, int32_t major, int32_t minor,
                                               CmChannelKey* key, uint32_t mask, uint32_t values, uint32_t wrap);

// The channel's favourite mask, channel data and (when physical is given)
// physical data. 0; 26 when not found (outputs zeroed); 14 for a null mask
// or data.
int32_t CM_GetVirtualChannelInfo(uint32_t handle, int32_t major, int32_t minor, uint16_t* favorite_mask,
                                 CM_CHANNEL_DATA* data, CmPhysicalData* physical);

// *analog := 1 for an analogue channel, else 0; 26 when not found.
int32_t CM_IsVirtualChannelAnalog(uint32_t handle, int32_t major, int32_t minor, int32_t* analog);
// *digital := 1 for a digital channel (television, audio or data), else 0; 26 when not found.
int32_t CM_IsVirtualChannelDigital(uint32_t handle, int32_t major, int32_t minor, int32_t* digital);
// The channel's source id: 0; 34 when it has none (out 0); 26 when not found.
int32_t CM_GetSourceID(uint32_t handle, int32_t major, int32_t minor, uint16_t* source_id);
// The channel's MPEG program number: 0; 35 when it has none; 26 when not found.
int32_t cm_get_program_number(uint32_t handle, int32_t major, int32_t minor, uint16_t* program);
// 0 when the channel exists (*hidden := 1 when it is hidden); 26 when not found.
int32_t CM_IsVirtualChannelValid(uint32_t handle, int32_t major, int32_t minor, int32_t* hidden);
// The service type of the status word, or 2 when the channel has none; 26 when not found.
int32_t cm_get_service_type(uint32_t handle, const CmChannelKey* key, int32_t* type);

// ---- Storage ---------------------------------------------------------------------------

// Loads the stored map of the descriptor's file: 0 when a map was loaded or
// created; 1 when none was (the map then has medium 255 and an empty
// physical-channel table, and the caller creates one).
int32_t CM_LoadChannelMap(uint32_t handle, int32_t capacity, CmLoadDescriptor descriptor);
// Writes a fresh map into the file (read-write). 0.
int32_t CM_CreateChannelMap(uint32_t handle, uint32_t nvm_id);

// ---- Lists, favourites, locks and names ------------------------------------------------

// The lock word of a channel, or of a group ((-1, -1), (-1, -6), (-1, -7))
// for the setter. 0, 14 or 26; 42 while a scan runs.
int32_t CM_GetVirtualChannelLock(uint32_t handle, int32_t major, int32_t minor, int32_t* lock);
int32_t CM_SetVirtualChannelLock(uint32_t handle, int32_t major, int32_t minor, int32_t lock);

// Stores at most 35 characters of name; by_user 1 marks it as the user's.
int32_t CM_SetVirtualChannelName(uint32_t handle, int32_t major, int32_t minor, const char* name, int32_t by_user);
// The 36-byte name field; *flagged := 1 when the user named the channel.
int32_t CM_GetVirtualChannelNameData(uint32_t handle, int32_t major, int32_t minor, char* name);
int32_t CM_IsVirtualChannelFlagged(uint32_t handle, int32_t major, int32_t minor, int32_t* flagged);

// The active flag (membership of list 0) of one channel, or of a group.
int32_t CM_SetVirtualChannelActive(uint32_t handle, int32_t major, int32_t minor, int32_t active);
int32_t CM_SetAllVirtualChannelsActive(uint32_t handle, int32_t major, int32_t minor, int32_t active);
int32_t CM_GetVirtualChannelActive(uint32_t handle, int32_t major, int32_t minor, int32_t* active);

// Favourite lists 1 to 15 (others 32): add (1) or remove the channel, empty
// a list, count a list (0 to 15; list 0 counts the map).
int32_t CM_SetFavoriteList(uint32_t handle, int32_t major, int32_t minor, uint32_t list, int32_t add);
int32_t CM_ClearFavoriteList(uint32_t handle, uint32_t list);
int32_t CM_GetFavoriteListCount(uint32_t handle, uint32_t list, int32_t* count);
// Refills the fifteen lists from the favourite masks of the current medium's channels.
int32_t CM_RebuildChannelList(uint32_t handle);

// *member := 1 when the channel exists and list is 0 or the channel is in
// favourite list `list`, else 0. 0, or 26 when not found.
int32_t CM_IsInFavoriteList(uint32_t handle, uint32_t list, int32_t major, int32_t minor, int32_t* member);
// The same operation under the name the middleware API knows it by.
inline int32_t CM_GetFavoriteMask(uint32_t handle, uint32_t list, int32_t major, int32_t minor, int32_t* member) {
  return CM_IsInFavoriteList(handle, list, major, minor, member);
}

// The video resolution the channel was last seen with (memory only).
int32_t CM_SetResolutionForVirtualChannel(uint32_t handle, int32_t major, int32_t minor, uint32_t width,
                                          uint32_t height, int32_t interlaced);
int32_t CM_GetResolutionForVirtualChannel(uint32_t handle, int32_t major, int32_t minor, uint16_t* width,
                                          uint16_t* height, int32_t* interlaced);

// The channel's stream data (memory only): the audio, video and PCR PIDs,
// the stream-data word (0: the PIDs are not to be used), the audio type and
// the audio selection index.
int32_t CM_SetVirtualChannelData(uint32_t handle, int32_t major, int32_t minor, const uint32_t pids[3],
                                 uint32_t stream_data, uint32_t audio_type, uint32_t audio_index);
int32_t CM_GetVirtualChannelData(uint32_t handle, int32_t major, int32_t minor, uint32_t pids[3], uint32_t* stream_data,
                                 uint32_t* audio_type, uint32_t* audio_index);

// ---- Frequencies -------------------------------------------------------------------------

// The physical channel of a frequency (0: the one the front end is tuned
// to) under the map's medium: 0; 1 when the front end cannot tell; 13 no
// channel; 14 null out or a map that is not enabled.
int32_t cm_get_physical_channel(uint32_t handle, uint32_t frequency, uint16_t* channel);

// ---- Instance, thread and tuning -------------------------------------------------------

inline constexpr int32_t CM_ERROR_NOT_INITIALISED = 5;
inline constexpr int32_t CM_ERROR_NO_QUALITY = 16;
inline constexpr int32_t CM_ERROR_BAD_SCAN_TYPE = 76;
inline constexpr int32_t CM_ERROR_BUSY = 91;
// The reason of event 11 when the program number of a channel tuned
// without one became known.
inline constexpr int32_t CM_ACQUIRED_PROGRAM_LEARNT = 113;

// Engine events of the channel map.
inline constexpr uint32_t CM_EVENT_CHANNEL_ACQUIRED = 11;  // CmAcquiredEvent
inline constexpr uint32_t CM_EVENT_FREQUENCY_SET = 16;     // CmFrequencyEvent
inline constexpr uint32_t CM_EVENT_MAP_FULL = 17;          // no payload

struct CmAcquiredEvent {
  int32_t transaction;
  int32_t major;
  int32_t minor;
  int32_t reason;  // 0, 113, 13, 26 or the PSIP service's start result
};
static_assert(sizeof(CmAcquiredEvent) == 16);

struct CmFrequencyEvent {
  int32_t transaction;
  int32_t major;
  int32_t minor;
  int32_t physical_channel;
  int32_t frequency;  // kHz
};
static_assert(sizeof(CmFrequencyEvent) == 20);

// Engine events of the channel scan: the progress after each physical
// channel, the end of a scan, the end of a single-channel scan, and the end
// of an auto-detect request the map cannot carry out. The entries of events
// 13 and 15 are the channels found on the physical channel just probed, in
// ascending order; each event's copy is one block whose entry pointer
// points at the entries behind the header.
inline constexpr uint32_t CM_EVENT_SCAN_DONE = 12;          // CmScanDoneEvent
inline constexpr uint32_t CM_EVENT_SCAN_PROGRESS = 13;      // CmScanProgressEvent + entries
inline constexpr uint32_t CM_EVENT_DISCOVERY_DONE = 15;     // CmDiscoveryEvent + entries
inline constexpr uint32_t CM_EVENT_AUTODETECT_FAILED = 18;  // no payload
struct CmScanDoneEvent {
  int32_t result;  // 0 done, 1 aborted or failed
  int32_t physical_channel;
  int32_t found;
};
static_assert(sizeof(CmScanDoneEvent) == 12);
struct CmScanProgressEvent {
  int32_t probed;
  int32_t to_probe;
  int32_t found;  // in total
  int32_t physical_channel;
  int32_t strength;
  int32_t modulation;  // the channel map's modulation code, 0 none
  int32_t plan_code;   // 1 broadcast, 3 cable standard, 5 HRC, 4 IRC, 0 none
  int32_t plan_frequency;
  int32_t frequency;  // kHz, the fine-tuned frequency where fine tuning was on
  int32_t count;
  CmChannelKey* entries;
};
static_assert(sizeof(CmScanProgressEvent) == 44 && offsetof(CmScanProgressEvent, entries) == 40);
struct CmDiscoveryEvent {
  int32_t result;  // 0 done, 1 aborted
  int32_t physical_channel;
  int32_t strength;
  int32_t modulation;
  int32_t plan_code;
  int32_t plan_frequency;
  int32_t frequency;
  int32_t count;
  CmChannelKey* entries;
};
static_assert(sizeof(CmDiscoveryEvent) == 36 && offsetof(CmDiscoveryEvent, entries) == 32);

// Creates instance 0 with its map, locks, events and thread: 0 with
// *handle 0x0005. 1 (and *handle -1, nothing changed) when it exists; 2
// (*handle -1, nothing left behind) when an OS object or memory cannot be had.
int32_t CM_Initialize(uint32_t map_id, int32_t capacity, uint32_t* handle);
int32_t CM_Start(uint32_t handle);
// Pauses the thread after its job (scans and waits end early), stops the
// path's PSIP acquisition and forgets the current and requested channel.
int32_t CM_Stop(uint32_t handle);
int32_t CM_Standby(uint32_t handle, int32_t enter);
int32_t CM_Terminate(uint32_t handle);
int32_t CM_Restart(uint32_t handle);
int32_t CM_RestartEx(uint32_t handle, uint32_t unused_a, uint32_t unused_b);
// Requests a tune; the thread reports it with events 16 and 11 stamped
// with the transaction id. 14 for a negative major or minor (other than a
// minor of -2); 91 while a scan runs or the thread is paused.
int32_t CM_SetChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor);
int32_t CM_GetCurrentVirtualChannel(uint32_t handle, CmChannelKey* key);
// Scans: types 0 (auto-detect) to 6; 76 for other types, 91 when busy.
int32_t CM_StartScan(uint32_t handle, uint32_t type, int32_t value, int32_t mode_a, int32_t mode_b);
int32_t CM_AbortScan(uint32_t handle, uint32_t unused);
int32_t CM_ScanSingleChannel(uint32_t handle, uint32_t physical_channel, uint32_t type);
int32_t CM_TuneByFrequency(uint32_t handle, uint32_t frequency, int32_t modulation);
int32_t CM_SetAFT(uint32_t handle, int32_t tuner);
int32_t CM_GetSignalQuality(uint32_t handle, uint8_t* quality);
int32_t CM_GetRfBand(uint32_t handle, int32_t* band);
int32_t CM_GetMedium(uint32_t handle, int32_t* cable);
int32_t CM_SetMedium(uint32_t handle, int32_t cable, int32_t store);
int32_t CM_GetMediumState(uint32_t handle, int32_t* kind, int32_t* cable);

// ---- Updates from service information --------------------------------------------------

// The PSIP service's entries (its thread): 0; 4 a foreign handle, 5 an
// instance that is not initialised, 14 null pointers, 26 not found.
int32_t cm_add_vct_channels(uint32_t handle, uint16_t physical_channel, int32_t count, int32_t batch,
                            const CmChannelKey* keys, const CM_CHANNEL_DATA* data);
int32_t cm_end_channel_update(uint32_t handle);
int32_t cm_signal_resolution_done(uint32_t handle);
int32_t cm_set_scrambled_by_program(uint32_t handle, uint16_t physical_channel, uint32_t unused,
                                    const CM_CHANNEL_DATA* data, int32_t scrambled);
int32_t cm_set_scrambled_by_number(uint32_t handle, int32_t major, int32_t minor, int32_t scrambled);
int32_t cm_get_scrambled(uint32_t handle, int32_t major, int32_t minor, int32_t* scrambled);
int32_t cm_set_stream_data_by_program(uint32_t handle, uint16_t physical_channel, uint16_t program, uint32_t audio_pid,
                                      uint32_t video_pid, uint32_t pcr_pid, uint32_t audio_type);
// Empties the map (stopping and restarting a started instance); keep
// storage 0 also writes a fresh map into NVRAM.
int32_t CM_ClearChannelMap(uint32_t handle, int32_t keep_storage);
