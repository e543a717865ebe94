/*
 * Backs each physical region with a shared memory file and routes loads and stores through
 * optional per-register hooks. An access by pointer is translated to a region and physical
 * address, then handled as one 32-bit word by word_read or word_write, which take g_lock around a
 * hook unless its read is marked unlocked. An interrupt raised inside a hook waits in a per-thread
 * flag until the access has returned and released the lock. power_up has to come before register
 * access, because it initialises the lock, builds the regions and installs the default registers.
 * PCI configuration space is separate state: moving a BAR there does not move a region.
 */
#include "platform/chip/chip.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/chip/dma.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip {
namespace {

constexpr int kMaxRegions = 16;
// Slot 0 is reserved, so 4095 registers can have hooks. Slots are handed out once and stay with
// their register until the next power_up or power_down.
constexpr int kMaxHooks = 4096;  // register words with a behaviour (the models take some 1,800)
constexpr int kMaxUserMappings = 256;
constexpr int kMaxPci = 16;

struct Region {
  char name[24];
  uint32_t phys;
  uint32_t size;
  int fd;
  uint8_t* view;      // the kernel's mapping
  // Holds indexes into g_hooks rather than pointers; a 64 KiB region has 16384 entries. A non-null
  // table is also what marks a region as a register region.
  uint16_t* hook_of;  // per 32-bit word, 0 = none (register regions only)
};

struct Hook {
  ReadHook read;
  WriteHook write;
  void* ctx;
  uint32_t value;  // for the ready-made behaviours
  bool unlocked;   // its read runs without the lock (set_unlocked_read)
};

// An entry with len 0 is free, whatever its other fields still hold.
struct UserMapping {
  int pid;
  uintptr_t addr;
  uint32_t len;
  uint32_t phys;
};

struct PciSlot {
  PciFunction f;
  uint8_t config[256];
  bool sizing[6];
};

bool g_exists = false;
Config g_cfg;
Region g_regions[kMaxRegions];
int g_region_count = 0;
Hook g_hooks[kMaxHooks];
int g_hook_count = 1;  // slot 0 means "no hook"
UserMapping g_user_maps[kMaxUserMappings];
PciSlot g_pci[kMaxPci];
int g_pci_count = 0;
IrqSink g_sink = {nullptr, nullptr};
WriteObserver g_write_observer = nullptr;
pthread_mutex_t g_lock;
// Hooks run under g_lock; lines they raise are kicked after it is released.
thread_local int t_in_access = 0;
// Set by raise_irq and consumed by kick_if_needed, so several lines raised within one access end
// in a single kick.
thread_local bool t_kick_pending = false;

// The register window's region, looked at first (most accesses are
// registers): power_up adds it second, and the one region before it (DRAM)
// lies below the window unless it is configured to cover it. Null when it
// would not be the first region to hold the window's addresses.
Region* g_register_region = nullptr;

Region* region_of_phys(uint32_t phys, uint32_t len) {
  if (Region* r = g_register_region;
      r && phys - kRegWindowPhys < kRegWindowSize && len <= kRegWindowSize - (phys - kRegWindowPhys))
    return r;
  for (int i = 0; i < g_region_count; ++i) {
    Region& r = g_regions[i];
    // Comparing len with the space left after the offset avoids forming phys + len, which could
    // wrap past 2^32. In a 0x10000-byte region, offset 0xFFFC accepts length 4 and refuses 8.
    // Where regions overlap, the one added first wins.
    if (phys >= r.phys && phys - r.phys < r.size && len <= r.size - (phys - r.phys)) return &r;
  }
  return nullptr;
}

Region* region_of_view(uintptr_t a, uint32_t* phys) {
  // The regions' views are mappings of their own that never overlap: the
  // register window's is looked at first.
  if (Region* r = g_register_region) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(r->view);
    if (a >= b && a - b < r->size) {
      *phys = r->phys + static_cast<uint32_t>(a - b);
      return r;
    }
  }
  for (int i = 0; i < g_region_count; ++i) {
    Region& r = g_regions[i];
    uintptr_t b = reinterpret_cast<uintptr_t>(r.view);
    if (a >= b && a - b < r.size) {
      *phys = r.phys + static_cast<uint32_t>(a - b);
      return &r;
    }
  }
  return nullptr;
}

