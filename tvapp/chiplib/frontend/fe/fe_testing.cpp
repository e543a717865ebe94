/*
 * Puts the front end's status thread under a test's control. The driver's sleeps arrive in
 * clock_sleeper, which moves the manual clock, so a wait for manual time ends only as threads
 * sleep. The wrapped VyrCore_TaskCreate can start a status thread in held_entry, where it blocks
 * until a thread that was not itself held sleeps. FeBoard installs the sleeper and points g_log at
 * its own log before a test tunes, and its teardown closes the front end before it clears that
 * pointer.
 */
#include "tvapp/chiplib/frontend/fe/fe_testing.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace fetest {
namespace {

EventLog* g_log = nullptr;

// Sleeps move the manual clock by their length and give way for a moment:
// the status thread's period and the driver's settling delays pass in
// little real time.
std::atomic<uint32_t> g_sleeps;
std::atomic<FeProcessContext*> g_watched{nullptr};
std::atomic<bool> g_asleep{false};

// The status thread held at its start: it first runs once another thread
// of the process sleeps, as on one processor a new thread first runs when
// its creator gives the processor up.
std::mutex g_start_mutex;
std::condition_variable g_start_cv;
bool g_hold_next = false;  // the next status thread created is held
bool g_holding = false;    // a held thread waits for its start
std::atomic<uint32_t> g_held_starts{0}, g_held_returns{0};
thread_local bool t_held_thread = false;

// Clears the flag under the mutex that the waiter's predicate reads, so the wake-up cannot be
// lost. Without a held thread it does nothing, which lets clock_sleeper call it on each sleep.
void let_held_thread_start() {
  std::lock_guard<std::mutex> g(g_start_mutex);
  if (!g_holding) return;
  g_holding = false;
  g_start_cv.notify_all();
}

struct HeldStart {
  VyrCore_TaskEntry entry;
  void* arg;
};

// The record is copied and freed first, so nothing is leaked if the real entry never returns. Such
// a thread counts as a start without a return.
void held_entry(void* p) {
  const HeldStart start = *static_cast<HeldStart*>(p);
  delete static_cast<HeldStart*>(p);
  t_held_thread = true;
  {
    int cancel_state = 0;
    // Waiting on a condition variable is a cancellation point. With cancellation off, a request
    // made during the hold stays pending until the old state is restored below.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel_state);
    std::unique_lock<std::mutex> g(g_start_mutex);
    // The wait is bounded and its result is not looked at: after the bound the thread runs even if
    // nobody slept.
    g_start_cv.wait_for(g, std::chrono::seconds(vyrtest::wait_bound_seconds()), [] { return !g_holding; });
    g.unlock();
    pthread_setcancelstate(cancel_state, nullptr);
  }
  ++g_held_starts;
  start.entry(start.arg);
  ++g_held_returns;
}

void clock_sleeper(uint32_t microseconds) {
  // A held thread's own sleeps release nobody; the hold ends only through a sleep of some other
  // thread.
  if (!t_held_thread) let_held_thread_start();
  FeProcessContext* watched = g_watched.load();
  // Only the watched process's own status thread passes this test; sleeps of other threads just
  // move the clock.
  if (watched && watched->thread && VyrCore_TaskIsCaller(watched->thread)) {
    if (!watched->running) {
      ++g_sleeps;
    } else {
      // Asleep until the close has cleared the flag (within the wait bound).
      g_asleep.store(true);
      vyrtest::wait_until([watched] { return !watched->running; }, "the close's clear of the running flag");
      g_asleep.store(false);
    }
  }
  // Widened before the multiplication: a sleep of 5,000,000 microseconds is 5,000,000,000 ns, more
  // than 32 bits hold.
  pc::advance(static_cast<uint64_t>(microseconds) * 1000u);
  std::this_thread::sleep_for(std::chrono::microseconds(20));
}

}  // namespace

void hold_next_status_thread() {
  std::lock_guard<std::mutex> g(g_start_mutex);
  g_hold_next = true;
}
uint32_t held_status_thread_starts() { return g_held_starts.load(); }
uint32_t held_status_thread_returns() { return g_held_returns.load(); }

void watch_late_sleeps(FeProcessContext* process) { g_watched.store(process); }
uint32_t watched_sleeps() { return g_sleeps.load(); }
bool wait_watched_thread_asleep(vyrtest::source_location where) {
  return vyrtest::wait_until([] { return g_asleep.load(); }, "the status thread asleep until the close", 0, where);
}

void EventLog::callback(HWL_HANDLE context, uint32_t event, void* user) {
  // The log is found through g_log, not through `user`, which is only recorded: tune passes the
  // board there, not the log. Events that come while no log is set are dropped.
  EventLog* log = g_log;
  if (!log) return;
  std::lock_guard<std::mutex> g(log->mutex_);
  log->events_.push_back({context, event, user, pc::now_ns()});
}

std::vector<FeEvent> EventLog::events() {
  std::lock_guard<std::mutex> g(mutex_);
  return events_;
}

std::vector<uint32_t> EventLog::codes() {
  std::vector<uint32_t> out;
  // Works on the copy that events() makes; holding mutex_ here as well would deadlock, as events()
  // takes it.
  for (const FeEvent& e : events()) out.push_back(e.event);
  return out;
}

