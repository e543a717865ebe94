// The demultiplexer's records: the process context gpDMX with its four
// instances, the pipe's PID-filter, section-filter and table-filter
// tables, and the helpers its three source files share.
#pragma once

#include <cstdint>
#include <mutex>

#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/TMW/ace/ace_pool.h"
#include "tvapp/chiplib/os/os_queue.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/transport/ca/hwl_ca.h"

inline constexpr uint32_t kDmxNoIndex8 = 32;  // none, in the 32-entry tables
inline constexpr uint32_t kDmxNoTid = 64;     // none, in the table-filter table
inline constexpr uint32_t kDmxFreshPid = 0xFFFFFF;
inline constexpr uint32_t kDmxPoolBytes = 32768;
inline constexpr uint32_t kDmxQueueEntries = 256;
inline constexpr uint32_t kDmxSectionMax = 4096;
inline constexpr uint32_t kDmxNotifyMask = 87;
inline constexpr uint32_t kDmxFilterOutput = 0x4000000;
inline constexpr uint32_t kDmxSiDataBytes = 8192;
inline constexpr uint32_t kDmxSiStatusBytes = 1024;

struct DmxSiPair {
  uint32_t inUse;
  HWL_HANDLE hData;
  HWL_HANDLE hStatus;
};

struct DmxPidFilter {
  uint32_t stopped;
  HWL_HANDLE pidFilterHandle;
  HWL_HANDLE capidfilter;
  uint32_t pid;
  uint32_t owner;  // 1 a stream filter, 0 shareable by section filters
  int32_t refCount;
};

struct DmxSectionFilter {
  uint32_t instance;
  uint32_t pipe;
  uint32_t stopped;
  HWL_HANDLE handle;  // null: free
  uint32_t tableId;
  uint8_t mask[8];
  uint8_t match[8];
  uint8_t notMatch[8];
  uint32_t siPair;  // 32 none
  uint32_t pidFilter;
  uint32_t prev, next;  // on the same PID filter (32 none)
  uint32_t tidFilter;   // 64 none
  int32_t refCount;
  uint8_t generation;
};

struct DmxTidFilter {
  uint32_t pipe;
  uint32_t allocated;
  uint32_t stopped;
  uint32_t generation;
  uint8_t mask[8];
  uint8_t match[8];
  uint8_t notMatch[8];
  uint32_t sectionFilter;
  uint32_t prev, next;  // sharing PID and table id (64 none)
  DmxSectionCallback callback;
  uint32_t cookie;
};

struct DmxPipe {
  uint32_t stopped;
  HWL_HANDLE handle;
  uint32_t index;
  DmxPidFilter pidFilter[DMX_PID_FILTERS];
  uint32_t pidFirstFree, pidUsed;
  DmxSectionFilter sectionFilter[DMX_SECTION_FILTERS];
  uint32_t sectionFirstFree, sectionUsed;
  DmxTidFilter tidFilter[DMX_TID_FILTERS];
  uint32_t tidFirstFree, tidUsed;
};

// The five words handed to the descrambler for a control word.
struct DmxControlWord {
  HWL_HANDLE handle;
  uint32_t descriptor[4];
  const void* data;
};

struct DmxScramble {
  uint32_t requestEvent, responseEvent;
  VyrCore_TaskId thread;
  uint32_t quit;  // set by the close: the count thread ends
  uint16_t videoPid, audioPid;
  uint32_t limit;
  uint32_t sequence;
  int32_t period;  // ticks of 10 ms, -1 none
  DmxScrambleCallback callback;
  uint32_t context;
  uint32_t active;
  uint32_t audioPidFilter, videoPidFilter;
  uint32_t audioSI, videoSI;
};

struct DmxGraph {
  uint32_t kind;  // 2 full, 1 mutex only
  HWL_HANDLE tspi, tspf, ca;
  CaDescramblerDescriptor descramblerDescriptor;
  DmxControlWord controlWord;
  DmxPipe pipe;
  uint32_t pipeCount;
  uint32_t handle;
  uint32_t index;
  ACE_MUTEX mutex;
  VyrCoreQueue* queue;
  VyrCore_TaskId delivery;
  uint32_t exitEvent;
  ACE_MEMORY_POOL* dataPool;
  ACE_MEMORY_POOL* messagePool;
  DmxScramble scramble;
};

