// A chip model's real-time driver: a thread of the process that starts it, which runs the model's step, sleeps what
// the step answers and runs the step again, until it is stopped or the step answers that it is done. The step answers
// the wait before the model's next event on the clock, or that it has none (kUntilWoken); whatever makes an event
// come sooner (a register write, a list started, a rate set, in any process) wakes the driver (`wake`, `wake_by`), so
// that the thread sleeps until its next event and never looks in vain. On the manual clock the models start none: the
// clock's moves run what their steps run.
//
// The driver is a plain record that a model keeps among its globals, which are kernel-shared: every process forked
// after the start sees the driver started, but its thread belongs to the process that started it (`process()`),
// and only that process stops and joins it. `stop` in any other process does nothing; `wake` works from any. The
// record has no destructor (a kernel global's would run at every process's exit); the owner stops the driver when its
// chip or player ends.
//
// The driver holds no lock of its own while a step runs: the step takes the model's locks as it needs them, so a
// stop waits for a step that runs without holding anything the step could wait for.
#pragma once

#include <semaphore.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>

namespace chip {

class RealtimeDriver {
 public:
  // A step's answer: the nanoseconds to wait before the next step (0: at once), kUntilWoken: until a wake (or a
  // stop), or kDone: the thread ends.
  static constexpr uint64_t kDone = UINT64_MAX;
  static constexpr uint64_t kUntilWoken = UINT64_MAX - 1;
  // One step of the model, given the driver's period; answers the wait before the next step.
  using Step = uint64_t (*)(void* context, uint64_t period_ns);

  // Starts the thread in this process, unless a thread is recorded (of any process): answers whether it started.
  // The thread runs before start returns (see hs::start_running_thread); its first step comes at once. `name` (at
  // most 15 characters) names the thread for the host's tools (top -H, perf).
  bool start(uint64_t period_ns, Step step, void* context, const char* name = nullptr);
  // Asks the thread to end and, in the process that started it, wakes it, waits for the step that runs, joins the
  // thread and forgets it. Safe twice, before any start and from a destructor; from the driver's own step it only
  // asks (the thread ends when the step returns; a later stop joins it).
  void stop() noexcept;
  // Forgets a recorded thread without joining it (a chip made anew; a thread of a process that has ended).
  void forget();

  // Runs the next step at once: a sleeping thread wakes, and a step that runs now is followed by another at once
  // (what it looked at may have changed since). From any thread of any process; nothing when no thread runs, and
  // nothing from the driver's own step, whose answer comes after what it changed.
  void wake();
  // The same when the thread sleeps past `moment_ns` on the platform clock (an event that comes then), else nothing:
  // the thread wakes by then anyway.
  void wake_by(uint64_t moment_ns);

  // Whether a thread is recorded, of any process.
  bool started() const { return thread_ != nullptr; }
  // Whether this process started the recorded thread.
  bool ours() const;
  // The process that started the recorded thread (0 when none is recorded).
  pid_t process() const { return process_; }
  uint64_t period_ns() const { return period_ns_; }
  // Whether an end was asked since the last start.
  bool stopping() const { return stop_asked_.load() != 0; }
  // The platform clock's moment until which the thread sleeps (UINT64_MAX: until woken), or 0 while a step runs or
  // is about to (a wake is pending).
  uint64_t asleep_until() const;

 private:
  // What the thread does, in `state_`: its step runs, a wake came while it ran, or the moment it sleeps until.
  static constexpr uint64_t kStepping = 0;
  static constexpr uint64_t kWoken = 1;
  static constexpr uint64_t kFirstMoment = 2;

  void run();
  void sleep_until(uint64_t moment_ns, uint64_t wait_ns);

  std::thread* thread_ = nullptr;  // in the heap of process_
  pid_t process_ = 0;
  std::atomic<int> stop_asked_{0};
  std::atomic<uint64_t> state_{kStepping};
  sem_t wake_{};  // process-shared: given once per sleep that a wake ends
  Step step_ = nullptr;
  void* context_ = nullptr;
  uint64_t period_ns_ = 0;
  char name_[16] = {};
};
static_assert(std::is_trivially_destructible_v<RealtimeDriver>, "a kernel global: no destructor at a process's exit");
#if defined(__clang__) && defined(__i386__)
// Clang's 32-bit x86 target calls 8-byte atomics only sometimes lock-free (the
// type's own alignment is 4), yet inlines them with cmpxchg8b on the atomic's
// 8-aligned object.
static_assert(alignof(std::atomic<uint64_t>) == 8 && __GCC_HAVE_SYNC_COMPARE_AND_SWAP_8,
              "the state is shared between processes");
#else
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the state is shared between processes");
#endif

// The wait before the moment `next_ns` (UINT64_MAX: none) seen at `now_ns`, at most `period_ns`: the period when the
// moment is past or further away.
inline uint64_t wait_before(uint64_t next_ns, uint64_t now_ns, uint64_t period_ns) {
  return next_ns != UINT64_MAX && next_ns > now_ns && next_ns - now_ns < period_ns ? next_ns - now_ns : period_ns;
}

// A step's answer for its next event at `next_ns` (UINT64_MAX: none) seen at `now_ns`: the wait until then, 0 when
// it is due, kUntilWoken when there is none.
inline uint64_t wait_for_event(uint64_t next_ns, uint64_t now_ns) {
  if (next_ns == UINT64_MAX) return RealtimeDriver::kUntilWoken;
  return next_ns > now_ns ? next_ns - now_ns : 0;
}

}  // namespace chip
