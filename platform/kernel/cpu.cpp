// The CPU lock, the interrupt-enable state, interrupt lines, tasklets,
// sleeping, signals and time.
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/shared/shared.h"

namespace {

constexpr uint32_t kQueueMagic = 0x77711100;
constexpr int kMaxHandlers = 4;
constexpr int kMaxTasklets = 64;
constexpr int kMaxSleepers = 256;
constexpr int kMaxSignals = 64;
constexpr int kMaxHeld = 64;
constexpr uint64_t kJiffyNs = 1000000000ull / HK_HZ;

struct IrqAction {
  hk_irq_handler_t handler;
  unsigned long flags;
  void* dev_id;
  char name[16];
};

struct IrqLine {
  IrqAction actions[kMaxHandlers];
  int count;
  uint32_t served;
};

// How a sleeper was woken.
enum : int { kNotWoken = 0, kWokenInterruptible = 1, kWokenAny = 2 };

// A sleeper is filled in completely before `in_use` publishes it, and every
// queue's `sleepers` is recounted from this table whenever a sleeper comes or
// goes, so that a process dying at any point leaves at most the one queue it
// was changing (`g_queue_in_change`) to recount.
struct Sleeper {
  int in_use;
  hk_wait_queue_head* queue;
  pid_t pid;
  int interruptible;
  int woken;
  uint64_t seq;
  uint64_t deadline;    // clock ns, UINT64_MAX: none
  int expired;          // its deadline's wake-up has been given
  uint64_t woken_mono;  // when it was woken or its deadline's wake-up given (host monotonic ns)
  sem_t wake;           // given by every wake-up, signal and time-out
};

struct SignalEntry {
  pid_t pid;
  int pending;
};

// Kernel state: in the shared section, one for every process.
bool g_running = false;
pthread_mutex_t g_cpu;
uint32_t g_status = HK_ST_IE;
int g_in_irq = 0;
uint32_t g_pending[HK_NR_IRQS / 32];
IrqLine g_lines[HK_NR_IRQS];
hk_tasklet* g_tasklets[kMaxTasklets];
int g_tasklet_count = 0;
int g_running_tasklets = 0;
hk_tasklet* g_current_tasklet = nullptr;  // taken off the queue to run
Sleeper g_sleepers[kMaxSleepers];
// One past the highest place a sleeper has taken since the machine started:
// the scans stop there (it only grows, so a scan never misses a sleeper).
int g_sleeper_top = 0;

struct SleeperRange {
  Sleeper* first;
  Sleeper* last;
  Sleeper* begin() const { return first; }
  Sleeper* end() const { return last; }
};
// The places sleepers have taken.
SleeperRange taken_places() {
  int top = __atomic_load_n(&g_sleeper_top, __ATOMIC_ACQUIRE);
  return {g_sleepers, g_sleepers + top};
}
uint64_t g_sleep_seq = 0;
hk_wait_queue_head* g_queue_in_change = nullptr;
SignalEntry g_signals[kMaxSignals];
// Signals posted since the machine started: none, and no process has one
// pending (the look at every return from an ioctl stops there).
int g_signal_posts = 0;
// Given when a woken sleeper (or one whose deadline's wake-up was given)
// leaves its queue.
sem_t g_woken_left;
// Work handed to a thread that was not asleep for it (hk_work_handed), a
// place each (`what` null: free); g_woken_left is given too when one is
// taken.
struct Handed {
  const void* what;
  uint64_t since_mono;  // when it was handed (host monotonic ns)
};
constexpr int kMaxHanded = 32;
Handed g_handed[kMaxHanded];
int g_handed_count = 0;  // places in use: the clock's looks skip the table while none is
std::atomic<int> g_watcher_stop{0};
pid_t g_kernel_pid = 0;
// The time of day follows the platform clock (manual in tests): it is the
// clock's microseconds plus this offset, which power-on takes from the
// host's wall clock and a setting of the time replaces.
int64_t g_time_offset_us = 0;
uint32_t g_recoveries = 0;
pid_t g_cpu_holder = 0;  // the process whose thread holds the CPU (or held it last)

// Pages that the thread holding the CPU allocated since it last gave the
// CPU up: if its process dies before it gives the CPU up, the pages nothing
// in the kernel refers to are freed (the process had them in hand).
hs::RefRange g_held[kMaxHeld];
int g_held_count = 0;

// The processes with threads inside the kernel. A process ends only once
// its threads have left the kernel, as a kernel finishes a call before the
// thread that made it goes: a thread that died holding a driver's lock would
// leave the lock taken for ever. The threads of an ending process that come
// into the kernel afterwards never leave it.
struct Task {
  pid_t pid;
  int inside;    // threads inside the kernel, asleep there included
  pid_t ending;  // the thread ending the process (0: none)
};
constexpr int kMaxTasks = 32;
Task g_tasks[kMaxTasks];

// Per thread of each process.
thread_local int t_depth = 0;
thread_local int t_cancel_state = PTHREAD_CANCEL_ENABLE;  // the thread's own, outside the kernel

// Wake-ups given while this thread holds the CPU go out once it gives the
// CPU up: a woken thread's first step is to take the CPU, which would find
// it still held and wait for it (a sleep and a hand-off more for both). A
// wake-up lost with a holder that dies in between costs its sleeper no more
// than its bounded wait.
constexpr int kMaxDeferredWakes = 32;
thread_local sem_t* t_deferred_wakes[kMaxDeferredWakes];
thread_local int t_deferred_count = 0;

void give_wake(sem_t* w) {
  if (t_depth > 0) {
    for (int i = 0; i < t_deferred_count; ++i) {
      if (t_deferred_wakes[i] == w) return;  // one wake-up wakes it
    }
    if (t_deferred_count < kMaxDeferredWakes) {
      t_deferred_wakes[t_deferred_count++] = w;
      return;
    }
  }
  hs::wake_give(w);
}

void give_deferred_wakes() {
  const int n = t_deferred_count;
  t_deferred_count = 0;
  for (int i = 0; i < n; ++i) hs::wake_give(t_deferred_wakes[i]);
}

std::thread* g_watcher = nullptr;  // owned by the process that started the kernel

// The machine's processes, for the watcher that reaps the dead ones: each process forked while the kernel runs
// enters itself here and kicks the watcher through an event descriptor every process inherits; the watcher waits on
// a process descriptor of each (readable when the process ends) and on the kick, so that it wakes only when a process
// comes or goes. Kernel-shared.
constexpr int kMaxMembers = 128;
pid_t g_members[kMaxMembers];
int g_kick_fd = -1;
int g_watcher_mode = 0;  // what the watcher does now (HkReaperMode)

// A forked child of a running machine: enters itself and kicks the watcher.
void enter_forked_child() {
  if (!g_running || g_kick_fd < 0 || !hs::kernel_globals_shared()) return;
  const pid_t self = getpid();
  for (pid_t& m : g_members) {
    pid_t free_slot = 0;
    if (__atomic_compare_exchange_n(&m, &free_slot, self, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) break;
  }
  // A full table is seen by the watcher, which then looks at the processes in turns instead.
  const uint64_t one = 1;
  (void)!::write(g_kick_fd, &one, sizeof one);
}

[[maybe_unused]] const int g_fork_handler = pthread_atfork(nullptr, nullptr, enter_forked_child);

bool any_pending() {
  for (uint32_t& w : g_pending) {
    if (__atomic_load_n(&w, __ATOMIC_ACQUIRE)) return true;
  }
  return false;
}

void run_tasklets() {
  if (g_running_tasklets) return;
  g_running_tasklets = 1;
  while (g_tasklet_count > 0) {
    hk_tasklet* t = g_tasklets[0];
    g_current_tasklet = t;
    std::memmove(&g_tasklets[0], &g_tasklets[1], sizeof(g_tasklets[0]) * static_cast<size_t>(g_tasklet_count - 1));
    --g_tasklet_count;
    t->scheduled = 0;
    if (!t->disabled && t->func) t->func(t->data);
    g_current_tasklet = nullptr;
  }
  g_running_tasklets = 0;
}

// Serves pending lines. Called with the CPU held and interrupts on.
void deliver_pending() {
  if (g_in_irq || !(g_status & HK_ST_IE)) return;
  while (any_pending() && (g_status & HK_ST_IE)) {
    // In order of the line's number, the next pending one found from its
    // word's bits (a line raised meanwhile below it waits for the next round).
    for (int irq = 0; irq < HK_NR_IRQS; ++irq) {
      uint32_t* w = &g_pending[irq / 32];
      const uint32_t later = __atomic_load_n(w, __ATOMIC_ACQUIRE) & (~0u << (irq % 32));
      if (!later) {
        irq |= 31;  // none in the rest of this word
        continue;
      }
      irq = (irq & ~31) + __builtin_ctz(later);
      uint32_t bit = 1u << (irq % 32);
      __atomic_fetch_and(w, ~bit, __ATOMIC_ACQ_REL);
      IrqLine& line = g_lines[irq];
      if (line.count == 0) continue;  // nobody listens: dropped
      uint32_t saved = g_status;
      g_status &= ~HK_ST_IE;
      ++g_in_irq;
      ++line.served;
      for (int i = 0; i < line.count; ++i) line.actions[i].handler(irq, line.actions[i].dev_id);
      --g_in_irq;
      g_status = saved;
    }
  }
  run_tasklets();
}

void chip_raise(int irq) {
  if (irq < 0 || irq >= HK_NR_IRQS) return;
  __atomic_fetch_or(&g_pending[irq / 32], 1u << (irq % 32), __ATOMIC_ACQ_REL);
}

void chip_kick() {
  if (!g_running) return;
  if (t_depth > 0) {
    deliver_pending();
    return;
  }
  hk_cpu_enter();
  hk_cpu_exit();  // exit serves what is pending
}

// ---- Wait queues: the sleeper table is the truth ----

uint32_t recount(hk_wait_queue_head* q) {
  uint32_t n = 0;
  for (const Sleeper& s : taken_places()) n += s.in_use && s.queue == q ? 1u : 0u;
  q->sleepers = n;
  return n;
}

Sleeper* join_queue(hk_wait_queue_head* q, bool interruptible, uint64_t deadline) {
  for (Sleeper& s : g_sleepers) {
    if (s.in_use) continue;
    int place = static_cast<int>(&s - g_sleepers) + 1;
    if (place > g_sleeper_top) __atomic_store_n(&g_sleeper_top, place, __ATOMIC_RELEASE);
    s.queue = q;
    s.pid = hs::self_pid();
    s.interruptible = interruptible;
    s.woken = kNotWoken;
    s.seq = ++g_sleep_seq;
    s.deadline = deadline;
    s.expired = 0;
    hs::wake_init(&s.wake);  // nothing of an earlier sleeper's
    g_queue_in_change = q;
    s.in_use = 1;
    recount(q);
    g_queue_in_change = nullptr;
    return &s;
  }
  return nullptr;
}

void leave_queue(Sleeper* s) {
  hk_wait_queue_head* q = s->queue;
  g_queue_in_change = q;
  s->in_use = 0;
  recount(q);
  g_queue_in_change = nullptr;
  if (s->woken || s->expired) give_wake(&g_woken_left);
}

// A sleeper whose process ended: off its queue. Answers how it had been
// woken.
int drop_sleeper(Sleeper* s) {
  int woken = s->woken;
  leave_queue(s);
  return woken;
}

// The caller's own process runs: only another one is asked after (a system
// call for each wake-up given to a sleeper of the same process otherwise).
bool process_gone(pid_t pid) { return pid != hs::self_pid() && kill(pid, 0) != 0 && errno == ESRCH; }

void wake_one(hk_wait_queue_head* q, bool interruptible_only) {
  HkCpu cpu;
  for (;;) {
    Sleeper* best = nullptr;
    for (Sleeper& s : taken_places()) {
      if (!s.in_use || s.queue != q || s.woken) continue;
      if (interruptible_only && !s.interruptible) continue;
      if (!best || s.seq < best->seq) best = &s;
    }
    if (!best) return;
    // A wake-up given to a process that is gone would be lost.
    if (process_gone(best->pid)) {
      drop_sleeper(best);
      continue;
    }
    best->woken = interruptible_only ? kWokenInterruptible : kWokenAny;
    best->woken_mono = hs::monotonic_ns();
    give_wake(&best->wake);
    return;
  }
}

// ---- Kernel memory in hand ----

// The process whose thread died holding the CPU: it is ending (kernel code
// is never cancelled, so only its process's death stops a holder), even
// while /proc still shows it running.
pid_t g_dead_holder = 0;

bool owner_gone(pid_t pid) { return pid == g_dead_holder || !hk_internal::process_alive(pid); }

// What a dead holder of the CPU had in hand: its pages, and the kernel
// memory of every process that has ended, that nothing refers to any more.
// The ended processes' blocks go first, so that what they held (stale words
// of a block never written included) keeps no page as referred to.
void reclaim_held() {
  hs::arena_reclaim(owner_gone);
  int n = g_held_count;
  if (n > 0) {
    hs::RefRange pages[kMaxHeld];
    bool referenced[kMaxHeld];
    std::memcpy(pages, g_held, sizeof(pages[0]) * static_cast<size_t>(n));
    hk_internal::find_named_pages(pages, n, referenced);
    g_held_count = 0;
    for (int i = 0; i < n; ++i) {
      if (!referenced[i])
        hk_free_page_run(pages[i].number_begin, (pages[i].number_end - pages[i].number_begin) >> HK_PAGE_SHIFT);
    }
  }
}

// ---- Taking the CPU, and taking it back from a dead holder ----

void rebuild_tasklets() {
  int n = g_tasklet_count < 0 ? 0 : (g_tasklet_count > kMaxTasklets ? kMaxTasklets : g_tasklet_count);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    hk_tasklet* t = g_tasklets[i];
    bool twice = false;
    for (int j = 0; j < kept; ++j) twice = twice || g_tasklets[j] == t;
    if (!t || twice) continue;
    t->scheduled = 1;
    g_tasklets[kept++] = t;
  }
  g_tasklet_count = kept;
  if (hk_tasklet* t = g_current_tasklet) {
    bool queued = false;
    for (int j = 0; j < kept; ++j) queued = queued || g_tasklets[j] == t;
    if (!queued) t->scheduled = 0;
  }
  g_current_tasklet = nullptr;
}

// The holder of the CPU died inside kernel code: what it left half done in
// the kernel's own books is put right, as if it had left the kernel.
void recover() {
  ++g_recoveries;
  g_in_irq = 0;
  g_running_tasklets = 0;
  g_status = HK_ST_IE;
  rebuild_tasklets();
  if (hk_wait_queue_head* q = g_queue_in_change) {
    recount(q);
    g_queue_in_change = nullptr;
  }
  hk_internal::pages_recount();
  reclaim_held();
}

[[noreturn]] void give_up_cpu_for_good();

// The task of a process (with the CPU held); a new one when `create`.
Task* task_of(pid_t pid, bool create) {
  Task* free = nullptr;
  for (Task& t : g_tasks) {
    if (t.pid == pid) return &t;
    if (!free && t.pid == 0) free = &t;
  }
  if (!create || !free) return nullptr;
  *free = {pid, 0, 0};
  return free;
}

// A thread comes into the kernel (with the CPU held).
void task_enter() {
  pid_t pid = hs::self_pid();
  Task* t = task_of(pid, true);
  if (!t) return;  // a full table: the process is not waited for
  if (t->ending && t->ending != static_cast<pid_t>(syscall(SYS_gettid))) {
    // Its process is ending: the thread never goes back to user space.
    t_depth = 0;
    give_up_cpu_for_good();
  }
  ++t->inside;
}

// A thread leaves the kernel (with the CPU held).
void task_leave() {
  Task* t = task_of(hs::self_pid(), false);
  if (!t) return;
  if (--t->inside <= 0 && !t->ending) t->pid = 0;
}

// Called with t_depth already counting the hold.
void take_cpu() {
  if (hs::mutex_lock(&g_cpu)) {
    g_dead_holder = g_cpu_holder;  // still the dead holder's: it set it once it had the CPU
    recover();
    g_dead_holder = 0;
  }
  g_cpu_holder = hs::self_pid();
}

void give_up_cpu() {
  g_held_count = 0;  // what the holder has in hand is stored by now
  hs::mutex_unlock(&g_cpu);
  give_deferred_wakes();
}

[[noreturn]] void give_up_cpu_for_good() {
  give_up_cpu();
  for (;;) pause();
}

// How long the manual clock waits for a woken sleeper to leave its queue
// (host time): one that does not, in a process that cannot run, holds the
// clock no longer.
constexpr uint64_t kWokenLeaveNs = 100000000;

// A woken sleeper runs at the moment it was woken: the manual clock stops
// until the sleeper has left its queue (a sleeper woken by a wake-up or
// by its deadline, whose wake-up is given once). The next event is the
// earliest deadline not yet given its wake-up, or now while a woken
// sleeper is still on its queue; then the clock sleeps until a woken
// sleeper leaves. A thread that advances while it holds the CPU waits for
// none (none could leave).
bool waits_for(uint64_t since_mono, uint64_t* mono) {
  if (t_depth > 0) return false;
  if (*mono == 0) *mono = hs::monotonic_ns();
  return *mono - since_mono <= kWokenLeaveNs;
}

// Work handed and not taken holds the clock as a woken sleeper does.
bool waits_for_handed(uint64_t* mono) {
  if (__atomic_load_n(&g_handed_count, __ATOMIC_ACQUIRE) == 0) return false;
  for (const Handed& h : g_handed) {
    if (h.what && waits_for(h.since_mono, mono)) return true;
  }
  return false;
}

uint64_t next_sleeper_deadline(void*) {
  uint64_t next = UINT64_MAX;
  uint64_t mono = 0;
  if (waits_for_handed(&mono)) return pc::now_ns();
  for (const Sleeper& s : taken_places()) {
    if (!s.in_use) continue;
    if (s.woken || s.expired) {
      if (waits_for(s.woken_mono, &mono)) return pc::now_ns();
      continue;
    }
    if (s.deadline < next) next = s.deadline;
  }
  return next;
}

void wake_expired(void*, uint64_t now) {
  // Most calls (one at the end of every advance) find nothing due: a look
  // without the CPU first, as the next deadline is looked for.
  bool due = false, leaving = false;
  uint64_t mono = 0;
  for (const Sleeper& s : taken_places()) {
    if (!s.in_use) continue;
    if (s.woken || s.expired) {
      leaving = leaving || waits_for(s.woken_mono, &mono);
    } else if (s.deadline <= now) {
      due = true;
    }
  }
  if (due) {
    HkCpu cpu;
    mono = hs::monotonic_ns();
    for (Sleeper& s : taken_places()) {
      if (!s.in_use || s.woken || s.expired || s.deadline > now) continue;
      s.expired = 1;
      s.woken_mono = mono;
      give_wake(&s.wake);
    }
  } else if (leaving || waits_for_handed(&mono)) {
    // Woken, not gone yet, or work not taken yet: wait for a leave or a
    // take (a moment at most, and the caller looks again).
    hs::wake_wait(&g_woken_left, hs::monotonic_ns() + 1000000);
  }
}

SignalEntry* signal_entry(pid_t pid, bool create) {
  for (SignalEntry& e : g_signals) {
    if (e.pid == pid) return &e;
  }
  if (!create) return nullptr;
  for (SignalEntry& e : g_signals) {
    if (e.pid == 0) {
      e.pid = pid;
      e.pending = 0;
      return &e;
    }
  }
  return nullptr;
}

int open_process_fd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

// Looks at the processes in turns, every 20 ms: the host gives no process descriptors, or the table is full.
void watch_in_turns() {
  __atomic_store_n(&g_watcher_mode, HK_REAPER_IN_TURNS, __ATOMIC_RELEASE);
  while (!g_watcher_stop.load()) {
    timespec ts{0, 20 * 1000 * 1000};
    {
      hs::Rest rest;
      nanosleep(&ts, nullptr);
    }
    if (g_watcher_stop.load()) break;
    hk_reap_dead_processes();
  }
}

// Waits for a process to come or go (a kick, or a process descriptor that turns readable) and reaps what the dead
// left in the kernel.
void watcher_main() {
  struct Watched {
    pid_t pid;
    int fd;
  };
  Watched watched[kMaxMembers];
  int count = 0;
  bool reap = false;
  while (!g_watcher_stop.load()) {
    // The processes that entered since the last look.
    bool full = true;
    for (pid_t& m : g_members) {
      const pid_t pid = __atomic_load_n(&m, __ATOMIC_ACQUIRE);
      if (pid == 0) full = false;
      if (pid == 0 || pid == g_kernel_pid) continue;
      bool known = false;
      for (int i = 0; i < count; ++i) known = known || watched[i].pid == pid;
      if (known) continue;
      const int fd = open_process_fd(pid);
      if (fd < 0 && errno != ESRCH) {
        for (int i = 0; i < count; ++i) ::close(watched[i].fd);
        watch_in_turns();
        return;
      }
      if (fd < 0) {  // gone already
        __atomic_store_n(&m, 0, __ATOMIC_RELEASE);
        reap = true;
        continue;
      }
      watched[count++] = {pid, fd};
    }
    if (full) {
      for (int i = 0; i < count; ++i) ::close(watched[i].fd);
      watch_in_turns();
      return;
    }
    if (reap) {
      hk_reap_dead_processes();
      reap = false;
    }
    pollfd fds[1 + kMaxMembers];
    fds[0] = {g_kick_fd, POLLIN, 0};
    for (int i = 0; i < count; ++i) fds[1 + i] = {watched[i].fd, POLLIN, 0};
    __atomic_store_n(&g_watcher_mode, HK_REAPER_ON_EVENTS, __ATOMIC_RELEASE);
    int polled;
    {
      hs::Rest rest;
      polled = ::poll(fds, static_cast<nfds_t>(1 + count), -1);
    }
    if (polled < 0 && errno != EINTR) {
      for (int i = 0; i < count; ++i) ::close(watched[i].fd);
      watch_in_turns();
      return;
    }
    __atomic_store_n(&g_watcher_mode, HK_REAPER_LOOKING, __ATOMIC_RELEASE);
    if (fds[0].revents & POLLIN) {
      uint64_t kicks = 0;
      (void)!::read(g_kick_fd, &kicks, sizeof kicks);
    }
    for (int i = count - 1; i >= 0; --i) {
      if (!fds[1 + i].revents) continue;
      for (pid_t& m : g_members) {
        pid_t pid = watched[i].pid;
        __atomic_compare_exchange_n(&m, &pid, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
      }
      ::close(watched[i].fd);
      watched[i] = watched[--count];
      reap = true;
    }
  }
  for (int i = 0; i < count; ++i) ::close(watched[i].fd);
}

}  // namespace

static int64_t clock_us();
static int64_t host_wall_us();

// ---- Machine ----

int hk_kernel_start() {
  if (g_running) return 0;
  int r = hs::share_kernel_globals();
  if (r < 0) return r;
  hs::mutex_init(&g_cpu);
  g_status = HK_ST_IE;
  g_in_irq = 0;
  std::memset(g_pending, 0, sizeof g_pending);
  std::memset(g_lines, 0, sizeof g_lines);
  g_tasklet_count = 0;
  g_running_tasklets = 0;
  g_current_tasklet = nullptr;
  g_queue_in_change = nullptr;
  g_held_count = 0;
  g_recoveries = 0;
  std::memset(g_signals, 0, sizeof g_signals);
  g_signal_posts = 0;
  std::memset(g_tasks, 0, sizeof g_tasks);
  for (Sleeper& s : g_sleepers) {
    s.in_use = 0;
    hs::wake_init(&s.wake);
  }
  g_sleeper_top = 0;
  hs::wake_init(&g_woken_left);
  std::memset(g_handed, 0, sizeof g_handed);
  g_handed_count = 0;
  hk_internal::log_reset();
  hk_internal::vfs_reset();
  hk_internal::proc_reset();
  hk_internal::pci_build();
  hk_internal::pages_reset();
  chip::set_irq_sink({chip_raise, chip_kick});
  pc::add_listener({next_sleeper_deadline, wake_expired, nullptr});
  g_kernel_pid = getpid();
  g_time_offset_us = host_wall_us() - clock_us();
  std::memset(g_members, 0, sizeof g_members);
  g_kick_fd = ::eventfd(0, EFD_NONBLOCK);
  g_watcher_mode = HK_REAPER_LOOKING;
  g_running = true;
  g_watcher_stop = 0;
  // Running before the machine is handed over (see hs::start_running_thread).
  g_watcher = hs::start_running_thread(g_kick_fd >= 0 ? watcher_main : watch_in_turns);
  return 0;
}

void hk_kernel_stop() {
  if (!g_running) return;
  if (getpid() == g_kernel_pid && g_watcher) {
    g_watcher_stop = 1;
    const uint64_t one = 1;
    if (g_kick_fd >= 0) (void)!::write(g_kick_fd, &one, sizeof one);
    g_watcher->join();
    delete g_watcher;
    if (g_kick_fd >= 0) ::close(g_kick_fd);
    g_kick_fd = -1;
    g_watcher = nullptr;
  }
  hk_internal::modules_unload_all();
  chip::set_irq_sink({nullptr, nullptr});
  pc::clear_listeners();
  g_running = false;
}

bool hk_kernel_running() { return g_running; }

uint32_t hk_cpu_recoveries() { return g_recoveries; }

int hk_reaper_mode() { return __atomic_load_n(&g_watcher_mode, __ATOMIC_ACQUIRE); }

int hk_sleepers_in_use() {
  HkCpu cpu;
  int n = 0;
  for (const Sleeper& s : taken_places()) n += s.in_use ? 1 : 0;
  return n;
}

// ---- CPU ----

// Kernel code is never cancelled half way: a thread's cancellation waits
// while it runs in the kernel, except in a sleep (see hk_sleep_on).
void hk_cpu_enter() {
  if (t_depth++ > 0) return;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &t_cancel_state);
  take_cpu();
  task_enter();
}

