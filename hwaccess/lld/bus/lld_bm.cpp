// Bus-master DMA transfers.
#include "hwaccess/lld/bus/lld_bm.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/chip/dma.h"

namespace {

// Interrupt registers (main register window) and the engine's own (host
// bridge window).
constexpr uint32_t kGenEnable = 0xA28, kGenStatus = 0x44, kComplete = 0x10000;
constexpr uint32_t kEngineStatus = 0x30, kEngineStart = 0xD14;

// Engine flags.
constexpr uint32_t kEngineIdle = 0x1, kPaused = 0x2;

// A client's bus-master semaphore and its transfer count.
struct BmClient {
  int32_t count;
  lld_wait_q q;
  int32_t transfers;
};

struct BmState {
  lld_os_lock lock;  // serialises the process-side operations
  int32_t users;     // initialisations not yet terminated
  int32_t clients;   // clients with at least one transfer
  BM_TRANSFER* idle;
  BM_TRANSFER* queued;
  BM_TRANSFER* completed;
  BM_TRANSFER* active;
  uint32_t flags;
  uint32_t next_handle;
  lld_wait_q idle_q;  // cancel and close wait here for the engine
};

// Kernel data.
BmState g_bm;
volatile uint8_t* g_regs = nullptr;
volatile uint8_t* g_hb = nullptr;

uint32_t rd(uint32_t off) { return lld_rd32(g_regs, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_regs, off, v); }

// Keeps the completion interrupt out while the lists change: bit 16 of the
// general enable is cleared and then set back as it was.
class CompletionMasked {
 public:
  CompletionMasked() : was_(rd(kGenEnable) & kComplete) { wr(kGenEnable, rd(kGenEnable) & ~kComplete); }
  ~CompletionMasked() {
    if (was_) wr(kGenEnable, rd(kGenEnable) | kComplete);
  }
  CompletionMasked(const CompletionMasked&) = delete;
  CompletionMasked& operator=(const CompletionMasked&) = delete;

