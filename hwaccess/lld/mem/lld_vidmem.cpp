// The video memory manager. The pool is a fixed table of block records
// chained in address order that always covers the whole of video memory;
// records not in use wait on the spare list. Nothing is allocated per block.
// The pool is only changed from process context (ioctl and release).
#include "hwaccess/lld/mem/lld_vidmem.h"

#include <atomic>
#include <cstring>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// Hands out ranges of video memory by first fit over one chain of block records, cutting leftovers
// into their own records and merging them back on free. The ioctl entry and the kernel exports
// both end in vidmem_alloc, vidmem_share and vidmem_free, and differ in the owner they pass. An
// allocation tries class and region pairs through place, which picks the search direction and
// bounds. Nothing can be placed until an INIT operation has run initialise, because an unbuilt
// pool has zero regions. The state is shared file-wide, with no lock taken here.
VIDMEM_POOL g_pool;
uint32_t g_gui_start = 0;
uint32_t g_gui_end = 0;
int g_needs_init = 1;
vyr_device* g_dev = nullptr;

// An owner is the low 32 bits of the open file's pointer, kept as a key and never followed. Two
// opens of the device therefore own blocks separately. In an owner slot -1 means empty and -16
// means the kernel.
int32_t owner_of(hk_file* client) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(client)); }
int32_t current_owner() { return owner_of(lld_os_get_usermode_process_id()); }

uint8_t* kernel_base() { return g_dev ? const_cast<uint8_t*>(g_dev->fb_base) : nullptr; }
void* kernel_address(uint32_t offset) {
  uint8_t* base = kernel_base();
  return base ? base + offset : nullptr;
}

// An empty pool: no block at all, until the first initialisation.
void pool_forget() {
  std::memset(&g_pool, 0, sizeof g_pool);
  // Links are record indices and 0 is a valid one, so an empty chain must be -1. With head at -1
  // the walks end at once, and total_size 0 makes vidmem_free reject whatever address it gets.
  g_pool.head = g_pool.tail = g_pool.spare = -1;
  g_gui_start = g_gui_end = 0;
}

VIDMEM_MCB& mcb(int32_t i) { return g_pool.mcbs[i]; }
uint32_t end_of(const VIDMEM_MCB& b) { return b.start + b.size; }

bool lists_owner(const VIDMEM_MCB& b, int32_t owner) {
  for (int32_t o : b.owners) {
    if (o == owner) return true;
  }
  return false;
}

int owner_count(const VIDMEM_MCB& b) {
  int n = 0;
  for (int32_t o : b.owners) n += o != -1 ? 1 : 0;
  return n;
}

// A leftover is split off only when it is worth a record and the spare list
// keeps at least one record back.
bool can_split(uint32_t leftover) {
  // Needs at least two spare records: the one to take and the one kept back. With enough records a
  // leftover of 512 bytes gets its own, while one of 511 stays inside the allocated block.
  return leftover >= VIDMEM_MIN_SPLIT && g_pool.spare >= 0 && mcb(g_pool.spare).next >= 0;
}

// Takes a spare record for [start, start + size) and links it after `at`.
int32_t insert_after(int32_t at, uint32_t start, uint32_t size) {
  // The caller must know a spare record exists, and must itself shrink `at`, whose size is not
  // touched here. The new record is free, with no owners.
  int32_t r = g_pool.spare;
  g_pool.spare = mcb(r).next;
  VIDMEM_MCB& n = mcb(r);
  std::memset(&n, 0, sizeof n);
  n.start = n.alloc_offset = start;
  n.size = size;
  // The memset left the slots at 0, which would count as eight owners; empty is -1.
  for (int32_t& o : n.owners) o = -1;
  n.prev = at;
  n.next = mcb(at).next;
  if (n.next >= 0) mcb(n.next).prev = r;
  else g_pool.tail = r;
  mcb(at).next = r;
  return r;
}