// Rounds down to the word that holds phys, so offset 0x302 gives the word at 0x300. A region's
// base has to be word aligned for this to agree with the phys & ~3u that hooks receive.
volatile uint32_t* word_ptr(Region* r, uint32_t phys) {
  return reinterpret_cast<volatile uint32_t*>(r->view + ((phys - r->phys) & ~3u));
}

Hook* hook_at(Region* r, uint32_t phys) {
  if (!r->hook_of) return nullptr;
  uint16_t h = r->hook_of[(phys - r->phys) >> 2];
  return h ? &g_hooks[h] : nullptr;
}

// Reads the 32-bit word that holds `phys`, through its behaviour.
uint32_t word_read(Region* r, uint32_t phys) {
  volatile uint32_t* w = word_ptr(r, phys);
  Hook* h = hook_at(r, phys);
  // A register without a read hook is a plain load and takes no lock, even when it has a write
  // hook.
  if (!h || !h->read) return *w;
  if (h->unlocked) {
    // Keeps and reads no state: the stored word stays as it is.
    uint32_t stored = *w;
    return h->read(h->ctx, phys & ~3u, &stored);
  }
  hs::MutexGuard guard(&g_lock);
  ++t_in_access;
  // The hook works on a local copy that is written back even when unchanged, so a poke of the same
  // word while the hook runs is overwritten.
  uint32_t stored = *w;
  uint32_t v = h->read(h->ctx, phys & ~3u, &stored);
  *w = stored;
  // The lock is still held here, but no kick can slip in: the accessors call kick_if_needed only
  // after this function has returned and its guard is gone.
  --t_in_access;
  return v;
}

// Expects value already shifted into its byte lanes and a non-zero mask of adjacent whole bytes,
// as lane_mask builds it.
void word_write(Region* r, uint32_t phys, uint32_t value, uint32_t mask) {
  volatile uint32_t* w = word_ptr(r, phys);
  Hook* h = hook_at(r, phys);
  if (!h || !h->write) {
    if (mask == 0xFFFFFFFFu) {
      *w = value;
    } else {
      // Narrow store: touch only the bytes written.
      uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
      volatile uint8_t* b = reinterpret_cast<volatile uint8_t*>(w);
      // A byte 0x5A for offset 2 arrives as value 0x5A0000 and mask 0xFF0000: the loop starts at i
      // = 2, stores b[2] and stops at i = 3, where the mask is empty. Storing bytes instead of
      // merging the word keeps a simultaneous store to a neighbouring byte from being lost.
      for (uint32_t i = shift / 8; i < 4 && ((mask >> (i * 8)) & 0xFF); ++i)
        b[i] = static_cast<uint8_t>(value >> (i * 8));
    }
  } else {
    hs::MutexGuard guard(&g_lock);
    ++t_in_access;
    uint32_t stored = *w;
    h->write(h->ctx, phys & ~3u, &stored, value, mask);
    *w = stored;
    --t_in_access;
  }
  WriteObserver observe = __atomic_load_n(&g_write_observer, __ATOMIC_ACQUIRE);
  // This write's own guard has been released by now. The hook_of test keeps stores to plain memory
  // away from the observer.
  if (observe && r->hook_of) observe(phys & ~3u, value, mask, *w);
}

void kick_if_needed() {
  if (t_in_access == 0 && t_kick_pending) {
    // Cleared before the kick, because code run by the kick may raise another line; clearing
    // afterwards would wipe out that new request.
    t_kick_pending = false;
    if (g_sink.kick) g_sink.kick();
  }
}

