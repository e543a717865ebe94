// Threads of the chip library: creation with a priority code, priorities,
// a per-thread pause (suspend and resume), identity and deletion.
#include "tvapp/chiplib/os/os_thread.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/shared/shared.h"

namespace {

// ---- Priority codes ----

struct CodeRow {
  uint32_t code;
  int priority;
};
constexpr CodeRow kCodes[] = {
    {VYRCORE_PRIO_90, 90}, {VYRCORE_PRIO_70, 70}, {VYRCORE_PRIO_40, 40},
    {VYRCORE_PRIO_20, 20}, {VYRCORE_PRIO_1, 1},   {VYRCORE_PRIO_99, 99},
};
constexpr int kUnreadablePriority = 40;

std::atomic<bool> g_real_time{false};

// ---- Per-thread records ----
//
// One record per thread the layer has dealt with: its recorded priority and
// its pause state. The pause signal handler finds its record by scanning the
// table without locks, so the table is fixed and its fields are atomics.

enum PauseState : int {
  kRunning = 0,
  kRequested = 1,  // the pause signal is on its way
  kDeferred = 2,   // asked while inside the driver: pauses when the call returns
  kPaused = 3,
};

constexpr int kMaxTasks = 256;
constexpr int kNoPriority = -1;

struct TaskRecord {
  std::atomic<pthread_t> tid{0};
  std::atomic<int> state{kRunning};
  std::atomic<int> priority{kNoPriority};
  std::atomic<pid_t> host_tid{0};  // the host's id of the thread (0: not known)
  // The entry of a thread the layer created, until the thread has ended
  // (null for a thread it only dealt with).
  std::atomic<VyrCore_TaskEntry> entry{nullptr};
};

TaskRecord g_tasks[kMaxTasks];
std::mutex g_tasks_lock;  // serialises taking and giving back records

TaskRecord* find_record(pthread_t tid) {
  for (TaskRecord& r : g_tasks) {
    if (r.tid.load(std::memory_order_acquire) == tid) return &r;
  }
  return nullptr;
}

void release_record(TaskRecord* r) {
  std::lock_guard<std::mutex> guard(g_tasks_lock);
  r->priority.store(kNoPriority);
  r->host_tid.store(0);
  r->state.store(kRunning);
  r->entry.store(nullptr);
  r->tid.store(0, std::memory_order_release);
}

// Gives the calling thread's own record back when the thread ends, however
// it ends (return, exit or cancellation).
struct OwnRecord {
  TaskRecord* record = nullptr;
  ~OwnRecord() {
    if (record && record->tid.load() == pthread_self()) release_record(record);
  }
};
thread_local OwnRecord t_own;

TaskRecord* take_record(pthread_t tid) {
  std::lock_guard<std::mutex> guard(g_tasks_lock);
  if (TaskRecord* r = find_record(tid)) return r;
  for (TaskRecord& r : g_tasks) {
    pthread_t expected = 0;
    if (r.tid.compare_exchange_strong(expected, tid)) {
      r.state.store(kRunning);
      r.priority.store(kNoPriority);
      r.host_tid.store(0);
      r.entry.store(nullptr);
      return &r;
    }
  }
  return nullptr;
}

TaskRecord* take_own_record() {
  if (t_own.record && t_own.record->tid.load() == pthread_self()) return t_own.record;
  t_own.record = take_record(pthread_self());
  if (t_own.record) t_own.record->host_tid.store(gettid());
  return t_own.record;
}

pthread_t tid_of(VyrCore_TaskId id) {
  return id ? static_cast<pthread_t>(reinterpret_cast<uintptr_t>(id)) : pthread_self();
}

// ---- The pause handshake ----

thread_local volatile sig_atomic_t t_driver_depth = 0;
thread_local TaskRecord* volatile t_deferred = nullptr;

int pause_signal() { return SIGRTMIN + 4; }
int wake_signal() { return SIGRTMIN + 5; }

// Waits until resumed. The wake signal must be blocked on entry, so that a
// resume between the state test and the wait is not lost.
void pause_here(TaskRecord* r) {
  int expected = r->state.load();
  if (expected != kRequested && expected != kDeferred) return;
  if (!r->state.compare_exchange_strong(expected, kPaused)) return;
  sigset_t wait_mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &wait_mask);
  sigdelset(&wait_mask, wake_signal());
  while (r->state.load() == kPaused) sigsuspend(&wait_mask);
}

void on_pause_signal(int) {
  int saved_errno = errno;
  TaskRecord* r = find_record(pthread_self());
  if (r && r->state.load() == kRequested) {
    if (t_driver_depth > 0) {
      r->state.store(kDeferred);
      t_deferred = r;
    } else {
      pause_here(r);
    }
  }
  errno = saved_errno;
}

