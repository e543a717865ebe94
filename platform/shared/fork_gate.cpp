#include "platform/shared/fork_gate.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace hs {
namespace {

// The longest a fork waits for the counted threads to rest. Only a thread
// stuck in its work makes it wait that long; the fork then goes on as a
// plain one, and says so.
constexpr long long kRestBoundNs = 120LL * 1000000000LL;

// The gate is the process's own. This library's data is kernel-shared once
// the machine runs, so the gate lives on the heap, reached through a pointer
// that is set before any fork and never changed: every process finds its
// own copy there.
struct Gate {
  pthread_mutex_t lock;
  pthread_cond_t changed;  // on the monotonic clock
  int running = 0;         // counted threads outside a rest
  std::atomic<bool> forking{false};
  int forks_among_running = 0;
};

void init_gate(Gate* g) {
  pthread_mutex_init(&g->lock, nullptr);
  pthread_condattr_t a;
  pthread_condattr_init(&a);
  pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
  pthread_cond_init(&g->changed, &a);
  pthread_condattr_destroy(&a);
}

Gate* make_gate() {
  Gate* g = new Gate;
  init_gate(g);
  return g;
}

Gate* const g_gate = make_gate();

thread_local bool t_counted = false;  // started with hs::start_running
thread_local int t_rests = 0;         // Rests the thread is in
thread_local bool t_forking = false;  // between the gate's prepare and its handler after the fork

void lock() {
  while (pthread_mutex_lock(&g_gate->lock) == EAGAIN) {
  }
}
void unlock() { pthread_mutex_unlock(&g_gate->lock); }

// With the gate's lock held: waits while a fork is in progress. Not a point
// where the thread is cancelled: the wait ends rests, in destructors.
void wait_while_forking() {
  if (!g_gate->forking.load() || t_forking) return;  // a rest of a later prepare handler goes on
  int cancel = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel);
  while (g_gate->forking.load()) pthread_cond_wait(&g_gate->changed, &g_gate->lock);
  pthread_setcancelstate(cancel, nullptr);
}

// With the gate's lock held: waits until no more than `self` counted threads run.
void wait_for_rest(int self) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long end = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec + kRestBoundNs;
  const timespec until{static_cast<time_t>(end / 1000000000LL), static_cast<long>(end % 1000000000LL)};
  while (g_gate->running > self) {
    if (pthread_cond_timedwait(&g_gate->changed, &g_gate->lock, &until) == ETIMEDOUT) break;
  }
  if (g_gate->running > self) {
    ++g_gate->forks_among_running;
    std::fprintf(stderr, "fork: %d of the machine's threads still run after %lld s; the fork goes on\n",
                 g_gate->running - self, kRestBoundNs / 1000000000LL);
  }
}

// The prepare handler: the gate closes, and the fork waits until no counted
// thread but the forking one runs. The child makes the gate anew (another
// thread may be in its lock as the fork comes).
void before_fork() {
  lock();
  g_gate->forking = true;
  t_forking = true;
  const int self = t_counted && t_rests == 0 ? 1 : 0;
  if (g_gate->running > self) wait_for_rest(self);
  unlock();
}

void in_parent_after_fork() {
  t_forking = false;
  lock();
  g_gate->forking = false;
  pthread_cond_broadcast(&g_gate->changed);
  unlock();
}

// The child has only the forking thread: the gate starts again with it.
void in_child_after_fork() {
  t_forking = false;
  init_gate(g_gate);
  g_gate->running = t_counted && t_rests == 0 ? 1 : 0;
  g_gate->forking = false;
  g_gate->forks_among_running = 0;
}

// Registered when the program starts, before any thread is counted; handlers
// registered later (the device layer's) prepare before this one and finish
// after it, so that the gate is closed only for the fork itself.
[[maybe_unused]] const int g_fork_handler = pthread_atfork(before_fork, in_parent_after_fork, in_child_after_fork);

}  // namespace

Rest::Rest() {
  outer_ = t_rests++ == 0;
  if (!outer_ || !t_counted) return;
  counted_ = true;
  lock();
  --g_gate->running;
  pthread_cond_broadcast(&g_gate->changed);
  unlock();
}

Rest::~Rest() {
  if (ended_) return;
  --t_rests;
  if (!outer_) return;
  const int saved_errno = errno;  // the wait's
  end();
  errno = saved_errno;
}

void Rest::end() {
  if (!counted_) {
    // Not waited for: kept only while the fork is in progress.
    if (!g_gate->forking.load()) return;
    lock();
    wait_while_forking();
    unlock();
    return;
  }
  lock();
  wait_while_forking();
  ++g_gate->running;
  unlock();
}

bool Rest::end_unless_forking() {
  if (ended_) return true;
  if (outer_ && counted_) {
    lock();
    const bool forking = g_gate->forking.load();
    if (!forking) ++g_gate->running;
    unlock();
    if (forking) return false;
  } else if (outer_ && g_gate->forking.load() && !t_forking) {
    return false;
  }
  --t_rests;
  ended_ = true;
  return true;
}

void fork_point() {
  if (!t_counted || t_rests > 0) return;
  if (!g_gate->forking.load()) return;
  Rest rest;
}

void thread_started() {
  if (t_counted) return;
  t_counted = true;
  lock();
  wait_while_forking();
  ++g_gate->running;
  unlock();
}

void thread_ended() {
  if (!t_counted) return;
  t_counted = false;
  lock();
  if (t_rests == 0) --g_gate->running;
  pthread_cond_broadcast(&g_gate->changed);
  unlock();
}

int threads_running() {
  lock();
  const int n = g_gate->running;
  unlock();
  return n;
}

int forks_among_running_threads() {
  lock();
  const int n = g_gate->forks_among_running;
  unlock();
  return n;
}

}  // namespace hs