bool translate(const volatile void* addr, Region** r, uint32_t* phys) {
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  if ((*r = region_of_view(a, phys)) != nullptr) return true;
  int pid = hs::self_pid();
  // The calling process's own mapping ends the search; the first match of another process is only
  // a fallback, since one virtual address can mean different physical pages in different
  // processes.
  const UserMapping* any = nullptr;
  for (const UserMapping& m : g_user_maps) {
    if (m.len == 0 || a < m.addr || a - m.addr >= m.len) continue;
    if (m.pid == pid) {
      any = &m;
      break;
    }
    if (!any) any = &m;  // inherited from the process this one was forked from
  }
  // The address is not chip memory, and the accessors then use it as an ordinary pointer. Here *r
  // is null and *phys has not been set.
  if (!any) return false;
  *phys = any->phys + static_cast<uint32_t>(a - any->addr);
  *r = region_of_phys(*phys, 1);
  return *r != nullptr;
}

// Two bytes at an address ending in 2 give 0xFFFF << 16 = 0xFFFF0000. An access is expected to lie
// within one word.
uint32_t lane_mask(uint32_t phys, int bytes) {
  uint32_t base = bytes == 4 ? 0xFFFFFFFFu : (bytes == 2 ? 0xFFFFu : 0xFFu);
  return base << ((phys & 3u) * 8);
}

uint32_t ro_read(void* ctx, uint32_t, uint32_t*) { return static_cast<Hook*>(ctx)->value; }
// A null write hook means a plain store, so refusing writes takes a hook that leaves the stored
// word alone.
void ignore_write(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}
// Masking the value first confines a narrow write to its own lanes: with 0xF0 stored, writing 0x10
// as a byte leaves 0xE0.
void w1c_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) { *stored &= ~(value & mask); }
// The bits are stripped after the merge, so they end up 0 even when the write did not cover their
// lanes.
void selfclear_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask) & ~static_cast<Hook*>(ctx)->value;
}

// The free-running 64-bit down-counter at 0x296C (low) and 0x2970 (high):
// its value is the complement of the ticks since power-on.
uint32_t counter_low_read(void*, uint32_t, uint32_t*) { return ~static_cast<uint32_t>(counter_ticks()); }
// Each half samples the clock afresh; reading one does not latch the other.
uint32_t counter_high_read(void*, uint32_t, uint32_t*) { return ~static_cast<uint32_t>(counter_ticks() >> 32); }

void install_default_registers() {
  uint16_t dev = vyr::DeviceIdOf(g_cfg.device_word);
  reg_poke(0xF00, static_cast<uint32_t>(dev) << 16 | vyr::kPciVendorId);  // PCI identity, chip id at 0xF02
  // ro_read answers from the hook and never touches the stored word, so the poke above is what
  // makes peek agree with a normal read.
  make_read_only(kRegWindowPhys + 0xF00, static_cast<uint32_t>(dev) << 16 | vyr::kPciVendorId);
  reg_poke(0xF18, kHostBridgePhys);
  reg_poke(0x48, g_cfg.straps_48);
  reg_poke(0x7AD4, g_cfg.tps_gate_7ad4);
  reg_poke(0x840, g_cfg.memcfg_840);
  reg_poke(0x848, g_cfg.memcfg_848);
  // Aperture registers: bases in 64 KiB units, sizes as 0x8000 << code.
  reg_poke(0x4008, kAperture21Phys >> 16);
  reg_poke(0x400C, 1);  // 64 KiB
  reg_poke(0x4010, kBridgeWindowPhys >> 16);
  // 0x8000 << 11 is 0x4000000, the same as kBridgeWindowSize.
  reg_poke(0x4014, 11);  // 64 MiB
  reg_poke(0x401C, 12);  // aperture 1: the first 128 MiB of DRAM
  set_unlocked_read(kRegWindowPhys + 0x296C, counter_low_read, ignore_write);
  set_unlocked_read(kRegWindowPhys + 0x2970, counter_high_read, ignore_write);
}

}  // namespace