 private:
  uint32_t was_;
};

// ---- Lists ----

void append(BM_TRANSFER** list, BM_TRANSFER* t, int32_t state) {
  t->next = nullptr;
  t->state = state;
  while (*list) list = &(*list)->next;
  *list = t;
}

bool unlink(BM_TRANSFER** list, BM_TRANSFER* t) {
  for (; *list; list = &(*list)->next) {
    if (*list == t) {
      *list = t->next;
      t->next = nullptr;
      return true;
    }
  }
  return false;
}

// Takes a transfer off whichever list holds it.
void unlink_anywhere(BM_TRANSFER* t) {
  if (g_bm.active == t) {
    g_bm.active = nullptr;
    return;
  }
  if (!unlink(&g_bm.idle, t) && !unlink(&g_bm.queued, t)) unlink(&g_bm.completed, t);
}

BM_TRANSFER* find(uint32_t handle) {
  for (BM_TRANSFER* list : {g_bm.idle, g_bm.queued, g_bm.completed}) {
    for (BM_TRANSFER* t = list; t; t = t->next) {
      if (t->req.handle == handle) return t;
    }
  }
  if (g_bm.active && g_bm.active->req.handle == handle) return g_bm.active;
  return nullptr;
}

BM_TRANSFER* first_of(BM_TRANSFER* list, hk_file* client) {
  for (BM_TRANSFER* t = list; t; t = t->next) {
    if (t->client == client) return t;
  }
  return nullptr;
}

// ---- The engine ----

void start(BM_TRANSFER* t) {
  lld_wr32(g_hb, kEngineStatus, lld_rd32(g_hb, kEngineStatus) & ~0x40u);
  g_bm.flags &= ~kEngineIdle;
  g_bm.active = t;
  t->state = LLD_BM_ACTIVE;
  lld_wr32(g_hb, kEngineStart, (t->list_block.bus_address & ~0xFu) | (t->req.mode & 0xFu));
}

void start_next() {
  if (!(g_bm.flags & kEngineIdle) || g_bm.active || !g_bm.queued) return;
  BM_TRANSFER* t = g_bm.queued;
  g_bm.queued = t->next;
  start(t);
}

void reset_engine_state() {
  g_bm.flags |= kEngineIdle;
  g_bm.active = nullptr;
}

// Sleeps (not interruptibly: the engine ends every list) until the engine
// is idle, with the start of queued transfers paused.
void wait_engine_idle() {
  while (!(g_bm.flags & kEngineIdle)) {
    hk_file* saved = current_filp;
    current_filp = lld_no_client();
    hk_sleep_on(&g_bm.idle_q, HK_HZ, false);
    current_filp = saved;
  }
}

// ---- Clients' semaphores ----

BmClient* bm_client(tag_HKD_DEVICE_INFO* info, hk_file* client, bool create) {
  lld_client* c = lld_client_local_get(info, client);
  if (!c) return nullptr;
  if (!c->bm_state && create) {
    auto* b = static_cast<BmClient*>(lld_os_malloc(sizeof(BmClient)));
    if (!b) return nullptr;
    std::memset(b, 0, sizeof *b);
    lld_init_wait_q(&b->q);
    c->bm_state = b;
  }
  return static_cast<BmClient*>(c->bm_state);
}

void sem_give(BmClient* b) {
  ++b->count;
  lld_wakeup_wait_q(&b->q);
}

bool sem_try(BmClient* b) {
  if (b->count <= 0) return false;
  --b->count;
  return true;
}

bool sem_take_interruptible(BmClient* b) {
  while (b->count <= 0) {
    if (lld_os_signal_detected()) return false;
    lld_wait_on_q(&b->q);
  }
  --b->count;
  return true;
}

// ---- Buffers and descriptor lists ----

// The engine reaches the pieces of a locked buffer by bus address. On the
// set a piece's directly mapped kernel address less 0x80000000 is its
// physical address. Here a piece is chip memory (its physical address) or
// memory of the calling process, which the host's bus reaches through its
// window for process memory.
uint32_t bus_address_of(uint32_t kernel_address) {
  uint32_t phys = 0;
  if (hk_virt_to_phys(reinterpret_cast<void*>(static_cast<uintptr_t>(kernel_address)), &phys)) return phys;
  return chip::dma_map_process(hk_current_pid(), kernel_address);
}

// Gives back the window slots the transfer took, and only those: the bus
// addresses of a buffer given by bus address are the caller's own, and may
// well name a slot another transfer holds.
void release_bus_addresses(BM_TRANSFER* t) {
  if (!t->window_slots || !t->pages) return;
  for (uint32_t i = 0; i < t->page_count; ++i) chip::dma_unmap_process(t->pages[i].bus_address);
  t->window_slots = 0;
}

uint64_t descriptors_needed(const vyrhw_bm_req& r) {
  if (r.flags & VYRHW_BM_2D)
    return static_cast<uint64_t>(r.lines) * ((static_cast<uint64_t>(r.memory_pitch) + 8190) / 4096);
  return (static_cast<uint64_t>(r.length) + 8190) / 4096;
}

// The request's geometry is sound: a length, a window that does not wrap,
// 2-D lines that lie inside it, chip-side addresses that do not wrap either,
// and a list of bounded length.
bool geometry_ok(const vyrhw_bm_req& r) {
  constexpr uint64_t kSpace = 0x100000000ull;
  if (r.length == 0 || static_cast<uint64_t>(r.buffer) + r.length > kSpace) return false;
  bool fill = (r.mode & 0xFu) == VYRHW_BM_FILL_MODE;
  if (r.flags & VYRHW_BM_2D) {
    if (r.lines == 0 || r.line_bytes == 0 || r.memory_pitch == 0) return false;
    if (static_cast<uint64_t>(r.lines) * r.memory_pitch < r.length) return false;
    if (static_cast<uint64_t>(r.lines - 1) * r.memory_pitch + r.line_bytes > r.length) return false;
    uint64_t chip_end = static_cast<uint64_t>(r.lines - 1) * r.chip_pitch + (fill ? 1 : r.line_bytes);
    if (r.chip_address + chip_end > kSpace) return false;
  } else if (!fill && static_cast<uint64_t>(r.chip_address) + r.length > kSpace) {
    return false;
  }
  return descriptors_needed(r) <= LLD_BM_MAX_DESCRIPTORS;
}

struct Emitter {
  BM_TRANSFER* t;
  bool fill;
  bool overflow;
};

void emit(Emitter& e, uint32_t chip, uint32_t bus, uint32_t n) {
  BM_TRANSFER* t = e.t;
  if (t->list_count >= t->list_capacity) {
    e.overflow = true;
    return;
  }
  const uint32_t d[4] = {chip, bus, n | (e.fill ? LLD_BM_FILL : 0u), 0};
  std::memcpy(t->descriptors + LLD_BM_DESCRIPTOR_BYTES * t->list_count++, d, sizeof d);
}

// Descriptors for the bytes [offset, offset + len) of the locked buffer,
// sent from chip-side address `chip` on; with `page_cut` the pieces also end
// at the page boundaries of the buffer. Answers the next chip-side address.
uint32_t emit_range(Emitter& e, uint32_t offset, uint32_t len, uint32_t chip, bool page_cut) {
  const BM_TRANSFER* t = e.t;
  uint32_t entry_start = 0;
  for (uint32_t i = 0; i < t->page_count && len > 0; ++i) {
    const OSMEM_SGLIST_ENTRY& p = t->pages[i];
    uint32_t entry_end = entry_start + p.length;
    while (len > 0 && offset >= entry_start && offset < entry_end) {
      uint32_t n = entry_end - offset;
      if (n > len) n = len;
      if (n > LLD_BM_PIECE) n = LLD_BM_PIECE;
      if (page_cut) {
        uint32_t in_page = (t->locked_address + offset) & (LLD_BM_PIECE - 1);
        if (n > LLD_BM_PIECE - in_page) n = LLD_BM_PIECE - in_page;
      }
      emit(e, chip, p.bus_address + (offset - entry_start), n);
      if (!e.fill) chip += n;
      offset += n;
      len -= n;
    }
    entry_start = entry_end;
  }
  return chip;
}

bool build_list(BM_TRANSFER* t) {
  const vyrhw_bm_req& r = t->req;
  Emitter e{t, (r.mode & 0xFu) == VYRHW_BM_FILL_MODE, false};
  t->list_count = 0;
  uint32_t offset = r.buffer - t->locked_address;
  if (r.flags & VYRHW_BM_2D) {
    for (uint32_t k = 0; k < r.lines; ++k)
      emit_range(e, offset + k * r.memory_pitch, r.line_bytes, r.chip_address + k * r.chip_pitch, true);
  } else {
    emit_range(e, offset, r.length, r.chip_address, false);
  }
  if (e.overflow || t->list_count == 0) return false;
  uint32_t* last_count =
      reinterpret_cast<uint32_t*>(t->descriptors + LLD_BM_DESCRIPTOR_BYTES * (t->list_count - 1) + 8);
  *last_count |= LLD_BM_LAST;
  return true;
}

void free_list_block(tag_HKD_DEVICE_INFO* info, BM_TRANSFER* t) {
  if (!t->descriptors) return;
  lld_osmem_free_contiguous(info, t->client, &t->list_block, LLD_MEM_KERNEL);
  t->descriptors = nullptr;
  t->list_capacity = 0;
}

// A list block that holds the request's descriptors; a transfer keeps its
// old block until a larger one is there.
bool ensure_list_block(tag_HKD_DEVICE_INFO* info, BM_TRANSFER* t) {
  uint32_t needed = static_cast<uint32_t>(descriptors_needed(t->req));
  if (t->descriptors && needed <= t->list_capacity) return true;
  vyrhw_mem_req block = {needed * LLD_BM_DESCRIPTOR_BYTES, 0, 0};
  if (!lld_osmem_alloc_contiguous(info, t->client, &block, LLD_MEM_KERNEL)) return false;
  free_list_block(info, t);
  t->list_block = block;
  t->descriptors = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block.address));
  t->list_capacity = needed;
  return true;
}

