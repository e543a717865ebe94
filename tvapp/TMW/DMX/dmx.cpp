// The demultiplexer's context and instances, the TS input and the shared
// pipe with its framer, the microcode load, the PID-filter table and the
// descrambler's PID filters and control word.
#include "tvapp/TMW/DMX/dmx.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/fs/boardfs.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

// Runs the demultiplexer that the instances share: one context holds the chip handles, the input
// settings and the single pipe. The first DMX_Open builds that context and the DMX_Close that ends
// the last open instance frees it. Instances 0 and 1 add a PID-filter table, a control word and a
// delivery side, while higher ones are little more than a mutex. Calls on a handle first turn it
// into an open instance, then take its mutex and, for PID filters, work on the table entries that
// hold the given filter. Because the pipe is common, a start count decides when the chip really
// starts or stops it.
DmxContext* gpDMX = nullptr;
// Starts of the shared pipe not yet matched by a stop, over all instances. The chip is touched
// only when it leaves or reaches zero.
int32_t pipeStartCount = 0;

namespace {

// Gets a copy of each console text after stdout has had it; null means no copy.
void (*g_sink)(const char*) = nullptr;

constexpr uint32_t kTspiName = 1;  // HWL_TSPI_0
// An index into the settings words, not a port number: the word found there names the port for
// options, connections and connection queries.
constexpr uint32_t kPortKeyWord = 9;

// The framer set-up of the shared pipe.
struct DmxPipeConfig {
  // kPipeConfig fills these fields by position, so a change of their order must be made there too.
  uint32_t transportPacketLength;
  uint32_t transportPacketFecLength;
  uint32_t syncLockCount;
  uint32_t syncDropCount;
  uint32_t byteFramingRequired;
  uint32_t bitOrder;
  uint32_t reserved[3];
  uint32_t streamType;
};
// 188 bytes is the length of a standard MPEG transport packet.
constexpr DmxPipeConfig kPipeConfig = {188, 188, 2, 2, 0, 2, {0, 0, 0}, HWL_STREAM_TRANSPORT};

int InitTspi(HWL_HANDLE tspi, const uint32_t* settings) {
  struct Option {
    uint32_t option, word;
  };
  // Pairs a port option with the settings word that supplies its value: option 5, for example,
  // gets word 4. Words 2 and 3 are stored with the settings but not passed on here.
  static constexpr Option kOptions[] = {{1, 0}, {2, 1}, {5, 4}, {6, 5}, {7, 6}, {8, 7}};
  for (const Option& o : kOptions) HwlTspi_SetPortConfig(tspi, settings[kPortKeyWord], o.option, settings[o.word]);
  return 0;
}

// A refused option is logged and the rest are still set, so the result is 0 in either case.
int InitTspfPipe(HWL_HANDLE pipe, const DmxPipeConfig& config) {
  DMX_CHECK(HwlTspf_SetFramerOption(pipe, HWL_TSPF_TRANSPORT_PACKET_LENGTH, config.transportPacketLength));
  DMX_CHECK(HwlTspf_SetFramerOption(pipe, HWL_TSPF_TRANSPORT_PACKET_FEC_LENGTH, config.transportPacketFecLength));
  DMX_CHECK(HwlTspf_SetFramerOption(pipe, HWL_TSPF_SYNC_LOCK_COUNT, config.syncLockCount));
  DMX_CHECK(HwlTspf_SetFramerOption(pipe, HWL_TSPF_SYNC_DROP_COUNT, config.syncDropCount));
  DMX_CHECK(HwlTspf_SetFramerOption(pipe, HWL_TSPF_BIT_ORDER, config.bitOrder));
  DMX_CHECK(HwlTspf_SetFramerOption(pipe, HWL_TSPF_BYTE_FRAMING_REQUIRED, config.byteFramingRequired));
  DMX_CHECK(HwlTspf_SetPipeInputStream(pipe, config.streamType));
  return 0;
}

// Reads the microcode file whole and hands it to the processor: 40 when the
// file cannot be read (missing, unseekable, empty, short, no memory).
int LoadTspfMicrocode(HWL_HANDLE tspf) {
  char path[128];
  std::snprintf(path, sizeof path, kTspfMicrocodeFormat, kTspfMicrocodeFolder);
  FILE* f = bfs::fopen(path, "rb");
  if (!f) return DMX_ERROR_MICROCODE;
  // Stays the result unless the whole chain below succeeds, so each early failure needs no branch
  // of its own and still reaches the clean-up.
  int result = DMX_ERROR_MICROCODE;
  void* buffer = nullptr;
  long size = 0;
  // The order matters: the size is taken at the end of the file, and the position must go back to
  // the start before the read. An ftell of 0 or -1 ends the chain before anything is allocated.
  if (std::fseek(f, 0, SEEK_END) == 0 && (size = std::ftell(f)) > 0 && std::fseek(f, 0, SEEK_SET) == 0 &&
      (buffer = VyrCore_MemAlloc(static_cast<uint32_t>(size))) != nullptr &&
      std::fread(buffer, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size)) {
    // A refusal by the processor is logged only; the returned value speaks of reading the file.
    DMX_CHECK(HwlTspf_LoadMicrocode(tspf, buffer, static_cast<uint32_t>(size)));
    result = 0;
  }
  if (buffer) VyrCore_MemFree(buffer);
  std::fclose(f);
  return result;
}

int CreateContext() {
  gpDMX = static_cast<DmxContext*>(VyrCore_MemAlloc(sizeof(DmxContext)));
  if (!gpDMX) return DMX_ERROR_NO_MEMORY;
  // Zeroing gives each instance state 0, which dmx_instance_of and DMX_Open take as not open, and
  // leaves the pipe handle of the mutex-only instances null.
  std::memset(gpDMX, 0, sizeof(DmxContext));
  DmxGlobal& g = gpDMX->globalContext;
  uint32_t exist = 0;
  DMX_CHECK(Hwl_Open(0, &g.chipHandle));
  DMX_CHECK(HwlTspi_Open(&g.tspi, g.chipHandle, kTspiName, HWL_MODE_SHARED, &exist));
  // Starting values until DMX_SetInputSettings replaces them: words 0 to 7 are 1, word 8 is 0 and
  // the port word is 8.
  for (uint32_t w = 0; w < 8; ++w) g.tspiSettings[w] = 1;
  g.tspiSettings[8] = 0;
  g.tspiSettings[kPortKeyWord] = 8;
  InitTspi(g.tspi, g.tspiSettings);
  DMX_CHECK(HwlTspf_Open(&g.tspf, g.chipHandle, 1, HWL_MODE_SHARED, &exist));
  DMX_CHECK(LoadTspfMicrocode(g.tspf));
  DMX_CHECK(HwlCa_Open(&g.ca, g.chipHandle, HWL_CA_NAME, HWL_MODE_SHARED, &exist));
  DMX_CHECK(HwlTspf_OpenPipe(g.tspf, &g.pipe, 1, HWL_MODE_SHARED, &exist));
  InitTspfPipe(g.pipe, kPipeConfig);
  dmx_create_si_pairs(&g);
  return 0;
}

void FreeContext() {
  DmxGlobal& g = gpDMX->globalContext;
  int32_t connected = 0, option = 0;
  // Asks about the port now in the settings, so the stored port word must be the one the pipe was
  // connected with.
  if (HwlTspi_GetConnection(g.tspi, g.tspiSettings[kPortKeyWord], &connected, &option) == 0 && connected) {
    DMX_CHECK(HwlTspi_Disconnect(g.tspi, HWL_TSPF, g.pipe));
  }
  // Children go before their parents: the pipe before the processor it was opened on, and the chip
  // handle after everything opened from it.
  DMX_CHECK(HwlTspf_ClosePipe(g.pipe));
  DMX_CHECK(HwlCa_Close(g.ca));
  DMX_CHECK(HwlTspf_Close(g.tspf));
  DMX_CHECK(HwlTspi_Close(g.tspi));
  dmx_release_si_pairs(&g);
  DMX_CHECK(HwlClose(g.chipHandle));
  VyrCore_MemFree(gpDMX);
  // The next DMX_Open sees the null pointer and builds a new context.
  gpDMX = nullptr;
  // The pipe is gone with the context: a new context starts it afresh.
  pipeStartCount = 0;
}

// Leaves an empty table whose first free place is entry 0. It also clears the pipe handle, so a
// caller must set that afterwards.
void ResetPipe(DmxPipe* pipe) {
  pipe->stopped = 1;
  pipe->handle = nullptr;
  for (DmxPidFilter& f : pipe->pidFilter) {
    f = {};
    f.stopped = 1;
    f.pid = kDmxFreshPid;
  }
  pipe->pidFirstFree = pipe->pidUsed = 0;
  dmx_reset_section_tables(pipe);
}

// Called for indexes 0 and 1 with the open/close lock held and the context built. The graph
// borrows the context's handles; only the control word, the mutex and the two started helpers
// belong to the instance.
int OpenFullInstance(uint32_t index, uint32_t mode) {
  DmxInstance& inst = gpDMX->instanceContext[index];
  DmxGraph& gr = inst.graph;
  const DmxGlobal& g = gpDMX->globalContext;
  inst.state = 1;
  ++inst.refCount;
  inst.mode = mode;
  gr.handle = ACE_MAKE_HANDLE(ACE_MODULE_DMX, index);
  gr.index = index;
  gr.kind = 2;
  gr.tspi = g.tspi;
  gr.tspf = g.tspf;
  gr.ca = g.ca;
  uint32_t exist = 0;
  // Control words are named from 1, so instance 0 opens name 1 and instance 1 opens name 2.
  DMX_CHECK(HwlCa_OpenCW(gr.ca, &gr.controlWord.handle, index + 1, HWL_MODE_SHARED, &exist));
  ResetPipe(&gr.pipe);
  gr.pipeCount = 1;
  // Must follow ResetPipe, which would set the handle back to null.
  gr.pipe.handle = g.pipe;
  gr.pipe.index = 0;
  if (Ace_CreateMutex(&gr.mutex) != 0) return DMX_ERROR_MUTEX;
  dmx_start_delivery(&inst);
  std::memset(&gr.scramble, 0, sizeof gr.scramble);
  dmx_start_count_task(&inst);
  gr.scramble.active = 0;
  return 0;
}

int OpenMutexInstance(uint32_t index) {
  DmxInstance& inst = gpDMX->instanceContext[index];
  inst.state = 1;
  ++inst.refCount;
  // Mode 0 is stored whatever the caller asked for, so DMX_Open refuses a second open of such an
  // instance until it is closed.
  inst.mode = 0;
  inst.graph.kind = 1;
  inst.graph.handle = ACE_MAKE_HANDLE(ACE_MODULE_DMX, index);
  inst.graph.index = index;
  if (Ace_CreateMutex(&inst.graph.mutex) != 0) return DMX_ERROR_MUTEX;
  inst.graph.scramble.active = 0;
  return 0;
}

// The entries of the instance's pipe that hold `filter`, in table order:
// whether there was one.
template <typename F>
bool for_each_entry(DmxInstance* inst, HWL_HANDLE filter, F&& f) {
  DmxPipe& pipe = inst->graph.pipe;
  // Free entries hold a null handle, so a null filter would match them all. The pipe test makes
  // the PID-filter calls do nothing on a mutex-only instance.
  if (!pipe.handle || !filter) return false;
  bool any = false;
  // The bound is read again at each step, so a callback must not recount the table; callers do
  // that after the walk.
  for (uint32_t i = 0; i <= pipe.pidUsed && i < DMX_PID_FILTERS; ++i) {
    if (pipe.pidFilter[i].pidFilterHandle == filter) {
      any = true;
      f(pipe.pidFilter[i]);
    }
  }
  return any;
}

}  // namespace

