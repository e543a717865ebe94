// The SI table engine: two instances, each acquiring the PSI and PSIP
// tables of one transport stream. An instance has a command thread that
// carries out the commands its owner posts to a 16-entry ring, a timer
// thread with four software timers, four GPS time triggers and the
// notification slots through which its results leave.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/PSIP/si_dal.h"
#include "tvapp/TMW/PSIP/si_filter.h"
#include "tvapp/TMW/PSIP/si_mss.h"
#include "tvapp/TMW/PSIP/si_table_state.h"

// ---- Notification kinds ------------------------------------------------------------------------

enum : uint32_t {
  SI_NOTIFY_PROGRAM_INFO = 0,
  SI_NOTIFY_RATINGS = 1,
  SI_NOTIFY_TIME = 2,
  SI_NOTIFY_EMERGENCY_ALERT = 6,
  SI_NOTIFY_RRT = 7,
  SI_NOTIFY_EVENT = 8,
  SI_NOTIFY_EXTENDED_TEXT = 9,
  SI_NOTIFY_CHANNELS = 10,
  SI_NOTIFY_SCRAMBLED_CHANNELS = 11,
  SI_NOTIFY_TIMEOUT = 12,
  SI_NOTIFY_CAPTION_SERVICES = 13,
  SI_NOTIFY_PROGRAM_PIDS = 21,
  SI_NOTIFY_CURRENT_EVENT = 22,
  SI_NOTIFY_ALL = 23,  // registration only: every slot
};
inline constexpr uint32_t SI_NOTIFY_SLOTS = 17;  // kinds 0..14, 21, 22

// callback(0, user data, kind, size, record); the receiver owns the record.
using SiNotifyCallback = void (*)(uint32_t zero, void* user, uint32_t kind, uint32_t size, void* record);

// ---- Commands ----------------------------------------------------------------------------------

enum : uint32_t {
  SI_CMD_OPEN = 0,
  SI_CMD_CLOSE = 1,
  SI_CMD_CONFIGURE = 2,
  SI_CMD_NOOP = 3,
  SI_CMD_START = 4,
  SI_CMD_TIMEOUT = 5,
  SI_CMD_STOP = 6,
  SI_CMD_RRT = 7,
  SI_CMD_CURRENT_CHANNEL = 8,
  SI_CMD_PROGRAM = 9,
  SI_CMD_RATINGS = 10,
  SI_CMD_CC_SERVICES = 11,
  SI_CMD_EVENT = 14,
  SI_CMD_SYSTEM_TIME = 15,
  SI_CMD_REGISTER = 16,
};

// Answer of an operation on an instance that is not open, or from a thread
// that opened none.
inline constexpr uint32_t SI_NOT_IN_USE = 5;

// How the command thread tells the caller that a command is done.
enum : int32_t {
  SI_COMPLETE_REPLY = 0,  // posts the caller's reply semaphore
  SI_COMPLETE_EVENT = 1,  // sets the dal_event that follows
  SI_COMPLETE_SEM = 2,    // posts the semaphore whose handle follows
};
struct SiCompletion {
  int32_t mode;
  uint32_t result;
  union {
    dal_event event;
    uint32_t sem;
  };
};
static_assert(sizeof(SiCompletion) == 20 && offsetof(SiCompletion, event) == 8);

struct SiRingEntry {
  uint32_t command;
  SiCmdRecord* params;
  SiCompletion* completion;
  uint32_t* reply;
};
static_assert(sizeof(SiRingEntry) == 16);
inline constexpr uint32_t SI_RING_ENTRIES = 16;

// The digital source settings of command 2: ten input words for the
// demultiplexer and the engine mode last.
struct SiSourceSettings {
  uint32_t input[10];
  uint32_t engine_mode;
};
static_assert(sizeof(SiSourceSettings) == 44);