struct DmxInstance {
  uint32_t state;  // 1 open
  uint32_t mode;
  int32_t refCount;
  DmxGraph graph;
};

struct DmxGlobal {
  HwlProcessContext* chipHandle;
  HWL_HANDLE tspi;
  uint32_t tspiSettings[DMX_SETTINGS_WORDS];
  HWL_HANDLE tspf;
  HWL_HANDLE ca;
  HWL_HANDLE pipe;
  DmxSiPair siPair[DMX_SI_PAIRS];
};

struct DmxContext {
  DmxInstance instanceContext[DMX_INSTANCES];
  DmxGlobal globalContext;
};

extern DmxContext* gpDMX;
extern int32_t pipeStartCount;

// The section callback's view of instance 0's pools and queue: the close
// detaches them under this lock before it deletes them.
std::mutex& dmx_section_path_lock();

// ---- Shared helpers ----

void dmx_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reports a failed chip-library call: "dmx:line N <call> FAILED : code=0x.."
int dmx_check(int result, int line, const char* call);
#define DMX_CHECK(call) dmx_check((call), __LINE__, #call)

// The instance of a handle, checked: 4 (printed) or 5; on 0 *out is set.
int dmx_instance_of(uint32_t handle, DmxInstance** out);

// ---- The pipe's tables ----

// Sets the lowest free entry and one past the highest taken entry of a
// table (the table's size for none free).
template <typename Entry, uint32_t N, typename Taken>
void dmx_recount(const Entry (&table)[N], Taken taken, uint32_t* first_free, uint32_t* used) {
  *first_free = N;
  *used = 0;
  for (uint32_t i = 0; i < N; ++i) {
    if (!taken(table[i])) {
      if (*first_free == N) *first_free = i;
    } else {
      *used = i + 1;
    }
  }
}

// The entries of a table chain through prev and next, indices into the
// same table (the table's size or above: none). A walk takes at most as
// many steps as the table has entries.
template <typename Entry, uint32_t N>
uint32_t dmx_chain_first(const Entry (&table)[N], uint32_t i) {
  for (uint32_t guard = 0; table[i].prev < N && guard < N; ++guard) i = table[i].prev;
  return i;
}
template <typename Entry, uint32_t N>
uint32_t dmx_chain_last(const Entry (&table)[N], uint32_t i) {
  for (uint32_t guard = 0; table[i].next < N && guard < N; ++guard) i = table[i].next;
  return i;
}
// Takes `entry` out of its chain; its links become `none`.
template <typename Entry, uint32_t N>
void dmx_chain_unlink(Entry (&table)[N], Entry& entry, uint32_t none) {
  if (entry.prev < N) table[entry.prev].next = entry.next;
  if (entry.next < N) table[entry.next].prev = entry.prev;
  entry.prev = entry.next = none;
}

// PID filters (dmx.cpp).
int dmx_open_pid_filter(DmxInstance* inst, uint32_t pipe, uint32_t with_descrambler, uint32_t owner, uint32_t* index);
void dmx_close_pid_filter_entry(DmxInstance* inst, uint32_t index);
void dmx_recount_pid_filters(DmxPipe* pipe);
// Counts an instance's pipe in pipeStartCount: the shared pipe starts when
// the count leaves 0 (2 when that fails; the count is raised either way).
// The caller marks its pipe started.
int dmx_count_pipe_start(DmxPipe* pipe);
// Marks an instance's pipe stopped and lowers pipeStartCount: at 0 or
// below the shared pipe stops and the count is 0 again (2 when the stop
// fails).
int dmx_count_pipe_stop(DmxPipe* pipe);

// Section path (dmx_section.cpp).
void dmx_reset_section_tables(DmxPipe* pipe);
int dmx_create_si_pairs(DmxGlobal* g);
void dmx_release_si_pairs(DmxGlobal* g);
uint32_t dmx_take_si_pair(DmxGlobal* g);  // 32 none
void dmx_give_si_pair(DmxGlobal* g, uint32_t index);
int dmx_start_delivery(DmxInstance* inst);
void dmx_end_delivery(DmxInstance* inst);
void dmx_free_section_filters(DmxInstance* inst);  // every table filter still allocated

// Scrambling detection (dmx_scramble.cpp).
int dmx_start_count_task(DmxInstance* inst);
void dmx_end_count_task(DmxInstance* inst);