// ---- Shared helpers ----

void DMX_HostSetConsoleSink(void (*sink)(const char* text)) { g_sink = sink; }

// Texts longer than 511 characters are cut, and the sink gets the same cut text as stdout.
void dmx_console(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::fputs(text, stdout);
  std::fflush(stdout);
  if (g_sink) g_sink(text);
}

// Passes the result through unchanged, so a checked call can still be used in a condition or a
// return.
int dmx_check(int result, int line, const char* call) {
  if (result != 0) dmx_console("%s:line %d %s FAILED : code=0x%X \n", "dmx", line, call, static_cast<unsigned>(result));
  return result;
}

// The way from a public handle to its instance. A handle of another module or an index out of
// range gives DMX_ERROR_BAD_HANDLE with a message; a good handle without an open instance gives
// DMX_ERROR_NOT_OPEN silently. On failure the output is left untouched.
int dmx_instance_of(uint32_t handle, DmxInstance** out) {
  if (ACE_HANDLE_MODULE(handle) != ACE_MODULE_DMX || ACE_HANDLE_INSTANCE(handle) >= DMX_INSTANCES) {
    dmx_console("Invalid DMX handle = %d\n", static_cast<int>(handle));
    return DMX_ERROR_BAD_HANDLE;
  }
  if (!gpDMX) return DMX_ERROR_NOT_OPEN;
  DmxInstance* inst = &gpDMX->instanceContext[ACE_HANDLE_INSTANCE(handle)];
  if (inst->state != 1) return DMX_ERROR_NOT_OPEN;
  *out = inst;
  return 0;
}

