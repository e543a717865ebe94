#include "platform/board/board_clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace board {
namespace {

constexpr uint64_t kNsPerSec = 1000000000ull;
constexpr int kMaxSleepers = 128;
// A sleeper looks at the clock's mode at least this often (real time), so
// that a switch between real and manual time reaches it.
constexpr uint64_t kRecheckNs = 50000000ull;
// Timed waits on the caller's own mutexes and conditions cannot be woken by
// the manual clock; they look at it this often (real time).
constexpr uint64_t kManualPollNs = 1000000ull;
// A sleeper looks for a cancellation of its thread at least this often
// (real time).
constexpr uint64_t kCancelRecheckNs = 20000000ull;

struct Sleeper {
  pid_t pid;          // 0: free
  pid_t tid;          // the sleeping thread
  uint32_t seq;       // changes with every sleep that takes the slot
  uint64_t deadline;  // platform clock
  int due;            // the clock has passed the deadline (told by the listener)
};

// Shared by every process forked after power-on.
struct ClockState {
  pthread_mutex_t lock;
  pthread_cond_t wake;
  uint32_t seq;
  int top;  // one past the highest slot taken since power-on: scans stop there
  Sleeper sleepers[kMaxSleepers];
  // The earliest deadline of a sleeper not yet due, as the last change of
  // the table under the lock left it: the clock's listener asks for it at
  // every event of an advance, without the lock.
  alignas(8) uint64_t next_deadline;
};

// How long (real time) an advance waits for a sleeper it woke to run on
// until it blocks again, before it moves the clock further.
constexpr uint64_t kSettleNs = 200000000ull;

ClockState* g_state = nullptr;

bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// With the lock held, after every change of a sleeper's slot.
void publish_next_deadline() {
  uint64_t next = UINT64_MAX;
  for (int i = 0; i < g_state->top; ++i) {
    const Sleeper& s = g_state->sleepers[i];
    if (s.pid && !s.due && s.deadline < next) next = s.deadline;
  }
  __atomic_store_n(&g_state->next_deadline, next, __ATOMIC_RELEASE);
}

uint64_t next_event(void*) { return __atomic_load_n(&g_state->next_deadline, __ATOMIC_ACQUIRE); }

// Whether the thread behind an open stat file is blocked, or gone: its
// state is not "R".
bool stat_blocked(int fd) {
  char text[512];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return true;
  text[n] = 0;
  const char* close = std::strrchr(text, ')');
  return !close || close[1] != ' ' || close[2] != 'R';
}

bool blocked(pid_t pid, pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", static_cast<int>(pid), static_cast<int>(tid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool b = stat_blocked(fd);
  ::close(fd);
  return b;
}

// The threads a pump's settle() looks at, with their stat files kept open
// (a pump settles hundreds of times a second); one list per pump thread.
struct Watched {
  pid_t tid;
  int fd;
};
struct WatchList {
  std::vector<Watched> threads;
  ~WatchList() {
    for (const Watched& w : threads) ::close(w.fd);
  }

  // Brings the list in line with the other threads of this process (a
  // forked child finds none of its parent's).
  void refresh(pid_t self) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    std::vector<Watched> now;
    while (dirent* e = ::readdir(tasks)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
      if (tid <= 0 || tid == self) continue;
      int fd = -1;
      for (Watched& w : threads) {
        if (w.tid == tid) std::swap(fd, w.fd);
      }
      if (fd < 0) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
      }
      if (fd >= 0) now.push_back({tid, fd});
    }
    ::closedir(tasks);
    for (const Watched& w : threads) {
      if (w.fd >= 0) ::close(w.fd);
    }
    threads.swap(now);
  }
};
thread_local WatchList t_watched;

}  // namespace

namespace {

// Whether every thread of the watch list is blocked right now.
bool watched_blocked() {
  for (const Watched& w : t_watched.threads) {
    if (!stat_blocked(w.fd)) return false;
  }
  return true;
}

}  // namespace

void settle() {
  const uint64_t until = hs::monotonic_ns() + kSettleNs;
  t_watched.refresh(static_cast<pid_t>(::gettid()));
  while (hs::monotonic_ns() < until) {
    if (watched_blocked()) return;
    timespec nap{0, 20000};
    ::nanosleep(&nap, nullptr);
  }
}

bool quiet() {
  t_watched.refresh(static_cast<pid_t>(::gettid()));
  return watched_blocked();
}