void hk_cpu_exit() {
  if (t_depth <= 0) return;
  if (t_depth == 1) {
    // Leaving kernel code: interrupts are on in user space.
    g_status = (g_status & ~HK_ST_EXL_ERL_KSU) | HK_ST_IE;
    deliver_pending();
    run_tasklets();
    t_depth = 0;
    task_leave();
    give_up_cpu();
    pthread_setcancelstate(t_cancel_state, nullptr);
    return;
  }
  --t_depth;
}

bool hk_cpu_held() { return t_depth > 0; }

uint32_t hk_status_read() { return g_status; }

void hk_status_write(uint32_t status) {
  g_status = status;
  if ((status & HK_ST_IE) && t_depth > 0) deliver_pending();
}

uint32_t hk_local_irq_save() {
  uint32_t old = g_status;
  g_status &= ~HK_ST_IE;
  return old;
}

void hk_local_irq_restore(uint32_t st) { hk_status_write((g_status & ~HK_ST_IE) | (st & HK_ST_IE)); }

bool hk_in_interrupt() { return g_in_irq > 0 || g_running_tasklets > 0; }

// ---- Interrupt lines ----

int hk_request_irq(int irq, hk_irq_handler_t handler, unsigned long flags, const char* name, void* dev_id) {
  if (irq < 0 || irq >= HK_NR_IRQS || !handler) return -EINVAL;
  HkCpu cpu;
  IrqLine& line = g_lines[irq];
  if (line.count > 0 && (!(flags & HK_IRQF_SHARED) || !(line.actions[0].flags & HK_IRQF_SHARED))) return -EBUSY;
  if (line.count >= kMaxHandlers) return -EBUSY;
  IrqAction& a = line.actions[line.count];
  a.handler = handler;
  a.flags = flags;
  a.dev_id = dev_id;
  std::strncpy(a.name, name ? name : "", sizeof a.name - 1);
  a.name[sizeof a.name - 1] = 0;
  ++line.count;  // complete before it is counted
  return 0;
}

