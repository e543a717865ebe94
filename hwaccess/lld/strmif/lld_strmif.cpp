// The stream-interface engine: the controller, element set-up and clean-up
// with their descriptor tables, buffer status and validation, start, halt,
// resume, the stops and client resets, and the dispatcher of ioctl 0x26.
#include "hwaccess/lld/strmif/lld_strmif.h"

#include <cstring>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/lld/strmif/lld_strmif_int.h"

namespace si {

Engine g;

uint32_t* desc(uint32_t e, uint32_t j) {
  if (!valid_element(e)) return nullptr;
  SiElement& el = g.element[e];
  if (!el.table) return nullptr;
  if (j < el.table_count) return reinterpret_cast<uint32_t*>(el.table + j * VYR_SI_DESC_SLOT);
  if (g.split.element == static_cast<int32_t>(e) && j == el.table_count)
    return reinterpret_cast<uint32_t*>(g.split.extra);
  return nullptr;
}

bool user_mode(const SiElement& el) { return el.blocks != nullptr; }

const VyrSiBufferEntry* entry(const SiElement& el, uint32_t j) {
  if (j >= el.entries) return nullptr;
  if (el.blocks) return &el.blocks->entry[j];
  return el.list ? &el.list[j] : nullptr;
}

uint32_t lengths_before(const SiElement& el, uint32_t j) {
  uint32_t sum = 0;
  for (uint32_t k = 0; k < j && k < el.entries; ++k) sum += entry(el, k)->length;
  return sum;
}

bool locate(const SiElement& el, uint32_t p, uint32_t* j, uint32_t* offset) {
  uint32_t acc = 0;
  for (uint32_t k = 0; k < el.entries && k < el.table_count; ++k) {
    uint32_t len = entry(el, k)->length;
    if (p - acc < len) {
      *j = k;
      *offset = p - acc;
      return true;
    }
    acc += len;
  }
  return false;
}

namespace {

constexpr uint32_t op(uint32_t reg, uint32_t code) { return reg << 4 | code; }
constexpr uint32_t kRead = 1, kWrite = 2, kOr = 3, kAnd = 4;

void run(tag_HKD_DEVICE_INFO* info, lld_atomic_entry* list) {
  HkKernelAddressing kernel_buffers;
  lld_atomic_reg_access_nolock(info, list);
}

// Appends the writes of the four word pairs of `d` as the live descriptor.
uint32_t put_pairs(lld_atomic_entry* at, uint32_t e, const uint32_t* d) {
  for (uint32_t k = 0; k < 4; ++k) {
    at[3 * k] = {op(VYR_SI_DESC_EVEN, kWrite), d[2 * k], 0};
    at[3 * k + 1] = {op(VYR_SI_DESC_ODD, kWrite), d[2 * k + 1], 0};
    at[3 * k + 2] = {op(VYR_SI_DESC_INDEX, kWrite), e * 4 + k + VYR_SI_DESC_WRITE, 0};
  }
  return 12;
}

}  // namespace

void read_live(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t* d) {
  lld_atomic_entry list[13];
  list[0] = {12u << 4, 0, 0};
  for (uint32_t k = 0; k < 4; ++k) {
    list[1 + 3 * k] = {op(VYR_SI_DESC_INDEX, kWrite), e * 4 + k, 0};
    list[2 + 3 * k] = {op(VYR_SI_DESC_EVEN, kRead), 0, 0};
    list[3 + 3 * k] = {op(VYR_SI_DESC_ODD, kRead), 0, 0};
  }
  run(info, list);
  for (uint32_t k = 0; k < 4; ++k) {
    d[2 * k] = list[2 + 3 * k].value;
    d[2 * k + 1] = list[3 + 3 * k].value;
  }
}

void reload_full(tag_HKD_DEVICE_INFO* info, uint32_t e, const uint32_t* d, const char* why) {
  lld_print(7, "%s\n", why);
  lld_atomic_entry list[15];
  list[0] = {14u << 4, 0, 0};
  list[1] = {op(VyrSiEnableReg(e), kAnd), ~VyrSiElementBit(e), 0};
  put_pairs(&list[2], e, d);
  list[14] = {op(VyrSiEnableReg(e), kOr), VyrSiElementBit(e), 0};
  run(info, list);
}

void reload_link_only(tag_HKD_DEVICE_INFO* info, uint32_t e, const uint32_t* table_desc) {
  set_enable(info, e, false);
  uint32_t live[VYR_SI_DESC_WORDS];
  read_live(info, e, live);
  live[4] = (live[4] & ~vyrsi::kNextTable) | (table_desc[4] & vyrsi::kNextTable);
  reload_full(info, e, live, "ForceDescriptorReload:LinkOnly");
}

void load_pair(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t pair, const uint32_t* d) {
  lld_atomic_entry list[4];
  list[0] = {3u << 4, 0, 0};
  list[1] = {op(VYR_SI_DESC_ODD, kWrite), d[2 * pair + 1], 0};
  list[2] = {op(VYR_SI_DESC_EVEN, kWrite), d[2 * pair], 0};
  list[3] = {op(VYR_SI_DESC_INDEX, kWrite), e * 4 + VYR_SI_DESC_LOAD + pair, 0};
  run(info, list);
}

void set_enable(tag_HKD_DEVICE_INFO* info, uint32_t e, bool on) {
  lld_atomic_entry list[2];
  list[0] = {1u << 4, 0, 0};
  list[1] = on ? lld_atomic_entry{op(VyrSiEnableReg(e), kOr), VyrSiElementBit(e), 0}
               : lld_atomic_entry{op(VyrSiEnableReg(e), kAnd), ~VyrSiElementBit(e), 0};
  run(info, list);
}

void print_piece(void*, const char* text) { hk_printk("%s", text); }

void dump(const uint32_t* d, const char* title) { vyrsi::format_descriptor(d, title, -1, print_piece, nullptr); }

bool sanity_check(tag_HKD_DEVICE_INFO* info, uint32_t active) {
  for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) {
    const SiElement& el = g.element[e];
    if (!el.table || el.count == 0) continue;
    for (uint32_t j = 0; j < el.count; ++j) {
      const uint32_t* d = desc(e, j);
      if (!d) continue;
      uint32_t burst = vyrsi::burst_size(d);
      bool bad_burst = burst != 128;
      bool bad_ptr = d[0] < vyrsi::start_addr(d) || d[0] > vyrsi::end_addr(d);
      if (!bad_burst && !bad_ptr) continue;
      if (bad_burst) {
        hk_printk("\nSGSanityCheck: ElementIndex %d Burst_Size 0x%04X is corrupted\n", static_cast<int>(e), burst);
      } else {
        hk_printk("\nSGSanityCheck: ElementIndex %d PtrAddr 0x%08lX is corrupted\n", static_cast<int>(e),
                  static_cast<unsigned long>(d[0]));
      }
      dump(desc(e, 0), "");
      hk_printk("\nSGSanityCheck: ActiveElementIndex %d\n", static_cast<int>(active));
      lld_StreamDumpActive(info, active);
      return false;
    }
  }
  return true;
}

}  // namespace si

