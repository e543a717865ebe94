// The SI table engine's instances on the manual clock, with the table
// handlers as empty steps: opening and closing, the command ring and its
// completions, the scan's time-out queries, the timers and triggers, the
// base tables an acquisition starts by engine mode, the stop of every
// table, notifications, the PAT sort and section-number sets.
#include "platform/testing/standin.h"
#include "tvapp/TMW/PSIP/si_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/PSIP/si_testing.h"
#include "tvapp/TMW/ace/tmw_clock.h"
#include "tvapp/chiplib/os/os_memory.h"

// Allocations of one size fail while a test asks (a stand-in of
// VyrCore_MemAlloc).
namespace {
// Runs the engine through its psip_engine_* calls and judges it by result codes, instance fields,
// the step journal and the records handed to on_notify. The Engine fixture opens index 0 and
// registers the callback; a test then configures a mode, starts an acquisition and stops it, and
// TearDown stops and closes whatever is still in use. Time moves by pc::advance, so the timer
// tests first wait until the timer thread has caught up. The notes, the firing moments and the
// failing size are globals shared with callbacks, and are reset between uses. The last tests need
// no open engine and work on objects of their own.
std::atomic<uint32_t> g_failing_size{0};
}  // namespace
// The match is on the exact byte count, so while one work area's size is refused, requests of
// other sizes still reach the real allocator. Zero is the resting value.
VYR_STANDIN(void*, VyrCore_MemAlloc, (uint32_t size)) { return size == g_failing_size.load() ? nullptr : VYR_REAL(VyrCore_MemAlloc)(size); }

namespace {

::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new sitest::MachineEnvironment);

// pc::now_ns and pc::advance count nanoseconds, so this is one millisecond of the manual clock.
constexpr uint64_t kMs = 1'000'000;
constexpr uint32_t kDmx = 0x0010;

// The names of the steps recorded since the journal was cleared, of the
// steps listed (all when none are).
std::vector<std::string> recorded(const std::vector<std::string>& only = {}) {
  // The buffer takes the journal's full capacity and is then cut to the count that steps::entries
  // returns. Order and repeats are kept, so a test can compare sequences or count the calls of one
  // step by size().
  std::vector<steps::Entry> entries(steps::kMaxEntries);
  entries.resize(steps::entries(entries.data(), entries.size()));
  std::vector<std::string> names;
  for (const steps::Entry& e : entries) {
    // An empty list starts as wanted and the loop below adds nothing, which is how no filter comes
    // to mean everything.
    bool wanted = only.empty();
    for (const std::string& o : only) wanted = wanted || o == e.name;
    if (wanted) names.emplace_back(e.name);
  }
  return names;
}

// What the engine notified, with a copy of each record.
struct Note {
  uint32_t kind;
  uint32_t size;
  std::vector<uint8_t> bytes;
};
// Guards g_notes between on_notify and the test that reads it. Hold it for a clear as well, as
// SetUp does.
std::mutex g_notes_lock;
std::vector<Note> g_notes;
// The callback owns the record: it copies size bytes and then frees the block. Pointers inside the
// copied bytes still lead into the freed block, so tests must find nested parts by offset within
// bytes. A null record, as a time-out carries, becomes an empty vector and nothing is freed.
void on_notify(uint32_t zero, void*, uint32_t kind, uint32_t size, void* record) {
  EXPECT_EQ(zero, 0u);
  std::lock_guard<std::mutex> g(g_notes_lock);
  const auto* b = static_cast<const uint8_t*>(record);
  g_notes.push_back({kind, size, record ? std::vector<uint8_t>(b, b + size) : std::vector<uint8_t>{}});
  if (record) dal_free(record);
}
std::vector<Note> notes() {
  std::lock_guard<std::mutex> g(g_notes_lock);
  // Returns a copy made under the lock, so a caller can go through it while further notifications
  // are added.
  return g_notes;
}

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the open, so the journal of a new test already holds the table inits of index
    // 0. A test that compares the whole journal has to clear it again first.
    steps::clear();
    {
      std::lock_guard<std::mutex> g(g_notes_lock);
      // Emptied before the callback is registered, so that no note of an earlier test is counted
      // in this one.
      g_notes.clear();
    }
    ASSERT_EQ(psip_engine_open(0, kDmx, 0x0008, &in_), SI_OK);
    ASSERT_EQ(psip_engine_register_callback(in_, SI_NOTIFY_ALL, on_notify, nullptr, nullptr), SI_OK);
  }
  void TearDown() override {
    // The allocator is restored first, so that stop and close do not run with a size still
    // failing.
    g_failing_size = 0;
    // An instance that failed to open or was closed by the test is left alone. The stop is also
    // right where no acquisition runs, since it then answers SI_OK too.
    if (in_ && in_->in_use) {
      EXPECT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
      EXPECT_EQ(psip_engine_close(in_), SI_OK);
    }
  }
  void configure(uint32_t mode) {
    // Everything but the mode is zero. The tests call this while no acquisition runs: before the
    // first start, or after a stop.
    SiSourceSettings s{};
    s.engine_mode = mode;
    ASSERT_EQ(psip_engine_configure(in_, &s, 0, nullptr), SI_OK);
  }
  SiEngineInstance* in_ = nullptr;
};

