// Interrupt notification queues end to end: a status bit raised in the chip
// model reaches the driver, is queued as an interrupt record, and the
// queue's retrieval thread calls the callbacks subscribed to it.
#include "tvapp/chiplib/fw/fw_irq.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// The capture block's bits 13 and 14 go to user space only.
constexpr uint32_t kCapture = M434_CAP_INT_STATUS;
constexpr uint32_t kCaptureEnable = M434_CAP_INT_ENABLE;
constexpr uint32_t kBitA = 0x2000;
constexpr uint32_t kBitB = 0x4000;
constexpr const char* kTablesName = "HWLIrqTest0";

// ---- A process context as the library frame keeps it -------------------------------------

struct TestContext {
  // test_binder compares this word before it hands out the binding. BadArguments clears it to get
  // a context that every entry must refuse with 3.
  uint32_t magic = 0x1C000000;
  FwIrqContext irq{};
};

// Set by open_process before FwIrqInit, because test_binder copies it into each binding. The child
// processes replace their own copy, while the memory behind it is shared.
FwIrqClientTables* g_tables = nullptr;  // this process's mapping of the chip's tables
std::mutex g_log_lock;
std::string g_log;

// Called from the retrieval thread as well as from the test's thread, hence the lock. Lines are
// appended without a separator, so the log is one running text.
void capture(uint32_t, uint32_t, const char* text) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  g_log += text;
}
// Searches everything logged since the last clear and doesn't wait, so a check is only meaningful
// once the step that prints the line has finished.
bool logged(const std::string& s) {
  std::lock_guard<std::mutex> hold(g_log_lock);
  return g_log.find(s) != std::string::npos;
}

// The highest level that shows, or -1: the binding has no such question
// and every line is handed to the print routine.
std::atomic<int> g_shown_up_to{-1};
// The cast keeps the comparison signed: against an unsigned level, -1 would turn into the largest
// value and show everything. With a limit of 4, level 3 shows and level 5 doesn't.
bool shows_up_to(uint32_t, uint32_t level) { return static_cast<int>(level) <= g_shown_up_to.load(); }

// Reads g_shown_up_to at every call, so a test can switch the level question on or off midway and
// the next binding carries the change.
int test_binder(HwlProcessContext* context, FwIrqBinding* out) {
  auto* c = reinterpret_cast<TestContext*>(context);
  if (c->magic != 0x1C000000) return 3;
  *out = {&c->irq, g_tables, 0, capture, g_shown_up_to.load() >= 0 ? shows_up_to : nullptr};
  return 0;
}

// Attaches the chip's tables and opens the interrupt queues of this process.
int open_process(TestContext* c) {
  int existed = 0;
  // Attached by name, so a child process that opens the same name works on the same tables as its
  // parent. This must come before FwIrqInit, whose binding already carries the pointer.
  g_tables = static_cast<FwIrqClientTables*>(VyrCore_MemSharedAlloc(kTablesName, sizeof(FwIrqClientTables), &existed));
  if (!g_tables) return -1;
  FwIrq_SetBinder(test_binder);
  // The library frame normally supplies this mutex. It has to exist before FwIrqInit, since the
  // own queue's counters are serialised by it.
  c->irq.context_mutex = Os_MutexCreate();
  return FwIrqInit(reinterpret_cast<HwlProcessContext*>(c));
}

// The reverse order of open_process: the queues end first, while the context mutex they use still
// exists. Clearing the handle afterwards makes a second close skip the deletion.
void close_process(TestContext* c) {
  FwIrqCleanup(reinterpret_cast<HwlProcessContext*>(c));
  if (c->irq.context_mutex) Os_MutexDelete(c->irq.context_mutex);
  c->irq.context_mutex = 0;
}

// ---- What the callbacks saw ----------------------------------------------------------------

struct Call {
  // flag is the time flag of the subscription. time stays 0 when the plain callback form recorded
  // the call.
  uint32_t block, status_reg, bits, flag;
  uint64_t time;
};

// The user data of both callback forms: the retrieval thread appends while the test's thread
// reads, so every access takes the lock.
struct Calls {
  std::mutex lock;
  std::vector<Call> seen;