using namespace si;

namespace {

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }
void wr(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t v) { lld_wr32(info->regbase, off, v); }

void* user_ptr(uint32_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

// Holds the calling client's lock for a scope (the controller's control and
// client-reset registers change under it).
// The lock of the calling process's client record (null when it has none).
lld_os_lock* client_lock(tag_HKD_DEVICE_INFO* info) {
  lld_client* c = lld_client_local_get(info, lld_os_get_usermode_process_id());
  return c ? &c->lock : nullptr;
}

uint32_t bus_of(const void* kernel_address) {
  uint32_t phys = 0;
  return hk_virt_to_phys(kernel_address, &phys) ? phys : 0;
}

void unlock_blocks(tag_HKD_DEVICE_INFO* info, SiUserBlocks* b) {
  SiUserLock* locks = si_user_locks(b);
  for (uint32_t i = 0; i < b->blocks; ++i) {
    SiUserLock& l = locks[i];
    if (!l.list) continue;
    // An unlock that fails (the pages are no longer the caller's) still
    // gives the page list back.
    if (!lld_osmem_unlock(info, lld_os_get_usermode_process_id(), user_ptr(l.address), l.length, l.list, l.pages))
      lld_os_free(l.list);
    l.list = nullptr;
  }
}

void free_split(tag_HKD_DEVICE_INFO* info) {
  if (g.split.extra) lld_video_mem_free(info, g.split.extra);
  if (g.split.block) lld_video_mem_free(info, g.split.block);
  g.split = SiSplit{-1, 0, nullptr, 0, nullptr, 0};
}

void release_held(tag_HKD_DEVICE_INFO* info, const uint32_t* held, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) lld_osmem_release_contiguous(info, held[i]);
}

// Everything an element holds goes back: its split, locked user blocks,
// contiguous blocks, buffer list and descriptor table.
void release(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  SiElement& el = g.element[e];
  if (g.split.element == static_cast<int32_t>(e)) free_split(info);
  if (el.held) {
    release_held(info, el.held, el.held_count);
    lld_os_free(el.held);
  }
  el.held = nullptr;
  el.held_count = 0;
  if (el.blocks) {
    unlock_blocks(info, el.blocks);
    lld_os_free(el.blocks);
  }
  if (el.list) lld_os_free(el.list);
  if (el.table && !el.table_in_system) lld_video_mem_free(info, el.table);
  el.table = nullptr;
  el.table_bus = 0;
  el.list = nullptr;
  el.blocks = nullptr;
  el.table_count = el.count = el.entries = 0;
  el.last_validated = -1;
  el.validated_unchained = 0;
}