// Locks the request's buffer and gives its pieces their bus addresses.
bool lock_buffer(tag_HKD_DEVICE_INFO* info, hk_file* client, BM_TRANSFER* t) {
  const vyrhw_bm_req& r = t->req;
  t->locked_address = r.buffer;
  t->locked_length = r.length;
  t->locked_by = hk_current_pid();
  if (r.flags & VYRHW_BM_CONTIGUOUS) {
    uint32_t bus = r.buffer;
    if (!(r.flags & VYRHW_BM_BUS_ADDRESS)) {
      // The block stays until the transfer closes: its owner's free of it
      // while the transfer is open is refused.
      vyrhw_mem_req block = {r.length, r.buffer, 0};
      if (!lld_osmem_hold_contiguous(info, client, &block, LLD_MEM_USER)) return false;
      bus = block.bus_address;
      t->held_block = bus;
    }
    t->pages = static_cast<OSMEM_SGLIST_ENTRY*>(lld_os_malloc(sizeof(OSMEM_SGLIST_ENTRY)));
    if (!t->pages) return false;
    t->pages[0] = {r.length, r.buffer, bus};
    t->page_count = 1;
    t->own_list = 1;
    return true;
  }
  t->pages = lld_osmem_bm_lock(info, client, reinterpret_cast<void*>(static_cast<uintptr_t>(r.buffer)), r.length,
                               &t->page_count);
  if (!t->pages) return false;
  bool by_bus = (r.flags & VYRHW_BM_BUS_ADDRESS) != 0;
  t->window_slots = by_bus ? 0 : 1;
  bool ok = true;
  for (uint32_t i = 0; i < t->page_count; ++i) {
    OSMEM_SGLIST_ENTRY& p = t->pages[i];
    p.bus_address = by_bus ? p.address : bus_address_of(p.address);
    if (p.bus_address == 0) ok = false;
  }
  return ok;
}