  void add(const Call& c) {
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(c);
  }
  size_t size() {
    std::lock_guard<std::mutex> hold(lock);
    return seen.size();
  }
  // Waits (a hand-over between threads, not a timed behaviour) until n calls came.
  bool wait_for(size_t n, std::source_location where = std::source_location::current()) {
    // Satisfied by n or more calls, so a test that needs an exact number checks the size
    // afterwards. The default argument is evaluated at the call site, which makes a timeout report
    // the test's line, not this one.
    return vyrtest::wait_until([&] { return size() >= n; }, "the callback's calls",
                               [&] { return std::to_string(size()) + " calls of " + std::to_string(n); }, 0, where);
  }
  // Returns a copy, so a test can index the result while the retrieval thread goes on adding.
  std::vector<Call> all() {
    std::lock_guard<std::mutex> hold(lock);
    return seen;
  }
};

void plain(void* user, uint32_t block, uint32_t reg, uint32_t bits, uint32_t flag) {
  static_cast<Calls*>(user)->add({block, reg, bits, flag, 0});
}
void timed(void* user, uint32_t block, uint32_t reg, uint32_t bits, uint32_t flag, uint64_t time) {
  static_cast<Calls*>(user)->add({block, reg, bits, flag, time});
}

vyrtest::MachineOptions options() {
  vyrtest::MachineOptions o;
  // Time moves only when a test advances the clock, which lets the timed test expect an exact
  // difference.
  o.manual_clock = true;
  return o;
}

class FwIrq : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine and its driver must be up before open_process, which creates the own queue
    // through them.
    m_ = std::make_unique<vyrtest::TestMachine>(options());
    ASSERT_TRUE(m_->ok());
    ASSERT_EQ(m_->load_result(), 0);
    {
      // The log is global and would otherwise still hold the lines of the previous test, which
      // could satisfy a logged() check wrongly.
      std::lock_guard<std::mutex> hold(g_log_lock);
      g_log.clear();
    }
    ASSERT_EQ(open_process(&c_), 0);
    ASSERT_NE(c_.irq.own_queue, 0u);
  }
  void TearDown() override {
    // A global as well: a level left behind would filter the next test's lines.
    g_shown_up_to = -1;
    // Closing comes before the binder is removed, because without a binder every entry answers 3
    // and the queues would stay open. The machine goes last, as the cleanup still needs the
    // driver.
    close_process(&c_);
    FwIrq_SetBinder(nullptr);
    Os_Initialize(0);
    VyrCore_HostForgetCore();
    m_.reset();
  }
  HwlProcessContext* ctx() { return reinterpret_cast<HwlProcessContext*>(&c_); }
  // The sentinel: bit B's callback. Records of one queue are served in
  // order by one thread, so once it has run, every earlier event has been.
  void join_sentinel() { ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitB, plain, &sentinel_), 0); }
  void raise_sentinel() {
    // Counts from the calls already seen, so the sentinel can be raised more than once in a test.
    size_t before = sentinel_.all().size();
    chip::intc::set_status(kCapture, kBitB);
    ASSERT_TRUE(sentinel_.wait_for(before + 1));
  }
  std::unique_ptr<vyrtest::TestMachine> m_;
  TestContext c_;
  Calls sentinel_;
};

TEST_F(FwIrq, ARaisedSourceCallsItsSubscriberOnceWithTheRecord) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  join_sentinel();
  // Both subscriptions are merged in one enable register: 0x2000 | 0x4000 = 0x6000.
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA | kBitB);
  chip::intc::set_status(kCapture, kBitA);
  // Waiting for the sentinel, not for A, is what makes the count below exact: a second call for
  // A's event would have been recorded by now.
  raise_sentinel();
  std::vector<Call> seen = a.all();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].block, 0u);
  EXPECT_EQ(seen[0].status_reg, kCapture);
  EXPECT_EQ(seen[0].bits, kBitA);
  EXPECT_EQ(seen[0].flag, 1u);
  EXPECT_TRUE(logged("FwIrqRetrievalThread"));
}