TEST_F(Engine, OpenTwiceBadIndexesAndOperationsWithoutAnOpen) {
  // Drops the inits recorded by the fixture's own open, so that the list compared at the end comes
  // from index 1 alone.
  steps::clear();
  SiEngineInstance* other = nullptr;
  EXPECT_EQ(psip_engine_open(0, kDmx, 0x0008, &other), SI_ERR_ALREADY_OPEN);
  EXPECT_EQ(psip_engine_open(2, kDmx, 0x0008, &other), SI_ERR_BAD_ARGUMENT);
  EXPECT_EQ(psip_engine_register_callback(in_, 17, on_notify, nullptr, nullptr), SI_ERR_BAD_ARGUMENT);

  // Index 1 opens beside index 0, from another thread, and works there.
  std::thread([&] {
    SiEngineInstance* one = nullptr;
    // An ASSERT that fails here leaves the lambda only; the test body goes on after the join.
    ASSERT_EQ(psip_engine_open(1, kDmx, 0x0108, &one), SI_OK);
    EXPECT_NE(one, in_);
    EXPECT_EQ(psip_engine_noop(one, 7, nullptr), SI_OK);
    // This thread did not open index 0, but its open of index 1 gave it a reply semaphore, and
    // that serves for calls on either instance. The thread below, which opened neither, gets
    // SI_NOT_IN_USE for the same call.
    EXPECT_EQ(psip_engine_noop(in_, 7, nullptr), SI_OK) << "any thread with a reply semaphore";
    EXPECT_EQ(psip_engine_close(one), SI_OK);
    // The pointer is used after the close on purpose: the call must be answered at once and not
    // wait for a completion that nobody will post.
    EXPECT_EQ(psip_engine_noop(one, 7, nullptr), SI_NOT_IN_USE) << "closed";
  }).join();

  // A thread that opened nothing has no reply semaphore.
  std::thread([&] { EXPECT_EQ(psip_engine_noop(in_, 7, nullptr), SI_NOT_IN_USE); }).join();

  uint32_t* status = nullptr;
  ASSERT_EQ(psip_engine_get_status(in_, nullptr, &status), SI_OK);
  // The caller gets the address of the instance's own array, not a copy, so later changes show
  // through it.
  EXPECT_EQ(status, in_->status);
  EXPECT_EQ(status[0], 0u);
  EXPECT_EQ(status[1], 0u);

  // Instance 1's command 0 set every table up, in the engine's order.
  // clang-format off
  const std::vector<std::string> inits = {
      "si_mgt_init",        "si_tvct_init",        "si_cvct_init",       "si_pat_init",      "si_pmt_monitor_init",
      "si_pmt_slots_init",  "si_stt_init",         "si_eas_init",        "si_dcct_init",     "si_eit_slots_init",
      "si_current_eit_init", "si_second_eit_init", "si_rrt_init",        "si_ett_slots_init", "si_channel_ett_init",
      "si_current_ett_init", "si_single_ett_init", "si_sit_init",        "si_dit_init"};
  // clang-format on
  std::vector<std::string> all = recorded();
  // Keeps the names that end in _init. The length test has to come first: for a name shorter than
  // five characters, size() - 5 would wrap round and substr would throw.
  all.erase(std::remove_if(all.begin(), all.end(),
                           [](const std::string& n) { return n.size() < 5 || n.substr(n.size() - 5) != "_init"; }),
            all.end());
  EXPECT_EQ(all, inits);
}

