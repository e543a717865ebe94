// The channel map's records and its in-memory map: the virtual-channel
// record (also the layout of a stored channel slot), the physical-channel
// table, the map object with its sorted antenna and cable halves, program
// index and favourite lists, and the instance that owns it with its
// storage state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/ace/ace_mutex.h"

inline constexpr uint32_t CM_FLAG_RENUMBERED = 1u << 5;
inline constexpr uint32_t CM_FLAG_CABLE = 1u << 30;
inline constexpr uint32_t CM_FLAG_RESERVED_QUOTA = 1u << 31;

inline constexpr uint32_t CM_SERVICE_DATA = 4;
inline constexpr uint32_t CM_STATUS_MATCHED_BY_PROGRAM = 1u << 24;

inline constexpr uint32_t CM_NO_PID = 8191;
inline constexpr uint32_t CM_NAME_CHARS = 35;

// The virtual-channel record. Bytes 0 to 67 are what a channel slot of the
// stored map holds; the rest lives only in memory.
struct CM_VIRTUAL_CHANNEL {
  int32_t major;
  int32_t minor;              // -2 for a one-part number
  uint16_t physical_channel;  // index into the physical-channel table
  uint16_t favorite_mask;     // bit n: in favourite list n (1 to 15)
  int32_t active;             // 1 while in the channel list
  int32_t lock;               // the parental lock word (0 unlocked)
  CM_CHANNEL_DATA data;       // flags, source id, program number, name, status
  uint32_t nvram_slot;        // file offset of the channel's slot, 0 for none
  uint32_t update_batch;
  uint32_t pending;
  uint32_t audio_pid;
  uint32_t video_pid;
  uint32_t pcr_pid;
  uint32_t stream_data;  // 0: the PIDs above are not to be used
  uint32_t audio_type;
  uint32_t audio_index;
  uint32_t resolution;  // width bits 0-15, interlaced bit 16, height bits 17-31
};
static_assert(offsetof(CM_VIRTUAL_CHANNEL, physical_channel) == 8);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, favorite_mask) == 10);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, active) == 12);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, lock) == 16);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, data) == 20);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, data) + offsetof(CM_CHANNEL_DATA, name) == 28);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, data) + offsetof(CM_CHANNEL_DATA, status) == 64);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, nvram_slot) == 68);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, update_batch) == 72);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, pending) == 76);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, audio_pid) == 80);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, stream_data) == 92);
static_assert(offsetof(CM_VIRTUAL_CHANNEL, resolution) == 104);
static_assert(sizeof(CM_VIRTUAL_CHANNEL) == 108);

inline constexpr uint32_t CM_STORED_RECORD_BYTES = offsetof(CM_VIRTUAL_CHANNEL, nvram_slot);  // 68

// One physical RF channel: what the scan found on it and how many channels
// lie on it.
struct CM_PHYSICAL_CHANNEL {
  int32_t modulation;  // CM modulation code
  int32_t reserved;    // 255 after every reset
  int32_t channels;    // normal channels on it
  int32_t hidden;      // those of them that are hidden
  uint32_t frequency;  // kHz, 0 = none
};
static_assert(sizeof(CM_PHYSICAL_CHANNEL) == 20);

inline constexpr uint32_t CM_PHYSICAL_ENTRIES = 512;
inline constexpr uint32_t CM_STORED_PHYSICAL_ENTRIES = 256;
inline constexpr uint32_t CM_CABLE_PHYSICAL_BASE = 70;  // cable channel n is entry n + 70
inline constexpr uint32_t CM_CABLE_PLAN_ENTRY = 70;     // its frequency word names the cable plan
inline constexpr uint32_t CM_CUSTOM_FIRST = 256;        // channels on custom frequencies
inline constexpr uint32_t CM_CUSTOM_CHANNELS = 256;
inline constexpr uint32_t CM_MODULATION_MAP_WORDS = 8;
inline constexpr uint32_t CM_SPARE_WORDS = 257;
inline constexpr uint32_t CM_FAVORITE_LISTS = 15;

// A segment of a frequency plan: `count` channels from `first` kHz on in
// steps of `step` kHz (0 and 0 for unused channel numbers).
struct CmPlanSegment {
  uint16_t count;
  uint32_t first;
  uint32_t step;
};

struct CmFavoriteList {
  uint16_t* entries;  // record indices in ascending order (channel order)
  uint16_t count;
  int32_t cache;  // position found last, -1 when none
};