void EventLog::clear() {
  std::lock_guard<std::mutex> g(mutex_);
  events_.clear();
}

size_t EventLog::size() {
  std::lock_guard<std::mutex> g(mutex_);
  return events_.size();
}

bool EventLog::wait_for(size_t count, vyrtest::source_location where) {
  // Each poll takes the mutex only inside size(), so the callback can add events between polls.
  // More events than asked for also end the wait.
  return vyrtest::wait_until([&] { return size() >= count; }, "the front end's events",
                             [&] { return std::to_string(size()) + " events of " + std::to_string(count); }, 0, where);
}

void FeBoard::SetUp() {
  steps::clear();
  ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), clock_sleeper, &console_));
  ASSERT_EQ(Hwl_SetDebugLevel(context_, HWL_FE, kHwlMaxPrintLevel, 0), 0);
  g_log = &log_;
  console_.clear();
}

void FeBoard::TearDown() {
  if (!m_) return;
  // The front end first, so that its status thread has ended before the
  // chip closes.
  if (context_) {
    auto* pc = reinterpret_cast<FeProcessContext*>(context_->fe);
    for (FeProcessInstance& h : pc->instance) {
      // Each pass reads the state afresh and takes one step back. A started name opened twice here
      // needs Stop, Disconnect and two Closes, four passes when each call succeeds; the guard ends
      // the loop after 16 if one keeps failing.
      for (int guard = 0; h.type_word == kFeTypeWord && guard < 16; ++guard) {
        HWL_HANDLE fe = &h;
        const uint32_t state = shared()->instance[h.name].state;
        if (state == FE_STATE_STARTED) HwlFe_Stop(fe);
        if (state == FE_STATE_CONNECTED) HwlFe_Disconnect(fe, HWL_TSPI, fe);
        if (state != FE_STATE_STARTED && state != FE_STATE_CONNECTED) HwlFe_Close(fe);
      }
    }
  }
  chiptest::close_contexts();
  g_log = nullptr;
  watch_late_sleeps(nullptr);
  end_board();
}

HWL_HANDLE FeBoard::open(uint32_t name, uint32_t mode, uint32_t* exists) {
  HWL_HANDLE h = nullptr;
  // Neither 0 nor 1, the two answers of HwlFe_Open, so a flag left unwritten shows.
  uint32_t e = 9;
  EXPECT_EQ(HwlFe_Open(&h, context_, name, mode, &e), 0) << console_.text();
  if (exists) *exists = e;
  return h;
}

void FeBoard::tune(HWL_HANDLE fe, uint32_t khz, uint32_t mask) {
  // Static, so the address stays valid after this call returns while the front end is still
  // connected.
  static int destination;  // the TS input's handle: a token
  ASSERT_EQ(HwlFe_Init(fe), 0);
  ASSERT_EQ(HwlFe_SetCallbackFreq(fe, 100), 0);
  ASSERT_EQ(HwlFe_SetConfigCallback(fe, mask, EventLog::callback, this), 0);
  ASSERT_EQ(HwlFe_Connect(fe, HWL_TSPI, &destination, SCD_MOD_FORMAT__8VSB), 0);
  ASSERT_EQ(HwlFe_Acquire(fe, khz), 0) << console_.text();
  ASSERT_EQ(HwlFe_Start(fe), 0) << console_.text();
}

FeContext* FeBoard::shared() const {
  return reinterpret_cast<FeContext*>(reinterpret_cast<uint8_t*>(context_->frame) + kHwlFramexFe.offset);
}

void FeBoard::add_source(uint32_t hz, const char* ts_file) {
  chip::rf::RfSource s = {};
  s.frequency_hz = hz;
  s.format = SCD_MOD_FORMAT__8VSB;
  std::snprintf(s.ts_file, sizeof s.ts_file, "%s", ts_file);
  // In tenths of a dB: 300 is 30.0 dB.
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  ASSERT_GE(chip::rf::add_source(s), 0);
}

bool FeBoard::wait_until(uint64_t ns, vyrtest::source_location where) {
  return vyrtest::wait_until([ns] { return pc::now_ns() >= ns; }, "the status thread's sleeps to move the clock",
                             [] { return std::to_string(pc::now_ns()) + " ns"; }, 0, where);
}

}  // namespace fetest

// Thread creation passes through here (link-time wrapping): a status
// thread created after hold_next_status_thread starts held.
VYR_STANDIN(VyrCore_TaskId, VyrCore_TaskCreate, (VyrCore_TaskEntry entry, void* arg, uint32_t code)) {
  bool hold = false;
  if (entry == Fe_CallbackFreqThread_Scd) {
    std::lock_guard<std::mutex> g(fetest::g_start_mutex);
    hold = fetest::g_hold_next;
    fetest::g_hold_next = false;
    // Set before the thread exists, so that held_entry finds the hold in place. The OR keeps an
    // earlier thread held when a later one is created without a hold.
    fetest::g_holding = fetest::g_holding || hold;
  }
  if (!hold) return VYR_REAL(VyrCore_TaskCreate)(entry, arg, code);
  auto* start = new fetest::HeldStart{entry, arg};
  VyrCore_TaskId id = VYR_REAL(VyrCore_TaskCreate)(fetest::held_entry, start, code);
  // held_entry frees the record, but without a thread it never runs, so the creator frees it.
  if (!id) delete start;
  return id;
}
