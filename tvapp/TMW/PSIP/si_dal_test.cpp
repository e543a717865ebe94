// The engine's OS layer: the recursive lock posts only at the last unlock,
// the list's index errors, the semaphore time-outs in ticks, a task created
// suspended, the event object, per-thread records, the command-record pool
// and the hex dump's exact layout.
#include "tvapp/TMW/PSIP/si_dal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "tvapp/TMW/PSIP/si_testing.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new sitest::MachineEnvironment);

// The test clock counts in nanoseconds, so one semaphore tick of 10 ms is 10 * kMs.
constexpr uint64_t kMs = 1'000'000;

TEST(SiDal, NestedLockOnOneThreadPostsOnlyAtTheSecondUnlock) {
  dal_rlock lock{};
  ASSERT_EQ(dal_rlock_init(&lock), SI_OK);
  ASSERT_EQ(dal_rlock_lock(&lock, -1), SI_OK);
  ASSERT_EQ(dal_rlock_lock(&lock, -1), SI_OK) << "the owner does not block on itself";
  EXPECT_EQ(lock.depth, 2u);
  // A semaphore handle is its index in the table plus 1. The count of 0 shows that the two nested
  // locks took the semaphore once between them; the second one just raised the depth.
  EXPECT_EQ(lld_sem_table()[lock.sem - 1].count, 0);

  // Another thread's unlock does nothing.
  std::thread([&] { EXPECT_EQ(dal_rlock_unlock(&lock), SI_OK); }).join();
  // The call from the other thread answers SI_OK all the same, so the unchanged depth is the proof
  // that ownership is checked.
  EXPECT_EQ(lock.depth, 2u);

  ASSERT_EQ(dal_rlock_unlock(&lock), SI_OK);
  EXPECT_EQ(lld_sem_table()[lock.sem - 1].count, 0) << "the first unlock does not post";
  ASSERT_EQ(dal_rlock_unlock(&lock), SI_OK);
  EXPECT_EQ(lld_sem_table()[lock.sem - 1].count, 1) << "the second unlock posts";
  // Depth 0 must be caught before the post. An extra post would raise the binary semaphore to 2
  // and let two threads hold the lock at once.
  EXPECT_EQ(dal_rlock_unlock(&lock), SI_OK) << "unlocking a free lock does nothing";
  EXPECT_EQ(lld_sem_table()[lock.sem - 1].count, 1);
  EXPECT_EQ(dal_rlock_destroy(&lock), SI_OK);
}

TEST(SiDal, ListOperationsAndTheirIndexErrors) {
  SP_dal_list_handle list{};
  ASSERT_EQ(dal_list_init(&list), SI_OK);
  EXPECT_EQ(dal_list_append(&list, 20), SI_OK);
  EXPECT_EQ(dal_list_append(&list, 30), SI_OK);
  EXPECT_EQ(dal_list_insert_head(&list, 10), SI_OK);
  uint32_t v = 0, n = 0;
  ASSERT_EQ(dal_list_count(&list, &n), SI_OK);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(dal_list_get_at(&list, 3, &v), SI_ERR_OS) << "index at the count";
  EXPECT_EQ(dal_list_remove_at(&list, 3, &v), SI_ERR_BAD_ARGUMENT);
  // The null output is reported before the element matters: index 0 exists here, and the answer is
  // still SI_ERR_NOT_FOUND.
  EXPECT_EQ(dal_list_get_at(&list, 0, nullptr), SI_ERR_NOT_FOUND);
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(dal_list_get_at(&list, i, &v), SI_OK);
    EXPECT_EQ(v, 10 * (i + 1));
  }
  EXPECT_EQ(dal_list_remove_head(&list, nullptr), SI_ERR_NOT_FOUND) << "nothing removed";
  // Index 1 yielding 20 also confirms that the refused removal above left 10 at the head.
  ASSERT_EQ(dal_list_remove_at(&list, 1, &v), SI_OK);
  EXPECT_EQ(v, 20u);
  // A node that was not linked into this list must be refused, since unlinking it would corrupt
  // the head, the tail and the count.
  dal_list_node foreign{};
  EXPECT_EQ(dal_list_remove_node(&list, &foreign), SI_ERR_BAD_ARGUMENT);
  // Removing the tail node (30) leaves 10 as both head and tail, so the next removal has to clear
  // both pointers.
  ASSERT_EQ(dal_list_remove_node(&list, list.tail), SI_OK);
  ASSERT_EQ(dal_list_remove_tail(&list, &v), SI_OK);
  EXPECT_EQ(v, 10u);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  // The 99 shows that the empty list writes its output rather than leaving it alone. Callers can't
  // tell an empty list from a stored 0 by the result code.
  v = 99;
  EXPECT_EQ(dal_list_remove_head(&list, &v), SI_OK);
  EXPECT_EQ(v, 0u) << "an empty list answers 0";

  // The dump's callback sees every element and may use the list again.
  static SP_dal_list_handle* seen_list = nullptr;
  // The dump takes a plain function pointer, so the lambda can't capture and its data must be
  // static. Static data outlives the test, hence the clear.
  static std::vector<uint32_t> seen;
  seen.clear();
  seen_list = &list;
  dal_list_append(&list, 7);
  dal_list_append(&list, 8);
  EXPECT_EQ(dal_list_dump(&list,
                          [](uint32_t data) {
                            uint32_t count = 0;
                            // Works from inside the dump because the list's lock is recursive and
                            // the callback runs on the dumping thread. With two elements, 7 is
                            // recorded as 7 * 100 + 2 = 702.
                            dal_list_count(seen_list, &count);
                            seen.push_back(data * 100 + count);
                          }),
            SI_OK);
  EXPECT_EQ(seen, (std::vector<uint32_t>{702, 802}));
  EXPECT_EQ(dal_list_destroy(&list), SI_OK) << "frees the remaining nodes";
}