TEST_F(Engine, UnknownCommandsAnswerUnsupportedAndStillReleaseTheirWaiter) {
  uint32_t word = 0;
  // The thread's data word holds the address of its reply semaphore as 32 bits. SetUp opened the
  // engine on this same thread, so the word is set by now.
  ASSERT_EQ(dal_thread_data_get(&word), SI_OK);
  auto* reply = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(word));
  for (uint32_t command : {12u, 13u, 17u}) {
    SCOPED_TRACE(command);
    SiCompletion c{};
    // Posted straight to the ring, since no psip_engine_* operation sends these numbers for the
    // test. The completion lies on the stack and must outlive the command, which the wait on the
    // next line sees to.
    ASSERT_EQ(psip_engine_post_command(in_, command, nullptr, &c, reply), SI_OK);
    // Waits without limit, so a command that was refused without releasing its waiter would hang
    // the test here.
    ASSERT_EQ(dal_sem_wait(reply, -1), SI_OK);
    EXPECT_EQ(c.result, SI_ERR_UNSUPPORTED);
  }
  // Completion by event: the operation answers at once, the event tells.
  SiCompletion c{};
  c.mode = SI_COMPLETE_EVENT;
  ASSERT_EQ(dal_event_init(&c.event), SI_OK);
  // A value that is not the expected one, so the SI_OK read after the event must have been written
  // by the completion.
  c.result = 0xFFFF;
  ASSERT_EQ(psip_engine_noop(in_, 1, &c), SI_OK);
  ASSERT_EQ(dal_event_wait(&c.event, -1), SI_OK);
  EXPECT_EQ(c.result, SI_OK);
  dal_event_destroy(&c.event);
  // By a semaphore of the caller's.
  SiCompletion s{};
  s.mode = SI_COMPLETE_SEM;
  ASSERT_EQ(dal_sem_create(0, &s.sem), SI_OK);
  // SI_OK here says only that the command was taken. The refusal of kind 17 arrives in s.result
  // once the semaphore is released, whereas with a null completion the same refusal is the return
  // value.
  ASSERT_EQ(psip_engine_register_callback(in_, 17, on_notify, nullptr, &s), SI_OK);
  ASSERT_EQ(dal_sem_wait(&s.sem, -1), SI_OK);
  EXPECT_EQ(s.result, SI_ERR_BAD_ARGUMENT);
  dal_sem_delete(&s.sem);
}

TEST_F(Engine, AScansTimeOutQueries) {
  configure(2);
  // Tune 0 makes this a scan; the viewing acquisition further down passes 1.
  ASSERT_EQ(psip_engine_start(in_, 0, 1, 1, 33, nullptr), SI_OK);
  int32_t t = -1;
  ASSERT_EQ(psip_engine_get_timeout(in_, &t, nullptr), SI_OK);
  EXPECT_EQ(t, 500) << "the PAT is not complete";
  EXPECT_TRUE(notes().empty());
  // The extra time is granted once. The second query answers 0, runs the resolution and sends the
  // time-out.
  ASSERT_EQ(psip_engine_get_timeout(in_, &t, nullptr), SI_OK);
  EXPECT_EQ(t, 0);
  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0].kind, SI_NOTIFY_TIMEOUT);
  EXPECT_EQ(notes()[0].size, 0u);
  EXPECT_EQ(recorded({"si_resolve_pat_vct"}).size(), 1u) << "the resolution runs at the time-out";
  EXPECT_EQ(in_->timeout_reached, 1);

  // Another scan, its PAT complete with two of three PMTs missing.
  ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  // The stop and new start give the scan its extra time afresh; without them timeout_reached would
  // still be 1 from the first scan.
  ASSERT_EQ(psip_engine_start(in_, 0, 1, 1, 33, nullptr), SI_OK);
  {
    // The engine works on these fields too, so the PAT is faked under its data lock.
    DalLockGuard g(&in_->data_lock);
    in_->pat_complete = 1;
    in_->pat_count = 4;
    // Entry 0 has its PMT (state 2). Entries 1 and 2, with states 0 and 1, both count as missing.
    // Entry 3 also has state 0, but its flag bit is clear, so it must not be counted.
    const uint32_t states[] = {2, 0, 1, 0};
    for (uint32_t i = 0; i < 4; ++i) {
      in_->pat[i] = {};
      in_->pat[i].flags = i == 3 ? 0 : 1;  // the last entry is unused
      in_->pat[i].pmt_state = states[i];
    }
  }
  ASSERT_EQ(psip_engine_get_timeout(in_, &t, nullptr), SI_OK);
  // Shorter than the 500 given above for an incomplete PAT: with the PAT there, the answer is for
  // the missing PMTs.
  EXPECT_EQ(t, 400);
  ASSERT_EQ(psip_engine_get_timeout(in_, &t, nullptr), SI_OK);
  EXPECT_EQ(t, 0);

  // A viewing acquisition answers 0 and notifies at once.
  ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  ASSERT_EQ(psip_engine_start(in_, 1, 1, 1, 33, nullptr), SI_OK);
  // The scans above have left notes behind, so the check is for one more than before.
  const size_t before = notes().size();
  ASSERT_EQ(psip_engine_get_timeout(in_, &t, nullptr), SI_OK);
  EXPECT_EQ(t, 0);
  ASSERT_EQ(notes().size(), before + 1);
  EXPECT_EQ(notes().back().kind, SI_NOTIFY_TIMEOUT);
}