void mark_allocated(int32_t r, uint32_t p, uint32_t flags, int32_t owner) {
  VIDMEM_MCB& b = mcb(r);
  b.flags = VIDMEM_ALLOCATED | ((flags & VYRHW_VIDMEM_KEEP) ? VIDMEM_KEPT : 0);
  // alloc_offset is the aligned address handed out and can lie above start when a small lead was
  // kept in the block. Share and free look blocks up by it, never by start.
  b.alloc_offset = p;
  for (int32_t& o : b.owners) o = -1;
  b.owners[0] = owner;
}

// Example: for 0x100 bytes at 0x1040 in free [0x1000, 0x3000), the lead of 0x40 is too small to
// split and stays. The tail from 0x1140 gets its own record, so the block has start 0x1000, size
// 0x140 and alloc_offset 0x1040.
void take_from_bottom(int32_t f, uint32_t p, uint32_t size, uint32_t flags, int32_t owner) {
  uint32_t f_end = end_of(mcb(f));
  int32_t a = f;
  if (can_split(p - mcb(f).start)) {
    mcb(f).size = p - mcb(f).start;
    a = insert_after(f, p, f_end - p);
  }
  if (can_split(f_end - (p + size))) {
    mcb(a).size = p + size - mcb(a).start;
    insert_after(a, p + size, f_end - (p + size));
  }
  mark_allocated(a, p, flags, owner);
}

void take_from_top(int32_t f, uint32_t p, uint32_t size, uint32_t flags, int32_t owner) {
  uint32_t f_end = end_of(mcb(f));
  if (can_split(f_end - (p + size))) {
    mcb(f).size = p + size - mcb(f).start;
    insert_after(f, p + size, f_end - (p + size));
  }
  int32_t a = f;
  if (can_split(p - mcb(f).start)) {
    // The end is read again because cutting the tail may have shortened f; using f_end here would
    // make the new block overlap the tail record.
    uint32_t end = end_of(mcb(f));
    mcb(f).size = p - mcb(f).start;
    a = insert_after(f, p, end - p);
  }
  mark_allocated(a, p, flags, owner);
}

uint32_t align_up(uint64_t v, uint32_t alignment) {
  // The mask works only for a power of two, which vidmem_alloc guarantees. Example: 5 with
  // alignment 4 gives 8, and 8 stays 8.
  return static_cast<uint32_t>((v + alignment - 1) & ~static_cast<uint64_t>(alignment - 1));
}

bool search_bottom(uint32_t lower, uint32_t upper, uint32_t size, uint32_t alignment, uint32_t flags, int32_t owner,
                   uint32_t* placed) {
  for (int32_t i = g_pool.head; i >= 0; i = mcb(i).next) {
    const VIDMEM_MCB& b = mcb(i);
    if ((b.flags & VIDMEM_ALLOCATED) || b.size < size || end_of(b) <= lower) continue;
    uint64_t l = align_up(b.start > lower ? b.start : lower, alignment);
    // Blocks are visited in rising address order, so once the aligned end passes upper, later
    // blocks can only lie higher and the search can stop.
    if (l + size > upper) return false;
    if (l + size <= end_of(b)) {
      take_from_bottom(i, static_cast<uint32_t>(l), size, flags, owner);
      *placed = static_cast<uint32_t>(l);
      return true;
    }
  }
  return false;
}

bool search_top(uint32_t lower, uint32_t upper, uint32_t size, uint32_t alignment, uint32_t flags, int32_t owner,
                uint32_t* placed) {
  for (int32_t i = g_pool.tail; i >= 0; i = mcb(i).prev) {
    const VIDMEM_MCB& b = mcb(i);
    if ((b.flags & VIDMEM_ALLOCATED) || b.size < size) continue;
    uint32_t top = end_of(b) < upper ? end_of(b) : upper;
    // Rounds down from the highest possible end: with top 0x4000000, size 0x1000 and alignment
    // 0x1000, m is 0x3FFF000. Signed 64-bit arithmetic lets m go negative when top is below size,
    // so it fails the lower test instead of wrapping.
    int64_t m = (static_cast<int64_t>(top) - size) & ~static_cast<int64_t>(alignment - 1);
    if (m < static_cast<int64_t>(lower)) return false;
    // The aligned place falls below this block, either through rounding or because the block
    // starts above upper. A lower block may still fit, so the walk goes on.
    if (m < static_cast<int64_t>(b.start)) continue;
    take_from_top(i, static_cast<uint32_t>(m), size, flags, owner);
    *placed = static_cast<uint32_t>(m);
    return true;
  }
  return false;
}