// An entry counts as taken when it has a chip handle; its PID and stopped flag play no part. Run
// this after handles change, because dmx_open_pid_filter takes pidFirstFree without searching.
void dmx_recount_pid_filters(DmxPipe* pipe) {
  dmx_recount(
      pipe->pidFilter, [](const DmxPidFilter& f) { return f.pidFilterHandle != nullptr; }, &pipe->pidFirstFree,
      &pipe->pidUsed);
}

// With two instances, the first start takes the count from 0 to 1 and starts the chip, the second
// only makes it 2. A failed chip start is counted as well, so the later stop still balances.
int dmx_count_pipe_start(DmxPipe* pipe) {
  int result = 0;
  if (pipeStartCount == 0 && DMX_CHECK(HwlTspf_StartPipe(pipe->handle)) != 0) result = DMX_ERROR_CHIP;
  ++pipeStartCount;
  return result;
}

// From 2 the count drops to 1 and the chip runs on for the other instance; from 1 it reaches 0 and
// the chip stops. The reset below keeps a surplus stop from leaving a negative count.
int dmx_count_pipe_stop(DmxPipe* pipe) {
  pipe->stopped = 1;
  if (--pipeStartCount > 0) return 0;
  pipeStartCount = 0;
  return DMX_CHECK(HwlTspf_StopPipe(pipe->handle)) != 0 ? DMX_ERROR_CHIP : 0;
}