void unlock_buffer(tag_HKD_DEVICE_INFO* info, hk_file* client, BM_TRANSFER* t) {
  if (t->held_block) lld_osmem_release_contiguous(info, t->held_block);
  t->held_block = 0;
  if (!t->pages) return;
  release_bus_addresses(t);
  // A process that is gone took its locked pages with it: only its list is left.
  if (t->own_list || t->locked_by != hk_current_pid()) lld_os_free(t->pages);
  else
    lld_osmem_unlock(info, client, reinterpret_cast<void*>(static_cast<uintptr_t>(t->locked_address)), t->locked_length,
                     t->pages, t->page_count);
  t->pages = nullptr;
}

void release(tag_HKD_DEVICE_INFO* info, BM_TRANSFER* t) {
  unlock_buffer(info, t->client, t);
  free_list_block(info, t);
  lld_os_free(t);
}

// The client's transfer count drops by one; its last transfer takes its
// semaphore down and uncounts it as a bus-master client.
void uncount(BmClient* b) {
  if (!b || b->transfers <= 0) return;
  if (--b->transfers == 0) {
    if (b->count > 0) --b->count;
    if (g_bm.clients > 0) --g_bm.clients;
  }
}

bool window_inside(const BM_TRANSFER* t, const vyrhw_bm_req& r) {
  return r.length != 0 && r.buffer >= t->locked_address &&
         static_cast<uint64_t>(r.buffer - t->locked_address) + r.length <= t->locked_length;
}

bool same_geometry(const vyrhw_bm_req& a, const vyrhw_bm_req& b) {
  bool two_d = (a.flags & VYRHW_BM_2D) != 0;
  if (two_d != ((b.flags & VYRHW_BM_2D) != 0)) return false;
  return !two_d || (a.lines == b.lines && a.line_bytes == b.line_bytes && a.chip_pitch == b.chip_pitch &&
                    a.memory_pitch == b.memory_pitch);
}

}  // namespace

void BmInit(vyr_device* dev) {
  g_regs = dev->regbase;
  g_hb = dev->hbregbase;
  std::memset(&g_bm, 0, sizeof g_bm);
  lld_os_init_lock(&g_bm.lock, 1);
  lld_init_wait_q(&g_bm.idle_q);
  g_bm.flags = kEngineIdle;
}

// The interrupt lines belong to the module from load to unload; bus mastering
// switches only its completion interrupt.
int lld_bm_init(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  if (g_bm.users > 0) {
    ++g_bm.users;
    hk_printk("IRQ resource has already initialized !!!\n");
    return 1;
  }
  g_bm.flags |= kEngineIdle;
  if (!lld_client_valid(info, client)) return 0;
  lld_irq_disable_device_int(info);
  lld_irq_enable_device_int(info);
  wr(kGenStatus, kComplete);
  wr(kGenEnable, rd(kGenEnable) | kComplete);
  ++g_bm.users;
  return 1;
}

