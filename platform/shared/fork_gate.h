// Forks among the machine's threads.
//
// A fork copies the whole memory but only the forking thread: a lock that
// another thread holds at that moment stays held in the child for good, and
// the child's first use of it never returns. The sanitizer's allocator and
// its store of allocation stacks are such locks, taken by every allocation
// of every thread. The sanitizer runtime of the project's compilers takes
// none of its locks around a fork, and a child that exec'd itself at once
// would leave behind the machine it was forked to share (the kernel's
// memory, the descriptors it inherits). So every fork of a process first
// brings the machine's threads to rest: a thread started with
// hs::start_running is counted as running, except in a wait that holds
// nothing and allocates nothing (a `Rest`: the waits of the shared locks'
// layer, a model driver's sleep, a poll); the fork's prepare handler closes
// the gate and waits until none of them runs, and a thread that comes out
// of its wait while the gate is closed waits there until the fork is done.
// Other threads that wait in the same waits (the kernel's sleepers, the
// board clock's) are kept there too while the gate is closed; the fork
// does not wait for those that run elsewhere.
#pragma once

namespace hs {

// A stretch of the calling thread that holds no lock and allocates nothing
// (a wait): a fork may go on while it lasts. Its end waits while a fork is in
// progress. Nests; cheap for a thread that is not counted.
class Rest {
 public:
  Rest();
  ~Rest();
  Rest(const Rest&) = delete;
  Rest& operator=(const Rest&) = delete;
  // Ends the rest now unless a fork is in progress (false: still at rest, and
  // the end waits): for a wait that ends holding a lock (a condition wait),
  // which lets the lock go before it waits for the fork.
  bool end_unless_forking();

 private:
  void end();
  bool outer_ = false;    // the thread's outermost rest: only it counts and waits
  bool counted_ = false;  // of a counted thread
  bool ended_ = false;
};

// A point of a counted thread's work where a fork may go on: it waits there
// while one is in progress (a loop that may run without waiting).
void fork_point();

// The machine's threads (hs::start_running): counted as running from here
// until thread_ended. A thread that starts while a fork is in progress
// waits for its end first.
void thread_started();
void thread_ended();

// How many counted threads of this process run (outside a Rest) now.
int threads_running();

// Forks that went on while counted threads still ran after the gate's wait
// (one stuck in its work): the fork does not wait for ever.
int forks_among_running_threads();

}  // namespace hs