TEST_F(FwIrq, OneEventServesEveryEntryWithItsOwnBits) {
  Calls a, b;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitB, plain, &b), 0);
  // One event carries 0x6000, and each callback receives only the part inside its own mask: 0x6000
  // & 0x2000 = 0x2000 for a, 0x6000 & 0x4000 = 0x4000 for b.
  chip::intc::set_status(kCapture, kBitA | kBitB);
  ASSERT_TRUE(a.wait_for(1));
  ASSERT_TRUE(b.wait_for(1));
  EXPECT_EQ(a.all()[0].bits, kBitA);
  EXPECT_EQ(b.all()[0].bits, kBitB);
}

TEST_F(FwIrq, TheTimedFormReceivesTheEventTime) {
  Calls t;
  ASSERT_EQ(FwIrq_NotifyEnableEx(ctx(), 0, kCapture, kBitA, timed, &t), 0);
  chip::intc::set_status(kCapture, kBitA);
  // The first event must have been delivered before the clock moves, so that its time is taken
  // from before the advance.
  ASSERT_TRUE(t.wait_for(1));
  pc::advance(1000000);  // 1 ms: 27,000 counter ticks
  chip::intc::set_status(kCapture, kBitA);
  ASSERT_TRUE(t.wait_for(2));
  std::vector<Call> seen = t.all();
  EXPECT_EQ(seen[1].time - seen[0].time, 27000u);
}

TEST_F(FwIrq, AnUnsubscribedSourceReachesNobody) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  join_sentinel();
  // A source switched on for the queue but subscribed by nobody.
  ASSERT_EQ(VyrCore_InterruptSet(c_.irq.own_queue, 0, PCU_INT_STATUS, 0x400000), 0);
  // The interrupt count shows that the event really was served. Without it, an empty call list
  // could also mean that the source never fired.
  uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  chip::intc::set_status(PCU_INT_STATUS, 0x400000);
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served + 1);
  raise_sentinel();
  EXPECT_TRUE(a.all().empty());
  EXPECT_EQ(sentinel_.all().size(), 1u);
}

TEST_F(FwIrq, DisablingTheSourceStopsDelivery) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  join_sentinel();
  ASSERT_EQ(FwIrq_NotifyDisablePrivate(ctx(), 0, kCapture, kBitA), 0);
  // Leaving clears only the bit nobody else holds; the sentinel's subscription keeps 0x4000
  // enabled.
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitB);
  EXPECT_EQ(c_.irq.own_clients, 1u);
  // The status bit is still raised in the model, but its enable bit is off. The sentinel raised
  // next proves that no record for A was queued ahead of it.
  chip::intc::set_status(kCapture, kBitA);
  raise_sentinel();
  EXPECT_TRUE(a.all().empty());
}

TEST_F(FwIrq, NothingIsDeliveredWhileLocalInterruptsAreOff) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  join_sentinel();
  {
    HkCpu cpu;
    uint32_t st = lld_os_disable_ints();
    // With interrupts off the driver can't run, so the bit stays set in the status register and no
    // record is queued. Restoring them serves the pending bit before the call returns, which is
    // why the register reads 0 without a wait.
    chip::intc::set_status(kCapture, kBitA);
    EXPECT_EQ(chip::reg_peek(kCapture), kBitA) << "still pending";
    EXPECT_TRUE(a.all().empty());
    lld_os_restore_ints(st);
    EXPECT_EQ(chip::reg_peek(kCapture), 0u) << "served";
  }
  raise_sentinel();
  std::vector<Call> seen = a.all();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].bits, kBitA);
}

// ---- Two processes on one bit ---------------------------------------------------------

int second_client(void*) {
  // Runs in a child process with a context and queue of its own. Each failing step returns its own
  // number, so the parent's assertion shows which one it was.
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  TestContext c;
  if (open_process(&c) != 0) return 10;
  auto* ctx = reinterpret_cast<HwlProcessContext*>(&c);
  Calls mine;
  if (FwIrq_NotifyEnable(ctx, 0, kCapture, kBitA, plain, &mine) != 0) return 11;
  // Raised once here, but both processes subscribe to the bit, so the parent's callback gets this
  // event too.
  chip::intc::set_status(kCapture, kBitA);
  if (!mine.wait_for(1)) return 12;
  if (FwIrq_NotifyDisablePrivate(ctx, 0, kCapture, kBitA) != 0) return 13;
  if (chip::reg_peek(kCaptureEnable) != kBitA) return 14;  // the parent still holds it
  close_process(&c);
  return mine.all().size() == 1 ? 0 : 16;
}