void hk_free_irq(int irq, void* dev_id) {
  if (irq < 0 || irq >= HK_NR_IRQS) return;
  HkCpu cpu;
  IrqLine& line = g_lines[irq];
  for (int i = 0; i < line.count; ++i) {
    if (line.actions[i].dev_id != dev_id) continue;
    for (int j = i; j + 1 < line.count; ++j) line.actions[j] = line.actions[j + 1];
    --line.count;
    return;
  }
}

bool hk_irq_registered(int irq) { return irq >= 0 && irq < HK_NR_IRQS && g_lines[irq].count > 0; }

void hk_raise_irq(int irq) { chip::raise_irq(irq); }

uint32_t hk_irq_count(int irq) { return irq >= 0 && irq < HK_NR_IRQS ? g_lines[irq].served : 0; }

// ---- Tasklets ----

void hk_tasklet_init(hk_tasklet* t, void (*func)(unsigned long), unsigned long data) {
  t->func = func;
  t->data = data;
  t->scheduled = 0;
  t->disabled = 0;
}

void hk_tasklet_hi_schedule(hk_tasklet* t) {
  uint32_t st = hk_local_irq_save();
  if (!t->scheduled && g_tasklet_count < kMaxTasklets) {
    t->scheduled = 1;
    g_tasklets[g_tasklet_count] = t;
    ++g_tasklet_count;
  }
  hk_local_irq_restore(st);
}