void reset_marks(uint32_t e) {
  SiElement& el = g.element[e];
  if (el.config.chain_on_validation && el.count > 0) {
    for (uint32_t j = 0; j < el.count; ++j) {
      if (uint32_t* d = desc(e, j)) d[4] |= vyrsi::kNextTable;
    }
    if (uint32_t* d = desc(e, el.count - 1)) d[4] &= ~vyrsi::kNextTable;
  }
  el.last_validated = -1;
}

// Waits until `ticks` of the free-running counter have passed since `t0`,
// giving the processor up meanwhile. The counter runs on the board's clock;
// should it stand still (a manual clock nobody moves), two seconds of
// wall time end the wait.
void wait_ticks(tag_HKD_DEVICE_INFO* info, uint64_t t0, uint64_t ticks) {
  uint64_t last = t0;
  hk_timeval stuck_since{};
  hk_do_gettimeofday(&stuck_since);
  for (;;) {
    uint64_t now = lld_read_timer_regs(info, 0x296C, 0x2970);
    if (now - t0 >= ticks) return;
    hk_timeval tv{};
    hk_do_gettimeofday(&tv);
    if (now != last) {
      last = now;
      stuck_since = tv;
    } else if ((tv.tv_sec - stuck_since.tv_sec) * 1000000L + (tv.tv_usec - stuck_since.tv_usec) > 2000000L) {
      return;
    }
    lld_delay();
  }
}

// The stop handshake: two writes to 0x3524, then up to 10 polls of `bit`,
// each after 1 ms.
bool stop_handshake(tag_HKD_DEVICE_INFO* info, uint32_t first, uint32_t second, uint32_t bit) {
  uint64_t t0 = lld_read_timer_regs(info, 0x296C, 0x2970);
  uint64_t per_ms = lld_get_reffreq(info) / 2 / 1000;
  wr(info, VYR_SI_STOP_HANDSHAKE, first);
  wr(info, VYR_SI_STOP_HANDSHAKE, second);
  for (uint32_t poll = 1; poll <= 10; ++poll) {
    wait_ticks(info, t0, poll * per_ms);
    if (rd(info, VYR_SI_STOP_HANDSHAKE) & bit) return true;
  }
  return false;
}

// Builds descriptor j of an element from its entry (bus address a, length n).
void build_descriptor(uint32_t* d, const VyrSiElementConfig& c, uint32_t a, const VyrSiBufferEntry& en,
                      uint32_t next_bus) {
  std::memset(d, 0, VYR_SI_DESC_WORDS * 4);
  d[0] = a;
  d[1] = (c.end_src & 1u) | (c.flush ? vyrsi::kFlush : 0) | ((c.end_des & 1u) << 2) |
         (vyrsi::burst_of_code(c.burst_code) << 4) | (c.direction == 1 ? vyrsi::kC2S : 0) | vyrsi::kStatus;
  d[2] = (c.fifo_lag & 0xFFFFFFu) | (c.linked != VYR_SI_NO_LINK ? vyrsi::kLinkEnable : 0) | ((c.linked & 0x7Fu) << 25);
  d[3] = (a & vyrsi::kAddrMask) | (c.buf_empty & 1u);
  d[4] = ((a + en.length) & vyrsi::kAddrMask) | vyrsi::kNextTable |
         (en.int_offset != VYR_SI_NO_INT_POINT ? vyrsi::kLimitAddr : 0);
  d[5] = (a & vyrsi::kAddrMask) + en.int_offset;
  d[6] = next_bus & ~3u;
  d[7] = (c.threshold & 0xFFFFFFu) | ((c.pipe & 7u) << 24) | ((c.pull_mode & 1u) << 27);
}

// The page pieces of a user block: one per page it touches.
uint32_t pages_of(const VyrSiBufferEntry& blk) {
  if (blk.length == 0) return 0;
  const uint64_t last = static_cast<uint64_t>(blk.address) + blk.length - 1;
  return static_cast<uint32_t>((last >> 12) - (blk.address >> 12) + 1);
}