// The map of an instance. Its mutex guards everything in it.
struct CM_MAP {
  ACE_MUTEX mutex;
  CM_VIRTUAL_CHANNEL* records;  // capacity records: the antenna half, then the cable half
  int32_t* program_index;       // record indices by (half, physical channel, program number)
  int32_t capacity;
  int32_t reserved_quota;
  int32_t normal_quota;
  int32_t last_index;  // -1 when empty
  int32_t cache;       // record found last, -1 when none (shared by both lookups)
  int32_t antenna_count;
  CM_VIRTUAL_CHANNEL* current;
  int32_t acquired_posted;
  uint16_t* pending;
  int32_t pending_last;
  int32_t favorite_capacity;  // capacity / 15
  uint16_t* favorite_storage;
  CmFavoriteList favorites[CM_FAVORITE_LISTS + 1];  // lists 1 to 15; entry 0 unused
  int32_t normal_count;
  int32_t hidden_count;
  int32_t tune_transaction;
  int32_t batch_id;
  int32_t batch_active;
  int32_t no_add;
  int32_t enabled;
  int32_t medium;  // medium code
  CM_PHYSICAL_CHANNEL physical[CM_PHYSICAL_ENTRIES];
  int32_t modulation_map[CM_MODULATION_MAP_WORDS];
  uint32_t spare[CM_SPARE_WORDS];
  CmPlanSegment custom[CM_CUSTOM_CHANNELS];  // the custom plan: channel 256 + k is segment k
  // OS events (0 until the channel map's start creates them): A is set when
  // an update batch ends, B when the PSIP service has resolved the
  // multiplex's programs; the wake event makes the thread read its state word.
  uint32_t event_a;
  uint32_t event_b;
  uint32_t wake;
};

// The stored map header (the instance keeps a copy of its own).
struct CmMapHeader {
  uint32_t map_id;
  uint32_t medium;
  uint32_t slots;
  uint16_t physical_entries;  // 256
  uint16_t physical_size;     // 12
  uint32_t physical_offset;   // area + 32
  uint16_t used_slots;        // written or freed
  uint16_t slot_size;         // 72
  uint32_t first_slot;        // area + 3104
  uint16_t crc;               // of bytes 0-27
  uint16_t reserved;
};
static_assert(offsetof(CmMapHeader, physical_offset) == 16);
static_assert(offsetof(CmMapHeader, used_slots) == 20);
static_assert(offsetof(CmMapHeader, first_slot) == 24);
static_assert(offsetof(CmMapHeader, crc) == 28);
static_assert(sizeof(CmMapHeader) == 32);

// The channel-map thread's state word: the job it is to do.
inline constexpr int32_t CM_THREAD_IDLE = 1;
inline constexpr int32_t CM_THREAD_PAUSED = 2;
inline constexpr int32_t CM_THREAD_ENDED = 3;
inline constexpr int32_t CM_THREAD_FULL_SCAN = 4;
inline constexpr int32_t CM_THREAD_SINGLE_SCAN = 5;
inline constexpr int32_t CM_THREAD_TUNE = 6;
inline constexpr int32_t CM_THREAD_PAUSE_REQUEST = 7;
inline constexpr int32_t CM_THREAD_EXIT_REQUEST = 8;
inline constexpr int32_t CM_THREAD_AUTODETECT_SCAN = 9;

// Instance flags.
inline constexpr uint32_t CM_INSTANCE_ABORT = 1u << 0;           // ends a running scan or tune wait
inline constexpr uint32_t CM_INSTANCE_TUNE_REQUESTED = 1u << 1;  // a new tune waits

// Life-cycle states of an instance.
inline constexpr int32_t CM_LIFE_NONE = 0;
inline constexpr int32_t CM_LIFE_INITIALISED = 1;
inline constexpr int32_t CM_LIFE_STANDBY = 2;
inline constexpr int32_t CM_LIFE_STARTED = 3;
inline constexpr int32_t CM_LIFE_STOPPED = 4;

// A channel map instance: its map, storage state and its thread.
struct CM_INSTANCE {
  uint32_t handle;     // instance << 8 | 5
  int32_t state;       // life cycle: CM_LIFE_*
  uint32_t ack_event;  // set by the thread when it has started, paused or ended
  void* thread;        // the channel-map thread, null when none
  // Storage: the map area, the header copy, the free-slot bitmap.
  uint32_t area_offset;
  int32_t header_dirty;
  int32_t deferred_flush;
  uint16_t bitmap_bytes;
  uint16_t bitmap_count;
  uint8_t* bitmap;
  CmMapHeader header;
  CM_MAP* map;
  uint32_t map_id;
  ACE_MUTEX mutex;       // the thread state word, the flags, the scan parameters, the request
  int32_t thread_state;  // CM_THREAD_*
  uint32_t flags;        // CM_INSTANCE_*
  int32_t scan_medium;   // low 16 bits: the physical channel of a single-channel scan
  int32_t scan_value;
  int32_t scan_mode;
  CmChannelKey current_key;    // of the last tune job, {-2, -2} when none
  CmChannelKey requested_key;  // {-2, -2} when none
  int32_t transaction;         // of the requested tune
  int32_t tuner;               // board control's tuner path for every front-end call
};