// Takes the first free entry of the instance's table and opens it on the chip, with a descrambler
// filter beside it if asked. The entry starts stopped and without a PID: DMX_SetPidFilter and
// DMX_StartPipe do the rest. The caller holds the instance's mutex.
int dmx_open_pid_filter(DmxInstance* inst, uint32_t pipe_index, uint32_t with_descrambler, uint32_t owner,
                        uint32_t* index) {
  DmxGraph& gr = inst->graph;
  DmxPipe& pipe = gr.pipe;
  const uint32_t i = pipe.pidFirstFree;
  if (i >= DMX_PID_FILTERS) return DMX_ERROR_NO_FILTER;
  DmxPidFilter& f = pipe.pidFilter[i];
  if (f.refCount != 0) {
    dmx_console("Reference count of next available PID Filter should be 0[%ld]\n", static_cast<long>(f.refCount));
  }
  // Names start at 1 with four to a pipe: entry 2 of pipe 0 is name 3. The descrambler's filter
  // uses the same name.
  const uint32_t name = pipe_index * 4 + i + 1;
  uint32_t exist = 0;
  DMX_CHECK(HwlTspf_OpenPIDFilter(pipe.handle, &f.pidFilterHandle, name, HWL_MODE_SHARED, &exist));
  if (with_descrambler) {
    DMX_CHECK(HwlCa_OpenPidFilter(gr.ca, pipe.handle, &f.capidfilter, name, HWL_MODE_SHARED, &exist));
    // Refers to the instance's one control word, so its descrambled PID filters share the key that
    // DMX_SetControlWord loads.
    gr.descramblerDescriptor = {2, 4, {gr.controlWord.handle, nullptr, nullptr}, nullptr, 1};
    DMX_CHECK(HwlCa_SetPidDescrambler(f.capidfilter, &gr.descramblerDescriptor));
  }
  f.owner = owner;
  f.refCount = 1;
  f.pid = DMX_PID_NONE;
  f.stopped = 1;
  dmx_recount_pid_filters(&pipe);
  *index = i;
  return 0;
}