// Parameter records of the commands (each fits a 48-byte command record).
struct SiConfigureParams {
  SiSourceSettings settings;
  uint32_t pipe;
};
struct SiStartParams {
  uint32_t tune;
  uint32_t vct_selection;
  uint32_t psip_tables;
  uint16_t physical_channel;
};
struct SiChannelParams {
  uint32_t transaction;
  int32_t major;
  int32_t minor;
  int32_t major_given;
  int32_t minor_given;
  uint16_t program_number;
  uint16_t source_id;
  uint32_t scrambled;
};
struct SiRecordParams {
  void** record;
  uint32_t* size;
};
struct SiRegisterParams {
  uint32_t kind;
  SiNotifyCallback callback;
  void* user;
};
static_assert(sizeof(SiConfigureParams) == 48 && sizeof(SiStartParams) == 16 && sizeof(SiChannelParams) == 28 &&
              sizeof(SiRecordParams) == 8 && sizeof(SiRegisterParams) == 12);

// ---- Timers and time triggers ----------------------------------------------------------------------

using SiTimerCallback = void (*)(SiEngineInstance* instance);
enum : uint32_t { SI_TIMER_FREE = 0, SI_TIMER_ARMED = 1, SI_TIMER_RUNNING = 2 };
struct SiTimer {
  uint32_t state;
  SiTimerCallback callback;
  uint32_t remaining_ms;
};
struct SiTrigger {
  uint32_t armed;
  SiTimerCallback callback;
  uint32_t gps_time;
};
inline constexpr uint32_t SI_TIMERS = 4;
inline constexpr uint32_t SI_TRIGGERS = 4;
inline constexpr uint32_t SI_PAT_VCT_TIMEOUT_MS = 3000;
inline constexpr uint32_t SI_PMT_REFRESH_MS = 10000;

// ---- Acquisition records -----------------------------------------------------------------------

struct SiPatEntry {
  uint16_t flags;  // bit 0 used
  uint16_t program_number;
  uint16_t pmt_pid;
  uint8_t pmt_version;
  uint8_t reserved;
  uint32_t pmt_state;  // 2: its PMT was received
  uint32_t has_streams;
  uint16_t video_pid;
  uint16_t audio_pid;
  uint16_t audio_kind;
  uint16_t pcr_pid;
};
static_assert(sizeof(SiPatEntry) == 24 && offsetof(SiPatEntry, pmt_state) == 8);
inline constexpr uint32_t SI_PAT_CAPACITY = 1024;
inline constexpr uint32_t SI_TEXT_BUFFER = 4608;
inline constexpr uint32_t SI_TABLE_BUFFER = 8192;

// A program's information as the PMT leaves it (its audio entries are 544
// bytes each); the receiver frees the record, its audio array and raw copy.
struct SiProgramInfo {
  uint32_t transaction;
  uint32_t program_number;
  uint32_t video_pid;
  uint32_t pcr_pid;
  uint32_t video_kind;
  uint32_t audio_count;
  void* audio;
  uint32_t ca;
  uint32_t pmt_pid;
  uint32_t raw_length;
  uint8_t* raw;
};
static_assert(sizeof(SiProgramInfo) == 44);

// The channel set announced with SI_NOTIFY_CHANNELS.
struct SiChannelNumber {
  int32_t major;
  int32_t minor;
};
struct SiChannelRecord {
  uint32_t presence;
  uint8_t short_name[14];
  uint16_t source_id;
  uint16_t program_number;
  uint8_t unwritten[14];
  uint32_t matched_by_program;
  uint32_t numbered_from_pat;
  uint32_t not_viewable;
  uint32_t hidden;
  uint32_t hide_guide;
  uint32_t service_type;
};
struct SiChannelSet {
  uint32_t sequence;
  uint32_t complete;
  uint32_t zero[2];
  uint32_t count;
  SiChannelNumber* numbers;
  SiChannelRecord* records;
};
static_assert(sizeof(SiChannelRecord) == 60 && offsetof(SiChannelRecord, matched_by_program) == 36 &&
              sizeof(SiChannelSet) == 28);

// The 20-byte ratings record answered before the channel is confirmed.
struct SiRatingsRecord {
  uint32_t transaction;
  int32_t major;
  int32_t minor;
  uint32_t count;
  void* ratings;
};
static_assert(sizeof(SiRatingsRecord) == 20);

// The system time record of command 15.
struct SiSystemTime {
  uint32_t gps_seconds;
  uint32_t gps_utc_offset;
  uint32_t daylight_saving;  // bit 15 of the daylight-saving word
  uint8_t ds_day;
  uint8_t ds_hour;
  uint8_t reserved[2];
};
static_assert(sizeof(SiSystemTime) == 16);