void hk_tasklet_kill(hk_tasklet* t) {
  uint32_t st = hk_local_irq_save();
  for (int i = 0; i < g_tasklet_count; ++i) {
    if (g_tasklets[i] != t) continue;
    std::memmove(&g_tasklets[i], &g_tasklets[i + 1],
                 sizeof(g_tasklets[0]) * static_cast<size_t>(g_tasklet_count - i - 1));
    --g_tasklet_count;
    break;
  }
  t->scheduled = 0;
  hk_local_irq_restore(st);
}

// ---- Time ----

unsigned long hk_jiffies() { return static_cast<unsigned long>(pc::now_ns() / kJiffyNs); }

static int64_t clock_us() { return static_cast<int64_t>(pc::now_ns() / 1000u); }

static int64_t host_wall_us() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void hk_do_gettimeofday(hk_timeval* tv) {
  int64_t us = clock_us() + __atomic_load_n(&g_time_offset_us, __ATOMIC_ACQUIRE);
  tv->tv_sec = static_cast<long>(us / 1000000);
  tv->tv_usec = static_cast<long>(us % 1000000);
}

void hk_do_settimeofday(const hk_timeval* tv) {
  int64_t want = static_cast<int64_t>(tv->tv_sec) * 1000000 + tv->tv_usec;
  __atomic_store_n(&g_time_offset_us, want - clock_us(), __ATOMIC_RELEASE);
}

