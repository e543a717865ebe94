// The demultiplexer's section service: the SI buffer pairs, table filters
// on section filters on shared PID filters, the section callback that
// copies each reported section into the instance's pools and queue, and the
// delivery thread that matches it against the subscribers.
#include <cstring>

#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"

namespace {

constexpr uint32_t kSiOpenMode = 1;
constexpr uint32_t kSiBufferType = 2;
constexpr uint32_t kSiMemoryType = 34;
constexpr uint32_t kReg7084 = 0x7084;

std::mutex g_counts_lock;
DmxSectionCounts g_counts = {};

void count(uint32_t DmxSectionCounts::* field) {
  std::lock_guard<std::mutex> g(g_counts_lock);
  ++(g_counts.*field);
}

// ---- SI buffer pairs ----

int make_ring(HwlProcessContext* chip, HWL_HANDLE* si, uint32_t name, uint32_t bytes, const char* label) {
  uint32_t exist = 0;
  if (DMX_CHECK(HwlSi_Open(si, chip, name, kSiOpenMode, &exist, kSiBufferType)) != 0) return DMX_ERROR_CHIP;
  if (DMX_CHECK(HwlSi_SetMemoryType(*si, kSiMemoryType)) != 0) return DMX_ERROR_CHIP;
  uint32_t address_alignment = 1, size_alignment = 1;
  DMX_CHECK(HwlSi_QueryAlignments(*si, &address_alignment, &size_alignment));
  if (size_alignment > 1) bytes = (bytes + size_alignment - 1) / size_alignment * size_alignment;
  uint32_t channel = 1, offset = 0;
  void* block = VyrCore_VideoMemAlloc(0, &channel, bytes, 1024, &offset, 3);
  if (!block) return DMX_ERROR_CHIP;
  VyrCore_VideoMemSetName(block, label);
  const HWL_SI_BUFFER_INFO info = {offset, bytes, 1, 1, static_cast<int32_t>(bytes - 1)};
  DMX_CHECK(HwlSi_AppendBuffer(*si, 1, &info));
  DMX_CHECK(HwlSi_LinkBuffer(*si, &info, &info));
  return 0;
}

void free_ring(HWL_HANDLE si) {
  if (!si) return;
  uint32_t n = 0;
  if (HwlSi_GetBufferChain(si, &n, nullptr) == 0 && n > 0 && n <= 16) {
    HWL_SI_BUFFER_INFO chain[16] = {};
    if (HwlSi_GetBufferChain(si, &n, chain) == 0) {
      auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
      for (uint32_t k = 0; k < n && k < 16; ++k) {
        if (base) VyrCore_VideoMemFree(0, base + chain[k].address);
        DMX_CHECK(HwlSi_RemoveBuffer(si, 1, &chain[k]));
      }
    }
  }
  DMX_CHECK(HwlSi_Close(si));
}

// ---- Table lookups ----

DmxPipe& pipe_of(DmxInstance* inst) { return inst->graph.pipe; }

void recount_sections(DmxPipe& p) {
  dmx_recount(
      p.sectionFilter, [](const DmxSectionFilter& sf) { return sf.handle != nullptr; }, &p.sectionFirstFree,
      &p.sectionUsed);
}

void recount_tids(DmxPipe& p) {
  dmx_recount(p.tidFilter, [](const DmxTidFilter& t) { return t.allocated != 0; }, &p.tidFirstFree, &p.tidUsed);
}

void init_bytes(uint8_t* mask, uint8_t* match, uint8_t* not_match, uint32_t table_id) {
  std::memset(mask, 0, 8);
  std::memset(match, 0, 8);
  std::memset(not_match, 0, 8);
  mask[0] = 0xFF;
  match[0] = static_cast<uint8_t>(table_id);
}

// Whether another section filter on the same PID filter runs.
bool other_on_pid_runs(DmxPipe& p, uint32_t s) {
  for (uint32_t i = dmx_chain_first(p.sectionFilter, s), guard = 0;
       i < DMX_SECTION_FILTERS && guard < DMX_SECTION_FILTERS; i = p.sectionFilter[i].next, ++guard) {
    if (i != s && !p.sectionFilter[i].stopped) return true;
  }
  return false;
}

// ---- PID filters of section filters ----

int start_pid_filter(DmxInstance* inst, uint32_t index) {
  DmxPipe& p = pipe_of(inst);
  DmxPidFilter& f = p.pidFilter[index];
  if (!f.stopped) {
    dmx_console("Trying to start pid filter (%ld) that is not stopped\n", static_cast<long>(f.pid));
    return DMX_ERROR_NOT_STOPPED;
  }
  if (DMX_CHECK(HwlTspf_SetPIDFilter(f.pidFilterHandle, f.pid, 0)) != 0) return DMX_ERROR_CHIP;
  f.stopped = 0;
  if (p.stopped) {
    // A failed start leaves the pipe marked stopped, the count raised.
    if (const int r = dmx_count_pipe_start(&p)) return r;
    p.stopped = 0;
  }
  return 0;
}

int stop_pid_filter(DmxInstance* inst, uint32_t index) {
  DmxPipe& p = pipe_of(inst);
  DmxPidFilter& f = p.pidFilter[index];
  if (f.stopped) {
    dmx_console("Trying to stop pid filter (%ld, %ld, %ld) that is not started\n", static_cast<long>(f.pid),
                static_cast<long>(p.index), static_cast<long>(index));
    return DMX_ERROR_NOT_STARTED;
  }
  if (DMX_CHECK(HwlTspf_StopPIDFilter(f.pidFilterHandle)) != 0) return DMX_ERROR_CHIP;
  f.stopped = 1;
  for (const DmxPidFilter& other : p.pidFilter) {
    if (other.pidFilterHandle && !other.stopped) return 0;
  }
  return dmx_count_pipe_stop(&p);
}

int release_pid_filter(DmxInstance* inst, uint32_t index) {
  DmxPipe& p = pipe_of(inst);
  if (index >= DMX_PID_FILTERS || !p.pidFilter[index].pidFilterHandle) return DMX_ERROR_NOT_ALLOCATED;
  DmxPidFilter& f = p.pidFilter[index];
  if (f.refCount <= 0) {
    dmx_console("Reference count of allocated pid filter is not > 0 (%ld)\n", static_cast<long>(f.refCount));
  }
  if (--f.refCount > 0) return 0;
  int result = 0;
  if (DMX_CHECK(HwlTspf_ClosePIDFilter(f.pidFilterHandle)) != 0) result = DMX_ERROR_CHIP;
  f.refCount = 0;
  f.pid = DMX_PID_NONE;
  f.pidFilterHandle = nullptr;
  f.stopped = 1;
  dmx_recount_pid_filters(&p);
  return result;
}

// ---- Section filters ----

void dmx_section_callback(HWL_HANDLE filter, uint32_t length, uint32_t, uint32_t, uint32_t kind, uint32_t cookie);

int allocate_section_filter(DmxInstance* inst, uint32_t pipe_index, uint32_t pid, uint32_t table_id, uint32_t* out) {
  DmxPipe& p = pipe_of(inst);
  const uint32_t s = p.sectionFirstFree;
  if (s >= DMX_SECTION_FILTERS) return DMX_ERROR_NO_FILTER;
  DmxSectionFilter& sf = p.sectionFilter[s];
  if (sf.refCount != 0) {
    dmx_console("Reference count of next available Section Filter should be 0[%ld]\n", static_cast<long>(sf.refCount));
  }
  // Find or open the PID filter first: a full table leaves the entry free.
  uint32_t pf = DMX_PID_FILTERS;
  for (uint32_t i = 0; i < p.pidUsed; ++i) {
    const DmxPidFilter& f = p.pidFilter[i];
    if (f.owner == 0 && f.pidFilterHandle && f.pid == pid) {
      pf = i;
      break;
    }
  }
  const bool reused = pf < DMX_PID_FILTERS;
  if (reused) {
    ++p.pidFilter[pf].refCount;
  } else {
    if (dmx_open_pid_filter(inst, pipe_index, 0, 0, &pf) != 0) return DMX_ERROR_NO_FILTER;
    p.pidFilter[pf].pid = pid;
  }
  sf.instance = inst->graph.index;
  sf.pipe = pipe_index;
  sf.stopped = 1;
  sf.refCount = 1;
  sf.tableId = table_id;
  init_bytes(sf.mask, sf.match, sf.notMatch, table_id);
  sf.siPair = DMX_SI_PAIRS;
  sf.pidFilter = pf;
  sf.prev = sf.next = kDmxNoIndex8;
  sf.tidFilter = kDmxNoTid;
  if (reused) {
    uint32_t found = kDmxNoIndex8;
    for (uint32_t i = 0; i < DMX_SECTION_FILTERS; ++i) {
      const DmxSectionFilter& o = p.sectionFilter[i];
      if (i != s && o.handle && o.pidFilter < DMX_PID_FILTERS && p.pidFilter[o.pidFilter].pid == pid) {
        found = i;
        break;
      }
    }
    if (found == kDmxNoIndex8) {
      dmx_console("Unable to find pid filter for pid %ld\n", static_cast<long>(pid));
      found = 0;
    }
    const uint32_t last = dmx_chain_last(p.sectionFilter, dmx_chain_first(p.sectionFilter, found));
    if (last != s) {
      p.sectionFilter[last].next = s;
      sf.prev = last;
    }
  }
  // The processor's section filter; its failures leave the allocation good.
  DmxGlobal& g = gpDMX->globalContext;
  HWL_HANDLE h = nullptr;
  uint32_t exist = 0;
  const uint32_t cookie = inst->graph.index | pipe_index << 8 | s << 16 | uint32_t{sf.generation} << 24;
  do {
    if (DMX_CHECK(HwlTspf_OpenSectionFilter(p.pidFilter[pf].pidFilterHandle, &h, 0, HWL_MODE_SHARED, &exist)) != 0) {
      break;
    }
    if (DMX_CHECK(HwlTspf_SetSectionFilterNotification(h, kDmxNotifyMask, dmx_section_callback, cookie)) != 0) break;
    if (DMX_CHECK(HwlTspf_SetFilterOutput(h, kDmxFilterOutput)) != 0) break;
    sf.handle = h;
    const uint32_t pair = dmx_take_si_pair(&g);
    if (pair >= DMX_SI_PAIRS) break;
    sf.siPair = pair;
    if (DMX_CHECK(HwlTspf_ConnectEx(h, HWL_SI, g.siPair[pair].hData, 1)) != 0) break;
    DMX_CHECK(HwlTspf_ConnectEx(h, HWL_SI, g.siPair[pair].hStatus, 2));
  } while (false);
  // An entry whose processor filter could not be opened still counts as
  // taken until it is freed.
  if (!sf.handle) sf.handle = reinterpret_cast<HWL_HANDLE>(&sf);
  recount_sections(p);
  *out = s;
  return 0;
}

bool has_processor_filter(const DmxSectionFilter& sf) { return sf.handle && sf.handle != &sf; }

int start_section_filter(DmxInstance* inst, uint32_t s) {
  DmxPipe& p = pipe_of(inst);
  DmxSectionFilter& sf = p.sectionFilter[s];
  if (!sf.stopped) {
    dmx_console("Trying to start section filter (%ld) that is not stopped\n", static_cast<long>(sf.tableId));
    return DMX_ERROR_NOT_STOPPED;
  }
  if (!has_processor_filter(sf)) return DMX_ERROR_CHIP;
  // A restarted filter delivers again: its notification carries the
  // generation byte its stops have raised.
  const uint32_t cookie = sf.instance | sf.pipe << 8 | s << 16 | uint32_t{sf.generation} << 24;
  if (DMX_CHECK(HwlTspf_SetSectionFilterNotification(sf.handle, kDmxNotifyMask, dmx_section_callback, cookie)) != 0) {
    return DMX_ERROR_CHIP;
  }
  const DmxGlobal& g = gpDMX->globalContext;
  if (sf.siPair < DMX_SI_PAIRS) {
    HwlSi_Start(g.siPair[sf.siPair].hStatus);
    HwlSi_Start(g.siPair[sf.siPair].hData);
  }
  if (DMX_CHECK(HwlTspf_SetSectionFilterEx2(sf.handle, sf.match, sf.mask, sf.notMatch, 8)) != 0) return DMX_ERROR_CHIP;
  if (!other_on_pid_runs(p, s)) {
    if (const int r = start_pid_filter(inst, sf.pidFilter)) return r;
  }
  sf.stopped = 0;
  return 0;
}

int stop_section_filter(DmxInstance* inst, uint32_t s) {
  DmxPipe& p = pipe_of(inst);
  DmxSectionFilter& sf = p.sectionFilter[s];
  if (sf.stopped) {
    dmx_console("Trying to stop section filter (%ld) that is not started\n", static_cast<long>(sf.tableId));
    return DMX_ERROR_NOT_STARTED;
  }
  (void)VyrCore_ReadReg32(0, kReg7084);
  int result = 0;
  if (DMX_CHECK(HwlTspf_StopSectionFilter(sf.handle)) != 0) {
    result = DMX_ERROR_CHIP;
  } else {
    ++sf.generation;
  }
  sf.stopped = 1;
  if (!other_on_pid_runs(p, s)) {
    const int r = stop_pid_filter(inst, sf.pidFilter);
    if (result == 0) result = r;
  }
  return result;
}

int free_section_filter(DmxInstance* inst, uint32_t s) {
  DmxPipe& p = pipe_of(inst);
  if (s >= DMX_SECTION_FILTERS || !p.sectionFilter[s].handle) return DMX_ERROR_NOT_ALLOCATED;
  DmxSectionFilter& sf = p.sectionFilter[s];
  if (sf.refCount <= 0) {
    dmx_console("Reference count of allocated section filter is not > 0 (%ld)\n", static_cast<long>(sf.refCount));
  }
  if (--sf.refCount > 0) return 0;
  int result = 0;
  // A running filter is stopped first, so that its PID filter and the
  // pipe's count are given back and its queued sections turn stale.
  if (!sf.stopped) stop_section_filter(inst, s);
  DmxGlobal& g = gpDMX->globalContext;
  if (has_processor_filter(sf)) {
    if (DMX_CHECK(HwlTspf_SetSectionFilterNotification(sf.handle, kDmxNotifyMask, nullptr, 0)) != 0) {
      ++sf.refCount;
      return DMX_ERROR_CHIP;
    }
    if (sf.siPair < DMX_SI_PAIRS) DMX_CHECK(HwlTspf_Disconnect(sf.handle, HWL_SI, g.siPair[sf.siPair].hData));
    if (DMX_CHECK(HwlTspf_CloseSectionFilter(sf.handle)) != 0) result = DMX_ERROR_CHIP;
  }
  if (sf.siPair < DMX_SI_PAIRS) {
    if (g.siPair[sf.siPair].hData) HwlSi_Stop(g.siPair[sf.siPair].hData);
    if (g.siPair[sf.siPair].hStatus) HwlSi_Stop(g.siPair[sf.siPair].hStatus);
    dmx_give_si_pair(&g, sf.siPair);
  }
  sf.siPair = DMX_SI_PAIRS;
  release_pid_filter(inst, sf.pidFilter);
  dmx_chain_unlink(p.sectionFilter, sf, kDmxNoIndex8);
  sf.tidFilter = kDmxNoTid;
  sf.refCount = 0;
  sf.handle = nullptr;
  sf.stopped = 1;
  recount_sections(p);
  return result;
}

// The table filter a subscriber holds, checked to lie in the instance's table.
DmxTidFilter* own_tid(DmxInstance* inst, DmxTidFilter* t, uint32_t* index) {
  DmxPipe& p = pipe_of(inst);
  if (!t || t < p.tidFilter || t >= p.tidFilter + DMX_TID_FILTERS) return nullptr;
  *index = static_cast<uint32_t>(t - p.tidFilter);
  return t;
}

// The table filter a start or stop works on: in the instance's table, its
// generation raised (what is queued for it turns stale), and allocated on
// a section filter; else DMX_ERROR_NOT_ALLOCATED.
int changing_tid(DmxInstance* inst, DmxTidFilter* filter) {
  uint32_t t = 0;
  if (!own_tid(inst, filter, &t)) return DMX_ERROR_NOT_ALLOCATED;
  ++filter->generation;
  if (!filter->allocated || filter->sectionFilter >= DMX_SECTION_FILTERS) return DMX_ERROR_NOT_ALLOCATED;
  return 0;
}

bool matches(const DmxTidFilter& t, const uint8_t* section) {
  bool plain = true;
  for (int b = 0; b < 8; ++b) plain = plain && t.notMatch[b] == 0;
  if (plain) {
    for (int b = 0; b < 8; ++b) {
      if ((section[b] & t.mask[b]) != t.match[b]) return false;
    }
    return true;
  }
  bool differs = false;
  for (int b = 0; b < 8; ++b) {
    const uint8_t e = t.mask[b] & static_cast<uint8_t>(~t.notMatch[b]);
    if ((section[b] & e) != (t.match[b] & e)) return false;
    if ((section[b] & t.notMatch[b]) != (t.match[b] & t.notMatch[b])) differs = true;
  }
  return differs;
}

// ---- Delivery ----

void free_message(DmxInstance* zero, DmxSectionMessage* m) {
  if (m->data) Ace_MemFree(zero->graph.dataPool, m->data);
  Ace_MemFree(zero->graph.messagePool, m);
}

void delivery_thread(void* arg) {
  auto* inst = static_cast<DmxInstance*>(arg);
  DmxGraph& gr = inst->graph;
  for (;;) {
    DmxSectionMessage* m = nullptr;
    if (VyrCore_QueueReceive(gr.queue, &m, -1) != 0 || !m) {
      VyrCore_EventSet(gr.exitEvent);
      return;
    }
    // Sections reach instance 0's queue only, so its pools hold them.
    const uint32_t cookie = m->cookie;
    const uint32_t pipe = cookie >> 8 & 0xFF, s = cookie >> 16 & 0xFF;
    if (pipe != 0 || s >= DMX_SECTION_FILTERS) {
      count(&DmxSectionCounts::badCookie);
      free_message(inst, m);
      continue;
    }
    Ace_LockMutex(&gr.mutex);
    DmxPipe& p = gr.pipe;
    const DmxSectionFilter& sf = p.sectionFilter[s];
    if (sf.generation != (cookie >> 24) || sf.tidFilter >= DMX_TID_FILTERS) {
      count(&DmxSectionCounts::stale);
      free_message(inst, m);
      Ace_UnlockMutex(&gr.mutex);
      continue;
    }
    uint8_t head[8] = {};
    std::memcpy(head, m->data, m->length < 8 ? m->length : 8);
    uint32_t t = dmx_chain_first(p.tidFilter, sf.tidFilter);
    uint32_t calls = 0;
    for (uint32_t guard = 0; t < DMX_TID_FILTERS && guard < DMX_TID_FILTERS; ++guard) {
      DmxTidFilter& member = p.tidFilter[t];
      const uint32_t next = member.next;
      if (member.allocated && !member.stopped && member.callback && matches(member, head)) {
        m->cookie = member.cookie;
        m->generation = member.generation;
        const DmxSectionCallback callback = member.callback;
        Ace_UnlockMutex(&gr.mutex);
        callback(gr.handle, &member, m);
        Ace_LockMutex(&gr.mutex);
        ++calls;
        count(&DmxSectionCounts::calls);
      }
      t = next;
    }
    count(calls ? &DmxSectionCounts::delivered : &DmxSectionCounts::unmatched);
    free_message(inst, m);
    Ace_UnlockMutex(&gr.mutex);
  }
}

// Reads a section that is not kept, so that the processor's ring moves on.
void drain(HWL_HANDLE filter) {
  uint8_t scratch[kDmxSectionMax];
  uint32_t status = 0;
  HwlTspf_GetSectionFilterData(filter, scratch, sizeof scratch, &status);
}

void dmx_section_callback(HWL_HANDLE filter, uint32_t length, uint32_t, uint32_t, uint32_t kind, uint32_t cookie) {
  count(&DmxSectionCounts::reported);
  if ((cookie & 0xFF) != 0) {
    count(&DmxSectionCounts::otherInstance);
    drain(filter);
    return;
  }
  if (kind != 1 && kind != 64) {
    count(&DmxSectionCounts::otherKind);
    return;
  }
  std::lock_guard<std::mutex> path(dmx_section_path_lock());
  DmxGraph* gr = gpDMX ? &gpDMX->instanceContext[0].graph : nullptr;
  void* block = nullptr;
  if (!gr || !gr->dataPool || !gr->queue || length == 0 || Ace_MemAlloc(gr->dataPool, &block, length) != 0) {
    count(&DmxSectionCounts::noBlock);
    drain(filter);
    return;
  }
  uint32_t status = 0;
  if (HwlTspf_GetSectionFilterData(filter, static_cast<uint8_t*>(block), length, &status) != 0 || status != 0) {
    count(&DmxSectionCounts::readFailed);
    Ace_MemFree(gr->dataPool, block);
    return;
  }
  void* record = nullptr;
  if (Ace_MemAlloc(gr->messagePool, &record, sizeof(DmxSectionMessage)) != 0) {
    count(&DmxSectionCounts::noMessage);
    Ace_MemFree(gr->dataPool, block);
    return;
  }
  auto* m = static_cast<DmxSectionMessage*>(record);
  *m = {length, cookie, 0, static_cast<uint8_t*>(block), kind == 64 ? 1u : 0u};
  if (VyrCore_QueuePost(gr->queue, &m) != 0) {
    count(&DmxSectionCounts::postFailed);
    Ace_MemFree(gr->dataPool, block);
    Ace_MemFree(gr->messagePool, record);
    return;
  }
  count(&DmxSectionCounts::queued);
}

}  // namespace