int lld_bm_terminate(tag_HKD_DEVICE_INFO*, hk_file*) {
  if (g_bm.users <= 0) {
    hk_printk("No existing IRQ resource needs to be terminated !!!\n");
    return 0;
  }
  --g_bm.users;
  if (g_bm.users > 0 || g_bm.clients > 0) {
    hk_printk("Still have other BM clients,IRQ resource can not be terminated !!!\n");
    return 0;
  }
  wr(kGenEnable, rd(kGenEnable) & ~kComplete);
  wr(kGenStatus, kComplete);
  g_bm.flags |= kEngineIdle;
  return 1;
}

int lld_bm_open(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req) {
  if (!lld_client_valid(info, client) || !geometry_ok(*req)) return 0;
  LldLockGuard lock(&g_bm.lock);
  BmClient* b = bm_client(info, client, true);
  auto* t = static_cast<BM_TRANSFER*>(lld_os_malloc(sizeof(BM_TRANSFER)));
  if (!b || !t) {
    lld_os_free(t);
    return 0;
  }
  std::memset(t, 0, sizeof *t);
  t->client = client;
  t->req = *req;
  if (!lock_buffer(info, client, t) || !ensure_list_block(info, t) || !build_list(t)) {
    release(info, t);
    return 0;
  }
  if (b->transfers++ == 0) {
    sem_give(b);
    ++g_bm.clients;
  }
  if (++g_bm.next_handle == 0) ++g_bm.next_handle;
  t->req.handle = g_bm.next_handle;
  {
    CompletionMasked masked;
    append(&g_bm.idle, t, LLD_BM_IDLE);
  }
  *req = t->req;
  return 1;
}

int lld_bm_submit(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req) {
  LldLockGuard lock(&g_bm.lock);
  BM_TRANSFER* t = find(req->handle);
  if (!t || t->client != client || t->state != LLD_BM_IDLE) return 0;
  const vyrhw_bm_req& old = t->req;
  if (!window_inside(t, *req) || ((req->flags ^ old.flags) & ~VYRHW_BM_2D)) return 0;
  bool fill = (req->mode & 0xFu) == VYRHW_BM_FILL_MODE, was_fill = (old.mode & 0xFu) == VYRHW_BM_FILL_MODE;
  bool rebuild = req->buffer != old.buffer || req->length != old.length || !same_geometry(*req, old) ||
                 req->chip_address != old.chip_address || fill != was_fill;
  if (rebuild) {
    vyrhw_bm_req next = *req;
    next.handle = old.handle;
    if (!geometry_ok(next)) return 0;
    vyrhw_bm_req kept = t->req;
    t->req = next;
    if (!ensure_list_block(info, t) || !build_list(t)) {
      t->req = kept;
      build_list(t);  // the old list again: it fitted its block before
      return 0;
    }
  } else {
    t->req.mode = req->mode;
    t->req.flags = req->flags;
  }
  t->req.caller_word0 = req->caller_word0;
  t->req.caller_word1 = req->caller_word1;

  CompletionMasked masked;
  unlink(&g_bm.idle, t);
  if (t->req.flags & VYRHW_BM_NO_REPORT) {
    if ((g_bm.flags & kEngineIdle) && !g_bm.active) {
      start(t);
    } else {
      append(&g_bm.idle, t, LLD_BM_IDLE);
      return 0;
    }
  } else {
    append(&g_bm.queued, t, LLD_BM_QUEUED);
  }
  if ((g_bm.flags & kEngineIdle) && g_bm.clients >= 1) {
    g_bm.flags &= ~kPaused;
    start_next();
  }
  return 1;
}