void hk_udelay(unsigned long us) {
  uint64_t end = hs::monotonic_ns() + static_cast<uint64_t>(us) * 1000u;
  while (hs::monotonic_ns() < end) {
  }
}

void hk_mdelay(unsigned long ms) { hk_udelay(ms * 1000u); }

// ---- Current process and signals ----

pid_t hk_current_pid() { return hs::self_pid(); }

bool hk_signal_pending() {
  // A look without the CPU first: a signal is posted with the CPU held and
  // seen here at once, and most looks (one at every return from an ioctl)
  // find none.
  if (__atomic_load_n(&g_signal_posts, __ATOMIC_ACQUIRE) == 0) return false;
  const pid_t pid = hs::self_pid();
  bool seen = false;
  for (const SignalEntry& e : g_signals) {
    if (__atomic_load_n(&e.pid, __ATOMIC_ACQUIRE) == pid && __atomic_load_n(&e.pending, __ATOMIC_ACQUIRE)) {
      seen = true;
      break;
    }
  }
  if (!seen) return false;
  HkCpu cpu;
  SignalEntry* e = signal_entry(pid, false);
  return e && e->pending;
}

void hk_signal_post(pid_t pid) {
  HkCpu cpu;
  SignalEntry* e = signal_entry(pid, true);
  __atomic_fetch_add(&g_signal_posts, 1, __ATOMIC_ACQ_REL);
  if (e) e->pending = 1;
  for (Sleeper& s : taken_places()) {
    if (s.in_use && s.pid == pid) give_wake(&s.wake);
  }
}