// The moments (manual clock) at which each timer's callback ran.
std::atomic<uint64_t> g_fired[2];
void fired_first(SiEngineInstance*) { g_fired[0] = pc::now_ns(); }
void fired_second(SiEngineInstance*) { g_fired[1] = pc::now_ns(); }

TEST_F(Engine, TimersKeepTheirOwnExpiry) {
  // Zero stands for not yet fired; the waits below look for any other value.
  g_fired[0] = g_fired[1] = 0;
  // The timer thread sleeps on its wake event with every timer running.
  auto settled = [&](std::initializer_list<int32_t> running) {
    // The clock may be moved only after this holds. Until the thread has taken up a timer and gone
    // to sleep, an advance could fall outside the time it measures and shift the expiry.
    return sitest::eventually([&] {
      DalLockGuard g(&in_->data_lock);
      for (int32_t i : running) {
        if (in_->timers[i].state != SI_TIMER_RUNNING) return false;
      }
      return sitest::event_sleepers(in_->timer_wake) == 1;
    });
  };
  const uint64_t t0 = pc::now_ns();
  int32_t a = -1, b = -1;
  {
    DalLockGuard g(&in_->data_lock);
    // si_timer_arm and si_timer_cancel are called with data_lock held throughout these tests.
    ASSERT_EQ(si_timer_arm(in_, &a, fired_first, 10000), SI_OK);
  }
  ASSERT_TRUE(settled({a}));
  pc::advance(1000 * kMs);
  {
    DalLockGuard g(&in_->data_lock);
    // The first timer is due at 10000 ms. This one is armed at 1000 ms for 3000 ms, so it is due
    // at 4000 ms, and the thread must shorten a sleep it has already begun.
    ASSERT_EQ(si_timer_arm(in_, &b, fired_second, 3000), SI_OK);
  }
  ASSERT_TRUE(settled({a, b}));
  // Now at 3990 ms. Exactly 10 ms remain, which is still enough for the thread to sleep; with less
  // it would turn without waiting and settled would not hold.
  pc::advance(2990 * kMs);
  ASSERT_TRUE(settled({a, b}));
  EXPECT_EQ(g_fired[1].load(), 0u);
  pc::advance(10 * kMs);
  ASSERT_TRUE(sitest::eventually([] { return g_fired[1].load() != 0; }));
  EXPECT_EQ(g_fired[1].load() - t0, 4000 * kMs) << "3 s after its arming";
  ASSERT_TRUE(settled({a}));
  // From 4000 to 9990 ms, again 10 ms before the expiry. Had the wake for the second timer
  // restarted the first one's count, it would not fire at 10000.
  pc::advance(5990 * kMs);
  ASSERT_TRUE(settled({a}));
  EXPECT_EQ(g_fired[0].load(), 0u);
  pc::advance(10 * kMs);
  ASSERT_TRUE(sitest::eventually([] { return g_fired[0].load() != 0; }));
  EXPECT_EQ(g_fired[0].load() - t0, 10000 * kMs) << "the earlier timer keeps its own expiry";
  EXPECT_EQ(in_->timers[a].state, SI_TIMER_FREE);
  EXPECT_EQ(in_->timers[b].state, SI_TIMER_FREE);
}

// Under 10 ms a timer does not wait: its thread turns at once, far more
// often than once a millisecond. Each turn's microseconds still count, and
// the timer ends at its own moment, not once a turn happens to last a
// whole millisecond.
TEST_F(Engine, ATimerUnderTenMillisecondsCountsEveryTurnsMicroseconds) {
  g_fired[0] = 0;
  const uint64_t t0 = pc::now_ns();
  int32_t a = -1;
  {
    DalLockGuard g(&in_->data_lock);
    ASSERT_EQ(si_timer_arm(in_, &a, fired_first, 5), SI_OK);
  }
  // Its time counts once the thread runs it.
  ASSERT_TRUE(sitest::eventually([&] {
    DalLockGuard g(&in_->data_lock);
    return in_->timers[a].state == SI_TIMER_RUNNING;
  }));
  // Forty-nine steps of 0.1 ms make 4.9 ms. A count that dropped parts of a millisecond at each
  // turn would gain nothing from any of them, and the timer would never end.
  for (int step = 0; step < 49; ++step) pc::advance(kMs / 10);
  EXPECT_EQ(g_fired[0].load(), 0u) << "4.9 ms of 5";
  pc::advance(kMs / 10);
  ASSERT_TRUE(sitest::eventually([] { return g_fired[0].load() != 0; })) << "the timer never ended";
  // Exact equality can be asked for because the manual clock stands still between advances.
  EXPECT_EQ(g_fired[0].load() - t0, 5 * kMs);
  EXPECT_EQ(in_->timers[a].state, SI_TIMER_FREE);
}