TEST_F(FwIrq, ASharedBitStaysEnabledUntilTheLastClientLeaves) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  ASSERT_EQ(vyrtest::run_in_child(second_client, nullptr), 0);
  ASSERT_TRUE(a.wait_for(1)) << "the other process's subscription left ours in place";
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA);
  ASSERT_EQ(FwIrq_NotifyDisablePrivate(ctx(), 0, kCapture, kBitA), 0);
  // With the child gone, this was the last subscription to the bit, so the enable register falls
  // back to 0.
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), 0u);
  EXPECT_EQ(a.all().size(), 1u);
}

int dies_subscribed(void*) {
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  TestContext c;
  if (open_process(&c) != 0) return 10;
  Calls calls;
  if (FwIrq_NotifyEnable(reinterpret_cast<HwlProcessContext*>(&c), 0, kCapture, kBitB, plain, &calls) != 0) return 11;
  // Skips close_process on purpose, so the subscription's entry stays in the shared table and its
  // bit stays enabled until the driver reaps the process.
  return (chip::reg_peek(kCaptureEnable) & kBitB) ? 0 : 12;  // ends without closing
}

// A later process given the dead one's queue handle finds no entry of it.
int inherits_handle(void* dead_handle) {
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  TestContext c;
  if (open_process(&c) != 0) return 10;
  const uint32_t handle = *static_cast<uint32_t*>(dead_handle);
  // A precondition of the check: only if the driver gives out the dead process's handle again
  // could its old entry be mistaken for one of this process.
  if (c.irq.own_queue != handle) return 11;
  // The own queue uses table 0 in every process here, so the dead process's entry sat in this same
  // table. Opening the queues must have removed it before anything is subscribed.
  for (const FwIrqClient& e : g_tables->table[0].entry) {
    if (e.queue == handle) return 12;
  }
  close_process(&c);
  return 0;
}

TEST_F(FwIrq, AProcessThatEndsDropsItsSubscriptions) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  ASSERT_EQ(vyrtest::run_in_child(dies_subscribed, nullptr), 0);
  // Makes the driver notice the ended child and drop what it held. This touches the enable bits
  // but not the shared table, as the search below shows.
  hk_reap_dead_processes();
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA) << "the dead process's bit goes, ours stays";
  chip::intc::set_status(kCapture, kBitA | kBitB);
  ASSERT_TRUE(a.wait_for(1));
  EXPECT_EQ(a.all()[0].bits, kBitA);

  uint32_t dead = 0;
  // Entries with queue 0 are free and our own are skipped, so what remains is the handle the child
  // left behind.
  for (const FwIrqClient& e : g_tables->table[0].entry) {
    if (e.queue != 0 && e.queue != c_.irq.own_queue) dead = e.queue;
  }
  ASSERT_NE(dead, 0u) << "the dead process's entry is still in the shared table";
  EXPECT_EQ(vyrtest::run_in_child(inherits_handle, &dead), 0);
}

// ---- Queues and subscriptions --------------------------------------------------------------

TEST_F(FwIrq, AnEleventhQueueIsRefused) {
  std::vector<uint32_t> queues;
  // Starts at 1 because the own queue already takes one record: nine more fill all ten.
  for (int i = 1; i < kFwIrqQueues; ++i) {
    uint32_t q = 0;
    ASSERT_EQ(FwIrq_QueueCreate(ctx(), 5, &q), 0);
    ASSERT_NE(q, 0u);
    queues.push_back(q);
  }
  // A value that is no answer, so the check below shows that a refused creation resets the result
  // to 0.
  uint32_t q = 77;
  EXPECT_EQ(FwIrq_QueueCreate(ctx(), 5, &q), 9);
  EXPECT_EQ(q, 0u);
  EXPECT_TRUE(logged("FwIrq_QueueCreate: out of empty IRQ queue resources\r\n"));
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 5, queues.back()), 0);
  EXPECT_EQ(FwIrq_QueueCreate(ctx(), 5, &q), 0) << "a destroyed record is free again";
}