int power_up(const Config& cfg) {
  if (g_exists) power_down();
  // No other thread may be inside an access at this point, because the lock is initialised anew
  // and the tables under it are reset.
  hs::mutex_init(&g_lock);
  g_cfg = cfg;
  g_register_region = nullptr;
  g_region_count = 0;
  g_hook_count = 1;
  std::memset(g_user_maps, 0, sizeof g_user_maps);
  // The order matters: the register window has to become g_regions[1], which the shortcut below
  // relies on, and DRAM ahead of it wins any overlap.
  if (add_region("dram", 0, cfg.dram_bytes, false) < 0 ||
      add_region("registers", kRegWindowPhys, kRegWindowSize, true) < 0 ||
      add_region("host-bridge", kHostBridgePhys, kHostBridgeSize, true) < 0 ||
      add_region("system", kSystemBlockPhys, kSystemBlockSize, true) < 0 ||
      add_region("bridge-window", kBridgeWindowPhys, kBridgeWindowSize, false) < 0 ||
      add_region("aperture21", kAperture21Phys, kAperture21Size, false) < 0) {
    power_down();
    return -1;
  }
  g_exists = true;
  // DRAM before it could cover the window: the window is its region's only
  // when the search finds it there.
  g_register_region = nullptr;
  // With the default 256 MiB, DRAM ends at 0x10000000, below the window at 0x18000000, and the
  // shortcut is set. With 512 MiB it would reach 0x20000000, the search would find DRAM first and
  // the shortcut would stay null.
  if (region_of_phys(kRegWindowPhys, kRegWindowSize) == &g_regions[1]) g_register_region = &g_regions[1];
  // Has to follow the regions and the lock: poke silently ignores an address without a region, and
  // set_behaviour takes g_lock.
  install_default_registers();
  pci_clear();
  // Zero-initialised, so BARs 1 to 5 have size 0 and count as not implemented.
  PciFunction main{};
  main.vendor = vyr::kPciVendorId;
  main.device = vyr::DeviceIdOf(cfg.device_word);
  main.revision = vyr::RevisionOf(cfg.device_word);
  main.irq_line = cfg.irq_line;
  main.bar_start[0] = kRegWindowPhys;
  main.bar_size[0] = kRegWindowSize;
  pci_add(main);
  return 0;
}

void power_down() {
  g_register_region = nullptr;
  for (int i = 0; i < g_region_count; ++i) {
    Region& r = g_regions[i];
    if (r.view) {
      // Unregistered before the unmap, so the list never names an address range that the system
      // may already have given to something else.
      hs::remove_kernel_range(r.view);
      munmap(r.view, r.size);
    }
    // Closing the descriptor does not end user mappings of the file; they keep its memory alive
    // until they are unmapped.
    if (r.fd >= 0) close(r.fd);
    if (r.hook_of) hs::arena_free(r.hook_of);
  }
  g_region_count = 0;
  g_hook_count = 1;
  g_pci_count = 0;
  g_exists = false;
}

bool exists() { return g_exists; }
const Config& config() { return g_cfg; }

int add_region(const char* name, uint32_t phys, uint32_t size, bool registers) {
  if (g_region_count >= kMaxRegions || size == 0) return -1;
  // The slot is counted only by the final return, so an earlier failure leaves it free for the
  // next call.
  Region& r = g_regions[g_region_count];
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.phys = phys;
  r.size = size;
  r.fd = hs::memory_file(name, size);
  if (r.fd < 0) return -1;
  void* v = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, r.fd, 0);
  if (v == MAP_FAILED) {
    close(r.fd);
    return -1;
  }
  r.view = static_cast<uint8_t*>(v);
  hs::add_kernel_range(v, size);
  if (registers) {
    r.hook_of = static_cast<uint16_t*>(hs::arena_alloc((size / 4) * sizeof(uint16_t)));
    if (!r.hook_of) return -1;
    // Index 0 means no hook, so the table has to start zeroed for every register to behave as
    // plain memory.
    std::memset(r.hook_of, 0, (size / 4) * sizeof(uint16_t));
  }
  return g_region_count++;
}

uint8_t* kernel_view(uint32_t phys, uint32_t len) {
  Region* r = region_of_phys(phys, len);
  return r ? r->view + (phys - r->phys) : nullptr;
}