std::mutex& dmx_section_path_lock() {
  static std::mutex m;
  return m;
}

void DMX_GetSectionCounts(DmxSectionCounts* counts) {
  if (!counts) return;
  std::lock_guard<std::mutex> g(g_counts_lock);
  *counts = g_counts;
}

// ---- Context and instance support ----

void dmx_reset_section_tables(DmxPipe* p) {
  for (DmxSectionFilter& sf : p->sectionFilter) {
    sf = {};
    sf.stopped = 1;
    sf.siPair = DMX_SI_PAIRS;
    sf.pidFilter = DMX_PID_FILTERS;
    sf.prev = sf.next = kDmxNoIndex8;
    sf.tidFilter = kDmxNoTid;
  }
  for (DmxTidFilter& t : p->tidFilter) {
    t = {};
    t.stopped = 1;
    t.sectionFilter = DMX_SECTION_FILTERS;
    t.prev = t.next = kDmxNoTid;
  }
  p->sectionFirstFree = p->sectionUsed = 0;
  p->tidFirstFree = p->tidUsed = 0;
}

int dmx_create_si_pairs(DmxGlobal* g) {
  {
    std::lock_guard<std::mutex> counts(g_counts_lock);
    g_counts = {};
  }
  int result = 0;
  for (uint32_t i = 0; i < DMX_SI_PAIRS; ++i) {
    DmxSiPair& pair = g->siPair[i];
    pair.inUse = 0;
    if (make_ring(g->chipHandle, &pair.hData, 16 + 2 * i, kDmxSiDataBytes, "PSIP Section Filter Data") != 0) {
      result = DMX_ERROR_CHIP;
    }
    if (make_ring(g->chipHandle, &pair.hStatus, 17 + 2 * i, kDmxSiStatusBytes, "PSIP Section Filter Status") != 0) {
      result = DMX_ERROR_CHIP;
    }
  }
  return result;
}