TEST_F(FwIrq, DestroyNeedsTheOwnerAndDropsLeftClients) {
  uint32_t q = 0;
  ASSERT_EQ(FwIrq_QueueCreate(ctx(), 21, &q), 0);
  Calls a;
  ASSERT_EQ(FwIrq_QueueJoin(ctx(), q, 0, kCapture, kBitA, timed, &a), 0);
  // The queue exists, but the owner must match too: 20 is not 21. The refusal leaves the queue and
  // its client in place, as the pending client reported by the next destroy shows.
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 20, q), 7);
  EXPECT_TRUE(logged("FwIrq_QueueDestroy: didn't find IRQ queue"));
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 21, q), 0);
  EXPECT_TRUE(logged("FwIrq_QueueDestroy: Owner 21 left 1 pending IRQ clients\r\n"));
  EXPECT_EQ(FwIrq_QueueJoin(ctx(), q, 0, kCapture, kBitA, timed, &a), 7);
  // Table 1, since the own queue holds record 0 and this queue took the next one. Destroying must
  // also free entries that were never left.
  for (const FwIrqClient& e : g_tables->table[1].entry) EXPECT_NE(e.queue, q);
}

TEST_F(FwIrq, OnlyTheLinesOfAShownLevelAreHandedToThePrintRoutine) {
  {
    // SetUp opened the queues with every line shown, so its level 5 lines have to go before their
    // absence can be checked.
    std::lock_guard<std::mutex> hold(g_log_lock);
    g_log.clear();
  }
  g_shown_up_to = 4;
  uint32_t q = 0;
  ASSERT_EQ(FwIrq_QueueCreate(ctx(), 21, &q), 0);
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 20, q), 7);
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 21, q), 0);
  EXPECT_TRUE(logged("FwIrq_QueueDestroy: didn't find IRQ queue")) << "level 3 shows";
  EXPECT_FALSE(logged("FwIrqRetrievalThread (Queue entry")) << "level 5 does not";
  EXPECT_FALSE(logged("Thread Synchronization Mutex")) << "level 5 does not";
  EXPECT_FALSE(logged("Setting the thread termination")) << "level 5 does not";
  // Without the question every line goes to the print routine, as before.
  g_shown_up_to = -1;
  ASSERT_EQ(FwIrq_QueueCreate(ctx(), 21, &q), 0);
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 21, q), 0);
  EXPECT_TRUE(logged("Thread Synchronization Mutex"));
  EXPECT_TRUE(logged("Setting the thread termination"));
}

TEST_F(FwIrq, JoiningAnOverlappingMaskReusesTheEntry) {
  Calls first, second;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &first), 0);
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA | kBitB, plain, &second), 0);
  EXPECT_TRUE(logged("FwIrqInsertNewEntry: Duplicated active IRQ notification entry\r\n"));
  int active = 0;
  // Adds the result of the comparison, 1 for each entry of the own queue. The masks 0x2000 and
  // 0x6000 share a bit, so the second join takes over the first entry.
  for (const FwIrqClient& e : g_tables->table[0].entry) active += e.queue == c_.irq.own_queue;
  EXPECT_EQ(active, 1);
  chip::intc::set_status(kCapture, kBitA | kBitB);
  ASSERT_TRUE(second.wait_for(1));
  EXPECT_EQ(second.all()[0].bits, kBitA | kBitB) << "the mask is replaced";
  EXPECT_TRUE(first.all().empty()) << "the callback is replaced";
}