TEST_F(Engine, TimerAndTriggerSlots) {
  // Held for the whole test, so the timer thread cannot take up or free a slot between two checks.
  // It also means that no waiting operation should be added here.
  DalLockGuard g(&in_->data_lock);
  int32_t index[5] = {-1, -1, -1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(si_timer_arm(in_, &index[i], fired_first, 60000), SI_OK);
    EXPECT_EQ(index[i], i);
  }
  EXPECT_EQ(si_timer_arm(in_, &index[4], fired_first, 60000), SI_ERR_NO_SLOT) << "the fifth";
  // Slots run from 0 to 3, so 4 is the first index out of range.
  EXPECT_EQ(si_timer_cancel(in_, 4), SI_ERR_BAD_ARGUMENT);
  EXPECT_EQ(si_timer_cancel(in_, 2), SI_OK);
  EXPECT_EQ(si_timer_cancel(in_, 2), SI_ERR_BAD_ARGUMENT) << "a free slot";
  ASSERT_EQ(si_timer_arm(in_, &index[4], fired_first, 60000), SI_OK);
  EXPECT_EQ(index[4], 2) << "the first free slot";
  // Slot 2 holds the fifth timer by now, so four cancels empty the table again.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(si_timer_cancel(in_, i), SI_OK);

  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(si_trigger_arm(in_, &index[i], fired_first, 1000u + i), SI_OK);
  }
  EXPECT_EQ(si_trigger_arm(in_, &index[4], fired_first, 2000), SI_ERR_NO_SLOT);
  EXPECT_EQ(si_trigger_cancel(in_, 4), SI_ERR_BAD_ARGUMENT);
  EXPECT_EQ(si_trigger_cancel(in_, 1), SI_OK);
  EXPECT_EQ(si_trigger_cancel(in_, 1), SI_ERR_BAD_ARGUMENT);
  // Slot 1 was cancelled above; a second cancel would be refused.
  for (int i : {0, 2, 3}) EXPECT_EQ(si_trigger_cancel(in_, i), SI_OK);

  // This is 32405, five seconds into the fourth window of 10800 seconds. Window 0 therefore starts
  // at 32400 and window 2 at 54000; 257 mod 256 is 1, which gives 43200.
  in_->system_time = 3 * 10800 + 5;
  EXPECT_EQ(si_gps_window_start(in_, 0), 3u * 10800);
  EXPECT_EQ(si_gps_window_start(in_, 2), 5u * 10800);
  EXPECT_EQ(si_gps_window_start(in_, 257), 4u * 10800) << "k is taken mod 256";
}

// Serves as a filter for recorded(), which returns names in the order they were called, so the
// order written here has no effect.
const std::vector<std::string> kStarts = {"si_dit_start", "si_eas_start",  "si_stt_start", "si_pat_start",
                                          "si_mgt_start", "si_tvct_start", "si_cvct_start"};

TEST_F(Engine, BaseTablesByEngineMode) {
  struct Case {
    uint32_t mode, tune, selection, psip;
    std::vector<std::string> started;
    int32_t vct_kind;  // -1: no VCT, the kind is left as it was
  };
  // The rows vary one cause at a time. Tune 0 drops the EAS, psip 0 leaves the STT and the PAT,
  // and mode 4 ignores the psip 1 it is given and puts the DIT first. Modes 0, 6 and 9 start
  // nothing. No row scans in modes 4 to 8, since such a scan announces a placeholder, which has a
  // test of its own.
  const std::vector<Case> cases = {
      {2, 1, 1, 1, {"si_eas_start", "si_stt_start", "si_pat_start", "si_mgt_start", "si_tvct_start"}, 0},
      {2, 1, 2, 1, {"si_eas_start", "si_stt_start", "si_pat_start", "si_mgt_start", "si_cvct_start"}, 2},
      {3, 0, 1, 1, {"si_stt_start", "si_pat_start", "si_mgt_start", "si_tvct_start"}, 0},
      {2, 1, 1, 0, {"si_stt_start", "si_pat_start"}, -1},
      {4, 1, 1, 1, {"si_dit_start", "si_stt_start", "si_pat_start"}, -1},
      {5, 1, 3, 1, {"si_eas_start", "si_stt_start", "si_pat_start", "si_mgt_start", "si_cvct_start"}, 2},
      {0, 1, 1, 1, {}, -1},
      {9, 0, 1, 1, {}, -1},
      {6, 1, 1, 1, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " tune " + std::to_string(c.tune) + " selection " +
                 std::to_string(c.selection));
    configure(c.mode);
    steps::clear();
    ASSERT_EQ(psip_engine_start(in_, c.tune, c.selection, c.psip, 33, nullptr), SI_OK);
    EXPECT_EQ(recorded(kStarts), c.started);
    EXPECT_EQ(in_->base_tables_started, 1);
    // A row with -1 starts no VCT, so vct_kind still holds what an earlier row set and says
    // nothing about this one.
    if (c.vct_kind >= 0) {
      EXPECT_EQ(in_->vct_kind, c.vct_kind);
    }
    EXPECT_EQ(in_->viewing, c.tune ? 1 : 0);
    EXPECT_TRUE(notes().empty()) << "no placeholder";
    // The journal is not cleared before this second start, so a table started twice would show as
    // a longer list.
    ASSERT_EQ(psip_engine_start(in_, c.tune, c.selection, c.psip, 33, nullptr), SI_OK);
    EXPECT_EQ(recorded(kStarts), c.started) << "a started acquisition starts nothing again";
    // Needed before the next row: it resets base_tables_started, without which the next start
    // would return early.
    ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
    EXPECT_EQ(in_->base_tables_started, 0);
  }
}