// ---- The instance ------------------------------------------------------------------------------------
// (The chip library's stream interface already names its instance record
// SiInstance; the engine's is SiEngineInstance.)

struct SiNotifySlot {
  SiNotifyCallback callback;
  void* user;
};

struct SiEngineInstance {
  int32_t started;
  SiNotifySlot slots[SI_NOTIFY_SLOTS];
  uint32_t dmx;
  uint32_t pipe;
  int32_t in_use;
  uint32_t psip;
  void* command_task;

  // Command ring.
  uint32_t ring_items;
  uint32_t ring_free;
  dal_rlock ring_lock;
  uint32_t ring_read;
  uint32_t ring_write;
  SiRingEntry ring[SI_RING_ENTRIES];

  dal_rlock data_lock;
  SiCmdPool pool;

  // Acquisition parameters.
  uint32_t tune;
  uint32_t vct_selection;
  uint16_t physical_channel;
  uint32_t psip_tables;
  uint8_t counter;
  int32_t engine_mode;
  int32_t viewing;  // 1 a viewing acquisition, 0 a scan

  // Current channel.
  uint32_t channel_flags;  // bit 0 set
  int32_t channel_given;
  uint32_t transaction;
  uint16_t program_number;
  uint16_t source_id;
  uint16_t pmt_pid;
  uint32_t scrambled;
  int32_t major, minor;
  int32_t major_given, minor_given;
  int32_t current_major, current_minor;

  // Work areas of a running acquisition.
  SiPatEntry* pat;
  uint32_t pat_capacity;
  uint32_t pat_count;
  uint8_t* text_buffer;
  uint8_t* table_buffer;

  uint32_t status[2];  // VCT completion count, a word that stays 0

  // Timers and triggers.
  SiTimer timers[SI_TIMERS];
  uint32_t timer_wake;  // OS events
  uint32_t timer_ack;
  void* timer_task;
  volatile uint32_t timer_quit;  // 0 run, 2 quit
  SiTrigger triggers[SI_TRIGGERS];
  SiTimerCallback time_jump;
  int32_t pmt_timer;      // slot index, -1 when not armed
  int32_t resolve_timer;  // slot index, -1 when not armed

  // Acquisition flags.
  int32_t pat_complete;
  int32_t all_pmts_checked;
  int32_t all_pmts_checked_scan;
  int32_t vct_complete;
  int32_t vct_posted;
  int32_t timeout_reached;
  int32_t resolution_done;
  int32_t mgt_kind;
  int32_t mgt_arrived;
  int32_t mgt_processed;
  int32_t stt_received;
  int32_t extended_timeout_given;
  int32_t channel_confirmed;
  int32_t vct_names_other_streams;
  int32_t psip_seen;
  int32_t base_tables_started;
  uint16_t vct_kind;  // 0 TVCT, 2 CVCT
  int32_t scan_selected;
  uint32_t scan_selected_index;
  uint8_t versions[2];
  uint16_t eit0_pid;
  uint8_t eit0_version;
  int32_t current_event_state;  // 0 none, 1 its EIT runs, 2 its end trigger is armed
  int32_t current_event_trigger;
  int32_t second_eit_state;
  uint32_t channel_ett_state;
  uint32_t current_ett_state;
  uint32_t single_ett_state;
  SP_dal_list_handle pmt_list;  // SiProgramInfo records
  SP_dal_list_handle vct_list;
  int32_t lists_ready;

  // The last system time table's time.
  uint32_t system_time;
  uint32_t gps_utc_offset;
  uint16_t daylight_saving;

  uint8_t decompress[SI_DECOMPRESS_BUFFER];

  // The table handlers' records and states.
  SiTableState tables;
};

// ---- Operations --------------------------------------------------------------------------------------

uint32_t psip_engine_open(uint32_t index, uint32_t dmx, uint32_t psip, SiEngineInstance** out);
uint32_t psip_engine_close(SiEngineInstance* instance);
// For tests that power the board off and on again: once no instance is
// open, forgets the engine's process-wide lock, which belonged to the
// board's kernel, so that the next open makes it anew.
void psip_engine_HostForget();
uint32_t psip_engine_configure(SiEngineInstance* instance, const SiSourceSettings* settings, uint32_t pipe,
                               SiCompletion* completion);