void compute_gui_window() {
  // A start of 0 means not read yet. A nonzero window then stays fixed until a rebuild clears it,
  // even if the register changes.
  if (g_gui_start != 0 || !g_dev || !g_dev->regbase) return;
  // The low byte of the register counts MiB: 48 gives 0x3000000, and with a window size of 4 MiB
  // the end is 0x3400000.
  g_gui_start = (lld_rd32(g_dev->regbase, 0x850) & 0xFFu) << 20;
  g_gui_end = g_pool.gui_window_size + g_gui_start;
}

// One placement attempt of an allocation class in a region.
bool place(uint32_t cls, uint32_t region, uint32_t size, uint32_t alignment, uint32_t flags, int32_t owner,
           uint32_t* placed) {
  bool wide = (flags & VYRHW_VIDMEM_WIDE) != 0;
  bool region1 = region == 1;
  // With a single region, class 1 may use everything below the GUI start instead of stopping at
  // region_boundary.
  bool alone = region1 && g_pool.region_count < 2;
  switch (cls) {
    // Class 2 ignores the region and is the one class bounded by the GUI end. With the window at
    // 48 to 52 MiB, its first 0x1000 bytes aligned to 0x1000 land at 52 MiB - 0x1000.
    case 2: return search_top(0, g_gui_end, size, alignment, flags, owner, placed);
    case 1:
      if (wide || alone) return search_bottom(0, g_gui_start, size, alignment, flags, owner, placed);
      if (region1) return search_bottom(0, g_pool.region_boundary, size, alignment, flags, owner, placed);
      return search_top(g_pool.region_boundary, g_gui_start, size, alignment, flags, owner, placed);
    case 3:
      if (wide) return search_bottom(0, g_pool.total_size, size, alignment, flags, owner, placed);
      if (region1) return search_bottom(0, g_pool.region_boundary, size, alignment, flags, owner, placed);
      return search_top(g_pool.region_boundary, g_pool.total_size, size, alignment, flags, owner, placed);
    default: return false;
  }
}

void* vidmem_alloc(uint32_t* region_word, uint32_t size, uint32_t alignment, uint32_t* offset, uint32_t flags,
                   int32_t owner) {
  if (size == 0) return nullptr;
  // Capping first keeps the rounding below from wrapping to 0: 0xFFFFFFFC + 3 still fits in 32
  // bits.
  if (size > 0xFFFFFFFCu) size = 0xFFFFFFFCu;
  size = (size + 3u) & ~3u;
  if (alignment < 4) alignment = 4;
  if (alignment > 0x80000000u) alignment = 0x80000000u;
  // The address masks in both searches need a power of two. Example: 48 has 26 leading zero bits,
  // so it becomes 1 << 6 = 64.
  if (alignment & (alignment - 1)) alignment = 1u << (32 - __builtin_clz(alignment));  // next power of two
  compute_gui_window();
  for (int c = 0; c < 8; ++c) {
    // Classes are tried from the lowest nibble up, each against all regions before the next: flags
    // 0x31 try class 1, then class 3. Unlike a region nibble, a zero class ends the list. On
    // failure *region_word and *offset keep the caller's values.
    uint32_t cls = (flags >> (4 * c)) & 0xFu;
    if (cls == 0 || c >= 4) break;  // classes live in bits 0..15
    uint32_t regions = *region_word;
    for (int r = 0; r < 8; ++r) {
      uint32_t region = (regions >> (4 * r)) & 0xFu;
      // Every nibble is a candidate; ids outside 1..region_count (0 among
      // them) are passed over, not taken for the end of the word.
      if (region == 0 || region > g_pool.region_count || cls > 3) continue;
      uint32_t placed = 0;
      if (place(cls, region, size, alignment, flags, owner, &placed)) {
        *region_word = region;
        if (offset) *offset = placed;
        return kernel_address(placed);
      }
    }
  }
  lld_print(3, "\n** VidMem Allocation Failed: Not enough memory. **");
  return nullptr;
}