TEST_F(Engine, AFailingBaseStartAnswersAndStopsThere) {
  configure(2);
  steps::answer("si_pat_start", 0x2000001D);
  EXPECT_EQ(psip_engine_start(in_, 1, 1, 1, 33, nullptr), 0x2000001Du);
  // The list ends with the failing step itself, as the journal records the call whatever it
  // answers. The MGT and the VCT are not reached.
  EXPECT_EQ(recorded(kStarts), (std::vector<std::string>{"si_eas_start", "si_stt_start", "si_pat_start"}));
  // The flag is set after the last table has started, so a start cut short leaves it 0.
  EXPECT_EQ(in_->base_tables_started, 0);
  EXPECT_EQ(in_->started, 1) << "the acquisition runs; the next stop ends what was started";
}

TEST_F(Engine, AScanWithoutTablesAnnouncesItsPlaceholderChannel) {
  struct Case {
    uint32_t mode;
    int32_t major;
    uint32_t presence, service_type;
  };
  // Modes 8 and 4 share presence and service type and differ in the major number. Mode 6 takes the
  // other branch of the placeholder, with values of its own.
  for (const Case& c : {Case{8, -4, 0x104, 2}, Case{4, -2, 0x104, 2}, Case{6, -3, 0x100, 1}}) {
    SCOPED_TRACE(c.mode);
    {
      std::lock_guard<std::mutex> g(g_notes_lock);
      // The row before left its one placeholder here, and this row expects exactly one.
      g_notes.clear();
    }
    configure(c.mode);
    steps::clear();
    ASSERT_EQ(psip_engine_start(in_, 0, 1, 1, 33, nullptr), SI_OK);
    EXPECT_TRUE(recorded(kStarts).empty()) << "no table starts";
    ASSERT_EQ(notes().size(), 1u);
    const Note n = notes()[0];
    EXPECT_EQ(n.kind, SI_NOTIFY_CHANNELS);
    ASSERT_EQ(n.size, 96u);
    const auto* set = reinterpret_cast<const SiChannelSet*>(n.bytes.data());
    // The sequence is the acquisition counter times 32, so a counter of 3 gives 96.
    EXPECT_EQ(set->sequence, uint32_t{in_->counter} * 32);
    EXPECT_EQ(set->complete, 1u);
    EXPECT_EQ(set->count, 1u);
    // The block holds the set in bytes 0 to 27, one number in 28 to 35 and one record in 36 to 95.
    // The offsets are used because set->numbers and set->records point into the block that
    // on_notify has freed.
    const auto* number = reinterpret_cast<const SiChannelNumber*>(n.bytes.data() + 28);
    EXPECT_EQ(number->major, c.major);
    EXPECT_EQ(number->minor, -5);
    const auto* record = reinterpret_cast<const SiChannelRecord*>(n.bytes.data() + 36);
    EXPECT_EQ(record->presence, c.presence);
    EXPECT_EQ(record->service_type, c.service_type);
    EXPECT_EQ(record->program_number, 0);
    ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  }
}

