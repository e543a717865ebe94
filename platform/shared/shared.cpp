#include "platform/shared/shared.h"

#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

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
  pid_t owner;  // whose kernel code allocated it, 0: none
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

// Priority-inheriting as well: the kernel then hands a released lock to its
// first waiter (by priority, then in the order they came), which owns it
// before it runs again, so no waiter is passed over by threads that come
// later, and a waiter that dies on its way back holds the lock as any
// owner does (its death is the next owner's EOWNERDEAD).
void mutex_init(pthread_mutex_t* m) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
  pthread_mutex_init(m, &a);
  pthread_mutexattr_destroy(&a);
}

namespace {

// How often a taken lock is tried again before the thread sleeps on it
// (about 300 pauses: a few microseconds). Only a holder on another
// processor can let it go meanwhile: a process held to one processor
// looks no more.
constexpr int kLockLooks = 300;

int lock_looks() {
  static const int looks = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1 ? kLockLooks : 0;
  }();
  return looks;
}

timespec mono_at(uint64_t ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(ns % 1000000000ull);
  return ts;
}

}  // namespace

bool mutex_lock(pthread_mutex_t* m) {
  // The host layers hold their locks for a few microseconds at a time, so a
  // lock found taken is looked at again for about as long before the thread
  // sleeps in the kernel: a sleep costs both threads a system call and a
  // hand-off, several times more than the wait. A lock released to a waiter
  // that already sleeps is that waiter's (the kernel hands it over), so a
  // look can never take it past one.
  int r = EBUSY;
  const int looks = lock_looks();
  for (int look = 0; look < looks && r == EBUSY; ++look) {
    if (look > 0) __builtin_ia32_pause();
    r = pthread_mutex_trylock(m);
  }
  while (r != 0 && r != EOWNERDEAD) {
    r = pthread_mutex_lock(m);
    if (r != EAGAIN && r != EINTR) break;
  }
  if (r != EOWNERDEAD) return false;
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

void wake_init(sem_t* w) { sem_init(w, 1, 0); }

void wake_give(sem_t* w) { sem_post(w); }

// A wait may be where a thread is cancelled, which unwinds this frame
// without its epilogue: it keeps no poisoned stack redzones behind for the
// sanitizer to find later.
__attribute__((no_sanitize("address"))) bool wake_wait(sem_t* w, uint64_t deadline_mono_ns) {
  Rest rest;
  timespec ts = mono_at(deadline_mono_ns);
  int r;
  do {
    r = sem_clockwait(w, CLOCK_MONOTONIC, &ts);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

namespace {
std::atomic<bool> g_nice_refused{false};  // kernel-shared: one line for the whole machine
}  // namespace

bool set_thread_nice(pid_t tid, int nice) {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid != 0 ? tid : gettid()), nice) == 0) return true;
  const int e = errno;
  if (!g_nice_refused.exchange(true)) {
    std::fprintf(stderr, "host: the set's threads keep the host's own priority (setpriority: %s)\n", std::strerror(e));
  }
  return false;
}

bool host_refused_nice() { return g_nice_refused.load(); }

std::thread* start_running_thread(void (*body)()) {
  sem_t running;
  sem_init(&running, 0, 0);
  auto* t = new std::thread([body, &running] {
    set_thread_nice(0, kMachineNice);
    sem_post(&running);
    thread_started();
    body();
    thread_ended();
  });
  while (sem_wait(&running) != 0 && errno == EINTR) {
  }
  sem_destroy(&running);
  return t;
}

void cond_init(pthread_cond_t* c) {
  pthread_condattr_t a;
  pthread_condattr_init(&a);
  pthread_condattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
  pthread_cond_init(c, &a);
  pthread_condattr_destroy(&a);
}

bool cond_wait(pthread_cond_t* c, pthread_mutex_t* m, uint64_t deadline_mono_ns) {
  int r;
  bool relock = false;
  {
    Rest rest;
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
      r = 0;
    }
    if (!rest.end_unless_forking()) {
      pthread_mutex_unlock(m);
      relock = true;
    }
  }  // a rest not ended yet waits here for the fork, without the lock
  if (relock) mutex_lock(m);
  return r != ETIMEDOUT;
}

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

namespace {

thread_local pid_t t_self_pid = 0;

void forget_self_pid() { t_self_pid = 0; }

// Registered when the program starts, before anything is shared: forked
// children inherit the handler.
[[maybe_unused]] const int g_self_pid_handler = pthread_atfork(nullptr, nullptr, forget_self_pid);

}  // namespace

pid_t self_pid() {
  if (t_self_pid == 0) t_self_pid = getpid();
  return t_self_pid;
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
  g_arena_head->owner = 0;
  g_arena_head->next = nullptr;
  add_kernel_range(p, size);
  return 0;
}

void* arena_alloc(size_t size, pid_t owner) {
  if (!g_arena || size == 0 || size > g_arena_size) return nullptr;
  uint32_t need = static_cast<uint32_t>((size + 15) & ~size_t{15});
  MutexGuard guard(&g_arena_lock, arena_rebuild);
  for (Block* b = g_arena_head; b; b = b->next) {
    if (b->used || b->size < need) continue;
    if (b->size >= need + sizeof(Block) + 16) {
      // The rest is complete before the link to it publishes it.
      Block* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(b + 1) + need);
      rest->size = b->size - need - static_cast<uint32_t>(sizeof(Block));
      rest->used = 0;
      rest->owner = 0;
      rest->next = b->next;
      b->next = rest;
      b->size = need;
    }
    b->owner = owner;
    b->used = 1;
    g_arena_in_use += b->size;
    // Nothing of an earlier holder's: the kernel's scans for references
    // read every word of a block in use, those its owner never wrote too.
    std::memset(b + 1, 0, b->size);
    return b + 1;
  }
  return nullptr;
}