// Frees the entry but not its place in the counts: the caller recounts once it has closed all it
// means to close.
void dmx_close_pid_filter_entry(DmxInstance* inst, uint32_t index) {
  DmxPidFilter& f = inst->graph.pipe.pidFilter[index];
  DMX_CHECK(HwlTspf_ClosePIDFilter(f.pidFilterHandle));
  f.pid = DMX_PID_NONE;
  f.pidFilterHandle = nullptr;
  f.refCount = 0;
  f.stopped = 1;
  // Set only for entries opened with a descrambler.
  if (f.capidfilter) {
    DMX_CHECK(HwlCa_ClosePidFilter(f.capidfilter));
    f.capidfilter = nullptr;
  }
}

// ---- Instances ----

static std::mutex& open_close_lock() {
  // Built on first use, so it is ready however early the first open comes.
  static std::mutex m;
  return m;
}

int DMX_Open(uint32_t index, uint32_t* handle, uint32_t pipe_count, uint32_t, uint32_t mode) {
  // Written before any test, so the caller gets the handle value even when the open is refused.
  if (handle) *handle = ACE_MAKE_HANDLE(ACE_MODULE_DMX, index);
  if (index >= DMX_INSTANCES) return DMX_ERROR_OPEN_REFUSED;
  // Two users opening the same instance at once (the PSIP service's two
  // threads), or one opening it while another closes it, must not both
  // build it or count on a closing instance.
  std::lock_guard<std::mutex> one_at_a_time(open_close_lock());
  if (gpDMX && gpDMX->instanceContext[index].state == 1) {
    DmxInstance& inst = gpDMX->instanceContext[index];
    // Sharing needs both sides to agree: the first open and this one must each have used mode 1.
    if (inst.mode != 1 || mode != 1) return DMX_ERROR_OPEN_REFUSED;
    AceMutexGuard lock(&inst.graph.mutex);
    ++inst.refCount;
    return 0;
  }
  if (!gpDMX) {
    const int r = CreateContext();
    if (r != 0) return r;
  }
  (void)pipe_count;  // the instance has room for its one pipe
  return index < 2 ? OpenFullInstance(index, mode) : OpenMutexInstance(index);
}

// An earlier user's close only lowers the count; the last one takes the instance down, and the
// context too if no other instance is open.
int DMX_Close(uint32_t handle) {
  std::lock_guard<std::mutex> one_at_a_time(open_close_lock());
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  Ace_LockMutex(&inst->graph.mutex);
  if (--inst->refCount > 0) {
    Ace_UnlockMutex(&inst->graph.mutex);
    return 0;
  }
  DmxGraph& gr = inst->graph;
  if (gr.kind == 2) {
    // The threads take this mutex: let them finish without it.
    Ace_UnlockMutex(&gr.mutex);
    dmx_end_delivery(inst);
    dmx_end_count_task(inst);
    Ace_LockMutex(&gr.mutex);
    // What the users left open goes with the instance, so that the chip
    // library's pipe and processor close whole and a later open starts clean.
    dmx_free_section_filters(inst);
    // Goes over the whole table rather than up to pidUsed, and before the control word closes,
    // since descrambled filters refer to it.
    for (uint32_t i = 0; i < DMX_PID_FILTERS; ++i) {
      if (gr.pipe.pidFilter[i].pidFilterHandle) dmx_close_pid_filter_entry(inst, i);
    }
    dmx_recount_pid_filters(&gr.pipe);
    DMX_CHECK(HwlCa_CloseCW(gr.controlWord.handle));
    // An instance closed with its pipe counted no longer holds it.
    if (!gr.pipe.stopped) dmx_count_pipe_stop(&gr.pipe);
  }
  // Must precede the search below, or this instance would count as open and the context would
  // never be freed.
  inst->state = 0;
  inst->refCount = 0;
  Ace_UnlockMutex(&gr.mutex);
  Ace_DeleteMutex(&gr.mutex);
  for (const DmxInstance& other : gpDMX->instanceContext) {
    if (other.state == 1) return 0;
  }
  FreeContext();
  return 0;
}