TEST_F(Engine, StopAllInOrderTwice) {
  configure(2);
  ASSERT_EQ(psip_engine_start(in_, 1, 1, 1, 33, nullptr), SI_OK);
  // Cleared after the start, so that the unfiltered journal below holds the stop's steps and
  // nothing else.
  steps::clear();
  ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  // clang-format off
  const std::vector<std::string> order = {
      "si_mgt_stop",     "si_tvct_stop",       "si_cvct_stop",        "si_pat_stop",       "si_pmt_monitor_stop",
      "si_pmt_slots_stop_all", "si_stt_stop",  "si_dcct_stop",        "si_eas_stop",       "si_rrt_stop_all",
      "si_sit_stop",     "si_dit_stop",        "si_eit_slots_stop",   "si_ett_slots_stop", "si_channel_ett_stop",
      "si_current_eit_stop", "si_current_ett_stop", "si_second_eit_stop", "si_single_ett_stop"};
  // clang-format on
  EXPECT_EQ(recorded(), order);
  EXPECT_EQ(in_->started, 0);
  EXPECT_EQ(in_->pat, nullptr) << "the work areas are freed";
  EXPECT_EQ(in_->psip_seen, 1);
  // Read after the first stop, so that the check below covers the second one alone.
  const uint8_t counter = in_->counter;
  steps::clear();
  ASSERT_EQ(psip_engine_stop(in_, nullptr), SI_OK);
  EXPECT_EQ(recorded(), order) << "each table's own stop does nothing for a stopped table";
  EXPECT_EQ(in_->counter, counter) << "a stop of no acquisition does not count";
}

TEST_F(Engine, AStartWhoseWorkAreasCannotBeHadStartsNothing) {
  configure(2);
  // The three work areas are refused in turn. Whichever is missing, the start must leave started,
  // counter and pat as they were, even if another area could be had.
  for (uint32_t size : {SI_PAT_CAPACITY * 24u, SI_TEXT_BUFFER, SI_TABLE_BUFFER}) {
    SCOPED_TRACE(size);
    steps::clear();
    g_failing_size = size;
    const uint8_t counter = in_->counter;
    EXPECT_EQ(psip_engine_start(in_, 1, 1, 1, 33, nullptr), SI_ERR_NO_MEMORY);
    EXPECT_EQ(in_->started, 0);
    EXPECT_EQ(in_->counter, counter);
    EXPECT_EQ(in_->pat, nullptr);
    EXPECT_TRUE(recorded(kStarts).empty());
  }
  g_failing_size = 0;
  // Starts on the same instance with no stop in between, which shows that the failed attempts left
  // nothing in the way.
  EXPECT_EQ(psip_engine_start(in_, 1, 1, 1, 33, nullptr), SI_OK);
  EXPECT_EQ(in_->started, 1);
}

TEST_F(Engine, QueriesBeforeTheChannelIsConfirmed) {
  // Size and record begin with senseless values, so that the null and zero expected further down
  // must have been written by the calls.
  uint32_t size = 99;
  void* record = reinterpret_cast<void*>(1);
  EXPECT_EQ(psip_engine_set_current_channel(in_, 0x01000005, 7, 1, 7, 1, 3, 4, 0, nullptr), SI_ERR_NOT_OPEN)
      << "no acquisition";
  configure(2);
  ASSERT_EQ(psip_engine_start(in_, 1, 1, 1, 33, nullptr), SI_OK);
  ASSERT_EQ(psip_engine_set_current_channel(in_, 0x01000005, 7, 1, 7, 1, 3, 4, 0, nullptr), SI_OK);
  EXPECT_EQ(in_->channel_given, 1);
  // The seventh argument of the call, the 3, is the program number; the record below repeats the
  // transaction and the 7 and 1 of the channel.
  EXPECT_EQ(in_->program_number, 3);

  ASSERT_EQ(psip_engine_get_ratings(in_, &size, &record, nullptr), SI_OK);
  ASSERT_EQ(size, 20u);
  ASSERT_NE(record, nullptr);
  const auto* r = static_cast<const SiRatingsRecord*>(record);
  EXPECT_EQ(r->transaction, 0x01000005u);
  EXPECT_EQ(r->major, 7);
  EXPECT_EQ(r->minor, 1);
  // With no ratings known the answer is still a record, one with a count of 0 and a null list. A
  // program query at the same point answers SI_OK with no record.
  EXPECT_EQ(r->count, 0u);
  EXPECT_EQ(r->ratings, nullptr);
  // The record belongs to the caller, who frees it.
  dal_free(record);

  steps::clear();
  ASSERT_EQ(psip_engine_get_program(in_, &size, &record, nullptr), SI_OK);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(recorded({"si_get_program_info"}).empty());

  ASSERT_EQ(psip_engine_get_system_time(in_, &size, &record, nullptr), SI_OK);
  ASSERT_EQ(size, 16u);
  dal_free(record);
}

// The middleware's microsecond clock follows the (manual) clock and wraps
// where the SoC's counter does; differences span one wrap.
TEST(TmwClock, MicrosecondsFollowTheClockAndWrap) {
  const uint32_t a = tmw_get_time_us();
  // 1,234,000 ns are 1234 microseconds.
  pc::advance(1234000);
  EXPECT_EQ(tmw_time_us_between(a, tmw_get_time_us()), 1234u);
  EXPECT_LT(tmw_get_time_us(), TMW_TIME_US_WRAP);
  // Ten microseconds up to the wrap and five after it.
  EXPECT_EQ(tmw_time_us_between(TMW_TIME_US_WRAP - 10, 5), 15u);
  // Equal readings mean no time at all, not one full turn of the counter.
  EXPECT_EQ(tmw_time_us_between(5, 5), 0u);
}

