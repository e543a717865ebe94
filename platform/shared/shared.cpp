#include "platform/shared/shared.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern "C" {
extern char __hwk_shared_start[];
extern char __hwk_shared_end[];
}

namespace hs {
namespace {

constexpr int kMaxKernelRanges = 32;
struct KernelRange {
  uintptr_t begin;
  uintptr_t end;
};

// These live in the shared section themselves, so every process sees the
// same table once it is shared.
bool g_shared = false;
KernelRange g_ranges[kMaxKernelRanges];
int g_range_count = 0;

// Copies bytes without the sanitizer's view of object bounds: the kernel data
// section is copied page by page, across the padding between globals.
__attribute__((no_sanitize("address"))) void raw_copy(char* dst, const char* src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    reinterpret_cast<volatile char*>(dst)[i] = reinterpret_cast<const volatile char*>(src)[i];
  }
}

// Arena block header. Blocks are kept in address order; free ones coalesce.
struct Block {
  uint32_t size;  // bytes of payload
  uint32_t used;
  Block* next;
  uint32_t pad;
};
static_assert(sizeof(Block) == 16);

char* g_arena = nullptr;
size_t g_arena_size = 0;
size_t g_arena_in_use = 0;
Block* g_arena_head = nullptr;
pthread_mutex_t g_arena_lock;

}  // namespace

int share_kernel_globals() {
  if (g_shared) return 0;
  char* begin = __hwk_shared_start;
  size_t len = static_cast<size_t>(__hwk_shared_end - __hwk_shared_start);
  if (len == 0) return 0;
  void* tmp = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (tmp == MAP_FAILED) return -errno;
  raw_copy(static_cast<char*>(tmp), begin, len);
  void* r = mremap(tmp, len, len, MREMAP_MAYMOVE | MREMAP_FIXED, begin);
  if (r == MAP_FAILED) {
    int e = errno;
    munmap(tmp, len);
    return -e;
  }
  g_shared = true;
  add_kernel_range(begin, len);
  return 0;
}

bool kernel_globals_shared() { return g_shared; }

void add_kernel_range(const void* p, size_t len) {
  if (g_range_count >= kMaxKernelRanges || len == 0) return;
  uintptr_t b = reinterpret_cast<uintptr_t>(p);
  g_ranges[g_range_count++] = {b, b + len};
}

void remove_kernel_range(const void* p) {
  uintptr_t b = reinterpret_cast<uintptr_t>(p);
  for (int i = 0; i < g_range_count; ++i) {
    if (g_ranges[i].begin != b) continue;
    g_ranges[i] = g_ranges[--g_range_count];
    return;
  }
}

bool in_kernel_memory(const void* p, size_t len) {
  uintptr_t b = reinterpret_cast<uintptr_t>(p);
  uintptr_t e = b + len;
  if (e < b) return true;  // wraps the address space
  for (int i = 0; i < g_range_count; ++i) {
    if (b < g_ranges[i].end && e > g_ranges[i].begin) return true;
  }
  return false;
}

void* map_shared(size_t len) {
  void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void unmap(void* p, size_t len) {
  if (p) munmap(p, len);
}

int memory_file(const char* name, size_t size) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void mutex_init(pthread_mutex_t* m) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(m, &a);
  pthread_mutexattr_destroy(&a);
}

bool mutex_lock(pthread_mutex_t* m) {
  if (pthread_mutex_lock(m) != EOWNERDEAD) return false;
  pthread_mutex_consistent(m);
  return true;
}

bool mutex_trylock(pthread_mutex_t* m) {
  int r = pthread_mutex_trylock(m);
  if (r == EOWNERDEAD) {
    pthread_mutex_consistent(m);
    return true;
  }
  return r == 0;
}

void mutex_unlock(pthread_mutex_t* m) { pthread_mutex_unlock(m); }