TEST(SiDal, SemaphoreTimeOutsWaitWholeTicks) {
  struct Case {
    int32_t ms;
    int32_t ticks;
  };
  // Whole ticks are rounded down but at least one is given: 25 / 10 = 2, 5 / 10 = 0 raised to 1.
  // The -1 passes through unchanged as the mark of an endless wait.
  for (const Case c : {Case{5, 1}, Case{25, 2}, Case{0, 1}, Case{10, 1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(dal_ticks_of(c.ms), c.ticks);
  }
  for (const Case c : {Case{5, 1}, Case{25, 2}, Case{0, 1}}) {
    SCOPED_TRACE(c.ms);
    uint32_t sem = 0;
    ASSERT_EQ(dal_sem_create(0, &sem), SI_OK);
    // 1 is neither SI_OK nor SI_ERR_TIMEOUT, so it stands for a wait that has not returned.
    std::atomic<uint32_t> result{1};
    std::thread waiter([&] { result = dal_sem_wait(&sem, c.ms); });
    // The clock may move only once the waiter sleeps; otherwise its wait would start from the
    // later time and the advances below would fall short.
    ASSERT_TRUE(sitest::eventually([&] { return sitest::sem_sleepers(sem) == 1; }));
    // For 25 ms (two ticks) this moves 1 * 10 + 5 = 15 ms, short of the end at 20. The second
    // advance reaches 25 ms and ends the wait.
    pc::advance((c.ticks - 1) * 10 * kMs + 5 * kMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // time for a wait that wrongly ends early to end
    EXPECT_EQ(result.load(), 1u) << "still waiting half a tick before its last tick";
    EXPECT_EQ(sitest::sem_sleepers(sem), 1u);
    pc::advance(10 * kMs);
    waiter.join();
    EXPECT_EQ(result.load(), SI_ERR_TIMEOUT);
    EXPECT_EQ(dal_sem_delete(&sem), SI_OK);
  }
  // Without limit: a post ends the wait.
  uint32_t sem = 0;
  ASSERT_EQ(dal_sem_create(0, &sem), SI_OK);
  std::atomic<uint32_t> result{1};
  std::thread waiter([&] { result = dal_sem_wait(&sem, -1); });
  ASSERT_TRUE(sitest::eventually([&] { return sitest::sem_sleepers(sem) == 1; }));
  // A minute of test time goes by without waking the waiter, so -1 is not treated as some long
  // time-out.
  pc::advance(60'000 * kMs);
  EXPECT_EQ(sitest::sem_sleepers(sem), 1u);
  dal_sem_post(&sem);
  waiter.join();
  EXPECT_EQ(result.load(), SI_OK);
  dal_sem_delete(&sem);
}

// However soon each new thread is scheduled, none runs its entry before it
// is resumed (a suspend sent after the start could come too late).
TEST(SiDal, ATaskOfPriorityZeroWaitsUntilResumed) {
  // Static because the task entry is a plain function pointer and its lambda can't capture.
  static std::atomic<int> ran{0};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    ran = 0;
    void* task = nullptr;
    ASSERT_EQ(dal_task_create([](void*) { ran = 1; }, nullptr, 0, &task), SI_OK);
    // Waiting for the paused state first gives the check of `ran` its meaning: a task that had not
    // been scheduled yet would also show 0.
    ASSERT_TRUE(sitest::eventually([&] { return VyrCore_HostTaskPaused(task); }));
    EXPECT_EQ(ran.load(), 0);
    ASSERT_EQ(VyrCore_TaskResume(task), 0);
    EXPECT_TRUE(sitest::eventually([&] { return ran.load() == 1; }));
    EXPECT_EQ(dal_task_delete(&task), 0u);
  }
}

TEST(SiDal, AnEventReleasesEveryWaiterAndStaysSet) {
  dal_event ev{};
  ASSERT_EQ(dal_event_init(&ev), SI_OK);
  std::atomic<int> done{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      if (dal_event_wait(&ev, -1) == SI_OK) ++done;
    });
  }
  // Both threads must be asleep before the set. One arriving later would find the event already
  // signalled and return without testing the release.
  ASSERT_TRUE(sitest::eventually([&] { return sitest::sem_sleepers(ev.sem) == 2; }));
  dal_event_set(&ev);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(ev.waiters, 0u);
  EXPECT_EQ(dal_event_wait(&ev, 0), SI_OK) << "a set event answers at once";
  dal_event_reset(&ev);
  std::atomic<uint32_t> r{0};
  // 20 ms is two ticks, so the 30 ms advance below passes the end of the wait. The reset before it
  // matters, as a set event would answer SI_OK.
  std::thread late([&] { r = dal_event_wait(&ev, 20); });
  ASSERT_TRUE(sitest::eventually([&] { return sitest::sem_sleepers(ev.sem) == 1; }));
  pc::advance(30 * kMs);
  late.join();
  EXPECT_EQ(r.load(), SI_ERR_TIMEOUT);
  EXPECT_EQ(ev.waiters, 0u) << "a waiter that timed out is no longer counted";
  EXPECT_EQ(dal_event_destroy(&ev), SI_OK);
}

TEST(SiDal, PerThreadRecordsBelongToTheirThread) {
  uint32_t v = 0;
  // Relies on this thread having no record yet; the take at the end of the test leaves it that way
  // again.
  EXPECT_EQ(dal_thread_data_get(&v), SI_ERR_NOT_FOUND);
  ASSERT_EQ(dal_thread_data_set(11), SI_OK);
  ASSERT_EQ(dal_thread_data_set(12), SI_OK) << "replaces";
  std::thread([] {
    uint32_t w = 0;
    // The main thread holds 12 at this point, yet this thread finds nothing until it stores its
    // own value.
    EXPECT_EQ(dal_thread_data_get(&w), SI_ERR_NOT_FOUND);
    EXPECT_EQ(dal_thread_data_set(21), SI_OK);
    EXPECT_EQ(dal_thread_data_take(&w), SI_OK);
    EXPECT_EQ(w, 21u);
  }).join();
  ASSERT_EQ(dal_thread_data_get(&v), SI_OK);
  EXPECT_EQ(v, 12u);
  ASSERT_EQ(dal_thread_data_take(&v), SI_OK);
  EXPECT_EQ(v, 12u);
  EXPECT_EQ(dal_thread_data_take(&v), SI_ERR_NOT_FOUND) << "unlinked at the take";
}

TEST(SiDal, TheCommandPoolHandsOutSixteenRecords) {
  SiCmdPool pool{};
  ASSERT_EQ(si_cmd_pool_init(&pool), SI_OK);
  std::vector<SiCmdRecord*> taken;
  for (uint32_t i = 0; i < SI_CMD_RECORDS; ++i) {
    SiCmdRecord* r = nullptr;
    ASSERT_EQ(si_cmd_take(&pool, &r), SI_OK);
    // Records are handed out from inside the pool's one block, not allocated one by one.
    EXPECT_GE(r, pool.block);
    EXPECT_LT(r, pool.block + SI_CMD_RECORDS);
    taken.push_back(r);
  }
  // The seventeenth waits until a record comes back.
  std::atomic<SiCmdRecord*> late{nullptr};
  std::thread t([&] {
    SiCmdRecord* r = nullptr;
    if (si_cmd_take(&pool, &r) == SI_OK) late = r;
  });
  ASSERT_TRUE(sitest::eventually([&] { return sitest::sem_sleepers(pool.sem) == 1; }));
  // This is the one free record, so the waiting thread must receive exactly this pointer.
  EXPECT_EQ(si_cmd_give(&pool, taken[5]), SI_OK);
  t.join();
  EXPECT_EQ(late.load(), taken[5]);
  // The pool is ended with all sixteen records handed out; their memory goes with the block.
  EXPECT_EQ(si_cmd_pool_term(&pool), SI_OK);
  EXPECT_EQ(pool.block, nullptr);
}

std::string captured(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  body();
  // Text still buffered by stdio would be missing from the captured string without this flush.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(SiDal, HexDumpLayout) {
  uint8_t bytes[17];
  // Fills 0x41 to 0x50, the letters A to P, before three bytes are replaced by the special cases.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(0x41 + i);
  bytes[3] = 0x01;   // not printable
  bytes[4] = 0xC1;   // 0xA0..0xFA print as the byte - 0x80: 'A'
  bytes[16] = 0x7E;  // the odd last byte
  dal_dump_indent_t indent{};
  dal_dump_begin(&indent);
  const std::string out = captured([&] { dal_dump_hex(&indent, bytes, sizeof bytes); });
  char a0[16], a1[16];
  // The dump prints the low 32 bits of each row's address, so the expected text has to be built at
  // run time.
  std::snprintf(a0, sizeof a0, "%08x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes)));
  std::snprintf(a1, sizeof a1, "%08x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes + 16)));
  // The last row holds one byte. Its padding is 3 characters for the rest of the first word and
  // its space, then 7 missing words of 5 characters, 38 in all, which keeps the text column
  // aligned.
  const std::string expected = std::string("\n\n") +
                               "  Addr     0 1  2 3  4 5  6 7  8 9  A B  C D  E F 0 2 4 6 8 A C E\n"
                               "--------  ---- ---- ---- ---- ---- ---- ---- ---- ----------------\n" +
                               a0 + "  4142 4301 c146 4748 494a 4b4c 4d4e 4f50 ABC.AFGHIJKLMNOP\n" + a1 + "  7e" +
                               std::string(3 + 7 * 5, ' ') + "~\n";
  EXPECT_EQ(out, expected);

  // Indented blocks.
  const std::string block = captured([&] {
    dal_dump_open(&indent, "table %d", 7);
    dal_dump_print(&indent, "x = %d\n", 1);
    dal_dump_close(&indent, 0x10);
    dal_dump_close(&indent, 0x10);
  });
  EXPECT_EQ(block, "table 7\n{\n  x = 1\n} = 0x10 (16)\n} = 0x10 (16)\n") << "the level stays at 0";
}

TEST(SiDal, SmallOperations) {
  uint32_t a = 1, b = 2;
  EXPECT_EQ(dal_swap(&a, &b), SI_OK);
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(b, 1u);
  // Starts as a junk non-null pointer, so the free below can succeed only if the allocation wrote
  // its output.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(dal_alloc(&p, 16), SI_OK);
  EXPECT_EQ(dal_free(p), SI_OK);
  EXPECT_EQ(dal_free(nullptr), SI_ERR_FAILED);
  EXPECT_EQ(dal_not_supported(), SI_ERR_UNSUPPORTED);
  void* engine = nullptr;
  EXPECT_EQ(si_oob_open(0, nullptr, &engine), SI_OK);
  EXPECT_EQ(engine, nullptr) << "the out-of-band engine writes no outputs";
}

}  // namespace