TEST(SiTables, SectionSetsAndThePatSort) {
  SiSectionSet set;
  // With 0 as the last section, number 0 alone is missing. Numbers beyond the last count as marked
  // from the outset, which is why 1 tests as set.
  si_section_set_init(&set, 0);
  EXPECT_EQ(si_section_set_test(&set, 0), 0u);
  EXPECT_EQ(si_section_set_test(&set, 1), 1u);
  EXPECT_EQ(si_section_set_complete(&set), 0u);
  si_section_set_mark(&set, 0);
  EXPECT_EQ(si_section_set_complete(&set), 1u);
  si_section_set_init(&set, 255);
  for (uint32_t w : set.words) EXPECT_EQ(w, 0u);
  // Marks 0 to 254, leaving a single bit open in the last word, so a check that overlooked that
  // word would fail here.
  for (uint32_t n = 0; n < 255; ++n) si_section_set_mark(&set, n);
  EXPECT_EQ(si_section_set_complete(&set), 0u);
  si_section_set_mark(&set, 255);
  EXPECT_EQ(si_section_set_complete(&set), 1u);

  // Zeroed, so viewing is 0, and the sort follows the scan's selection only in that case.
  SiEngineInstance in{};
  SiPatEntry entries[3] = {};
  // Its number is the highest and its flag is clear: it must go last for being unused.
  entries[0].program_number = 9;  // unused
  entries[1].flags = 1;
  entries[1].program_number = 5;
  entries[2].flags = 1;
  entries[2].program_number = 3;
  in.pat = entries;
  in.pat_count = 3;
  in.scan_selected = 1;
  in.scan_selected_index = 1;  // the scan examines program 5
  EXPECT_EQ(si_pat_entries_sort(&in), SI_OK);
  EXPECT_EQ(entries[0].program_number, 3);
  EXPECT_EQ(entries[1].program_number, 5);
  EXPECT_EQ(entries[2].flags & 1, 0);
  EXPECT_EQ(in.scan_selected_index, 1u) << "follows its program";
  // In the first sort program 5 stood at index 1 before and after, so an index that was never
  // updated would pass too. Now the order is 5, 3, unused with index 0 selected, and following
  // program 5 must move the index to 1.
  std::swap(entries[0], entries[1]);
  in.scan_selected_index = 0;
  si_pat_entries_sort(&in);
  EXPECT_EQ(in.scan_selected_index, 1u);
}

TEST(SiTables, TheVersionConvention) {
  SiTableFilter r{};
  si_version_filter_set(&r, SI_ANY_VERSION);
  EXPECT_EQ(r.mask[4], 0x01);
  EXPECT_EQ(r.match[4], 0x01);
  EXPECT_EQ(r.not_match[4], 0x00);
  EXPECT_EQ(si_version_filter_get(&r), SI_ANY_VERSION);
  // Version 7 shifted left by one, with the lowest bit set, gives 15.
  si_version_filter_set(&r, 7);
  EXPECT_EQ(r.mask[4], 0x3F);
  EXPECT_EQ(r.match[4], 15);
  EXPECT_EQ(r.not_match[4], 0x3E);
  EXPECT_EQ(si_version_filter_get(&r), 7);
  si_version_filter_exact(&r, 31);
  EXPECT_EQ(r.match[4], 63);
  EXPECT_EQ(r.not_match[4], 0x00);
  EXPECT_EQ(si_version_filter_get(&r), 31);
  si_filter_syntax_set(&r);
  EXPECT_EQ(r.mask[0], 0x80);
  EXPECT_EQ(r.match[0], 0x80);

  // A record without a PID starts inactive and allocates nothing.
  SiEngineInstance in{};
  r.pid = SI_NO_PID;
  // Set beforehand, so that the null found after the start must have been written by it.
  r.active = &r.binding;
  // The instance is zeroed and has no demultiplexer to work with, so this path must return before
  // any filter call.
  EXPECT_EQ(si_table_start(&in, &r), SI_OK);
  EXPECT_EQ(r.active, nullptr);
  EXPECT_EQ(r.binding.allocated, 0u);
  EXPECT_EQ(si_table_stop(&in, &r), SI_OK);
  uint32_t flag = 7;
  // The flag goes in as 7 and must come back as 0 although there is no binding to ask about.
  EXPECT_EQ(si_section_is_current(&in, nullptr, 0, &flag), SI_OK);
  EXPECT_EQ(flag, 0u);
}

}  // namespace