void on_wake_signal(int) {}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction wake = {};
    wake.sa_handler = on_wake_signal;
    wake.sa_flags = SA_RESTART;
    sigemptyset(&wake.sa_mask);
    sigaction(wake_signal(), &wake, nullptr);
    struct sigaction pause = {};
    pause.sa_handler = on_pause_signal;
    pause.sa_flags = SA_RESTART;
    sigemptyset(&pause.sa_mask);
    sigaddset(&pause.sa_mask, wake_signal());
    sigaction(pause_signal(), &pause, nullptr);
  });
}

void short_nap() {
  timespec ts = {0, 50 * 1000};
  nanosleep(&ts, nullptr);
}

// ---- Creation ----

struct StartBlock {
  VyrCore_TaskEntry entry;
  void* arg;
  TaskRecord* record;
  pid_t host_tid;
  sem_t running;  // the thread runs (its start-up in the C library is over)
  sem_t go;       // the creator has recorded it
};

void* trampoline(void* p) {
  // A deletion that comes before the thread has taken its start block waits
  // until it has (the creator lets it go at once), so that the block and its
  // semaphores are always given back.
  int cancel_state = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel_state);
  StartBlock* start = static_cast<StartBlock*>(p);
  start->host_tid = gettid();
  sem_post(&start->running);
  while (sem_wait(&start->go) != 0 && errno == EINTR) {
  }
  VyrCore_TaskEntry entry = start->entry;
  void* arg = start->arg;
  t_own.record = start->record;
  sem_destroy(&start->running);
  sem_destroy(&start->go);
  delete start;
  pthread_setcancelstate(cancel_state, nullptr);
  entry(arg);
  return nullptr;
}

}  // namespace

int VyrCore_TaskPriorityOfCode(uint32_t code) {
  if (code <= 255) return static_cast<int>(code);
  for (const CodeRow& row : kCodes) {
    if (row.code == code) return row.priority;
  }
  if (!g_real_time.load()) {
    TaskRecord* own = find_record(pthread_self());
    if (own && own->priority.load() != kNoPriority) return own->priority.load();
  }
  int policy = 0;
  sched_param param = {};
  if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return kUnreadablePriority;
  return param.sched_priority;
}

int VyrCore_HostNiceOfPriority(int priority) { return -(priority / 11); }

int VyrCore_TaskSetPriority(VyrCore_TaskId id, uint32_t priority_code) {
  pthread_t tid = tid_of(id);
  int priority = VyrCore_TaskPriorityOfCode(priority_code);
  if (priority < sched_get_priority_min(SCHED_FIFO) || priority > sched_get_priority_max(SCHED_FIFO)) return 2;
  if (g_real_time.load()) {
    sched_param param = {};
    param.sched_priority = priority;
    if (pthread_setschedparam(tid, SCHED_FIFO, &param) != 0) return 2;
  }
  TaskRecord* r = pthread_equal(tid, pthread_self()) ? take_own_record() : take_record(tid);
  if (r) r->priority.store(priority);
  // Without the real-time policy the host's scheduler still orders the
  // tasks by their priorities, through a nice value; a refusal leaves the
  // thread as it was.
  const pid_t host_tid = r ? r->host_tid.load() : 0;
  if (!g_real_time.load() && host_tid != 0) hs::set_thread_nice(host_tid, VyrCore_HostNiceOfPriority(priority));
  return 0;
}

VyrCore_TaskId VyrCore_TaskCreate(VyrCore_TaskEntry entry, void* arg, uint32_t priority_code) {
  if (!entry) return nullptr;
  install_handlers();
  StartBlock* start = new StartBlock{entry, arg, nullptr, 0, {}, {}};
  sem_init(&start->running, 0, 0);
  sem_init(&start->go, 0, 0);
  pthread_t tid;
  if (pthread_create(&tid, nullptr, trampoline, start) != 0) {
    sem_destroy(&start->running);
    sem_destroy(&start->go);
    delete start;
    return nullptr;
  }
  // The creator goes on once the thread runs: a process forked while a
  // thread is still starting could inherit a lock that the starting thread
  // holds and hang in its own first thread.
  while (sem_wait(&start->running) != 0 && errno == EINTR) {
  }
  // The new thread waits at its start until its record and priority are
  // set, so that it is known to the layer before its entry runs.
  start->record = take_record(tid);
  if (start->record) {
    start->record->entry.store(entry);
    start->record->host_tid.store(start->host_tid);
  }
  VyrCore_TaskSetPriority(reinterpret_cast<VyrCore_TaskId>(static_cast<uintptr_t>(tid)), priority_code);
  sem_post(&start->go);
  return reinterpret_cast<VyrCore_TaskId>(static_cast<uintptr_t>(tid));
}