void* vidmem_share(uint32_t offset, int32_t owner) {
  for (int32_t i = g_pool.head; i >= 0; i = mcb(i).next) {
    VIDMEM_MCB& b = mcb(i);
    if (!(b.flags & VIDMEM_ALLOCATED) || b.alloc_offset != offset) continue;
    // An owner holds at most one slot, so sharing twice changes nothing and a single free gives
    // the block up. With all 8 slots taken by others the share is refused.
    if (!lists_owner(b, owner)) {
      int32_t* empty = nullptr;
      for (int32_t& o : b.owners) {
        if (o == -1) {
          empty = &o;
          break;
        }
      }
      if (!empty) return nullptr;
      *empty = owner;
    }
    return kernel_address(offset);
  }
  lld_print(3, "\n** VidMem Share Failed: Address not found **");
  return nullptr;
}

// Merges record b into record a (its predecessor) when both are free.
void merge(int32_t a, int32_t b) {
  // Two allocated neighbours, or an allocated and a free one, stay apart. The lower record
  // survives and the upper returns to the spare list, so a caller may keep the index of a but not
  // of b.
  if (a < 0 || b < 0 || mcb(a).flags != 0 || mcb(b).flags != 0) return;
  mcb(a).size += mcb(b).size;
  mcb(a).next = mcb(b).next;
  if (mcb(b).next >= 0) mcb(mcb(b).next).prev = a;
  else g_pool.tail = a;
  mcb(b).next = g_pool.spare;
  mcb(b).prev = -1;
  g_pool.spare = b;
}

int vidmem_free(uint64_t address, uint64_t base, int32_t owner, bool forced) {
  if (address < base || address >= base + g_pool.total_size) {
    lld_print(3, "\n** VidMem Free Failed: Supplied address is invalid **");
    return 1;
  }
  // Only the distance from base counts, so a caller can pass addresses from its own mapping, and
  // reclaim can pass plain offsets with base 0.
  uint32_t offset = static_cast<uint32_t>(address - base);
  int32_t found = -1;
  for (int32_t i = g_pool.head; i >= 0 && found < 0; i = mcb(i).next) {
    const VIDMEM_MCB& b = mcb(i);
    if (!(b.flags & VIDMEM_ALLOCATED) || b.alloc_offset != offset || !lists_owner(b, owner)) continue;
    // A kept block is skipped for an unforced free, so even its owner then gets the "not found"
    // answer.
    if (!forced && (b.flags & VIDMEM_KEPT)) continue;
    found = i;
  }
  if (found < 0) {
    lld_print(3, "\n** VidMem Free Failed: Address not found **");
    return 1;
  }
  VIDMEM_MCB& b = mcb(found);
  for (int32_t& o : b.owners) {
    if (o == owner) {
      o = -1;
      break;
    }
  }
  if (owner_count(b) > 0) return 0;
  b.flags = 0;
  // The successor goes first, while found is still in the chain. After the second merge found may
  // be a spare record, whose next leads into the spare list.
  merge(found, b.next);
  merge(b.prev, found);
  return 0;
}

// Walks the allocated blocks and frees those `pick` selects; after each
// free the walk resumes from the block before.
template <typename Pick>
void reclaim(int32_t owner, Pick pick) {
  int32_t i = g_pool.head;
  while (i >= 0) {
    VIDMEM_MCB& b = mcb(i);
    if (!(b.flags & VIDMEM_ALLOCATED) || !pick(b)) {
      i = b.next;
      continue;
    }
    // The free may merge this record into its predecessor and retire it, so the index before it is
    // saved as the resume point. Each pass removes the owner from the block, so pick rejects it
    // next time even if sharers remain. A pick must therefore select only blocks an unforced free
    // accepts, or the walk would not end.
    int32_t before = b.prev;
    vidmem_free(b.alloc_offset, 0, owner, false);
    i = before >= 0 ? before : g_pool.head;
  }
}

void process_exit(int32_t owner) {
  reclaim(owner, [owner](const VIDMEM_MCB& b) { return !(b.flags & VIDMEM_KEPT) && lists_owner(b, owner); });
}