void dmx_release_si_pairs(DmxGlobal* g) {
  for (DmxSiPair& pair : g->siPair) {
    free_ring(pair.hData);
    free_ring(pair.hStatus);
    pair = {};
  }
}

uint32_t dmx_take_si_pair(DmxGlobal* g) {
  for (uint32_t i = 0; i < DMX_SI_PAIRS; ++i) {
    if (!g->siPair[i].inUse) {
      g->siPair[i].inUse = 1;
      return i;
    }
  }
  return DMX_SI_PAIRS;
}

void dmx_give_si_pair(DmxGlobal* g, uint32_t index) {
  if (index < DMX_SI_PAIRS) g->siPair[index].inUse = 0;
}

int dmx_start_delivery(DmxInstance* inst) {
  DmxGraph& gr = inst->graph;
  gr.queue = VyrCore_QueueCreate(0, kDmxQueueEntries, 1);
  gr.exitEvent = VyrCore_EventCreate(0, 0);
  gr.delivery = gr.queue ? VyrCore_TaskCreate(delivery_thread, inst, VYRCORE_PRIO_40) : nullptr;
  ACE_MEMORY_POOL* data = nullptr;
  ACE_MEMORY_POOL* messages = nullptr;
  if (Ace_CreateMemPool(&data, gr.handle, kDmxPoolBytes) != 0 ||
      Ace_CreateMemPool(&messages, gr.handle, kDmxPoolBytes) != 0) {
    dmx_console("DMX: Unable to allocate memory pool");
  }
  std::lock_guard<std::mutex> path(dmx_section_path_lock());
  gr.dataPool = data;
  gr.messagePool = messages;
  return 0;
}