// Locks the user blocks of a list in user virtual memory and generates one
// entry per page piece. Null when a lock fails or the pieces do not fit. A
// block whose pages cannot fit is refused before its lock, which would pin
// and touch every page of it (a length past the list's may cover most of
// the caller's address space) only to refuse it.
SiUserBlocks* lock_user_blocks(tag_HKD_DEVICE_INFO* info, const VyrSiBufferEntry* blocks, uint32_t count) {
  auto* b = static_cast<SiUserBlocks*>(lld_os_malloc(sizeof(SiUserBlocks) + count * sizeof(SiUserLock)));
  if (!b) return nullptr;
  std::memset(b, 0, sizeof(SiUserBlocks) + count * sizeof(SiUserLock));
  b->lock_offset = SI_USER_LOCK_OFFSET;
  SiUserLock* locks = si_user_locks(b);
  uint32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const VyrSiBufferEntry& blk = blocks[i];
    if (static_cast<uint64_t>(total) + pages_of(blk) > VYR_SI_MAX_ENTRIES - 1) break;
    uint32_t pieces = 0;
    OSMEM_SGLIST_ENTRY* list =
        lld_osmem_lock(info, lld_os_get_usermode_process_id(), user_ptr(blk.address), blk.length, &pieces);
    if (!list) break;
    locks[i] = {blk.address, blk.length, pieces, total, list};
    b->blocks = i + 1;
    // The generated list keeps room for its end entry; a block whose pages
    // do not fit is refused, the last one too.
    if (total + pieces > VYR_SI_MAX_ENTRIES - 1) break;
    for (uint32_t p = 0; p < pieces; ++p, ++total) {
      b->entry[total] = {list[p].bus_address, list[p].length, static_cast<int32_t>(total), VYR_SI_MEM_USER, blk.flag,
                         VYR_SI_NO_INT_POINT, blk.channel};
    }
    if (i + 1 == count) {
      b->entries = total;
      b->entry[total] = {0, 0, -1, 0, 0, 0, 0};
      return b;
    }
  }
  unlock_blocks(info, b);
  lld_os_free(b);
  return nullptr;
}

}  // namespace

// ---- Module frame -------------------------------------------------------------------

void lld_strmif_init() {
  std::memset(&g, 0, sizeof g);
  for (SiElement& el : g.element) el.last_validated = -1;
  g.split.element = -1;
}

void lld_strmif_exit(tag_HKD_DEVICE_INFO* info) {
  for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) {
    if (!g.element[e].table) continue;
    set_enable(info, e, false);
    release(info, e);
  }
}

const SiElement* lld_strmif_element(uint32_t element) { return valid_element(element) ? &g.element[element] : nullptr; }

const SiSplit* lld_strmif_split() { return &g.split; }

// ---- Controller ---------------------------------------------------------------------

uint32_t lld_StreamControlInitialize(tag_HKD_DEVICE_INFO* info) {
  if (g.initialised) return 0;
  g.initialised = 1;
  wr(info, VYR_SI_CONFIG, 0x800003E8u);
  {
    LldLockGuard lock(client_lock(info));
    wr(info, VYR_SI_CONTROL, rd(info, VYR_SI_CONTROL) & ~2u);
  }
  // Elements left from before a shut-down give their memory back.
  for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) release(info, e);
  return 0;
}

uint32_t lld_StreamControlShutdown(tag_HKD_DEVICE_INFO* info) {
  if (g.initialised) {
    LldLockGuard lock(client_lock(info));
    wr(info, VYR_SI_CONTROL, rd(info, VYR_SI_CONTROL) & ~2u);
    g.initialised = 0;
  }
  return 0;
}

// ---- Element set-up and clean-up ------------------------------------------------------------