void cond_init(pthread_cond_t* c) {
  pthread_condattr_t a;
  pthread_condattr_init(&a);
  pthread_condattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
  pthread_cond_init(c, &a);
  pthread_condattr_destroy(&a);
}

// A wait may be where a thread is cancelled, which unwinds this frame
// without its epilogue: it keeps no poisoned stack redzones behind for the
// sanitizer to find later.
__attribute__((no_sanitize("address"))) bool cond_wait(pthread_cond_t* c, pthread_mutex_t* m,
                                                       uint64_t deadline_mono_ns, bool* owner_died) {
  int r;
  if (deadline_mono_ns == 0) {
    r = pthread_cond_wait(c, m);
  } else {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline_mono_ns / 1000000000ull);
    ts.tv_nsec = static_cast<long>(deadline_mono_ns % 1000000000ull);
    r = pthread_cond_timedwait(c, m, &ts);
  }
  if (r == EOWNERDEAD) {
    pthread_mutex_consistent(m);
    if (owner_died) *owner_died = true;
    r = 0;
  }
  return r != ETIMEDOUT;
}

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

namespace {

// Repairs the block list after a process died holding the arena's lock.
// Every change to the list publishes a block with one word-sized store and
// sizes follow from the links, so the list is sound once each size is
// taken from the distance to the next block and free neighbours are merged.
void arena_rebuild() {
  char* arena_end = g_arena + g_arena_size;
  size_t in_use = 0;
  for (Block* b = g_arena_head; b; b = b->next) {
    char* payload = reinterpret_cast<char*>(b + 1);
    b->size = static_cast<uint32_t>((b->next ? reinterpret_cast<char*>(b->next) : arena_end) - payload);
    while (!b->used && b->next && !b->next->used) {
      Block* n = b->next;
      b->next = n->next;
      b->size = static_cast<uint32_t>((b->next ? reinterpret_cast<char*>(b->next) : arena_end) - payload);
    }
    if (b->used) in_use += b->size;
  }
  g_arena_in_use = in_use;
}

class ArenaGuard {
 public:
  ArenaGuard() {
    if (mutex_lock(&g_arena_lock)) arena_rebuild();
  }
  ~ArenaGuard() { mutex_unlock(&g_arena_lock); }
  ArenaGuard(const ArenaGuard&) = delete;
  ArenaGuard& operator=(const ArenaGuard&) = delete;
};

}  // namespace

int arena_init(size_t size) {
  if (g_arena) return 0;
  void* p = map_shared(size);
  if (!p) return -ENOMEM;
  g_arena = static_cast<char*>(p);
  g_arena_size = size;
  mutex_init(&g_arena_lock);
  g_arena_head = reinterpret_cast<Block*>(g_arena);
  g_arena_head->size = static_cast<uint32_t>(size - sizeof(Block));
  g_arena_head->used = 0;
  g_arena_head->next = nullptr;
  add_kernel_range(p, size);
  return 0;
}

void* arena_alloc(size_t size) {
  if (!g_arena || size == 0 || size > g_arena_size) return nullptr;
  uint32_t need = static_cast<uint32_t>((size + 15) & ~size_t{15});
  ArenaGuard guard;
  for (Block* b = g_arena_head; b; b = b->next) {
    if (b->used || b->size < need) continue;
    if (b->size >= need + sizeof(Block) + 16) {
      // The rest is complete before the link to it publishes it.
      Block* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(b + 1) + need);
      rest->size = b->size - need - static_cast<uint32_t>(sizeof(Block));
      rest->used = 0;
      rest->next = b->next;
      b->next = rest;
      b->size = need;
    }
    b->used = 1;
    g_arena_in_use += b->size;
    return b + 1;
  }
  return nullptr;
}