void dmx_end_delivery(DmxInstance* inst) {
  DmxGraph& gr = inst->graph;
  VyrCoreQueue* queue = nullptr;
  ACE_MEMORY_POOL* data = nullptr;
  ACE_MEMORY_POOL* messages = nullptr;
  {
    // No section is queued from here on.
    std::lock_guard<std::mutex> path(dmx_section_path_lock());
    queue = gr.queue;
    data = gr.dataPool;
    messages = gr.messagePool;
    gr.dataPool = gr.messagePool = nullptr;
  }
  if (queue && gr.delivery) {
    DmxSectionMessage* none = nullptr;
    VyrCore_QueuePost(queue, &none);
    VyrCore_EventWait(gr.exitEvent, 1, -1);
    VyrCore_TaskDelete(gr.delivery);
  }
  {
    std::lock_guard<std::mutex> path(dmx_section_path_lock());
    gr.queue = nullptr;
  }
  if (queue) VyrCore_QueueDelete(queue);
  if (gr.exitEvent) VyrCore_EventDelete(gr.exitEvent);
  gr.delivery = nullptr;
  gr.exitEvent = 0;
  if (messages) Ace_DeleteMemPool(messages);
  if (data) Ace_DeleteMemPool(data);
}

void dmx_free_section_filters(DmxInstance* inst) {
  DmxPipe& p = pipe_of(inst);
  for (DmxTidFilter& t : p.tidFilter) {
    if (!t.allocated) continue;
    if (t.sectionFilter < DMX_SECTION_FILTERS) free_section_filter(inst, t.sectionFilter);
    t.allocated = 0;
    t.stopped = 1;
    t.prev = t.next = kDmxNoTid;
    t.sectionFilter = DMX_SECTION_FILTERS;
  }
  recount_tids(p);
}