// The settings belong to the context, so a change through one handle affects the input of all
// instances. A mutex-only instance can change them too, but leaves the pipe's connection alone.
int DMX_SetInputSettings(uint32_t handle, const uint32_t* settings) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  if (!settings) return ACE_ERROR_NULL_POINTER;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxGlobal& g = gpDMX->globalContext;
  HWL_HANDLE pipe = inst->graph.kind == 2 ? inst->graph.pipe.handle : nullptr;
  if (pipe) {
    int32_t connected = 0, option = 0;
    // The old port word is needed here: disconnect before the loop below overwrites it, or the
    // query would ask about the new port.
    if (HwlTspi_GetConnection(g.tspi, g.tspiSettings[kPortKeyWord], &connected, &option) == 0 && connected) {
      DMX_CHECK(HwlTspi_Disconnect(g.tspi, HWL_TSPF, pipe));
    }
  }
  for (uint32_t w = 0; w < DMX_SETTINGS_WORDS; ++w) {
    // These words end up as 1 or 2: a 1 stays, and anything else, 0 included, becomes 2.
    const bool two_valued = w == 1 || w == 3 || w == 5 || w == 6 || w == 7;
    g.tspiSettings[w] = two_valued ? (settings[w] == 1 ? 1 : 2) : settings[w];
  }
  // The normalised copy is what the input gets.
  DMX_CHECK(InitTspi(g.tspi, g.tspiSettings));
  if (pipe) DMX_CHECK(HwlTspi_Connect(g.tspi, HWL_TSPF, pipe, g.tspiSettings[kPortKeyWord], 0));
  return 0;
}

// ---- PID filters ----

int DMX_OpenDescrambler(uint32_t handle, uint32_t pipe_index, uint32_t with_descrambler, uint32_t,
                        HWL_HANDLE* pid_filter, HWL_HANDLE* ca_pid_filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  uint32_t index = 0;
  // Without a descrambler the entry's second handle is null, and the caller receives that null.
  if (const int r = dmx_open_pid_filter(inst, pipe_index, with_descrambler, 1, &index)) return r;
  const DmxPidFilter& f = inst->graph.pipe.pidFilter[index];
  if (pid_filter) *pid_filter = f.pidFilterHandle;
  if (ca_pid_filter) *ca_pid_filter = f.capidfilter;
  return 0;
}

int DMX_ClosePidFilters(uint32_t handle, HWL_HANDLE pid_filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxPipe& pipe = inst->graph.pipe;
  if (for_each_entry(inst, pid_filter, [&](DmxPidFilter& f) {
        // The entry's index comes from its distance to the start of the table.
        dmx_close_pid_filter_entry(inst, static_cast<uint32_t>(&f - pipe.pidFilter));
      })) {
    // The pipe stays the instance's after its last PID filter.
    dmx_recount_pid_filters(&pipe);
  }
  return 0;
}

int DMX_ConnectPidFilter(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  for_each_entry(inst, pid_filter, [&](DmxPidFilter& f) {
    // Small types name a chip component directly. From DMX_CONNECT_SI_BASE on, the party is an SI
    // part and the offset goes along as the last argument: base + 2 passes 2.
    if (type < HWL_COMPONENT_MAX) {
      DMX_CHECK(HwlTspf_ConnectEx(f.pidFilterHandle, type, party, 1));
    } else {
      DMX_CHECK(HwlTspf_ConnectEx(f.pidFilterHandle, HWL_SI, party, type - DMX_CONNECT_SI_BASE));
    }
  });
  return 0;
}