uint32_t lld_StreamControlElementInitialize(tag_HKD_DEVICE_INFO* info, uint32_t e, VyrSiElementConfig* c,
                                            void* user_list, uint32_t length) {
  c->state = VYR_SI_STATE_SET_UP;
  if (!valid_element(e) || c->burst_code > 7) return 2;
  // The list comes into the staging area whole, and must end there.
  if (length > VYR_SI_LIST_BYTES || length < sizeof(VyrSiBufferEntry)) return 2;
  if (lld_os_copy_from_user(g.staging, user_list, length) != 0) return 2;
  VyrSiBufferEntry* staged = reinterpret_cast<VyrSiBufferEntry*>(g.staging);
  uint32_t slots = length / sizeof(VyrSiBufferEntry);
  uint32_t count = 0;
  while (count < slots && staged[count].index != -1) ++count;
  if (count == slots) return 2;

  // An element set up again gives back what it held.
  release(info, e);
  SiElement& el = g.element[e];

  SiUserBlocks* blocks = nullptr;
  const VyrSiBufferEntry* list = staged;
  uint32_t n = count;
  if (count > 0 && staged[0].kind == VYR_SI_MEM_USER) {
    blocks = lock_user_blocks(info, staged, count);
    if (!blocks) return 2;
    list = blocks->entry;
    n = blocks->entries;
  }
  uint32_t* bus = g.bus;
  uint32_t held = 0;
  uint32_t result = 0;
  for (uint32_t j = 0; j < n && result == 0; ++j) {
    const VyrSiBufferEntry& en = list[j];
    if (en.index != static_cast<int32_t>(j)) {
      result = 2;
    } else if (en.kind == VYR_SI_MEM_USER || en.kind == VYR_SI_MEM_BUS) {
      bus[j] = en.address;
      if (en.address & 15u) result = 2;
    } else {
      // The block is the engine's from now until the element's clean-up.
      vyrhw_mem_req req = {en.length, en.address, 0};
      if (!lld_osmem_hold_contiguous(info, lld_os_get_usermode_process_id(), &req, LLD_MEM_USER)) {
        result = 2;
      } else {
        g.held[held++] = req.bus_address;
        if (req.bus_address & 15u) result = 2;
      }
      bus[j] = req.bus_address;
    }
  }
  uint32_t* held_copy = nullptr;
  if (result == 0 && held > 0) {
    held_copy = static_cast<uint32_t*>(lld_os_malloc(held * sizeof(uint32_t)));
    if (held_copy) std::memcpy(held_copy, g.held, held * sizeof(uint32_t));
    else result = 2;
  }
  uint8_t* table = nullptr;
  uint32_t table_bytes = n * VYR_SI_DESC_SLOT + 128;
  if (result == 0) {
    uint32_t region = list[0].channel;  // the end entry's when there is no buffer
    uint32_t offset = 0;
    table = static_cast<uint8_t*>(lld_video_mem_alloc(info, &region, table_bytes, 128, &offset, 3));
    if (!table) result = 1;
  }
  VyrSiBufferEntry* copy = nullptr;
  if (result == 0 && !blocks && n > 0) {
    copy = static_cast<VyrSiBufferEntry*>(lld_os_malloc(n * sizeof(VyrSiBufferEntry)));
    if (copy) std::memcpy(copy, staged, n * sizeof(VyrSiBufferEntry));
    else result = 2;
  }
  if (result != 0) {
    release_held(info, g.held, held);
    lld_os_free(held_copy);
    if (table) lld_video_mem_free(info, table);
    if (blocks) {
      unlock_blocks(info, blocks);
      lld_os_free(blocks);
    }
    return result;
  }

  // The whole table starts zeroed, its two spare slots after the descriptors too.
  std::memset(table, 0, table_bytes);
  el.table = table;
  el.table_bus = bus_of(table);
  el.table_in_system = 0;
  el.table_count = el.count = n;
  el.list = copy;
  el.blocks = blocks;
  el.entries = n;
  el.held = held_copy;
  el.held_count = held;
  el.config = *c;
  el.config.start_position = 0;
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t next = j + 1 < n ? el.table_bus + (j + 1) * VYR_SI_DESC_SLOT : el.table_bus;
    build_descriptor(reinterpret_cast<uint32_t*>(table + j * VYR_SI_DESC_SLOT), el.config, bus[j], list[j], next);
  }
  if (n > 0) {
    uint32_t* d0 = reinterpret_cast<uint32_t*>(table);
    if (el.config.looping) {
      if (n == 1) d0[4] = (d0[4] | vyrsi::kLoop) & ~vyrsi::kNextTable;
    } else if (el.config.chain_on_validation) {
      d0[4] &= ~vyrsi::kNextTable;
    }
  }
  el.last_validated = -1;
  lld_os_copy_to_user(user_list, g.staging, length);
  return 0;
}

uint32_t lld_StreamElementCleanup(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  if (!valid_element(e)) return 2;
  release(info, e);
  return 0;
}

// ---- Buffer status and validation -------------------------------------------------------