// ---- Entries ----

int DMX_AllocateSectionFilter(uint32_t handle, uint32_t pipe_index, uint32_t pid, uint32_t table_id,
                              DmxTidFilter** filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  if (!filter) return ACE_ERROR_NULL_POINTER;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxPipe& p = pipe_of(inst);
  const uint32_t t = p.tidFirstFree;
  if (t >= DMX_TID_FILTERS) return DMX_ERROR_NO_FILTER;
  DmxTidFilter& tid = p.tidFilter[t];
  if (tid.allocated) dmx_console("TID filter is already allocated");
  pid &= 0xFFFF;
  table_id &= 0xFF;
  init_bytes(tid.mask, tid.match, tid.notMatch, table_id);
  tid.stopped = 1;
  uint32_t chain = kDmxNoTid;
  for (uint32_t i = 0; i < DMX_TID_FILTERS; ++i) {
    const DmxTidFilter& o = p.tidFilter[i];
    if (i == t || !o.allocated || o.sectionFilter >= DMX_SECTION_FILTERS) continue;
    const DmxSectionFilter& sf = p.sectionFilter[o.sectionFilter];
    if (sf.tableId == table_id && sf.pidFilter < DMX_PID_FILTERS && p.pidFilter[sf.pidFilter].pid == pid) {
      chain = i;
      break;
    }
  }
  uint32_t s = 0;
  if (allocate_section_filter(inst, pipe_index, pid, table_id, &s) != 0) return DMX_ERROR_NO_FILTER;
  tid.pipe = pipe_index;
  tid.sectionFilter = s;
  p.sectionFilter[s].tidFilter = t;
  tid.prev = tid.next = kDmxNoTid;
  if (chain < DMX_TID_FILTERS) {
    const uint32_t last = dmx_chain_last(p.tidFilter, chain);
    p.tidFilter[last].next = t;
    tid.prev = last;
  }
  tid.allocated = 1;
  recount_tids(p);
  ++tid.generation;
  *filter = &tid;
  return 0;
}