uint32_t psip_engine_noop(SiEngineInstance* instance, uint32_t word, SiCompletion* completion);
uint32_t psip_engine_start(SiEngineInstance* instance, uint32_t tune, uint32_t vct_selection, uint32_t psip_tables,
                           uint16_t physical_channel, SiCompletion* completion);
uint32_t psip_engine_get_timeout(SiEngineInstance* instance, int32_t* timeout_ms, SiCompletion* completion);
uint32_t psip_engine_stop(SiEngineInstance* instance, SiCompletion* completion);
uint32_t psip_engine_request_rrt(SiEngineInstance* instance);
uint32_t psip_engine_set_current_channel(SiEngineInstance* instance, uint32_t transaction, int32_t major, int32_t minor,
                                         int32_t major_given, int32_t minor_given, uint16_t program_number,
                                         uint16_t source_id, uint32_t scrambled, SiCompletion* completion);
uint32_t psip_engine_get_program(SiEngineInstance* instance, uint32_t* size, void** record, SiCompletion* completion);
uint32_t psip_engine_get_ratings(SiEngineInstance* instance, uint32_t* size, void** record, SiCompletion* completion);
uint32_t psip_engine_get_cc_services(SiEngineInstance* instance, uint32_t* size, void** record,
                                     SiCompletion* completion);
uint32_t psip_engine_get_event_info(SiEngineInstance* instance, uint32_t* size, void** record,
                                    SiCompletion* completion);
uint32_t psip_engine_get_system_time(SiEngineInstance* instance, uint32_t* size, void** record,
                                     SiCompletion* completion);
uint32_t psip_engine_register_callback(SiEngineInstance* instance, uint32_t kind, SiNotifyCallback callback, void* user,
                                       SiCompletion* completion);
uint32_t psip_engine_get_status(SiEngineInstance* instance, void* ignored, uint32_t** out);

// Posts a command to the ring (waits while it is full).
uint32_t psip_engine_post_command(SiEngineInstance* instance, uint32_t command, SiCmdRecord* params,
                                  SiCompletion* completion, uint32_t* reply);

// The body of command 8 (also used to set a confirmed channel again).
uint32_t si_set_current_channel(SiEngineInstance* instance, const SiChannelParams* params);
// The current channel is no longer carried: it is not confirmed, and its
// programme's PMT monitor and its event-table acquisitions (the current EIT
// and ETT, the second EIT, the single ETT, the EIT and ETT slots) stop.
void si_current_channel_lost(SiEngineInstance* instance);

// Notifications: the record goes to the kind's callback, or is freed.
SiNotifySlot* si_callback_slot(SiEngineInstance* instance, uint32_t kind);
void si_notify(SiEngineInstance* instance, uint32_t kind, uint32_t size, void* record);

// Timers (called with the data lock held).
uint32_t si_timer_arm(SiEngineInstance* instance, int32_t* index, SiTimerCallback callback, uint32_t milliseconds);
uint32_t si_timer_cancel(SiEngineInstance* instance, int32_t index);
uint32_t si_trigger_arm(SiEngineInstance* instance, int32_t* index, SiTimerCallback callback, uint32_t gps_time);
uint32_t si_trigger_cancel(SiEngineInstance* instance, int32_t index);
void si_time_jump_set(SiEngineInstance* instance, SiTimerCallback callback);
void si_time_jump_clear(SiEngineInstance* instance);
uint32_t si_gps_window_start(const SiEngineInstance* instance, uint32_t k);

// Text records with the instance's decompression buffer.
uint32_t si_mss_parse(SiEngineInstance* instance, const uint8_t* bytes, uint32_t count, SiTextRecord* out,
                      uint32_t* capacity);

// Acquisition start and stop of the tables.
uint32_t si_base_tables_start(SiEngineInstance* instance, uint32_t tune, uint32_t vct_selection, uint32_t psip_tables);
uint32_t si_tables_stop_all(SiEngineInstance* instance);
uint32_t si_psip_seen_set(SiEngineInstance* instance);
uint32_t si_pat_entries_sort(SiEngineInstance* instance);