void last_client_exit(int32_t owner) {
  int32_t i = g_pool.head;
  while (i >= 0) {
    VIDMEM_MCB& b = mcb(i);
    if (!(b.flags & VIDMEM_ALLOCATED) || lists_owner(b, VIDMEM_KERNEL_OWNER)) {
      i = b.next;
      continue;
    }
    int32_t before = b.prev;
    // Replacing all owners with one makes the single free below release the block whatever its
    // sharers, and forcing it covers kept blocks. Blocks that list the kernel were skipped above.
    for (int32_t& o : b.owners) o = -1;
    b.owners[0] = owner;
    vidmem_free(b.alloc_offset, 0, owner, true);
    i = before >= 0 ? before : g_pool.head;
  }
}

// Makes [start, start + size) of a free block the kernel's block it was
// before a rebuild: the record keeps its start and size exactly, whatever
// the leftovers around it. False when no free block covers it or the spare
// records are used up.
bool carve_kernel_block(const VIDMEM_MCB& kept) {
  const uint32_t end = kept.start + kept.size;
  for (int32_t i = g_pool.head; i >= 0; i = mcb(i).next) {
    const VIDMEM_MCB& f = mcb(i);
    if ((f.flags & VIDMEM_ALLOCATED) || kept.start < f.start || end > end_of(f)) continue;
    // Up to two inserts follow, one for each side, so two spare records are required before
    // anything is changed.
    if (g_pool.spare < 0 || mcb(g_pool.spare).next < 0) return false;
    // Taken before the record is shrunk, because f refers to that same record. Example: a kept
    // block at 4096 of size 1000 leaves free [0, 4096), the block itself, and free space from 5096
    // on.
    const uint32_t f_end = end_of(f);
    int32_t a = i;
    if (kept.start > f.start) {
      mcb(i).size = kept.start - f.start;
      a = insert_after(i, kept.start, f_end - kept.start);
    }
    if (end < f_end) {
      mcb(a).size = kept.size;
      insert_after(a, end, f_end - end);
    }
    VIDMEM_MCB& b = mcb(a);
    b.flags = kept.flags;
    b.alloc_offset = kept.alloc_offset;
    for (int32_t& o : b.owners) o = -1;
    b.owners[0] = VIDMEM_KERNEL_OWNER;
    return true;
  }
  return false;
}

void initialise(const vyrhw_vidmem_op& op) {
  // Only a changed window size, or the first call after VidMemInit, rebuilds the pool. Otherwise
  // the call returns without reading the other fields, and existing blocks survive.
  if (op.e != g_pool.gui_window_size) {
    g_needs_init = 1;
    g_gui_start = g_gui_end = 0;
  }
  if (!g_needs_init) return;
  g_needs_init = 0;
  // A rebuild gives every user block up, but the kernel's blocks (the stream
  // interface's descriptor tables among them, which the chip goes on
  // reading) stay where they are: handed out again, their memory would be
  // written under the engine, and their owner's free would find nothing.
  static VIDMEM_MCB kernel_blocks[VIDMEM_MCB_COUNT];
  // The copies must be taken before pool_forget wipes the table. There is one slot for each pool
  // record, so the array cannot overflow.
  uint32_t kernel_count = 0;
  for (int32_t i = g_pool.head; i >= 0; i = mcb(i).next) {
    if ((mcb(i).flags & VIDMEM_ALLOCATED) && lists_owner(mcb(i), VIDMEM_KERNEL_OWNER))
      kernel_blocks[kernel_count++] = mcb(i);
  }
  pool_forget();
  g_pool.gui_window_size = op.e;
  g_pool.region_count = op.b;
  // The pool never reaches past the video memory the kernel has mapped: a
  // larger total from the caller would hand out addresses outside it.
  uint32_t mapped = g_dev ? g_dev->fb_length : 0;
  g_pool.total_size = mapped != 0 && op.a > mapped ? mapped : op.a;
  g_pool.region_boundary = op.c;
  g_pool.kept_value = op.d;
  VIDMEM_MCB& first = mcb(0);
  first.next = first.prev = -1;
  first.start = first.alloc_offset = 0;
  first.size = g_pool.total_size;
  first.flags = 0;
  for (int32_t& o : first.owners) o = -1;
  g_pool.head = g_pool.tail = 0;
  // Record 0 covers the whole pool; records 1 to 1023 form the spare list through next, with -1 at
  // the end.
  for (int32_t n = 1; n < VIDMEM_MCB_COUNT; ++n) {
    mcb(n).next = n + 1 < VIDMEM_MCB_COUNT ? n + 1 : -1;
    mcb(n).prev = n - 1;
    for (int32_t& o : mcb(n).owners) o = -1;
  }
  g_pool.spare = 1;
  for (uint32_t k = 0; k < kernel_count; ++k) {
    const VIDMEM_MCB& kept = kernel_blocks[k];
    // The 64-bit sum cannot wrap, and passing this test means the 32-bit end computed in
    // carve_kernel_block cannot either.
    if (static_cast<uint64_t>(kept.start) + kept.size <= g_pool.total_size && carve_kernel_block(kept)) continue;
    // Outside the new pool it is handed out to nobody; its free fails.
    lld_print(3, "\n** VidMem Init: kernel block at 0x%lx left out of the pool **",
              static_cast<unsigned long>(kept.alloc_offset));
  }
}