uint32_t lld_StreamGetBufferStatus(tag_HKD_DEVICE_INFO* info, uint32_t e, void* user_status, uint32_t length,
                                   uint32_t* next) {
  if (!valid_element(e) || length > VYR_SI_STATUS_BYTES) return 2;
  SiElement& el = g.element[e];
  if (el.config.looping) return 0;
  if (!el.table || el.count == 0) {
    hk_printk("lld_StreamGetBufferStatus: StreamElementIndex %d sanity check failed, ERROR!\n", static_cast<int>(e));
    return 2;
  }
  const uint32_t n = el.count;
  const int32_t v = el.last_validated < static_cast<int32_t>(n) ? el.last_validated : static_cast<int32_t>(n) - 1;
  int32_t d = -1;
  uint32_t live[VYR_SI_DESC_WORDS] = {};
  if (el.config.state != VYR_SI_STATE_STOPPED && el.config.state != VYR_SI_STATE_SET_UP) {
    d = lld_StreamGetActiveIndex(info, e);
    read_live(info, e, live);
  }
  uint32_t* st = g.status;
  std::memset(st, 0, sizeof g.status);
  auto fill = [&](int32_t from, int32_t to, uint32_t value) {  // [from, to)
    for (int32_t j = from < 0 ? 0 : from; j < to && j < static_cast<int32_t>(n); ++j) st[j] = value;
  };
  const int32_t all = static_cast<int32_t>(n);
  if (d < 0) {
    fill(0, v + 1, 0);
    fill(v + 1, all, 1);
  } else if (v == -1) {
    fill(0, all, 0);
  } else if (v < d) {
    fill(0, v + 1, 0);
    fill(v + 1, d, 1);
    fill(d, all, 0);
  } else {
    fill(0, d, 1);
    const uint32_t* dv = desc(e, static_cast<uint32_t>(v));
    int32_t zeros = (d == v && dv && live[0] >= vyrsi::end_addr(dv)) ? 0 : v - d + 1;
    fill(d, d + zeros, 0);
    fill(d + zeros, all, 1);
  }
  if (el.config.direction != 1) {
    for (uint32_t j = 0; j < n; ++j) st[j] -= 1;
  }
  uint32_t nxt = v == -1 ? 0 : static_cast<uint32_t>(v + 1) % n;
  if (user_mode(el)) {
    const SiUserLock* locks = si_user_locks(el.blocks);
    uint32_t blocks = el.blocks->blocks;
    uint32_t block_of_next = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
      uint32_t first = locks[b].first_entry;
      uint32_t last = (b + 1 < blocks ? locks[b + 1].first_entry : el.entries) - 1;
      if (nxt >= first && nxt <= last) block_of_next = b;
      st[b] = st[first] == st[last] ? st[first] : (el.config.direction != 1 ? 1u : 0u);
    }
    for (uint32_t b = blocks; b < n; ++b) st[b] = 0;
    nxt = block_of_next;
  }
  *next = nxt;
  if (lld_os_copy_to_user(user_status, st, length) != 0) return 2;
  return 0;
}

uint32_t lld_StreamBufferValidate(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t buffer) {
  if (!valid_element(e)) return 2;
  SiElement& el = g.element[e];
  VyrSiElementConfig& c = el.config;
  if (c.looping && c.state == VYR_SI_STATE_STREAMING) return 0;
  if (!el.table || el.count == 0) {
    hk_printk("lld_StreamBufferValidate: StreamElementIndex %d Sanity check failed, ERROR!\n", static_cast<int>(e));
    return 2;
  }
  uint32_t first, last;
  if (user_mode(el)) {
    if (buffer >= el.blocks->blocks) return 2;
    const SiUserLock* locks = si_user_locks(el.blocks);
    first = locks[buffer].first_entry;
    last = (buffer + 1 < el.blocks->blocks ? locks[buffer + 1].first_entry : el.entries) - 1;
  } else {
    if (buffer >= el.count) return 2;
    first = last = buffer;
  }
  const uint32_t n = el.count;
  int32_t d = -1;
  uint32_t live[VYR_SI_DESC_WORDS] = {};
  if (c.state == VYR_SI_STATE_STREAMING) {
    d = lld_StreamGetActiveIndex(info, e);
    read_live(info, e, live);
  }
  if (d >= 0) {
    uint32_t expected = el.last_validated < 0 ? 0 : static_cast<uint32_t>(el.last_validated + 1) % n;
    if (first != expected) return 2;
    const uint32_t* dd = desc(e, static_cast<uint32_t>(d));
    if (static_cast<uint32_t>(d) >= first && static_cast<uint32_t>(d) <= last && dd && live[0] < vyrsi::end_addr(dd))
      return 2;
  }
  if (!c.chain_on_validation) el.validated_unchained = 1;
  if (c.chain_on_validation) {
    for (uint32_t j = first; j <= last; ++j) {
      if (uint32_t* dj = desc(e, j)) {
        dj[4] |= vyrsi::kNextTable;
        dj[1] |= vyrsi::kStatus;
      }
    }
    if (uint32_t* dl = desc(e, last)) dl[4] &= ~vyrsi::kNextTable;
    if (el.last_validated >= 0) {
      if (uint32_t* dv = desc(e, static_cast<uint32_t>(el.last_validated))) dv[4] |= vyrsi::kNextTable;
    }
    el.last_validated = static_cast<int32_t>(last);
  }
  switch (c.state) {
    case VYR_SI_STATE_START_PENDING: {
      uint32_t j = 0, offset = 0;
      if (!locate(el, c.start_position, &j, &offset)) j = offset = 0;
      if (el.last_validated != -1 && el.last_validated < static_cast<int32_t>(j)) return 0;
      uint32_t copy[VYR_SI_DESC_WORDS];
      std::memcpy(copy, desc(e, j), sizeof copy);
      copy[0] = vyrsi::start_addr(copy) + offset;
      reload_full(info, e, copy);
      c.state = VYR_SI_STATE_STREAMING;
      return 0;
    }
    case VYR_SI_STATE_STREAMING:
      if (live[0] < vyrsi::end_addr(live)) {
        if (live[4] & vyrsi::kNextTable) return 0;
        if (d >= 0) reload_link_only(info, e, desc(e, static_cast<uint32_t>(d)));
      } else if (const uint32_t* nd = desc(e, static_cast<uint32_t>(d + 1) % n)) {
        reload_full(info, e, nd);
      }
      return 0;
    default: return 0;
  }
}