// ---- Instances ---------------------------------------------------------------

inline constexpr uint32_t CM_MAX_INSTANCES = 1;

// Creates instance 0 with its map for `capacity` channels (the system uses
// 1000), as the channel map's start does before its thread runs: the first
// creation after program start checks and formats the NVRAM files 4 and 3.
// 0 with *handle (0x0005); 1 (and *handle -1) when the instance exists.
int32_t cm_create_instance(uint32_t map_id, int32_t capacity, uint32_t* handle);
// Frees the map and the instance (life cycle 0).
void cm_destroy_instance(uint32_t handle);
// The instance of a handle (module 5, an instance that exists), or null.
CM_INSTANCE* cm_instance(uint32_t handle);
// Host: frees every instance and counts the next creation as the first
// after program start (tests).
void cm_host_forget();

// ---- Records, lookups and walks (map mutex held) -------------------------------------

int32_t cm_medium_is_cable(int32_t medium);
int32_t cm_compare_numbers(int32_t major_a, int32_t minor_a, int32_t major_b, int32_t minor_b);
int32_t cm_compare_medium(int32_t a_is_cable, int32_t b_is_cable);
int32_t cm_is_cable_channel(const CM_VIRTUAL_CHANNEL* r);
int32_t cm_is_analog(const CM_VIRTUAL_CHANNEL* r);
int32_t cm_is_digital(const CM_VIRTUAL_CHANNEL* r);
int32_t cm_is_hidden(const CM_VIRTUAL_CHANNEL* r);
int32_t cm_is_reserved_quota(const CM_VIRTUAL_CHANNEL* r);
int32_t cm_match_properties(const CM_VIRTUAL_CHANNEL* r, uint32_t mask, uint32_t values);
int32_t cm_test_bits(uint32_t value, uint32_t mask, uint32_t expected);

int32_t cm_record_index(const CM_INSTANCE* inst, const CM_VIRTUAL_CHANNEL* r);
int32_t cm_find_channel(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out);
int32_t cm_find_by_program(CM_INSTANCE* inst, uint32_t physical, uint32_t program, CM_VIRTUAL_CHANNEL** out);
int32_t cm_channel_after(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out);
int32_t cm_channel_before(CM_INSTANCE* inst, const CmChannelKey* key, CM_VIRTUAL_CHANNEL** out);
int32_t cm_first_in_medium(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out);
int32_t cm_last_in_medium(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out);
int32_t cm_first_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out);
int32_t cm_last_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL** out);
int32_t cm_next_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out);
int32_t cm_prev_record(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out);
int32_t cm_current_is_valid(const CM_INSTANCE* inst);
int32_t cm_map_is_full(const CM_INSTANCE* inst);
int32_t cm_get_medium_code(const CM_INSTANCE* inst, int32_t* out);
// The number of shown channels of the current medium on a physical channel;
// their keys fill `keys` in record order only when that number is `expected`.
int32_t cm_channel_keys(CM_INSTANCE* inst, uint32_t physical_channel, CmChannelKey* keys, int32_t expected);

// Inserts a channel in its place (null when the key is taken, unless the
// check is skipped, or when there is no room) and fills it from `data`.
CM_VIRTUAL_CHANNEL* cm_insert_channel(CM_INSTANCE* inst, int32_t major, int32_t minor, uint32_t physical,
                                      uint32_t batch, const CM_CHANNEL_DATA* data, int32_t skip_duplicate_check);
void cm_fill_channel(int32_t is_new, CM_VIRTUAL_CHANNEL* r, int32_t major, int32_t minor, uint32_t physical,
                     uint32_t batch, const CM_CHANNEL_DATA* data);
// The physical-channel entry of a channel number in a half.
uint32_t cm_physical_index(uint32_t physical, int32_t cable);

// ---- Favourite lists (map mutex held) ------------------------------------------------

int32_t cm_list_count(const CM_INSTANCE* inst, uint32_t n);
CM_VIRTUAL_CHANNEL* cm_list_entry(CM_INSTANCE* inst, uint32_t n, int32_t position);
int32_t cm_list_find(CM_INSTANCE* inst, uint32_t n, int32_t major, int32_t minor);
int32_t cm_list_step(CM_INSTANCE* inst, uint32_t n, int32_t major, int32_t minor, int32_t direction);
int32_t cm_list_add(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, uint32_t n);
int32_t cm_list_remove(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, uint32_t n);

