// The board's clock for user space: the monotonic time, the time of day,
// sleeps, timed waits and the one-shot interval timer of the set's C
// library, all following the platform clock (platform/clock). In real mode
// they behave as the host's; on the manual clock every sleep and time-out
// ends exactly when a test has moved the clock past it, however long that
// takes in real time.
//
// The chip library's sleeps follow this clock when its sleeper hook is set
// to sleep_piece_us (VyrCore_HostSetSleeper(board::sleep_piece_us)); the
// chip library's kernel waits follow the platform clock already.
//
// Sleeps of every process forked after power-on share one table, so a test
// that advances the manual clock wakes sleepers in its children too.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cstdint>

namespace board {

// ---- Time ----------------------------------------------------------------------

// Nanoseconds since power-on (the platform clock).
uint64_t monotonic_ns();
// CLOCK_MONOTONIC (and its _RAW, _COARSE and BOOTTIME forms): the platform
// clock; CLOCK_REALTIME: the board's time of day (board::gettimeofday).
// 0, or -1 with errno EINVAL for another clock or a null pointer.
int clock_gettime(clockid_t clock, timespec* ts);

// ---- Sleeps ----------------------------------------------------------------------

// Sleeps until the platform clock reads `deadline_ns` (true), or until
// *abort is found set after a clock_kick (false).
bool sleep_until(uint64_t deadline_ns, const std::atomic<bool>* abort = nullptr);
// Wakes every sleeper of this clock to look at its abort flag.
void clock_kick();
// Threads of every process that are asleep on this clock right now (a
// test learns from it that a thread has gone to sleep).
int clock_sleepers();
// Those of this process alone, and whether the thread `tid` of this process
// is one of them: a test that waits for one thread of its own to sleep is
// not misled by a sleeper of another process or thread.
int clock_sleepers_here();
bool clock_thread_asleep(pid_t tid);

// The C library's forms. nanosleep answers 0 (rem, when given, is 0) or -1
// with EINVAL for a bad request; a sleep is not ended by signals.
int nanosleep(const timespec* req, timespec* rem);
int usleep(uint32_t microseconds);
unsigned sleep(unsigned seconds);
// The chip library's sleep of one piece (at most a second).
void sleep_piece_us(uint32_t microseconds);

// Waits until no other thread of this process is running or ready to run,
// for at most a fifth of a second of real time. A test that moves the
// manual clock while many of the set's threads run calls it before every
// step: what a thread is doing when the clock moves, holding a lock or
// writing an answer, then ends at the moment it began however slowly the
// host runs it, and another thread's time-out cannot pass meanwhile.
void settle();
// Whether no other thread of this process is running or ready to run right
// now: the condition settle() waits for, for a test that waits for it
// through its own bound (vyrtest::wait_until) where the work a step hands
// on must be done before the next, however long a loaded host takes.
bool quiet();

// ---- Timed waits -------------------------------------------------------------------

// pthread_mutex_timedlock and pthread_cond_timedwait with the absolute
// deadline on the board's CLOCK_REALTIME or CLOCK_MONOTONIC. They answer
// as the C library does (0, ETIMEDOUT, EINVAL, EOWNERDEAD ...); a
// condition wait may return 0 early, as the C library's may. Their waiters
// count among the clock's sleepers, and an advance stops at their
// deadlines as at a sleep's.
int mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline, clockid_t clock = CLOCK_REALTIME);
int cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const timespec* deadline,
                   clockid_t clock = CLOCK_REALTIME);

// ---- The one-shot interval timer ------------------------------------------------------

// setitimer(ITIMER_REAL, ...): raises SIGALRM in this process when the
// time has passed on the board clock, and again every interval when one is
// given; a zero value disarms. `old` receives what was left. 0, or -1 with
// errno EINVAL for another timer or a bad value.
int setitimer(int which, const itimerval* value, itimerval* old);

// ---- Board power (called by power_on and power_off) -------------------------------------

int clock_power_on();
void clock_power_off();

}  // namespace board
