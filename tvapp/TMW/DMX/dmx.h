// The demultiplexer (module 16): the middleware's reference-counted layer
// over the chip library's transport-stream components: the TS input, the
// transport-stream processor with its one pipe, PID filters and section
// filters, the descrambler and the stream-interface buffers.
//
// One context per process (created by the first DMX_Open, freed by the last
// close) holds four instances. Instances 0 and 1 are full ones (pipe,
// control word, section delivery, scrambling detection); 2 and 3 have only
// their mutex. Instance 0 is the one in use: the stream manager and the PSIP
// service share it.
//
// Results: 0; 4 a bad handle; 5 the instance is not open; 13 no memory for
// the context; 15 an instance without a descrambler; 21 a refused open; 40
// the microcode file could not be read; 75 the instance mutex could not be
// made; 81 no free filter; 82 a filter that is not allocated; 84 a stop of a
// stopped filter; 85 a start of a running one; 2 a chip-library failure the
// operation answers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/fw/hwl_context.h"

inline constexpr uint32_t DMX_INSTANCES = 4;
inline constexpr uint32_t DMX_PID_FILTERS = 32;
inline constexpr uint32_t DMX_SECTION_FILTERS = 32;
inline constexpr uint32_t DMX_TID_FILTERS = 64;
inline constexpr uint32_t DMX_SI_PAIRS = 32;
inline constexpr uint32_t DMX_PID_NONE = 0x1FFF;
inline constexpr uint32_t DMX_SETTINGS_WORDS = 10;

inline constexpr int DMX_OK = 0;
inline constexpr int DMX_ERROR_CHIP = 2;
inline constexpr int DMX_ERROR_BAD_HANDLE = 4;
inline constexpr int DMX_ERROR_NOT_OPEN = 5;
inline constexpr int DMX_ERROR_NO_MEMORY = 13;
inline constexpr int DMX_ERROR_NO_DESCRAMBLER = 15;
inline constexpr int DMX_ERROR_OPEN_REFUSED = 21;
inline constexpr int DMX_ERROR_MICROCODE = 40;
inline constexpr int DMX_ERROR_MUTEX = 75;
inline constexpr int DMX_ERROR_NO_FILTER = 81;
inline constexpr int DMX_ERROR_NOT_ALLOCATED = 82;
inline constexpr int DMX_ERROR_NOT_STARTED = 84;
inline constexpr int DMX_ERROR_NOT_STOPPED = 85;

// Connection types of DMX_ConnectPidFilter from this value on name a
// stream-interface buffer (option = type - 28).
inline constexpr uint32_t DMX_CONNECT_SI_BASE = 28;

// ---- Instances, input, pipe and PID filters --------------------------------------------------

// Writes (index << 8) | 16 to *handle first. Pipe count 1; the unused word
// (callers pass 2); mode 1 shares an open instance 0 or 1.
int DMX_Open(uint32_t index, uint32_t* handle, uint32_t pipe_count, uint32_t unused, uint32_t mode);
int DMX_Close(uint32_t handle);
// Ten words: words 0-7 the port options' values, word 9 the input port key.
int DMX_SetInputSettings(uint32_t handle, const uint32_t* settings);
// A stream PID filter (with a descrambler PID filter when asked): 81 when
// all 32 are in use (the outputs are then untouched).
int DMX_OpenDescrambler(uint32_t handle, uint32_t pipe_index, uint32_t with_descrambler, uint32_t stream_kind,
                        HWL_HANDLE* pid_filter, HWL_HANDLE* ca_pid_filter);
int DMX_ClosePidFilters(uint32_t handle, HWL_HANDLE pid_filter);
int DMX_ConnectPidFilter(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party);
int DMX_DisconnectPidFilter(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party);
int DMX_StartPipe(uint32_t handle, HWL_HANDLE pid_filter);
int DMX_StopPipe(uint32_t handle, HWL_HANDLE pid_filter);
int DMX_SetPidFilter(uint32_t handle, HWL_HANDLE pid_filter, uint32_t pid, HWL_HANDLE stc);