int DMX_SetSectionFilterCallback(uint32_t handle, DmxTidFilter* filter, DmxSectionCallback callback, uint32_t cookie) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  uint32_t t = 0;
  if (!own_tid(inst, filter, &t)) return DMX_ERROR_NOT_ALLOCATED;
  filter->callback = callback;
  filter->cookie = cookie;
  return 0;
}

int DMX_SetSectionFilter(uint32_t handle, DmxTidFilter* filter, const uint8_t* mask, uint8_t* match,
                         uint8_t* not_match) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  if (!mask || !match || !not_match) return ACE_ERROR_NULL_POINTER;
  AceMutexGuard lock(&inst->graph.mutex);
  uint32_t t = 0;
  if (!own_tid(inst, filter, &t) || filter->sectionFilter >= DMX_SECTION_FILTERS) return DMX_ERROR_NOT_ALLOCATED;
  for (int b = 0; b < 7; ++b) {
    match[b] &= mask[b];
    not_match[b] &= mask[b];
  }
  std::memcpy(filter->mask + 1, mask, 7);
  std::memcpy(filter->match + 1, match, 7);
  std::memcpy(filter->notMatch + 1, not_match, 7);
  DmxSectionFilter& sf = pipe_of(inst).sectionFilter[filter->sectionFilter];
  std::memcpy(sf.mask, filter->mask, 8);
  std::memcpy(sf.match, filter->match, 8);
  std::memcpy(sf.notMatch, filter->notMatch, 8);
  if (!sf.stopped && DMX_CHECK(HwlTspf_SetSectionFilterEx2(sf.handle, sf.match, sf.mask, sf.notMatch, 8)) != 0) {
    return DMX_ERROR_CHIP;
  }
  return 0;
}