namespace {

void on_time(void*, uint64_t now) {
  struct Woken {
    int slot;
    uint32_t seq;
    pid_t pid;
    pid_t tid;
  };
  Woken woken[kMaxSleepers];
  int count = 0;
  {
    hs::MutexGuard g(&g_state->lock);
    for (int i = 0; i < g_state->top; ++i) {
      Sleeper& s = g_state->sleepers[i];
      if (!s.pid || s.deadline > now || s.due) continue;
      s.due = 1;
      woken[count++] = {i, s.seq, s.pid, s.tid};
    }
    publish_next_deadline();
    pthread_cond_broadcast(&g_state->wake);
  }
  // Each woken sleeper runs on until it sleeps or blocks again (a sleep in
  // pieces takes its next piece), so that it sees the clock at its own
  // deadline and a later deadline of its is stepped through too.
  const uint64_t until = hs::monotonic_ns() + kSettleNs;
  for (int i = 0; i < count; ++i) {
    const Woken& w = woken[i];
    for (;;) {
      bool left;
      {
        hs::MutexGuard g(&g_state->lock);
        const Sleeper& s = g_state->sleepers[w.slot];
        left = s.pid != w.pid || s.seq != w.seq;
      }
      if ((left && blocked(w.pid, w.tid)) || !alive(w.pid) || hs::monotonic_ns() > until) break;
      timespec nap{0, 20000};
      ::nanosleep(&nap, nullptr);
    }
  }
}

Sleeper* take_slot() {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kMaxSleepers; ++i) {
      if (g_state->sleepers[i].pid) continue;
      if (i + 1 > g_state->top) g_state->top = i + 1;
      return &g_state->sleepers[i];
    }
    // Slots of processes that died asleep.
    for (Sleeper& s : g_state->sleepers) {
      if (!alive(s.pid)) s.pid = 0;
    }
  }
  return nullptr;
}

// A slot of the table for a timed wait of this thread, so that an advance
// of the manual clock stops at its deadline and lets the waiter run on.
class Registration {
 public:
  explicit Registration(uint64_t deadline) {
    if (!g_state) return;
    hs::MutexGuard g(&g_state->lock);
    slot_ = take_slot();
    if (!slot_) {
      publish_next_deadline();  // the slots of the dead, given back
      return;
    }
    slot_->pid = hs::self_pid();
    slot_->tid = static_cast<pid_t>(::gettid());
    slot_->seq = ++g_state->seq;
    slot_->deadline = deadline;
    slot_->due = 0;
    publish_next_deadline();
  }
  ~Registration() {
    if (!slot_) return;
    hs::MutexGuard g(&g_state->lock);
    slot_->pid = 0;
    publish_next_deadline();
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  Sleeper* slot_ = nullptr;
};

// Waits a moment of real time, or less when the manual clock moves.
void nap_on_clock() {
  if (!g_state) {
    timespec nap{0, static_cast<long>(kManualPollNs)};
    ::nanosleep(&nap, nullptr);
    return;
  }
  hs::MutexGuard g(&g_state->lock);
  hs::cond_wait(&g_state->wake, &g_state->lock, hs::monotonic_ns() + kManualPollNs);
}

uint64_t to_ns(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * kNsPerSec + static_cast<uint64_t>(ts.tv_nsec);
}

bool valid(const timespec* ts) { return ts && ts->tv_sec >= 0 && ts->tv_nsec >= 0 && ts->tv_nsec < 1000000000L; }

uint64_t wall_ns() {
  hk_timeval tv{};
  gettimeofday(&tv);
  return static_cast<uint64_t>(tv.tv_sec) * kNsPerSec + static_cast<uint64_t>(tv.tv_usec) * 1000u;
}

// An absolute deadline of a clock as a moment of the platform clock.
uint64_t platform_deadline(const timespec& abs, clockid_t clock) {
  uint64_t now = pc::now_ns();
  uint64_t at = to_ns(abs);
  uint64_t reference = clock == CLOCK_REALTIME ? wall_ns() : now;
  return at > reference ? now + (at - reference) : now;
}

timespec host_monotonic_in(uint64_t ns) {
  uint64_t t = hs::monotonic_ns() + ns;
  return timespec{static_cast<time_t>(t / kNsPerSec), static_cast<long>(t % kNsPerSec)};
}

// ---- The interval timer of this process ----

struct IntervalTimer {
  std::mutex lock;
  uint64_t deadline = 0;  // 0: disarmed
  uint64_t interval = 0;
  pid_t thread_of = 0;  // the process whose timer thread runs
  std::atomic<bool> changed{false};
};
IntervalTimer& itimer() {
  static IntervalTimer* t = new IntervalTimer;  // lives as long as the process (and its thread)
  return *t;
}

void itimer_main() {
  IntervalTimer& t = itimer();
  for (;;) {
    uint64_t d;
    {
      std::lock_guard<std::mutex> g(t.lock);
      t.changed = false;
      d = t.deadline;
    }
    if (!sleep_until(d ? d : UINT64_MAX, &t.changed)) continue;
    bool fire = false;
    {
      std::lock_guard<std::mutex> g(t.lock);
      if (t.deadline == d && d != 0) {
        t.deadline = t.interval ? d + t.interval : 0;
        fire = true;
      }
    }
    if (fire) ::kill(::getpid(), SIGALRM);
  }
}

timeval to_timeval(uint64_t ns) {
  return timeval{static_cast<time_t>(ns / kNsPerSec), static_cast<suseconds_t>((ns % kNsPerSec) / 1000u)};
}

}  // namespace