// ---- Start, halt, resume -----------------------------------------------------------------

uint32_t lld_StreamStart(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  if (!valid_element(e)) return 2;
  SiElement& el = g.element[e];
  if (!el.table || el.count == 0) return 2;
  uint32_t c = 0, offset = 0;
  if (!locate(el, el.config.start_position, &c, &offset)) c = offset = 0;
  uint32_t copy[VYR_SI_DESC_WORDS];
  std::memcpy(copy, desc(e, c), sizeof copy);
  copy[0] = vyrsi::start_addr(copy) + offset;
  {
    LldLockGuard lock(client_lock(info));
    wr(info, VYR_SI_CLIENT_RESET_REG, 0);
    wr(info, VYR_SI_CONTROL, rd(info, VYR_SI_CONTROL) | 2u);
  }
  bool c2s = (copy[1] & vyrsi::kC2S) != 0;
  bool link = (copy[2] & vyrsi::kLinkEnable) != 0;
  if (!c2s && link) set_enable(info, vyrsi::linked_element(copy), false);
  const int32_t v = el.last_validated;
  // Some buffer is validated: the last validated index when the element
  // chains on validation; otherwise a validation since its set-up (a ring
  // validated before the start streams at once, rather than waiting for a
  // validation after it that its buffers never get).
  const bool validated = v != -1 || (!el.config.chain_on_validation && el.validated_unchained);
  uint32_t state = VYR_SI_STATE_START_PENDING;
  if ((validated || link || c2s) && (v == -1 || v >= static_cast<int32_t>(c))) {
    if (!sanity_check(info, e)) {
      hk_printk("lld_StreamStart: SGSanityCheck failed, ERROR!\n");
      return 2;
    }
    reload_full(info, e, copy, "StreamStart");
    state = VYR_SI_STATE_STREAMING;
  }
  el.config.state = state;
  return 0;
}

uint32_t lld_HaltStreaming(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  if (!valid_element(e)) return 2;
  set_enable(info, e, false);
  return 0;
}

uint32_t lld_ResumeStreaming(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  if (!valid_element(e)) return 2;
  int32_t d = lld_StreamGetActiveIndex(info, e);
  if (d >= 0) reload_link_only(info, e, desc(e, static_cast<uint32_t>(d)));
  return 0;
}

// ---- Stops and client resets ----------------------------------------------------------------

uint32_t lld_StreamControlClientReset(tag_HKD_DEVICE_INFO* info, int32_t k) {
  if (k != -1) {
    const uint32_t bit = 1u << (static_cast<uint32_t>(k) % 32);
    wr(info, VYR_SI_CLIENT_RESET_REG, rd(info, VYR_SI_CLIENT_RESET_REG) | bit);
  }
  return 0;
}

uint32_t lld_StreamStopFifoWriteClient(tag_HKD_DEVICE_INFO* info, uint32_t e, int32_t k, uint32_t wait,
                                       uint32_t client) {
  if (!valid_element(e)) return 2;
  if (!sanity_check(info, e)) {
    hk_printk("lld_StreamStopFifoWriteClient: SGSanityCheck failed, ERROR!\n");
    return 2;
  }
  uint32_t live[VYR_SI_DESC_WORDS];
  read_live(info, e, live);
  live[1] &= ~vyrsi::kStatus;
  reload_full(info, e, live);
  if (wait) {
    lld_StreamControlClientReset(info, k);
    const uint32_t* d0 = desc(e, 0);
    if (!d0) return 2;
    if (!(d0[1] & vyrsi::kLocation)) {
      if (!stop_handshake(info, client * 4, client * 4 + 1, 1u << 1)) {
        hk_printk("lld_StreamStopFifoWriteClient: TIMEOUT_1, ERROR!\n");
        return 2;
      }
    } else if (!stop_handshake(info, client * 1024, client * 1024 + 256, 1u << 9)) {
      hk_printk("lld_StreamStopFifoWriteClient: TIMEOUT_2, ERROR!\n");
      return 2;
    }
  }
  g.element[e].config.state = VYR_SI_STATE_STOPPED;
  reset_marks(e);
  return 0;
}

