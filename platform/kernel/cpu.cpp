// The CPU lock, the interrupt-enable state, interrupt lines, tasklets,
// sleeping, signals and time.
#include <signal.h>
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

struct Sleeper {
  int in_use;
  hk_wait_queue_head* queue;
  pid_t pid;
  int interruptible;
  int woken;
  uint64_t seq;
  uint64_t deadline;  // clock ns, UINT64_MAX: none
  pthread_cond_t cond;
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
Sleeper g_sleepers[kMaxSleepers];
uint64_t g_sleep_seq = 0;
SignalEntry g_signals[kMaxSignals];
std::atomic<int> g_watcher_stop{0};
pid_t g_kernel_pid = 0;
// The time of day follows the platform clock (manual in tests): it is the
// clock's microseconds plus this offset, which power-on takes from the
// host's wall clock and a setting of the time replaces.
int64_t g_time_offset_us = 0;

// Per thread of each process.
thread_local int t_depth = 0;

std::thread* g_watcher = nullptr;  // owned by the process that started the kernel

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
    std::memmove(&g_tasklets[0], &g_tasklets[1], sizeof(g_tasklets[0]) * static_cast<size_t>(g_tasklet_count - 1));
    --g_tasklet_count;
    t->scheduled = 0;
    if (!t->disabled && t->func) t->func(t->data);
  }
  g_running_tasklets = 0;
}