bool VyrCore_TaskIsCaller(VyrCore_TaskId id) { return pthread_equal(tid_of(id), pthread_self()) != 0; }

int VyrCore_TaskSuspend(VyrCore_TaskId id) {
  install_handlers();
  pthread_t tid = tid_of(id);
  bool self = pthread_equal(tid, pthread_self()) != 0;
  TaskRecord* r = self ? take_own_record() : take_record(tid);
  if (!r) return 2;
  int expected = kRunning;
  if (!r->state.compare_exchange_strong(expected, kRequested)) return 0;  // already suspended
  if (pthread_kill(tid, pause_signal()) != 0) {
    r->state.store(kRunning);
    return 2;
  }
  if (self) return 0;  // the handler ran before pthread_kill returned: we were resumed
  // Wait (bounded) until the thread has taken the request, so that it is
  // paused, or will pause on leaving the driver, when this call returns.
  for (int i = 0; i < 20000 && r->state.load() == kRequested; ++i) short_nap();
  return 0;
}

int VyrCore_TaskResume(VyrCore_TaskId id) {
  if (!id) return 2;  // a paused caller cannot resume itself
  install_handlers();
  pthread_t tid = tid_of(id);
  TaskRecord* r = find_record(tid);
  if (r) r->state.store(kRunning);
  return pthread_kill(tid, wake_signal()) == 0 ? 0 : 2;
}

int VyrCore_TaskGetId(VyrCore_TaskId* out) {
  if (!out) return 2;
  *out = reinterpret_cast<VyrCore_TaskId>(static_cast<uintptr_t>(pthread_self()));
  return 0;
}

int VyrCore_TaskDelete(VyrCore_TaskId id) {
  pthread_t tid = tid_of(id);
  if (pthread_equal(tid, pthread_self())) {
    pthread_detach(tid);
    pthread_exit(nullptr);
  }
  // A paused thread is let out of its pause first, so that the cancellation
  // reaches it at its next cancellation point in its own code.
  if (TaskRecord* r = find_record(tid)) {
    if (r->state.exchange(kRunning) != kRunning) pthread_kill(tid, wake_signal());
  }
  pthread_cancel(tid);
  pthread_join(tid, nullptr);
  if (TaskRecord* r = find_record(tid)) release_record(r);
  return 0;
}

int Os_TaskJoin(VyrCore_TaskId id) {
  if (!id) return 2;
  pthread_t tid = tid_of(id);
  if (pthread_equal(tid, pthread_self())) return 2;
  // A paused thread is let out of its pause, so that it can end.
  if (TaskRecord* r = find_record(tid)) {
    if (r->state.exchange(kRunning) != kRunning) pthread_kill(tid, wake_signal());
  }
  if (pthread_join(tid, nullptr) != 0) return 2;
  if (TaskRecord* r = find_record(tid)) release_record(r);
  return 0;
}

void VyrCore_HostSetRealTimeScheduling(bool on) { g_real_time.store(on); }
bool VyrCore_HostRealTimeScheduling() { return g_real_time.load(); }

int VyrCore_HostTaskPriority(VyrCore_TaskId id, int* priority) {
  TaskRecord* r = find_record(tid_of(id));
  if (!r || !priority || r->priority.load() == kNoPriority) return 2;
  *priority = r->priority.load();
  return 0;
}

bool VyrCore_HostTaskPaused(VyrCore_TaskId id) {
  TaskRecord* r = find_record(tid_of(id));
  return r && r->state.load() == kPaused;
}

VyrCore_TaskEntry VyrCore_HostTaskEntry(VyrCore_TaskId id) {
  if (!id) return nullptr;
  TaskRecord* r = find_record(tid_of(id));
  return r ? r->entry.load() : nullptr;
}

int VyrCore_HostTaskCount(VyrCore_TaskEntry entry) {
  if (!entry) return 0;
  std::lock_guard<std::mutex> guard(g_tasks_lock);
  int n = 0;
  for (const TaskRecord& r : g_tasks) n += r.tid.load() && r.entry.load() == entry ? 1 : 0;
  return n;
}

void Os_TaskEnterDriver() {
  t_driver_depth = t_driver_depth + 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void Os_TaskLeaveDriver() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_driver_depth = t_driver_depth - 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (t_driver_depth != 0 || !t_deferred) return;
  // No new deferral can come now (the depth is 0): pause here if the
  // request still stands.
  sigset_t block, saved;
  sigemptyset(&block);
  sigaddset(&block, wake_signal());
  pthread_sigmask(SIG_BLOCK, &block, &saved);
  TaskRecord* r = t_deferred;
  t_deferred = nullptr;
  if (r->state.load() == kDeferred) pause_here(r);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}