int DMX_StartSectionFilter(uint32_t handle, DmxTidFilter* filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  if (const int r = changing_tid(inst, filter)) return r;
  if (!filter->stopped) return DMX_ERROR_NOT_STOPPED;
  if (const int r = start_section_filter(inst, filter->sectionFilter)) return r;
  filter->stopped = 0;
  return 0;
}

int DMX_StopSectionFilter(uint32_t handle, DmxTidFilter* filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  if (const int r = changing_tid(inst, filter)) return r;
  if (filter->stopped) {
    // The section filter answers for itself, with its message.
    return stop_section_filter(inst, filter->sectionFilter);
  }
  filter->stopped = 1;
  return stop_section_filter(inst, filter->sectionFilter);
}

int DMX_FreeSectionFilter(uint32_t handle, DmxTidFilter* filter) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  uint32_t t = 0;
  if (!own_tid(inst, filter, &t)) return DMX_ERROR_NOT_ALLOCATED;
  ++filter->generation;
  if (!filter->allocated) return DMX_ERROR_NOT_ALLOCATED;
  DmxPipe& p = pipe_of(inst);
  filter->stopped = 1;
  const int result = free_section_filter(inst, filter->sectionFilter);
  dmx_chain_unlink(p.tidFilter, *filter, kDmxNoTid);
  filter->sectionFilter = DMX_SECTION_FILTERS;
  filter->allocated = 0;
  recount_tids(p);
  return result;
}

int DMX_IsSectionFilterCurrent(uint32_t handle, DmxTidFilter* filter, uint32_t generation, uint32_t* current) {
  if (current) *current = 0;
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  if (current && filter && filter->generation == generation) *current = 1;
  return 0;
}