namespace {

// The caller's transfer that `req` names, taken off the list that holds it
// with the engine paused (back onto the idle list with `to_idle`), the
// engine then going on with the next: with the client's semaphore taken,
// which the caller gives back (*owner). Null, with nothing done, when no
// client uses the engine (its state is reset), for a file that is not a
// client or whose semaphore is busy, and for a transfer not the caller's.
// Call with the engine's lock held.
BM_TRANSFER* take_own_transfer(tag_HKD_DEVICE_INFO* info, hk_file* client, const vyrhw_bm_req* req, bool to_idle,
                               BmClient** owner) {
  if (g_bm.clients == 0) {
    reset_engine_state();
    return nullptr;
  }
  BmClient* b = bm_client(info, client, false);
  if (!b || !sem_try(b)) return nullptr;
  BM_TRANSFER* t = find(req->handle);
  if (!t || t->client != client) {
    sem_give(b);
    return nullptr;
  }
  g_bm.flags |= kPaused;
  wait_engine_idle();
  {
    CompletionMasked masked;
    unlink_anywhere(t);
    if (to_idle) append(&g_bm.idle, t, LLD_BM_IDLE);
    g_bm.flags &= ~kPaused;
    start_next();
  }
  *owner = b;
  return t;
}

}  // namespace

int lld_bm_cancel(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req) {
  LldLockGuard lock(&g_bm.lock);
  BmClient* b = nullptr;
  if (!take_own_transfer(info, client, req, true, &b)) return 0;
  sem_give(b);
  return 1;
}

int lld_bm_close(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req) {
  LldLockGuard lock(&g_bm.lock);
  BmClient* b = nullptr;
  BM_TRANSFER* t = take_own_transfer(info, client, req, false, &b);
  if (!t) return 0;
  release(info, t);
  sem_give(b);
  uncount(b);
  return 1;
}

void lld_bm_local_close_all(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  lld_client* c = lld_client_local_get(info, client);
  if (!c || !c->bm_state) return;
  BmClient* b = static_cast<BmClient*>(c->bm_state);
  {
    LldLockGuard lock(&g_bm.lock);
    if (g_bm.active && g_bm.active->client == client) {
      g_bm.flags |= kPaused;
      wait_engine_idle();
    }
    for (;;) {
      BM_TRANSFER* t = nullptr;
      for (BM_TRANSFER* list : {g_bm.idle, g_bm.queued, g_bm.completed}) {
        if (!t) t = first_of(list, client);
      }
      if (!t) break;
      {
        CompletionMasked masked;
        unlink_anywhere(t);
      }
      release(info, t);
      uncount(b);
    }
    CompletionMasked masked;
    g_bm.flags &= ~kPaused;
    start_next();
  }
  c->bm_state = nullptr;
  lld_os_free(b);
}

int lld_bm_client_valid(tag_HKD_DEVICE_INFO* info, hk_file* client) {
  BmClient* b = bm_client(info, client, false);
  if (!b || b->transfers == 0) return 0;
  if (!sem_take_interruptible(b)) return 0;
  sem_give(b);
  return 1;
}

int lld_bm_any_completed(tag_HKD_DEVICE_INFO*, hk_file* client) {
  LldLockGuard lock(&g_bm.lock);
  return first_of(g_bm.completed, client) ? 1 : 0;
}

vyrhw_bm_req* lld_bm_get_completed(tag_HKD_DEVICE_INFO*, hk_file* client) {
  LldLockGuard lock(&g_bm.lock);
  BM_TRANSFER* t = first_of(g_bm.completed, client);
  if (!t) return nullptr;
  CompletionMasked masked;
  unlink(&g_bm.completed, t);
  append(&g_bm.idle, t, LLD_BM_IDLE);
  return &t->req;
}

uint32_t lld_bm_transfer_complete_isr(tag_HKD_DEVICE_INFO*) {
  if (g_bm.users <= 0 || !g_bm.active) return 0;
  BM_TRANSFER* t = g_bm.active;
  g_bm.active = nullptr;
  g_bm.flags |= kEngineIdle;
  uint32_t report = 0;
  if (t->req.flags & VYRHW_BM_NO_REPORT) {
    append(&g_bm.idle, t, LLD_BM_IDLE);
  } else {
    append(&g_bm.completed, t, LLD_BM_COMPLETED);
    report = 1;
  }
  if (!(g_bm.flags & kPaused)) start_next();
  if (lld_check_wait_q(&g_bm.idle_q)) lld_force_wakeup_wait_q(&g_bm.idle_q);
  return report;
}