// ---- Storage (map mutex held) ----------------------------------------------------------

inline constexpr uint32_t CM_FILE_VERSION = 6;
inline constexpr uint32_t CM_FILE_HEADER_BYTES = 20;
inline constexpr uint32_t CM_PHYSICAL_ENTRY_BYTES = 12;
inline constexpr uint32_t CM_SLOT_BYTES = 72;
inline constexpr uint32_t CM_FIRST_SLOT_OFFSET = 3104;  // from the area's start

struct CmFileHeader {
  uint32_t version;     // 6
  uint32_t first_area;  // 20
  uint32_t area_size;   // the file's maximum size - 20
  uint16_t areas_written;
  uint16_t areas_held;  // 1
  uint16_t crc;         // of bytes 0-15
  uint16_t zero;
};
static_assert(offsetof(CmFileHeader, areas_written) == 12);
static_assert(offsetof(CmFileHeader, crc) == 16);
static_assert(sizeof(CmFileHeader) == CM_FILE_HEADER_BYTES);

struct CmStoredPhysical {
  uint32_t modulation;
  uint32_t frequency;
  uint16_t reserved;
  uint16_t crc;  // of bytes 0-7
};
static_assert(sizeof(CmStoredPhysical) == CM_PHYSICAL_ENTRY_BYTES);

struct CmSlot {
  uint8_t record[CM_STORED_RECORD_BYTES];
  uint16_t zero;
  uint16_t crc;  // of bytes 0-67; one more than that in an empty slot
};
static_assert(offsetof(CmSlot, crc) == 70);
static_assert(sizeof(CmSlot) == CM_SLOT_BYTES);

// Checks NVRAM files 4 and 3 and formats the ones that are not valid for
// the capacity (once, at the first instance creation).
void cm_store_first_start(int32_t capacity);
int32_t cm_store_read(uint32_t offset, void* buffer, uint32_t length);
int32_t cm_store_write(uint32_t offset, const void* buffer, uint32_t length);
int32_t cm_store_validate_file(int32_t capacity);
void cm_store_format_file();
int32_t cm_store_load(CM_INSTANCE* inst, int32_t capacity, const CmLoadDescriptor* descriptor);
void cm_store_create_map(CM_INSTANCE* inst);
void cm_store_append_map(CM_INSTANCE* inst);
int32_t cm_store_write_header(CM_INSTANCE* inst);
int32_t cm_store_write_physical(CM_INSTANCE* inst, uint32_t n);
int32_t cm_store_save_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, int32_t defer_header, int32_t flush);
int32_t cm_store_erase_slot(uint32_t offset);
void cm_store_erase_slots(CM_INSTANCE* inst);
int32_t cm_store_save_all(CM_INSTANCE* inst);
int32_t cm_store_alloc_slot(CM_INSTANCE* inst, uint32_t* offset, int32_t* is_new);
void cm_store_free_slot(CM_INSTANCE* inst, uint32_t offset);
void cm_store_clear_free_slots(CM_INSTANCE* inst);
// The file in use (3 after start-up) and whether it is read-only.
uint32_t cm_store_nvm_id();
int32_t cm_store_read_only();

// ---- Frequencies and modulation (map mutex held unless no_lock says otherwise) ----------

int32_t cm_channel_frequency(CM_INSTANCE* inst, uint32_t plan, uint32_t channel, uint32_t* frequency);
int32_t cm_frequency_channel(CM_INSTANCE* inst, uint32_t plan, uint32_t frequency, uint16_t* channel);
int32_t cm_record_frequency(CM_INSTANCE* inst, const CM_VIRTUAL_CHANNEL* r, int32_t no_lock, uint32_t* frequency);
int32_t cm_get_cable_plan(CM_INSTANCE* inst, int32_t* out, int32_t no_lock);
int32_t cm_set_cable_plan(CM_INSTANCE* inst, int32_t plan, int32_t no_lock);
int32_t cm_set_physical_channel(CM_INSTANCE* inst, uint32_t physical, uint32_t frequency, uint32_t modulation,
                                uint32_t value, int32_t* changed);