void hk_signal_clear(pid_t pid) {
  HkCpu cpu;
  SignalEntry* e = signal_entry(pid, false);
  if (e) e->pid = 0;
}

void hk_process_exit(int wait_ms) {
  if (!g_running) return;
  pid_t pid = hs::self_pid();
  {
    HkCpu cpu;
    Task* t = task_of(pid, true);
    if (!t) return;
    t->ending = static_cast<pid_t>(syscall(SYS_gettid));
  }
  // As the process's fatal signal: a sleep that a signal ends, ends.
  hk_signal_post(pid);
  uint64_t end = hs::monotonic_ns() + static_cast<uint64_t>(wait_ms) * 1000000u;
  for (;;) {
    {
      HkCpu cpu;
      Task* t = task_of(pid, false);
      if (!t || t->inside <= 1) return;  // the one inside is this look
    }
    if (hs::monotonic_ns() >= end) break;
    timespec ts{0, 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  hk_printk("hk: pid %d ends with threads still inside the kernel\n", static_cast<int>(pid));
}

// ---- Wait queues ----

void hk_init_waitqueue_head(hk_wait_queue_head* q) {
  HkCpu cpu;
  q->magic = kQueueMagic;
  recount(q);
}

bool hk_waitqueue_active(const hk_wait_queue_head* q) { return q->sleepers != 0; }

namespace {

// The jiffies a sleep answers when it ends now.
long jiffies_left(uint64_t deadline, bool woken) {
  if (deadline == UINT64_MAX) return 1;
  uint64_t now = pc::now_ns();
  if (now < deadline) {
    long left = static_cast<long>((deadline - now + kJiffyNs - 1) / kJiffyNs);
    return left < 1 ? 1 : left;
  }
  return woken ? 1 : 0;
}

bool signalled(pid_t pid) {
  SignalEntry* e = signal_entry(pid, false);
  return e && e->pending;
}

// A sleeper's place on its queue and the CPU state it slept from. A thread
// may be cancelled (deleted) while it waits, as a signal would end the
// sleep on the target: the thread then unwinds through here, which takes
// the CPU back and gives the place back before the callers' scopes leave
// the CPU.
class Asleep {
 public:
  Asleep(Sleeper* me, int depth, uint32_t status) : me_(me), seq_(me->seq), depth_(depth), status_(status) {}
  ~Asleep() {
    if (!me_) return;
    if (waiting_) take_cpu();
    wake_up();
  }
  Asleep(const Asleep&) = delete;
  Asleep& operator=(const Asleep&) = delete;

  // Waits for a wake-up with the CPU given to others, cancellable as the
  // thread is outside the kernel. A cancellation unwinds this frame without
  // its epilogue, so it keeps no poisoned stack redzones (see hs::wake_wait).
  __attribute__((no_sanitize("address"))) void wait(uint64_t wait_ns) {
    waiting_ = true;
    give_up_cpu();
    pthread_setcancelstate(t_cancel_state, nullptr);
    hs::wake_wait(&me_->wake, hs::monotonic_ns() + wait_ns);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    take_cpu();
    waiting_ = false;
  }

  // Whether the place is still this sleep's: a machine started again while
  // a thread slept in the old one's kernel gave its places to new sleepers.
  bool mine() const { return me_->in_use && me_->seq == seq_; }

  void wake_up() {
    if (mine()) leave_queue(me_);
    me_ = nullptr;
    t_depth = depth_;
    g_status = status_;
  }

 private:
  Sleeper* me_;
  uint64_t seq_;
  int depth_;
  uint32_t status_;
  bool waiting_ = false;
};

bool g_slots_warned = false;

}  // namespace

void hk_work_handed(const void* what) {
  if (!what || !pc::is_manual()) return;
  HkCpu cpu;
  const uint64_t mono = hs::monotonic_ns();
  Handed* place = nullptr;
  for (Handed& h : g_handed) {
    // Handed before and not taken yet: held from then on.
    if (h.what == what) return;
    // A place whose work held the clock its longest does so no more.
    if (!place && (!h.what || mono - h.since_mono > kWokenLeaveNs)) place = &h;
  }
  if (!place) return;  // every place holds the clock now: this work does not
  if (!place->what) __atomic_store_n(&g_handed_count, g_handed_count + 1, __ATOMIC_RELEASE);
  *place = {what, mono};
}

void hk_work_taken(const void* what) {
  if (!what || __atomic_load_n(&g_handed_count, __ATOMIC_ACQUIRE) == 0) return;
  HkCpu cpu;
  for (Handed& h : g_handed) {
    if (h.what != what) continue;
    h.what = nullptr;
    __atomic_store_n(&g_handed_count, g_handed_count - 1, __ATOMIC_RELEASE);
    give_wake(&g_woken_left);
  }
}

long hk_sleep_on(hk_wait_queue_head* q, long timeout, bool interruptible) {
  // A caller outside the kernel enters it for the sleep (and leaves it
  // again however the sleep ends).
  struct Entered {
    bool outside = t_depth == 0;
    Entered() {
      if (outside) hk_cpu_enter();
    }
    ~Entered() {
      if (outside) hk_cpu_exit();
    }
  } entered;
  int depth = t_depth;
  uint32_t status = g_status;  // restored on waking
  uint64_t deadline = timeout < 0 ? UINT64_MAX : pc::now_ns() + static_cast<uint64_t>(timeout) * kJiffyNs;
  pid_t pid = hs::self_pid();
  Sleeper* me = join_queue(q, interruptible, deadline);
  while (!me) {
    // Every place is taken: wait for one, as the sleep would have waited.
    if (!g_slots_warned) {
      g_slots_warned = true;
      hk_printk("hk: all %d sleeper places taken, a sleep waits for one\n", kMaxSleepers);
    }
    if ((interruptible && signalled(pid)) || pc::now_ns() >= deadline) {
      g_status = status;
      return jiffies_left(deadline, false);
    }
    give_up_cpu();
    timespec ts{0, 1000 * 1000};
    nanosleep(&ts, nullptr);
    take_cpu();
    me = join_queue(q, interruptible, deadline);
  }
  long left = 0;
  {
    Asleep asleep(me, depth, status);
    // Sleeping: other kernel callers and pending interrupts run meanwhile.
    g_status = (g_status & ~HK_ST_EXL_ERL_KSU) | HK_ST_IE;
    deliver_pending();
    bool lost = false;
    for (;;) {
      if (!asleep.mine()) {
        lost = true;  // the place went with the machine it was taken in
        break;
      }
      if (me->woken) break;
      if (interruptible && signalled(pid)) break;
      uint64_t now = pc::now_ns();
      if (now >= deadline) break;
      // In manual time the clock's listener wakes sleepers whose deadline
      // has come; the bounded wait only covers a wake-up racing the check.
      uint64_t cap = pc::is_manual() ? 5000000ull : 200000000ull;
      asleep.wait(deadline == UINT64_MAX ? cap : (deadline - now < cap ? deadline - now : cap));
    }
    bool woken = lost || me->woken != kNotWoken;
    asleep.wake_up();
    left = jiffies_left(deadline, woken);
  }
  return left;
}

void hk_wake_up_interruptible(hk_wait_queue_head* q) { wake_one(q, true); }
void hk_wake_up(hk_wait_queue_head* q) { wake_one(q, false); }

void hk_schedule_yield() {
  if (t_depth == 0) {
    sched_yield();
    return;
  }
  int depth = t_depth;
  uint32_t saved = g_status;
  g_status |= HK_ST_IE;
  deliver_pending();
  give_up_cpu();
  sched_yield();
  take_cpu();
  t_depth = depth;
  g_status = saved;
}

namespace hk_internal {

void forget_signals(pid_t pid) {
  SignalEntry* e = signal_entry(pid, false);
  if (e) e->pid = 0;
}

void forget_task(pid_t pid) {
  if (Task* t = task_of(pid, false)) *t = {};
}

int task_pids(pid_t* out, int max) {
  int n = 0;
  for (const Task& t : g_tasks) {
    if (t.pid && n < max) out[n++] = t.pid;
  }
  return n;
}

// A process that died asleep in the kernel leaves its sleepers behind: they
// leave their queues, and a wake-up that one of them got but could not take
// goes to the next sleeper, as the woken process would have passed it on.
void forget_sleepers(pid_t pid) {
  for (Sleeper& s : taken_places()) {
    if (!s.in_use || s.pid != pid) continue;
    hk_wait_queue_head* q = s.queue;
    int woken = drop_sleeper(&s);
    if (woken != kNotWoken) wake_one(q, woken == kWokenInterruptible);
  }
}

int sleeper_pids(pid_t* out, int max) {
  int n = 0;
  for (const Sleeper& s : taken_places()) {
    if (!s.in_use || n >= max) continue;
    bool seen = false;
    for (int i = 0; i < n; ++i) seen = seen || out[i] == s.pid;
    if (!seen) out[n++] = s.pid;
  }
  return n;
}

void note_held_pages(uint32_t phys, uint32_t count) {
  if (t_depth == 0 || !phys || g_held_count >= kMaxHeld) return;
  uintptr_t view = reinterpret_cast<uintptr_t>(hk_phys_to_virt(phys));
  uint32_t bytes = count << HK_PAGE_SHIFT;
  g_held[g_held_count++] = {view, view ? view + bytes : 0, phys, phys + bytes};
}

void find_named_pages(const hs::RefRange* runs, int count, bool* named) {
  hs::find_referenced(runs, count, named, g_held, sizeof g_held);
}

void forget_held_pages(uint32_t phys) {
  if (t_depth == 0) return;
  for (int i = 0; i < g_held_count; ++i) {
    if (g_held[i].number_begin != phys) continue;
    g_held[i] = g_held[--g_held_count];
    return;
  }
}

}  // namespace hk_internal