int dump(vyrhw_vidmem_op* op) {
  uint32_t rows = op->b > VYRHW_VIDMEM_MAX_ROWS ? VYRHW_VIDMEM_MAX_ROWS : op->b;
  // The window bounds are set before the early returns, so asking for 0 rows still reports them. A
  // failed copy to the user answers 0 rows.
  op->c = g_gui_start;
  op->d = g_gui_end;
  if (rows == 0) return 0;
  auto* table = static_cast<vyrhw_vidmem_row*>(lld_os_malloc(rows * sizeof(vyrhw_vidmem_row)));
  if (!table) return 0;
  int n = lld_get_mcbs_info(g_dev ? &g_dev->info : nullptr, table, rows);
  if (lld_os_copy_to_user(reinterpret_cast<void*>(static_cast<uintptr_t>(op->a)), table,
                          static_cast<uint32_t>(n) * sizeof(vyrhw_vidmem_row)) != 0)
    n = 0;
  lld_os_free(table);
  return n;
}

// The 128-byte emergency stream: one 32 x 16 MPEG-2 picture between two
// sequence end codes.
// clang-format off
constexpr uint8_t kStrmSeg[128] = {
    0x00, 0x00, 0x01, 0xB7, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x87, 0x00, 0x00, 0x00, 0x00, 0x01,
    0xB3, 0x02, 0x00, 0x10, 0x35, 0x2B, 0xF2, 0x2F, 0x40, 0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB8, 0x00, 0x09, 0x61, 0x80, 0x00, 0x00, 0x01, 0x00, 0x70,
    0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80, 0x00, 0x00, 0x01, 0x01,
    0x43, 0x8D, 0x46, 0xA3, 0x51, 0xA1, 0x9A, 0x19, 0xAE, 0x35, 0x1A, 0x8D, 0x46, 0x86, 0x68, 0x66,
    0x80, 0x00, 0x00, 0x01, 0xB7};
// clang-format on
static_assert(kStrmSeg[84] == 0xB7 && kStrmSeg[85] == 0x00, "85 stream bytes, then 43 zeros");

int post_vdc_buffer(tag_HKD_DEVICE_INFO* info, uint32_t offset, const uint8_t* bytes, uint32_t word) {
  if (offset == 0) return 0;
  uint8_t* base = kernel_base();
  uint32_t length = g_dev ? g_dev->fb_length : 0;
  // Testing offset > length first keeps the subtraction from wrapping. With 0x4000000 bytes
  // mapped, the last accepted offset is 0x3FFFF80.
  if (!base || offset > length || length - offset < sizeof kStrmSeg) return 0;  // outside video memory
  for (uint32_t i = 0; i < sizeof kStrmSeg; ++i) base[offset + i] = bytes ? bytes[i] : 0;
  // Orders the buffer writes before the message that passes on their offset, so the new contents
  // are in place first.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  uint32_t payload = offset;
  lld_frame_ops()->put_message(info, word, &payload);
  return 0;
}

}  // namespace