// Serves pending lines. Called with the CPU held and interrupts on.
void deliver_pending() {
  if (g_in_irq || !(g_status & HK_ST_IE)) return;
  while (any_pending() && (g_status & HK_ST_IE)) {
    for (int irq = 0; irq < HK_NR_IRQS; ++irq) {
      uint32_t bit = 1u << (irq % 32);
      uint32_t* w = &g_pending[irq / 32];
      if (!(__atomic_load_n(w, __ATOMIC_ACQUIRE) & bit)) continue;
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

// ---- Sleepers and the manual clock ----

uint64_t next_sleeper_deadline(void*) {
  uint64_t next = UINT64_MAX;
  for (const Sleeper& s : g_sleepers) {
    if (s.in_use && !s.woken && s.deadline < next) next = s.deadline;
  }
  return next;
}

void wake_expired(void*, uint64_t now) {
  for (Sleeper& s : g_sleepers) {
    if (s.in_use && s.deadline <= now) pthread_cond_signal(&s.cond);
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

void watcher_main() {
  while (!g_watcher_stop.load()) {
    timespec ts{0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
    if (g_watcher_stop.load()) break;
    hk_reap_dead_processes();
  }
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
  std::memset(g_signals, 0, sizeof g_signals);
  for (Sleeper& s : g_sleepers) {
    s.in_use = 0;
    hs::cond_init(&s.cond);
  }
  hk_internal::log_reset();
  hk_internal::vfs_reset();
  hk_internal::proc_reset();
  hk_internal::pci_build();
  hk_internal::pages_reset();
  chip::set_irq_sink({chip_raise, chip_kick});
  pc::add_listener({next_sleeper_deadline, wake_expired, nullptr});
  g_kernel_pid = getpid();
  g_time_offset_us = host_wall_us() - clock_us();
  g_running = true;
  g_watcher_stop = 0;
  g_watcher = new std::thread(watcher_main);
  return 0;
}

void hk_kernel_stop() {
  if (!g_running) return;
  if (getpid() == g_kernel_pid && g_watcher) {
    g_watcher_stop = 1;
    g_watcher->join();
    delete g_watcher;
    g_watcher = nullptr;
  }
  hk_internal::modules_unload_all();
  chip::set_irq_sink({nullptr, nullptr});
  pc::clear_listeners();
  g_running = false;
}

bool hk_kernel_running() { return g_running; }

// ---- CPU ----

void hk_cpu_enter() {
  if (t_depth++ > 0) return;
  hs::mutex_lock(&g_cpu);
}

void hk_cpu_exit() {
  if (t_depth <= 0) return;
  if (t_depth == 1) {
    // Leaving kernel code: interrupts are on in user space.
    g_status = (g_status & ~HK_ST_EXL_ERL_KSU) | HK_ST_IE;
    deliver_pending();
    run_tasklets();
    t_depth = 0;
    hs::mutex_unlock(&g_cpu);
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
  IrqAction& a = line.actions[line.count++];
  a.handler = handler;
  a.flags = flags;
  a.dev_id = dev_id;
  std::strncpy(a.name, name ? name : "", sizeof a.name - 1);
  a.name[sizeof a.name - 1] = 0;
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
    g_tasklets[g_tasklet_count++] = t;
  }
  hk_local_irq_restore(st);
}

void hk_tasklet_kill(hk_tasklet* t) {
  uint32_t st = hk_local_irq_save();
  for (int i = 0; i < g_tasklet_count; ++i) {
    if (g_tasklets[i] != t) continue;
    std::memmove(&g_tasklets[i], &g_tasklets[i + 1], sizeof(g_tasklets[0]) * static_cast<size_t>(g_tasklet_count - i - 1));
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

pid_t hk_current_pid() { return getpid(); }

bool hk_signal_pending() {
  HkCpu cpu;
  SignalEntry* e = signal_entry(getpid(), false);
  return e && e->pending;
}

void hk_signal_post(pid_t pid) {
  HkCpu cpu;
  SignalEntry* e = signal_entry(pid, true);
  if (e) e->pending = 1;
  for (Sleeper& s : g_sleepers) {
    if (s.in_use && s.pid == pid) pthread_cond_signal(&s.cond);
  }
}

void hk_signal_clear(pid_t pid) {
  HkCpu cpu;
  SignalEntry* e = signal_entry(pid, false);
  if (e) e->pid = 0;
}

// ---- Wait queues ----

void hk_init_waitqueue_head(hk_wait_queue_head* q) {
  q->magic = kQueueMagic;
  q->sleepers = 0;
}

bool hk_waitqueue_active(const hk_wait_queue_head* q) { return q->sleepers != 0; }

long hk_sleep_on(hk_wait_queue_head* q, long timeout, bool interruptible) {
  bool entered = t_depth == 0;
  if (entered) hk_cpu_enter();
  Sleeper* me = nullptr;
  for (Sleeper& s : g_sleepers) {
    if (!s.in_use) {
      me = &s;
      break;
    }
  }
  long left = 0;
  if (me) {
    uint64_t now = pc::now_ns();
    me->in_use = 1;
    me->queue = q;
    me->pid = getpid();
    me->interruptible = interruptible;
    me->woken = 0;
    me->seq = ++g_sleep_seq;
    me->deadline = timeout < 0 ? UINT64_MAX : now + static_cast<uint64_t>(timeout) * kJiffyNs;
    ++q->sleepers;
    // Sleeping: other kernel callers and pending interrupts run meanwhile.
    uint32_t saved = g_status;
    int depth = t_depth;
    g_status = (g_status & ~HK_ST_EXL_ERL_KSU) | HK_ST_IE;
    deliver_pending();
    for (;;) {
      if (me->woken) break;
      if (interruptible) {
        SignalEntry* e = signal_entry(me->pid, false);
        if (e && e->pending) break;
      }
      now = pc::now_ns();
      if (now >= me->deadline) break;
      // In manual time the clock's listener wakes sleepers whose deadline
      // has come; the bounded wait only covers a wake-up racing the check.
      uint64_t cap = pc::is_manual() ? 5000000ull : 200000000ull;
      uint64_t wait = me->deadline == UINT64_MAX ? cap : (me->deadline - now < cap ? me->deadline - now : cap);
      hs::cond_wait(&me->cond, &g_cpu, hs::monotonic_ns() + wait);
    }
    t_depth = depth;
    g_status = saved;
    now = pc::now_ns();
    if (me->deadline == UINT64_MAX) {
      left = 1;
    } else if (now < me->deadline) {
      left = static_cast<long>((me->deadline - now + kJiffyNs - 1) / kJiffyNs);
      if (left < 1) left = 1;
    } else {
      left = me->woken ? 1 : 0;
    }
    --q->sleepers;
    me->in_use = 0;
  }
  if (entered) hk_cpu_exit();
  return left;
}

static void wake_one(hk_wait_queue_head* q, bool interruptible_only) {
  HkCpu cpu;
  Sleeper* best = nullptr;
  for (Sleeper& s : g_sleepers) {
    if (!s.in_use || s.queue != q || s.woken) continue;
    if (interruptible_only && !s.interruptible) continue;
    if (!best || s.seq < best->seq) best = &s;
  }
  if (best) {
    best->woken = 1;
    pthread_cond_signal(&best->cond);
  }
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
  hs::mutex_unlock(&g_cpu);
  sched_yield();
  hs::mutex_lock(&g_cpu);
  t_depth = depth;
  g_status = saved;
}

namespace hk_internal {
void forget_signals(pid_t pid) {
  SignalEntry* e = signal_entry(pid, false);
  if (e) e->pid = 0;
}

// A process that died asleep in the kernel leaves its sleeper behind: take
// it off its queue so that wake-ups reach the living.
void forget_sleepers(pid_t pid) {
  for (Sleeper& s : g_sleepers) {
    if (!s.in_use || s.pid != pid) continue;
    if (s.queue && s.queue->sleepers > 0) --s.queue->sleepers;
    s.in_use = 0;
    hs::cond_init(&s.cond);
  }
}
}  // namespace hk_internal