int32_t cm_get_modulation(CM_INSTANCE* inst, uint32_t physical, int32_t no_lock, int32_t* out);
int32_t cm_reserved_modulation(CM_INSTANCE* inst, const CM_VIRTUAL_CHANNEL* r, int32_t no_lock, int32_t* out);
int32_t cm_reset_physical_table(CM_INSTANCE* inst);
int32_t cm_reset_physical_half(CM_INSTANCE* inst, int32_t medium);
int32_t cm_set_spare_words(CM_INSTANCE* inst, uint32_t first, uint32_t count, const uint32_t* words);
// The front end's modulation format of a CM code (0 when it has none), and
// the CM code of a format the demodulator detected.
uint32_t cm_frontend_format(int32_t code);
int32_t cm_tune_frequency(CM_INSTANCE* inst, uint32_t frequency, int32_t code);
int32_t cm_tune_detect(CM_INSTANCE* inst, uint32_t frequency, int32_t* modulation, uint32_t* strength);
// The caller's check between candidates: 1 stops the detection.
using CmAbortCheck = int32_t (*)(CM_INSTANCE* inst);
int32_t cm_detect_modulation(CM_INSTANCE* inst, uint32_t frequency, int32_t hint, int32_t* modulation,
                             uint32_t* strength, CmAbortCheck abort_check);

// ---- The thread and the tune job ---------------------------------------------------------

// How long the tune job waits for the virtual channel table, in steps.
inline constexpr uint32_t CM_CONFIRM_WAIT_MS = 2000;
inline constexpr uint32_t CM_CONFIRM_STEP_MS = 100;
// The SI table engine's program resolution timer: with the PSIP service's
// extension, the limit of the tune job's wait for its resolution.
inline constexpr uint32_t CM_RESOLUTION_TIMEOUT_MS = 3000;

// Waits on map event A (without resetting it) in rounds of step_ms: 0 when
// set, 92 when the flags share a bit with the mask, 90 after total_ms.
int32_t cm_wait_lock(CM_INSTANCE* inst, uint32_t total_ms, uint32_t step_ms, uint32_t flags_mask);
// Posts engine event 11 to the path that owns the instance.
void cm_post_channel_acquired(CM_INSTANCE* inst, int32_t major, int32_t minor, int32_t transaction, int32_t reason);
// Posts an engine event to the path that owns the instance.
void cm_post_event(CM_INSTANCE* inst, uint32_t event, uint32_t length, const void* payload);
// No current channel, no request (under the mutexes asked for).
void cm_reset_current(CM_INSTANCE* inst, int32_t lock_map, int32_t lock_instance);
// The PSIP handle of the instance's path.
uint32_t cm_psip_handle(CM_INSTANCE* inst);

// ---- Updates (map mutex held) -------------------------------------------------------------

// Adds or updates one channel from service information or the scan: 0, or
// 6 when a new channel did not fit (event 17 posted). *changed := 1 when
// the record was created or its stored part changed.
int32_t CMCU_AddChannel(CM_INSTANCE* inst, const CmChannelKey* key, uint16_t physical, int32_t batch,
                        CM_CHANNEL_DATA* data, int32_t* changed);
// Removes a record from the arrays keeping every index; *out := the record
// now in its place (record 0 after the last one, null when the map is empty).
void cm_remove_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out);
// Removes a channel completely: favourite lists, NVRAM slot, record.
void cm_delete_channel(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r, CM_VIRTUAL_CHANNEL** out);
int32_t cm_channel_differs(const CM_CHANNEL_DATA* a, const CM_CHANNEL_DATA* b);
void cm_pending_add(CM_INSTANCE* inst, CM_VIRTUAL_CHANNEL* r);
void cm_pending_clear(CM_INSTANCE* inst);
void cm_end_batch(CM_INSTANCE* inst);
void cm_clear_map(CM_INSTANCE* inst, int32_t keep_storage);
void cm_clear_medium(CM_INSTANCE* inst, int32_t medium);
// Adds one channel by hand on a physical channel of frequency plan 0 to 4
// with a modulation (1 to 4 or 7), takes the map mutex itself. A digital
// channel whose major is its physical channel is numbered from the program
// table (minor = program number given). 0; 2 when the insertion fails; 14
// for every refused argument.
int32_t cm_add_manual_channel(CM_INSTANCE* inst, uint32_t physical, int32_t major, int32_t minor, uint32_t plan,
                              int32_t modulation, int32_t active, int32_t defer_flush);
// Adds a reserved-quota channel on a physical channel of the map's medium
// (2 to 69 antenna, 1 to 135 cable), saved when `save` is 1; takes the map
// mutex itself. 0, or 2 when refused.
int32_t cm_add_reserved_channel(CM_INSTANCE* inst, int32_t major, int32_t minor, uint32_t physical, int32_t analog,
                                int32_t save, int32_t defer_flush);