uint32_t lld_StreamStopUniBuffer(tag_HKD_DEVICE_INFO* info, uint32_t e, int32_t k, uint32_t order, uint32_t reset) {
  if (!valid_element(e)) return 2;
  if (!sanity_check(info, e)) {
    hk_printk("lld_StreamStopUniBuffer: SGSanityCheck failed, ERROR!\n");
    return 2;
  }
  if (order == 1) {
    lld_HaltStreaming(info, e);
    if (reset) lld_StreamControlClientReset(info, k);
  } else {
    if (reset) lld_StreamControlClientReset(info, k);
    lld_HaltStreaming(info, e);
  }
  g.element[e].config.state = VYR_SI_STATE_STOPPED;
  reset_marks(e);
  return 0;
}

uint32_t lld_StreamGetChipInfo(tag_HKD_DEVICE_INFO*, uint32_t chip, void* user_out, uint32_t length) {
  if (!user_out || length < 4) return 2;
  if (lld_os_copy_to_user(user_out, &chip, 4) != 0) return 2;
  g.chip_info = chip;
  return 0;
}

// ---- The request ---------------------------------------------------------------------------

int lld_strmif_ioctl(tag_HKD_DEVICE_INFO* info, vyrhw_strmif_req* rec) {
  VyrSiRequest r;
  static_assert(sizeof r == sizeof *rec);
  std::memcpy(&r, rec, sizeof r);
  r.result = 2;
  int answer = 0;
  const uint32_t e = r.element;
  switch (r.sub_command) {
    case VYR_SI_CONTROL_INITIALIZE: r.result = lld_StreamControlInitialize(info); break;
    case VYR_SI_CONTROL_SHUTDOWN: r.result = lld_StreamControlShutdown(info); break;
    case VYR_SI_ELEMENT_INITIALIZE:
      r.result = lld_StreamControlElementInitialize(info, e, &r.config, user_ptr(r.user_pointer), r.user_length);
      break;
    case VYR_SI_ELEMENT_CLEANUP: r.result = lld_StreamElementCleanup(info, e); break;
    case VYR_SI_GET_BUFFER_STATUS:
      r.result = lld_StreamGetBufferStatus(info, e, user_ptr(r.user_pointer), r.user_length, &r.arg12);
      break;
    case VYR_SI_BUFFER_VALIDATE: r.result = lld_StreamBufferValidate(info, e, r.arg8); break;
    case VYR_SI_SET_INTERRUPT_POINT:
      r.result = lld_StreamControlElementSetInterruptPoint(info, e, r.arg8, r.arg12);
      break;
    case VYR_SI_START: r.result = lld_StreamStart(info, e); break;
    case VYR_SI_HALT: r.result = lld_HaltStreaming(info, e); break;
    case VYR_SI_RESUME: r.result = lld_ResumeStreaming(info, e); break;
    case VYR_SI_GET_POSITION: r.result = lld_StreamGetPosition(info, e, &r.arg12); break;
    case VYR_SI_SET_POSITION: r.result = lld_StreamSetPosition(info, e, r.arg12); break;
    case VYR_SI_GET_ACTIVE_DESCRIPTOR: r.result = lld_StreamGetActiveDescriptor(info, e, &r.config); break;
    case VYR_SI_RESET_THROTTLING:
      r.result = lld_StreamControlElementResetThrottling(info, e, r.arg12, r.arg16, r.arg20);
      break;
    case VYR_SI_GET_CHIP_INFO:
      r.result = lld_StreamGetChipInfo(info, r.arg12, user_ptr(r.user_pointer), r.user_length);
      break;
    case VYR_SI_STOP_FIFO_WRITE_CLIENT:
      r.result = lld_StreamStopFifoWriteClient(info, e, static_cast<int32_t>(r.arg12), r.arg16, r.arg20);
      break;
    case VYR_SI_STOP_UNI_BUFFER:
      r.result = lld_StreamStopUniBuffer(info, e, static_cast<int32_t>(r.arg12), r.arg16, r.arg20);
      break;
    case VYR_SI_CLIENT_RESET: r.result = lld_StreamControlClientReset(info, static_cast<int32_t>(r.arg12)); break;
    case VYR_SI_RESET_INTERRUPT_POINT:
      r.result = lld_StreamControlElementResetInterruptPoint(info, e, r.arg12, r.arg16);
      break;
    case VYR_SI_RESET_FIFO_LAG: r.result = lld_StreamControlElementResetFifoLag(info, e, r.arg12); break;
    case VYR_SI_ALIGN_DATA_BLOCK: r.result = lld_StreamAlignDataBlock(info, e, r.arg8, r.arg12, r.arg16); break;
    case VYR_SI_BUFFER_SPLIT:
      r.result = lld_StreamControlElementBufferSplit(info, e, r.arg12, r.arg16, r.arg20, r.arg24);
      break;
    default:
      hk_printk(" - lld_strmif :: INVALID operation code %ld! -\n", static_cast<long>(r.sub_command));
      answer = 2;
      break;
  }
  std::memcpy(rec, &r, sizeof r);
  return answer;
}