int DMX_DisconnectPidFilter(uint32_t handle, HWL_HANDLE pid_filter, uint32_t type, HWL_HANDLE party) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  for_each_entry(inst, pid_filter,
                 [&](DmxPidFilter& f) { DMX_CHECK(HwlTspf_Disconnect(f.pidFilterHandle, type, party)); });
  return 0;
}

// Starting a second filter, or the same one again, leaves the count alone: the instance adds one
// only when its pipe was stopped.
int DMX_StartPipe(uint32_t handle, HWL_HANDLE pid_filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  const bool any = for_each_entry(inst, pid_filter, [&](DmxPidFilter& f) {
    f.stopped = 0;
    if (f.capidfilter) DMX_CHECK(HwlCa_EnablePidFilter(f.capidfilter, 1));
  });
  DmxPipe& pipe = inst->graph.pipe;
  if (any && pipe.stopped) {
    pipe.stopped = 0;
    dmx_count_pipe_start(&pipe);
  }
  return 0;
}

int DMX_StopPipe(uint32_t handle, HWL_HANDLE pid_filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  const bool any = for_each_entry(inst, pid_filter, [&](DmxPidFilter& f) {
    DMX_CHECK(HwlTspf_StopPIDFilter(f.pidFilterHandle));
    f.stopped = 1;
    if (f.capidfilter) DMX_CHECK(HwlCa_EnablePidFilter(f.capidfilter, 0));
  });
  DmxPipe& pipe = inst->graph.pipe;
  if (!any || pipe.stopped) return 0;
  // With two filters running, stopping the first returns here because the second still runs;
  // stopping the second gives up the instance's hold on the pipe.
  for (uint32_t i = 0; i < pipe.pidUsed; ++i) {
    if (pipe.pidFilter[i].pidFilterHandle && !pipe.pidFilter[i].stopped) return 0;
  }
  dmx_count_pipe_stop(&pipe);
  return 0;
}

int DMX_SetPidFilter(uint32_t handle, HWL_HANDLE pid_filter, uint32_t pid, HWL_HANDLE stc) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  for_each_entry(inst, pid_filter, [&](DmxPidFilter& f) {
    f.pid = pid;
    // With a clock handle the PID is set as one that carries the PCR for that clock; without one
    // it is an ordinary PID.
    if (stc) {
      DMX_CHECK(HwlTspf_SetPCRPIDFilter(f.pidFilterHandle, pid, stc));
    } else {
      DMX_CHECK(HwlTspf_SetPIDFilter(f.pidFilterHandle, pid, 0));
    }
    // The descrambler's filter keeps its own PID and has to follow the change.
    if (f.capidfilter) DMX_CHECK(HwlCa_SetPidFilter(f.capidfilter, pid));
  });
  return 0;
}

int DMX_SetControlWord(uint32_t handle, uint32_t kind, const DmxKeyRecord* key) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxGraph& gr = inst->graph;
  // Mutex-only instances never open a control word, so there is nothing to load.
  if (gr.kind == 1) return DMX_ERROR_NO_DESCRAMBLER;
  // Another kind or a null key changes nothing and still counts as success.
  if (kind != 1 || !key) return 0;
  gr.controlWord.descriptor[0] = key->first;
  gr.controlWord.descriptor[1] = 2;
  gr.controlWord.descriptor[2] = 1;
  gr.controlWord.descriptor[3] = key->second;
  gr.controlWord.data = key->data;
  // The five words in the descrambler record's first five places (the key
  // material's address is the fifth word); no key handles.
  CaCwIvDescriptor d = {};
  d.parity = gr.controlWord.descriptor[0];
  d.key_source = gr.controlWord.descriptor[1];
  d.key_type = gr.controlWord.descriptor[2];
  d.key_word1 = gr.controlWord.descriptor[3];
  d.key_word0 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gr.controlWord.data));
  DMX_CHECK(HwlCa_SetCWIV(gr.controlWord.handle, 1, &d));
  return 0;
}

// Selector 0 is the one shared pipe. The result is null before the first open and after the last
// close, and a handle obtained earlier ends with the context.
HWL_HANDLE DMX_GetPipeHandle(uint32_t selector) {
  if (!gpDMX || selector != 0) return nullptr;
  return gpDMX->globalContext.pipe;
}