uint64_t monotonic_ns() { return pc::now_ns(); }

int clock_gettime(clockid_t clock, timespec* ts) {
  if (!ts) {
    errno = EINVAL;
    return -1;
  }
  uint64_t ns;
  switch (clock) {
    case CLOCK_REALTIME: ns = wall_ns(); break;
    case CLOCK_MONOTONIC:
    case CLOCK_MONOTONIC_RAW:
    case CLOCK_MONOTONIC_COARSE:
    case CLOCK_BOOTTIME: ns = pc::now_ns(); break;
    default: errno = EINVAL; return -1;
  }
  ts->tv_sec = static_cast<time_t>(ns / kNsPerSec);
  ts->tv_nsec = static_cast<long>(ns % kNsPerSec);
  return 0;
}

namespace {

// Gives a sleeper's slot back when the sleep ends, also by cancellation.
struct SlotRelease {
  Sleeper* slot;
  ~SlotRelease() {
    if (!slot) return;
    hs::MutexGuard g(&g_state->lock);
    slot->pid = 0;
    publish_next_deadline();
  }
};

}  // namespace

bool sleep_until(uint64_t deadline_ns, const std::atomic<bool>* abort) {
  if (!g_state) {
    // Before the first power-on: real time only.
    while (pc::now_ns() < deadline_ns) {
      if (abort && abort->load()) return false;
      uint64_t left = deadline_ns - pc::now_ns();
      timespec ts{0, static_cast<long>(left < kRecheckNs ? left : kRecheckNs)};
      ::nanosleep(&ts, nullptr);
    }
    return true;
  }
  // A thread is cancelled while it sleeps only where the sleep looks for
  // it, outside the condition wait and the table's lock, and its slot is
  // given back on the way out.
  hs::NoCancel cancel;
  Sleeper* me = nullptr;
  {
    hs::MutexGuard g(&g_state->lock);
    me = take_slot();
    if (me) {
      me->pid = hs::self_pid();
      me->tid = static_cast<pid_t>(::gettid());
      me->seq = ++g_state->seq;
      me->deadline = deadline_ns;
      me->due = 0;
    }
    publish_next_deadline();
  }
  SlotRelease release{me};
  for (;;) {
    {
      hs::MutexGuard g(&g_state->lock);
      uint64_t now = pc::now_ns();
      if (now >= deadline_ns) return true;
      if (abort && abort->load()) return false;
      // In manual time the clock's listener wakes the sleeper; in real time
      // the wait's own deadline does. Either way the mode and a
      // cancellation are looked at again.
      uint64_t wait = kCancelRecheckNs;
      if (!pc::is_manual() && deadline_ns - now < wait) wait = deadline_ns - now;
      hs::cond_wait(&g_state->wake, &g_state->lock, hs::monotonic_ns() + wait);
    }
    cancel.test();
  }
}

void clock_kick() {
  if (!g_state) return;
  hs::MutexGuard g(&g_state->lock);
  pthread_cond_broadcast(&g_state->wake);
}

namespace {

// The sleepers that `pick` takes, counted under the table's lock.
template <typename Pick>
int count_sleepers(Pick pick) {
  if (!g_state) return 0;
  hs::MutexGuard g(&g_state->lock);
  int n = 0;
  for (int i = 0; i < g_state->top; ++i) {
    const Sleeper& s = g_state->sleepers[i];
    if (s.pid && !s.due && s.deadline != UINT64_MAX && pick(s) && alive(s.pid)) ++n;
  }
  return n;
}

}  // namespace

int clock_sleepers() {
  return count_sleepers([](const Sleeper&) { return true; });
}

int clock_sleepers_here() {
  const pid_t self = hs::self_pid();
  return count_sleepers([self](const Sleeper& s) { return s.pid == self; });
}