int region_file(uint32_t phys, uint32_t len, uint32_t* file_offset) {
  Region* r = region_of_phys(phys, len);
  if (!r) return -1;
  *file_offset = phys - r->phys;
  return r->fd;
}

bool phys_of(const volatile void* addr, uint32_t* phys) {
  Region* r;
  return translate(addr, &r, phys);
}

void note_user_mapping(void* addr, uint32_t len, uint32_t phys) {
  hs::MutexGuard guard(&g_lock);
  for (UserMapping& m : g_user_maps) {
    if (m.len == 0) {
      m = {hs::self_pid(), reinterpret_cast<uintptr_t>(addr), len, phys};
      return;
    }
  }
}

void forget_user_mapping(void* addr) {
  hs::MutexGuard guard(&g_lock);
  int pid = hs::self_pid();
  for (UserMapping& m : g_user_maps) {
    // Matches on pid and exact start address, so it has to be called by the process that
    // registered the mapping, with the address it registered.
    if (m.len && m.pid == pid && m.addr == reinterpret_cast<uintptr_t>(addr)) m.len = 0;
  }
}

void forget_user_mappings_of(int pid) {
  hs::MutexGuard guard(&g_lock);
  for (UserMapping& m : g_user_maps) {
    if (m.pid == pid) m.len = 0;
  }
}

uint32_t read32(const volatile void* addr) {
  Region* r;
  uint32_t phys;
  if (!translate(addr, &r, &phys)) return *static_cast<const volatile uint32_t*>(addr);
  uint32_t v = word_read(r, phys);
  kick_if_needed();
  return v;
}

uint16_t read16(const volatile void* addr) {
  Region* r;
  uint32_t phys;
  if (!translate(addr, &r, &phys)) return *static_cast<const volatile uint16_t*>(addr);
  // A narrow read still runs the read hook of the whole word, with any change that hook makes to
  // the stored value; the shift below then picks the lanes.
  uint32_t v = word_read(r, phys);
  kick_if_needed();
  return static_cast<uint16_t>(v >> ((phys & 3u) * 8));
}

uint8_t read8(const volatile void* addr) {
  Region* r;
  uint32_t phys;
  if (!translate(addr, &r, &phys)) return *static_cast<const volatile uint8_t*>(addr);
  uint32_t v = word_read(r, phys);
  kick_if_needed();
  return static_cast<uint8_t>(v >> ((phys & 3u) * 8));
}

void write32(volatile void* addr, uint32_t value) {
  Region* r;
  uint32_t phys;
  if (!translate(addr, &r, &phys)) {
    *static_cast<volatile uint32_t*>(addr) = value;
    return;
  }
  word_write(r, phys, value, lane_mask(phys, 4));
  kick_if_needed();
}

void write16(volatile void* addr, uint16_t value) {
  Region* r;
  uint32_t phys;
  if (!translate(addr, &r, &phys)) {
    *static_cast<volatile uint16_t*>(addr) = value;
    return;
  }
  // Writing 0xAABB at offset 2 passes on value 0xAABB0000 and mask 0xFFFF0000.
  word_write(r, phys, static_cast<uint32_t>(value) << ((phys & 3u) * 8), lane_mask(phys, 2));
  kick_if_needed();
}

void write8(volatile void* addr, uint8_t value) {
  Region* r;
  uint32_t phys;
  if (!translate(addr, &r, &phys)) {
    *static_cast<volatile uint8_t*>(addr) = value;
    return;
  }
  word_write(r, phys, static_cast<uint32_t>(value) << ((phys & 3u) * 8), lane_mask(phys, 1));
  kick_if_needed();
}

uint32_t phys_read32(uint32_t phys) {
  Region* r = region_of_phys(phys, 4);
  if (!r) return 0xFFFFFFFFu;  // nothing answers: the bus reads all ones
  uint32_t v = word_read(r, phys);
  kick_if_needed();
  return v;
}

void phys_write32(uint32_t phys, uint32_t value) {
  Region* r = region_of_phys(phys, 4);
  if (!r) return;
  word_write(r, phys, value, 0xFFFFFFFFu);
  kick_if_needed();
}

