// Process-shared memory and locks for the host kernel.
//
// The host kernel is shared by every process forked after the machine starts:
// the writable data of the kernel-side libraries is gathered into one section
// (see cmake/hwk_shared.ld) that hs_share_kernel_globals() turns into shared
// memory, and kernel objects that are allocated later come from a shared arena.
// Locks placed in shared memory are process-shared and robust, so that a
// process dying while it holds one cannot wedge the others.
#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/shared/fork_gate.h"

namespace hs {

// Turns the kernel libraries' data section into shared memory, keeping its
// contents. Idempotent. Must run before any other process is forked and while
// no other thread touches kernel data. Returns 0 or a negative errno.
int share_kernel_globals();
bool kernel_globals_shared();

// True when [p, p + len) overlaps the kernel's own memory (its data section
// and every range registered with add_kernel_range).
bool in_kernel_memory(const void* p, size_t len);
// Registers a range of kernel memory (the arena, kernel views of devices).
void add_kernel_range(const void* p, size_t len);
// Forgets the range that starts at p (its memory went away, and the address
// space may be reused for ordinary memory).
void remove_kernel_range(const void* p);

// A shared anonymous mapping, inherited at the same address by forked
// children. Returns nullptr on failure.
void* map_shared(size_t len);
void unmap(void* p, size_t len);

// A memory file of the given size (for memory that is mapped more than once,
// such as the chip's physical memory). Returns the descriptor or -1.
int memory_file(const char* name, size_t size);

// Process-shared, robust mutex; lock() repairs a mutex whose owner died and
// answers true when it did, so that the caller can repair what the dead owner
// left half done. A thread that finds it taken tries it again for a few
// microseconds (where the process may run on more than one processor), then
// sleeps until the lock is handed to it: a released lock goes to the waiter
// first in line (by priority, then by arrival), never to a thread that comes
// later.
void mutex_init(pthread_mutex_t* m);
bool mutex_lock(pthread_mutex_t* m);
bool mutex_trylock(pthread_mutex_t* m);
void mutex_unlock(pthread_mutex_t* m);

// A wake-up for one sleeper, in shared memory. Wake-ups given while the
// sleeper does not wait yet are kept (counted), so that none is lost between
// the sleeper's last look and its wait; a sleeper that dies waiting leaves it
// usable. Waits end at the absolute monotonic deadline (false) at the latest.
void wake_init(sem_t* w);
void wake_give(sem_t* w);
bool wake_wait(sem_t* w, uint64_t deadline_mono_ns);

// Process-shared condition variable on the monotonic clock, for host
// layers outside the kernel (the board clock's sleepers). A rest for a fork
// (fork_gate.h): one that comes while the wait ends lets `m` go until the
// fork is done and takes it again, as a spurious wake-up would. Waits at most
// until the absolute monotonic deadline (nanoseconds); a deadline of 0 waits
// without limit. Returns false on time-out. Kernel sleeps use the wake-ups
// above, which a sleeper's death cannot spoil.
void cond_init(pthread_cond_t* c);
bool cond_wait(pthread_cond_t* c, pthread_mutex_t* m, uint64_t deadline_mono_ns);

uint64_t monotonic_ns();

// This process's id without a system call (getpid is one in the 32-bit C
// library): kept per thread, forgotten in a forked child.
pid_t self_pid();

// The host priority of the set's threads, as a nice value of the host's
// scheduler (lower comes first; never a real-time policy, which a busy
// thread could hold the host with). The machine's threads get
// kMachineNice, above every task of the set's programs, as a chip's
// interrupt handlers, tasklets and DMA come before user space.
inline constexpr int kMachineNice = -10;
// Gives host thread `tid` (0: the caller) the nice value `nice`; answers
// whether the host took it. Where the host refuses (no CAP_SYS_NICE), the
// machine's first refusal says so in one line on stderr and the thread
// runs on as it was.
bool set_thread_nice(pid_t tid, int nice);
// True once the host has refused a thread's priority in this machine.
bool host_refused_nice();

// Starts a thread of the host machine and answers once the thread runs its
// body: a process forked while a thread is still starting could inherit a
// lock that the starting thread holds (the loader's, under the sanitizer)
// and hang in its first thread. The thread is counted among the machine's
// threads that a fork brings to rest (fork_gate.h) until its body returns,
// and runs at kMachineNice.
std::thread* start_running_thread(void (*body)());
// The same for any callable body, answering the thread by value.
template <typename F>
std::thread start_running(F body) {
  sem_t running;
  sem_init(&running, 0, 0);
  std::thread t([&running, body]() mutable {
    set_thread_nice(0, kMachineNice);
    sem_post(&running);
    thread_started();
    body();
    thread_ended();
  });
  while (sem_wait(&running) != 0) {
  }
  sem_destroy(&running);
  return t;
}

// Holds a mutex of this layer (mutex_lock) for a scope. When its owner had
// died, `repair` (if given) runs first, with the lock held, to repair what
// the dead owner left half done.
class MutexGuard {
 public:
  explicit MutexGuard(pthread_mutex_t* m, void (*repair)() = nullptr) : m_(m) {
    if (mutex_lock(m_) && repair) repair();
  }
  ~MutexGuard() { mutex_unlock(m_); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  pthread_mutex_t* m_;
};

// The calling thread's cancellation held off for a scope, its own state
// restored after. `test` lets a pending cancellation happen there, when the
// thread could be cancelled before.
class NoCancel {
 public:
  NoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old_); }
  ~NoCancel() { pthread_setcancelstate(old_, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;
  void test() {
    if (old_ != PTHREAD_CANCEL_ENABLE) return;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    pthread_testcancel();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  }

 private:
  int old_ = PTHREAD_CANCEL_ENABLE;
};

// A first-fit allocator over one shared arena, for kernel memory. A process
// that dies inside it leaves the block list repaired by the next caller.
int arena_init(size_t size);  // 0 or a negative errno; idempotent
// 16-byte aligned, nullptr when exhausted. `owner` is the process whose
// kernel code allocates the block (0: none, memory of the host's own).
void* arena_alloc(size_t size, pid_t owner = 0);
void arena_free(void* p);
size_t arena_bytes_in_use();

// Kernel data: the kernel's data section and every arena block in use.
// Kernel code keeps what refers to kernel memory there, and stores what it
// allocates there before it sleeps.
//
// Frees the blocks whose owner has ended (owner_gone answers true) and that
// no aligned word of kernel data refers to any more, directly or through
// other blocks: memory a process had in hand when it died inside the kernel.
// A stale word only keeps a block. Answers the bytes freed.
size_t arena_reclaim(bool (*owner_gone)(pid_t));

// A range of kernel memory that kernel data refers to by address (`begin`..
// `end`, e.g. the kernel's view of pages) or by number (`number_begin`..
// `number_end`, e.g. their physical addresses).
struct RefRange {
  uintptr_t begin, end;
  uint32_t number_begin, number_end;
};
// Marks which ranges some aligned word of kernel data (other than
// `ignore`..+len) refers to.
void find_referenced(const RefRange* ranges, int count, bool* referenced, const void* ignore, size_t ignore_len);

}  // namespace hs