// The caller's key record; the key material stays the caller's.
struct DmxKeyRecord {
  uint32_t first;
  uint32_t second;
  const void* data;
};
static_assert(sizeof(DmxKeyRecord) == 12);
// 15 on an instance without a descrambler; kind 1 loads the control word,
// other kinds do nothing.
int DMX_SetControlWord(uint32_t handle, uint32_t kind, const DmxKeyRecord* key);

// The shared pipe for selector 0; null for other selectors or no context.
HWL_HANDLE DMX_GetPipeHandle(uint32_t selector);

// ---- Section filters and section delivery ----------------------------------------------------

struct DmxTidFilter;  // a subscriber's table filter

// What a subscriber's callback receives; the message and its data are
// freed when the callback returns.
struct DmxSectionMessage {
  uint32_t length;      // section bytes
  uint32_t cookie;      // the subscriber's cookie during the call
  uint32_t generation;  // the table filter's generation during the call
  uint8_t* data;        // the section
  uint32_t kind;        // 0 a section reported as kind 1, 1 as kind 64
};
static_assert(sizeof(DmxSectionMessage) == 20 && offsetof(DmxSectionMessage, data) == 12);

using DmxSectionCallback = void (*)(uint32_t handle, DmxTidFilter* filter, DmxSectionMessage* message);

int DMX_AllocateSectionFilter(uint32_t handle, uint32_t pipe_index, uint32_t pid, uint32_t table_id,
                              DmxTidFilter** filter);
int DMX_SetSectionFilterCallback(uint32_t handle, DmxTidFilter* filter, DmxSectionCallback callback, uint32_t cookie);
// Seven bytes each for section bytes 1..7; match and not-match are ANDed
// with the mask in the caller's arrays.
int DMX_SetSectionFilter(uint32_t handle, DmxTidFilter* filter, const uint8_t* mask, uint8_t* match,
                         uint8_t* not_match);
int DMX_StartSectionFilter(uint32_t handle, DmxTidFilter* filter);
int DMX_StopSectionFilter(uint32_t handle, DmxTidFilter* filter);
int DMX_FreeSectionFilter(uint32_t handle, DmxTidFilter* filter);
int DMX_IsSectionFilterCurrent(uint32_t handle, DmxTidFilter* filter, uint32_t generation, uint32_t* current);

// What became of every section the processor reported, for the set's
// engineers: each one is queued or dropped for one reason, and each one
// queued is delivered, found stale or matched by no subscriber.
struct DmxSectionCounts {
  uint32_t reported;       // section notifications of the processor
  uint32_t otherInstance;  // drained: a section filter of another instance
  uint32_t otherKind;      // a notification kind that carries no section
  uint32_t noBlock;        // drained: no data block (pool exhausted, or too long)
  uint32_t readFailed;     // the copy failed or its status was bad
  uint32_t noMessage;      // no message record
  uint32_t postFailed;     // the section queue stayed full
  uint32_t queued;
  uint32_t badCookie;  // queued for a pipe or filter index outside the tables
  uint32_t stale;      // its section filter was stopped since
  uint32_t unmatched;  // no running subscriber accepted it
  uint32_t delivered;  // at least one subscriber was called
  uint32_t calls;      // subscriber calls
};
// A copy of the process's counts (zeros while no context exists).
void DMX_GetSectionCounts(DmxSectionCounts* counts);

// ---- Scrambling detection --------------------------------------------------------------------

// callback(handle, PID word (video low, audio high), limit, sequence,
// context, scrambled packets counted), on the count thread.
using DmxScrambleCallback = void (*)(uint32_t handle, uint32_t pids, uint32_t limit, uint32_t sequence,
                                     uint32_t context, uint32_t count);

int DMX_InitTSScramblingDetection(uint32_t handle);
int DMX_StartTSScramblingDetection(uint32_t handle, uint32_t video_pid, uint32_t audio_pid, uint32_t stream_kind,
                                   uint32_t sequence, uint32_t timeout_ms, DmxScrambleCallback callback,
                                   uint32_t context);
int DMX_StopTSScramblingDetection(uint32_t handle);
int DMX_TermTSScramblingDetection(uint32_t handle);

// ---- Host ------------------------------------------------------------------------------------

// Every console line of the module also goes to this sink (tests read it).
void DMX_HostSetConsoleSink(void (*sink)(const char* text));