void arena_free(void* p) {
  if (!p || !g_arena) return;
  ArenaGuard guard;
  Block* target = static_cast<Block*>(p) - 1;
  Block* prev = nullptr;
  for (Block* b = g_arena_head; b; prev = b, b = b->next) {
    if (b != target) continue;
    if (!b->used) return;  // double free: ignore
    b->used = 0;
    g_arena_in_use -= b->size;
    if (b->next && !b->next->used) {
      b->size += b->next->size + static_cast<uint32_t>(sizeof(Block));
      b->next = b->next->next;
    }
    if (prev && !prev->used) {
      prev->size += b->size + static_cast<uint32_t>(sizeof(Block));
      prev->next = b->next;
    }
    return;
  }
}

size_t arena_bytes_in_use() {
  if (!g_arena) return 0;
  ArenaGuard guard;
  return g_arena_in_use;
}

namespace {

struct Range {
  uintptr_t begin, end;
};

bool piece_hit(const HeldPiece& h, const Range& block, uintptr_t w) {
  if (h.block && w >= block.begin && w < block.end) return true;
  if (w >= h.begin && w < h.end) return true;
  return w >= h.number_begin && w < h.number_end;
}

// Marks the pieces that a word of [begin, end) refers to. Reads across the
// padding between globals, so without the sanitizer's view of bounds.
__attribute__((no_sanitize("address"))) bool scan_words(const char* begin, const char* end, const HeldPiece* pieces,
                                                         const Range* blocks, int count, bool* referenced,
                                                         const Range& ignore) {
  bool changed = false;
  uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + 3) & ~uintptr_t{3};
  for (uintptr_t at = b; at + 4 <= reinterpret_cast<uintptr_t>(end); at += 4) {
    if (at >= ignore.begin && at < ignore.end) {
      at = ((ignore.end + 3) & ~uintptr_t{3}) - 4;
      continue;
    }
    uintptr_t w = *reinterpret_cast<const volatile uint32_t*>(at);
    if (w == 0) continue;
    for (int i = 0; i < count; ++i) {
      if (!referenced[i] && piece_hit(pieces[i], blocks[i], w)) {
        referenced[i] = true;
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

void find_referenced(HeldPiece* pieces, int count, bool* referenced, const void* ignore, size_t ignore_len) {
  constexpr int kMaxPieces = 64;
  if (count > kMaxPieces) count = kMaxPieces;
  Range blocks[kMaxPieces] = {};
  for (int i = 0; i < count; ++i) referenced[i] = false;
  Range skip = {reinterpret_cast<uintptr_t>(ignore), reinterpret_cast<uintptr_t>(ignore) + ignore_len};
  ArenaGuard guard;
  // Blocks that are pieces count as roots only once something refers to them.
  auto piece_of = [&](const Block* b) {
    for (int i = 0; i < count; ++i) {
      if (pieces[i].block == b + 1) return i;
    }
    return -1;
  };
  for (int i = 0; i < count; ++i) {
    const Block* b = pieces[i].block ? static_cast<const Block*>(pieces[i].block) - 1 : nullptr;
    if (b && b->used) blocks[i] = {reinterpret_cast<uintptr_t>(b + 1), reinterpret_cast<uintptr_t>(b + 1) + b->size};
  }
  scan_words(__hwk_shared_start, __hwk_shared_end, pieces, blocks, count, referenced, skip);
  for (const Block* b = g_arena_head; g_arena && b; b = b->next) {
    if (!b->used || piece_of(b) >= 0) continue;
    const char* payload = reinterpret_cast<const char*>(b + 1);
    scan_words(payload, payload + b->size, pieces, blocks, count, referenced, skip);
  }
  // What a referenced piece refers to is referenced too.
  bool scanned[kMaxPieces] = {};
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < count; ++i) {
      if (!referenced[i] || scanned[i] || blocks[i].begin == 0) continue;
      scanned[i] = true;
      changed = true;
      scan_words(reinterpret_cast<const char*>(blocks[i].begin), reinterpret_cast<const char*>(blocks[i].end), pieces,
                 blocks, count, referenced, skip);
    }
  }
}

}  // namespace hs