bool clock_thread_asleep(pid_t tid) {
  const pid_t self = hs::self_pid();
  return count_sleepers([self, tid](const Sleeper& s) { return s.pid == self && s.tid == tid; }) > 0;
}

int nanosleep(const timespec* req, timespec* rem) {
  if (!valid(req)) {
    errno = EINVAL;
    return -1;
  }
  sleep_until(pc::now_ns() + to_ns(*req));
  if (rem) *rem = timespec{0, 0};
  return 0;
}

int usleep(uint32_t microseconds) {
  sleep_until(pc::now_ns() + static_cast<uint64_t>(microseconds) * 1000u);
  return 0;
}

unsigned sleep(unsigned seconds) {
  sleep_until(pc::now_ns() + static_cast<uint64_t>(seconds) * kNsPerSec);
  return 0;
}

void sleep_piece_us(uint32_t microseconds) { usleep(microseconds); }

int mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline, clockid_t clock) {
  int r = pthread_mutex_trylock(mutex);
  if (r != EBUSY) return r;
  if (!valid(deadline) || (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC)) return EINVAL;
  const uint64_t until = platform_deadline(*deadline, clock);
  Registration waiting(until);
  for (;;) {
    uint64_t now = pc::now_ns();
    if (now >= until) return ETIMEDOUT;
    if (!pc::is_manual()) {
      uint64_t left = until - now;
      timespec host = host_monotonic_in(left < kRecheckNs ? left : kRecheckNs);
      r = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &host);
      if (r != ETIMEDOUT) return r;
      continue;
    }
    nap_on_clock();
    r = pthread_mutex_trylock(mutex);
    if (r != EBUSY) return r;
  }
}

int cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* deadline, clockid_t clock) {
  if (!valid(deadline) || (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC)) return EINVAL;
  const uint64_t until = platform_deadline(*deadline, clock);
  uint64_t now = pc::now_ns();
  if (now >= until) return ETIMEDOUT;
  uint64_t wait = pc::is_manual() ? kManualPollNs : (until - now < kRecheckNs ? until - now : kRecheckNs);
  timespec host = host_monotonic_in(wait);
  int r;
  {
    Registration waiting(until);
    r = pthread_cond_clockwait(cond, mutex, CLOCK_MONOTONIC, &host);
  }
  if (r != ETIMEDOUT) return r;
  // An early return is allowed: the caller looks at its predicate again.
  return pc::now_ns() >= until ? ETIMEDOUT : 0;
}

int setitimer(int which, const itimerval* value, itimerval* old) {
  if (which != ITIMER_REAL || (value && (value->it_value.tv_usec < 0 || value->it_value.tv_usec >= 1000000 ||
                                         value->it_interval.tv_usec < 0 || value->it_interval.tv_usec >= 1000000 ||
                                         value->it_value.tv_sec < 0 || value->it_interval.tv_sec < 0))) {
    errno = EINVAL;
    return -1;
  }
  IntervalTimer& t = itimer();
  {
    std::lock_guard<std::mutex> g(t.lock);
    uint64_t now = pc::now_ns();
    if (old) {
      uint64_t left = t.deadline > now ? t.deadline - now : (t.deadline ? 1000u : 0u);
      old->it_value = to_timeval(left);
      old->it_interval = to_timeval(t.interval);
    }
    if (value) {
      auto ns = [](const timeval& tv) {
        return static_cast<uint64_t>(tv.tv_sec) * kNsPerSec + static_cast<uint64_t>(tv.tv_usec) * 1000u;
      };
      uint64_t v = ns(value->it_value);
      t.deadline = v ? now + v : 0;
      t.interval = v ? ns(value->it_interval) : 0;
      if (t.thread_of != hs::self_pid()) {
        t.thread_of = hs::self_pid();
        hs::start_running(itimer_main).detach();
      }
      t.changed = true;
    }
  }
  clock_kick();
  return 0;
}

int clock_power_on() {
  if (!g_state) {
    g_state = static_cast<ClockState*>(hs::map_shared(sizeof(ClockState)));
    if (!g_state) return -1;
  }
  hs::mutex_init(&g_state->lock);
  hs::cond_init(&g_state->wake);
  g_state->seq = 0;
  g_state->top = 0;
  for (Sleeper& s : g_state->sleepers) s = Sleeper{0, 0, 0, 0, 0};
  g_state->next_deadline = UINT64_MAX;
  return pc::add_listener({next_event, on_time, nullptr});
}

void clock_power_off() { clock_kick(); }

}  // namespace board