namespace {

void free_locked(Block* target) {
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

}  // namespace

void arena_free(void* p) {
  if (!p || !g_arena) return;
  MutexGuard guard(&g_arena_lock, arena_rebuild);
  free_locked(static_cast<Block*>(p) - 1);
}

size_t arena_bytes_in_use() {
  if (!g_arena) return 0;
  MutexGuard guard(&g_arena_lock, arena_rebuild);
  return g_arena_in_use;
}

namespace {

// Calls `word(w)` for every aligned word of [begin, end) but the ignored
// range. Reads across the padding between globals, so without the
// sanitizer's view of bounds.
template <typename F>
__attribute__((no_sanitize("address"))) void for_each_word(const char* begin, const char* end, uintptr_t ignore_begin,
                                                           uintptr_t ignore_end, F word) {
  uintptr_t at = (reinterpret_cast<uintptr_t>(begin) + 3) & ~uintptr_t{3};
  for (; at + 4 <= reinterpret_cast<uintptr_t>(end); at += 4) {
    if (at >= ignore_begin && at < ignore_end) continue;
    uint32_t w = *reinterpret_cast<const volatile uint32_t*>(at);
    if (w) word(static_cast<uintptr_t>(w));
  }
}

template <typename F>
void for_each_block(F f) {
  for (Block* b = g_arena_head; g_arena && b; b = b->next) f(b);
}

const char* payload(const Block* b) { return reinterpret_cast<const char*>(b + 1); }

}  // namespace

size_t arena_reclaim(bool (*owner_gone)(pid_t)) {
  if (!g_arena || !owner_gone) return 0;
  // The owners, asked outside the lock (the question may be slow).
  std::vector<pid_t> owners;
  {
    MutexGuard guard(&g_arena_lock, arena_rebuild);
    for_each_block([&](Block* b) {
      if (b->used && b->owner > 0 && std::find(owners.begin(), owners.end(), b->owner) == owners.end())
        owners.push_back(b->owner);
    });
  }
  std::vector<pid_t> gone;
  for (pid_t pid : owners) {
    if (owner_gone(pid)) gone.push_back(pid);
  }
  if (gone.empty()) return 0;
  MutexGuard guard(&g_arena_lock, arena_rebuild);
  // Candidates, in address order; each is kept once something refers to it.
  std::vector<Block*> candidates;
  for_each_block([&](Block* b) {
    if (b->used && std::find(gone.begin(), gone.end(), b->owner) != gone.end()) candidates.push_back(b);
  });
  if (candidates.empty()) return 0;
  std::vector<char> kept(candidates.size(), 0);
  std::vector<size_t> to_scan;
  uintptr_t arena_begin = reinterpret_cast<uintptr_t>(g_arena);
  uintptr_t arena_end = arena_begin + g_arena_size;
  auto refer = [&](uintptr_t w) {
    if (w < arena_begin || w >= arena_end) return;
    auto it = std::upper_bound(candidates.begin(), candidates.end(), w,
                               [](uintptr_t v, const Block* b) { return v < reinterpret_cast<uintptr_t>(payload(b)); });
    if (it == candidates.begin()) return;
    --it;
    size_t i = static_cast<size_t>(it - candidates.begin());
    if (kept[i] || w >= reinterpret_cast<uintptr_t>(payload(*it)) + (*it)->size) return;
    kept[i] = 1;
    to_scan.push_back(i);
  };
  for_each_word(__hwk_shared_start, __hwk_shared_end, 0, 0, refer);
  for_each_block([&](Block* b) {
    if (b->used && !std::binary_search(candidates.begin(), candidates.end(), b))
      for_each_word(payload(b), payload(b) + b->size, 0, 0, refer);
  });
  while (!to_scan.empty()) {
    const Block* b = candidates[to_scan.back()];
    to_scan.pop_back();
    for_each_word(payload(b), payload(b) + b->size, 0, 0, refer);
  }
  size_t freed = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (kept[i]) continue;
    freed += candidates[i]->size;
    free_locked(candidates[i]);
  }
  return freed;
}

void find_referenced(const RefRange* ranges, int count, bool* referenced, const void* ignore, size_t ignore_len) {
  for (int i = 0; i < count; ++i) referenced[i] = false;
  auto refer = [&](uintptr_t w) {
    for (int i = 0; i < count; ++i) {
      const RefRange& r = ranges[i];
      if ((w >= r.begin && w < r.end) || (w >= r.number_begin && w < r.number_end)) referenced[i] = true;
    }
  };
  uintptr_t skip = reinterpret_cast<uintptr_t>(ignore);
  for_each_word(__hwk_shared_start, __hwk_shared_end, skip, skip + ignore_len, refer);
  if (!g_arena) return;
  MutexGuard guard(&g_arena_lock, arena_rebuild);
  for_each_block([&](Block* b) {
    if (b->used) for_each_word(payload(b), payload(b) + b->size, skip, skip + ignore_len, refer);
  });
}

}  // namespace hs