// The same bits joined again are one subscription with the new callback:
// one leave ends it and switches the source off.
TEST_F(FwIrq, JoiningTheSameBitsAgainIsOneSubscription) {
  uint32_t q = 0;
  ASSERT_EQ(FwIrq_QueueCreate(ctx(), 21, &q), 0);
  Calls first, second;
  ASSERT_EQ(FwIrq_QueueJoin(ctx(), q, 0, kCapture, kBitA, timed, &first), 0);
  ASSERT_EQ(FwIrq_QueueJoin(ctx(), q, 0, kCapture, kBitA, timed, &second), 0);
  chip::intc::set_status(kCapture, kBitA);
  ASSERT_TRUE(second.wait_for(1));
  EXPECT_TRUE(first.all().empty()) << "the callback is replaced";
  ASSERT_EQ(FwIrq_QueueLeave(ctx(), q, 0, kCapture, kBitA), 0);
  // Had the second join counted as another client, the bit would still be enabled after this
  // single leave.
  EXPECT_EQ(chip::reg_peek(kCaptureEnable) & kBitA, 0u) << "one leave switches the source off";
  int left = 0;
  for (const FwIrqClient& e : g_tables->table[1].entry) left += e.queue == q;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(FwIrq_QueueDestroy(ctx(), 21, q), 0);
  // The destroy reports clients that never left, so the missing line shows that the queue's client
  // count went back to 0.
  EXPECT_FALSE(logged("Owner 21 left"));
}

TEST_F(FwIrq, LeavingNeedsTheExactSubscription) {
  Calls a;
  ASSERT_EQ(FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, plain, &a), 0);
  const uint32_t own = c_.irq.own_queue;
  // Overlapping is enough to join an entry again but not to leave it: the mask 0x6000 doesn't
  // equal the subscribed 0x2000, so the answer is 10 and nothing changes.
  EXPECT_EQ(FwIrq_QueueLeave(ctx(), own, 0, kCapture, kBitA | kBitB), 10);
  EXPECT_TRUE(logged("fails for queue"));
  // The own queue's form hides the 10 from its caller, so only the counter and the enable register
  // tell whether a subscription really ended.
  EXPECT_EQ(FwIrq_NotifyDisablePrivate(ctx(), 0, kCapture, kBitA | kBitB), 0) << "not found answers 0";
  EXPECT_EQ(c_.irq.own_clients, 1u);
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA);
  EXPECT_EQ(FwIrq_NotifyDisablePrivate(ctx(), 0, kCapture, kBitA), 0);
  EXPECT_EQ(c_.irq.own_clients, 0u);
  EXPECT_EQ(FwIrq_NotifyDisablePrivate(ctx(), 0, kCapture, kBitA), 0) << "a phony client";
}

TEST_F(FwIrq, BadArguments) {
  TestContext wrong;
  wrong.magic = 0;
  auto* bad = reinterpret_cast<HwlProcessContext*>(&wrong);
  uint32_t q = 0;
  // The calls run while the array is being initialised, in the order written; the loop only
  // compares. Handle 0 must answer 7 although free records carry it, so a free record never counts
  // as a match.
  struct Case {
    int got, want;
  } cases[] = {
      {FwIrq_QueueCreate(nullptr, 1, &q), 3},
      {FwIrq_QueueCreate(bad, 1, &q), 3},
      {FwIrq_QueueCreate(ctx(), 1, nullptr), 1},
      {FwIrq_NotifyEnable(bad, 0, kCapture, kBitA, plain, nullptr), 3},
      {FwIrq_NotifyDisablePrivate(bad, 0, kCapture, kBitA), 3},
      {FwIrq_NotifyEnable(ctx(), 0, kCapture, kBitA, nullptr, nullptr), 1},
      {FwIrq_QueueJoinPrivate(ctx(), 0x1234, 0, kCapture, kBitA, plain, nullptr, 0), 7},
      {FwIrq_QueueLeave(ctx(), 0x1234, 0, kCapture, kBitA), 7},
      {FwIrq_QueueLeave(ctx(), 0, 0, kCapture, kBitA), 7},
      {FwIrq_QueueDestroy(ctx(), kFwIrqOwnOwner, 0), 7},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  // The refused NotifyEnable calls must not leave a client counted on the own queue.
  EXPECT_EQ(c_.irq.own_clients, 0u);
}

}  // namespace