// Answers 0 where no region exists, unlike phys_read32 with its all ones, so a caller cannot tell
// an absent word from a zero one.
uint32_t peek(uint32_t phys) {
  Region* r = region_of_phys(phys, 4);
  return r ? *word_ptr(r, phys) : 0;
}

// Takes no lock and does not notify the write observer.
void poke(uint32_t phys, uint32_t value) {
  Region* r = region_of_phys(phys, 4);
  if (r) *word_ptr(r, phys) = value;
}

void settle_accesses() {
  // Inside a hook this thread is itself the holder of the lock, so there is no other access to
  // wait for.
  if (t_in_access) return;
  hs::MutexGuard guard(&g_lock);
}

int set_behaviour(uint32_t phys, ReadHook read, WriteHook write, void* ctx) {
  Region* r = region_of_phys(phys, 4);
  if (!r || !r->hook_of) return -1;
  hs::MutexGuard guard(&g_lock);
  uint16_t& slot = r->hook_of[(phys - r->phys) >> 2];
  if (slot == 0) {
    if (g_hook_count >= kMaxHooks) return -1;
    slot = static_cast<uint16_t>(g_hook_count++);
  }
  // Replaces the whole entry, which also resets value and unlocked from an earlier behaviour. That
  // is why set_unlocked_read and the make_ functions fill those fields in after this call.
  g_hooks[slot] = {read, write, ctx, 0, false};
  return slot;
}

int set_unlocked_read(uint32_t phys, ReadHook read, WriteHook write) {
  int slot = set_behaviour(phys, read, write, nullptr);
  if (slot < 0) return -1;
  hs::MutexGuard guard(&g_lock);
  g_hooks[slot].unlocked = true;
  return slot;
}

void behaviour_of(uint32_t phys, ReadHook* read, WriteHook* write, void** ctx) {
  *read = nullptr;
  *write = nullptr;
  *ctx = nullptr;
  Region* r = region_of_phys(phys, 4);
  if (!r || !r->hook_of) return;
  hs::MutexGuard guard(&g_lock);
  uint16_t slot = r->hook_of[(phys - r->phys) >> 2];
  if (slot == 0) return;
  *read = g_hooks[slot].read;
  *write = g_hooks[slot].write;
  *ctx = g_hooks[slot].ctx;
}

void clear_behaviour(uint32_t phys) {
  Region* r = region_of_phys(phys, 4);
  if (!r || !r->hook_of) return;
  hs::MutexGuard guard(&g_lock);
  uint16_t slot = r->hook_of[(phys - r->phys) >> 2];
  // Only the entry is emptied. The register keeps its slot number, so it acts as plain memory with
  // its last stored word, and a later set_behaviour reuses the slot.
  if (slot) g_hooks[slot] = {nullptr, nullptr, nullptr, 0, false};
}

int make_read_only(uint32_t phys, uint32_t value) {
  int slot = set_behaviour(phys, ro_read, ignore_write, nullptr);
  if (slot < 0) return -1;
  // The context is the slot itself, known only once it is allocated. It stays meaningful until
  // this register's behaviour is next replaced or cleared.
  g_hooks[slot].ctx = &g_hooks[slot];
  g_hooks[slot].value = value;
  return 0;
}

void set_write_observer(WriteObserver observer) { __atomic_store_n(&g_write_observer, observer, __ATOMIC_RELEASE); }

int make_write_one_to_clear(uint32_t phys) { return set_behaviour(phys, nullptr, w1c_write, nullptr) < 0 ? -1 : 0; }

int make_self_clearing(uint32_t phys, uint32_t bits) {
  int slot = set_behaviour(phys, nullptr, selfclear_write, nullptr);
  if (slot < 0) return -1;
  g_hooks[slot].ctx = &g_hooks[slot];
  g_hooks[slot].value = bits;
  return 0;
}

// ---- PCI ---------------------------------------------------------------------

void pci_clear() { g_pci_count = 0; }