void VidMemInit(vyr_device* dev) {
  g_dev = dev;
  g_needs_init = 1;
  pool_forget();
}

void VidMemProcessExit(hk_file* client, int last_client) {
  if (last_client) last_client_exit(owner_of(client));
  else process_exit(owner_of(client));
}

// The return value is always 0; the outcome is in op->result. There 0 means failure for ALLOC and
// SHARE, which answer the low 32 bits of a kernel address, but success for FREE.
int VidMemOperation(vyrhw_vidmem_op* op) {
  switch (op->op) {
    case VYRHW_VIDMEM_INIT:
      initialise(*op);
      op->result = 0;
      break;
    case VYRHW_VIDMEM_EXIT:
      process_exit(current_owner());
      op->result = 0;
      break;
    case VYRHW_VIDMEM_ALLOC: {
      uint32_t region = op->a;
      uint32_t offset = op->d;
      void* k = vidmem_alloc(&region, op->b, op->c, &offset, op->e, current_owner());
      op->a = region;
      op->d = offset;
      op->result = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k));
      break;
    }
    case VYRHW_VIDMEM_SHARE:
      op->result = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vidmem_share(op->a, current_owner())));
      break;
    case VYRHW_VIDMEM_FREE:
      op->result = static_cast<uint32_t>(vidmem_free(op->a, op->b, current_owner(), false));
      break;
    case VYRHW_VIDMEM_DUMP: op->result = static_cast<uint32_t>(dump(op)); break;
    default: op->result = 1; break;
  }
  return 0;
}

void* lld_video_mem_alloc(tag_HKD_DEVICE_INFO*, uint32_t* region, uint32_t size, uint32_t alignment, uint32_t* offset,
                          uint32_t flags) {
  return vidmem_alloc(region, size, alignment, offset, flags, VIDMEM_KERNEL_OWNER);
}

int lld_video_mem_free(tag_HKD_DEVICE_INFO*, void* address) {
  uint8_t* base = kernel_base();
  if (!base) return 1;
  // Forced, so the kernel can free blocks it allocated with the keep flag, which an ordinary free
  // refuses.
  return vidmem_free(reinterpret_cast<uintptr_t>(address), reinterpret_cast<uintptr_t>(base), VIDMEM_KERNEL_OWNER,
                     true);
}

void* lld_video_mem_share(tag_HKD_DEVICE_INFO*, uint32_t offset) { return vidmem_share(offset, VIDMEM_KERNEL_OWNER); }

int lld_get_mcbs_info(tag_HKD_DEVICE_INFO*, vyrhw_vidmem_row* rows, uint32_t max_rows) {
  int n = 0;
  for (int32_t i = g_pool.head; i >= 0 && static_cast<uint32_t>(n) < max_rows; i = mcb(i).next) {
    const VIDMEM_MCB& b = mcb(i);
    vyrhw_vidmem_row& row = rows[n++];
    bool allocated = (b.flags & VIDMEM_ALLOCATED) != 0;
    row.start = b.start | (allocated ? 0x80000000u : 0u);
    // The owner count goes into the top four bits, which hold the maximum of 8. One owner and 1000
    // bytes give 0x100003E8.
    row.size = b.size | (allocated ? static_cast<uint32_t>(owner_count(b)) << 28 : 0u);
    row.alloc_offset = b.alloc_offset;
  }
  return n;
}

int lld_vdc_emergency_buff(tag_HKD_DEVICE_INFO* info, uint32_t offset) {
  return post_vdc_buffer(info, offset, kStrmSeg, 0x82A005E1);
}

int lld_vdc_inputflush_buff(tag_HKD_DEVICE_INFO* info, uint32_t offset) {
  // With no source bytes, post_vdc_buffer clears the 128 bytes at offset before posting.
  return post_vdc_buffer(info, offset, nullptr, 0x82A00601);
}

const VIDMEM_POOL* lld_vidmem_pool() { return &g_pool; }