int pci_add(const PciFunction& f) {
  if (g_pci_count >= kMaxPci) return -1;
  PciSlot& s = g_pci[g_pci_count];
  std::memset(&s, 0, sizeof s);
  s.f = f;
  uint8_t* c = s.config;
  auto put16 = [c](int off, uint16_t v) { std::memcpy(c + off, &v, 2); };
  auto put32 = [c](int off, uint32_t v) { std::memcpy(c + off, &v, 4); };
  put16(0x00, f.vendor);
  put16(0x02, f.device);
  put16(0x04, 0x0006);  // memory space and bus master enabled
  c[0x08] = f.revision;
  put16(0x0A, 0x0380);  // display controller, other
  // Bit 0 of a BAR marks it as I/O space; memory BARs leave it 0.
  for (int b = 0; b < 6; ++b) put32(0x10 + 4 * b, f.bar_start[b] | (f.bar_io[b] ? 1u : 0u));
  c[0x3C] = f.irq_line;
  c[0x3D] = 1;
  return g_pci_count++;
}

int pci_count() { return g_pci_count; }

uint32_t pci_config_read(int index, uint32_t offset, int width) {
  // Testing offset on its own first keeps offset + width from wrapping: 0xFFFFFFFF + 1 would be 0
  // and pass the last test. The width has to be at most 4, the size of the word copied into.
  if (index < 0 || index >= g_pci_count || offset >= 256 || offset + static_cast<uint32_t>(width) > 256)
    return 0xFFFFFFFFu;
  PciSlot& s = g_pci[index];
  uint32_t v = 0;
  std::memcpy(&v, s.config + offset, static_cast<size_t>(width));
  return v;
}

void pci_config_write(int index, uint32_t offset, int width, uint32_t value) {
  if (index < 0 || index >= g_pci_count || offset >= 256 || offset + static_cast<uint32_t>(width) > 256) return;
  PciSlot& s = g_pci[index];
  if (offset >= 0x10 && offset < 0x28 && width == 4 && (offset & 3) == 0) {
    int b = static_cast<int>((offset - 0x10) / 4);
    uint32_t flags = s.f.bar_io[b] ? 1u : 0u;
    // BAR sizing: all ones read back as the size mask; anything else is the
    // new base, kept on its natural alignment.
    uint32_t size = s.f.bar_size[b];
    // For a size of 0x10000, all ones read back as 0xFFFF0000, and a base of 0x18001234 is kept as
    // 0x18000000. The mask works only for power-of-two sizes; a BAR of size 0 always reads 0.
    uint32_t v = size == 0 ? 0 : (value == 0xFFFFFFFFu ? (~(size - 1) | flags) : ((value & ~(size - 1)) | flags));
    // A sizing probe leaves bar_start alone, so it still holds the last real base.
    if (value != 0xFFFFFFFFu && size) s.f.bar_start[b] = value & ~(size - 1);
    std::memcpy(s.config + offset, &v, 4);
    return;
  }
  if (offset < 0x10 && offset != 0x04) return;  // identity is read-only
  std::memcpy(s.config + offset, &value, static_cast<size_t>(width));
}

// ---- Interrupts and time ---------------------------------------------------

void set_irq_sink(const IrqSink& sink) { g_sink = sink; }

void raise_irq(int kernel_irq) {
  if (g_sink.raise) g_sink.raise(kernel_irq);
  // Set after raise has marked the line, so the kick finds it pending. Within a hook the call
  // below does nothing, and the accessor that ran the hook kicks on its way out.
  t_kick_pending = true;
  kick_if_needed();
}

uint64_t counter_ticks() {
  // Half the reference clock, counted from power-on without rounding drift.
  uint64_t ns = pc::now_ns();
  uint64_t rate = g_cfg.ref_freq_hz / 2;
  // Whole seconds and the remainder are scaled apart because ns * rate would overflow 64 bits
  // after about 683 s at 27 MHz. At 1.5 s this gives 27000000 + 13500000 = 40500000.
  return (ns / 1000000000ull) * rate + (ns % 1000000000ull) * rate / 1000000000ull;
}

}  // namespace chip
