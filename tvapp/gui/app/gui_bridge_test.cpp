// The bridge's posting side and readers on the OS layer's queues (a test
// machine on the manual clock): copies and renumbering, refused short
// scan records, events and keys in the order posted, every key kept, the
// full queues' hand-over, media-scan progress merged.
#include "tvapp/gui/app/gui_bridge.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    ASSERT_NO_FATAL_FAILURE(ostest::start_machine(m_, o));
    ASSERT_EQ(gui_queues_create(), 0);
    gui_debug_mask = 3;
  }
  void TearDown() override {
    gui_queues_delete();
    ostest::stop_machine(m_);
  }
  // The next message, waiting without limit (only called when one is there).
  static GuiMessage* next() {
    GuiMessage* m = nullptr;
    EXPECT_EQ(wait(-1, &m), 0);
    return m;
  }
  static void key(uint32_t code) {
    const uint32_t payload[2] = {0, code};
    tmwEventCallback(nullptr, 1, payload, sizeof payload);
  }
  static void event(uint32_t id, uint32_t w0 = 0) {
    const uint32_t payload[9] = {w0};
    tmwEventCallback(nullptr, id, payload, sizeof payload);
  }
  static uint32_t word(const GuiMessage* m, uint32_t i) { return static_cast<const uint32_t*>(m->params)[i]; }
  // Threads asleep in the kernel on a queue's event: a reader waiting for
  // a message, or a poster waiting for room.
  static uint32_t sleepers(const VyrCoreQueue* q) { return lld_event_table()[q->event - 1].wq.sleepers; }
  static const VyrCoreQueue* queue_slept_on() {
    for (const VyrCoreQueue* q : {gui_event_queue, gui_key_queue}) {
      if (sleepers(q) != 0) return q;
    }
    return nullptr;
  }
  // Moves the manual clock on a tick at a time until `done` holds or
  // `ticks` ticks have gone (-1: no count), at the pace of the thread that
  // sleeps on the queues: each tick once it sleeps on one, the next once
  // that sleep has ended. False when it never slept nor was done.
  template <typename Done>
  static bool tick_until(Done done, int ticks = -1) {
    vyrtest::WallBound bound("the ticks a thread asleep on the queues needed");
    for (int n = 0; n != ticks && !done(); ++n) {
      const VyrCoreQueue* on = nullptr;
      if (!vyrtest::wait_until([&] { return done() || (on = queue_slept_on()) != nullptr; },
                               "a thread asleep on the queues")) {
        return false;
      }
      if (on == nullptr) return true;
      pc::advance(kTickNs);
      if (!vyrtest::wait_until([&] { return done() || sleepers(on) == 0; }, "the end of the sleep a tick ended") ||
          bound.passed()) {
        return false;
      }
    }
    return true;
  }
  // ew_wait_message on its own thread, the manual clock moved on while it
  // sleeps until it answers (bounded: a reader that never answers fails the
  // test).
  static int32_t wait(int32_t budget, GuiMessage** m) {
    std::atomic<int32_t> result{-2};
    std::thread t([&] { result = ew_wait_message(m, budget); });
    const bool answered = tick_until([&] { return result != -2; });
    EXPECT_TRUE(answered) << "the reader never answered";
    if (!answered) event(99);  // ends a wait without limit
    t.join();
    return result;
  }
  static int32_t wait_empty(int32_t budget) {
    GuiMessage* m = nullptr;
    const int32_t result = wait(budget, &m);
    EXPECT_EQ(m, nullptr);
    gui_message_free(m);
    return result;
  }
  static constexpr uint64_t kTickNs = 10'000'000;  // the OS layer's tick
  std::unique_ptr<vyrtest::TestMachine> m_;
};

TEST_F(Bridge, ThePayloadIsCopiedAndTheScanEventsRenumbered) {
  const uint32_t sequence[][2] = {{12, 6}, {13, 7}, {14, 8}, {15, 10}, {16, 11}, {4, 4}, {62, 62}};
  for (const auto& s : sequence) event(s[0], s[0] * 100);
  for (const auto& s : sequence) {
    GuiMessage* m = next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->event, s[1]) << s[0];
    EXPECT_EQ(m->size, 36u);
    if (s[1] != 6 && s[1] != 10) {
      EXPECT_EQ(word(m, 0), s[0] * 100) << "the payload unchanged";
    }
    gui_message_free(m);
  }
  uint32_t w = 5;
  tmwEventCallback(nullptr, 3, &w, 0);
  tmwEventCallback(nullptr, 22, &w, 4);
  GuiMessage* m = next();
  EXPECT_EQ(m->event, 3u) << "the guide update is dropped";
  EXPECT_EQ(m->size, 0u);
  EXPECT_EQ(m->params, nullptr) << "length 0: no copy";
  gui_message_free(m);
}

TEST_F(Bridge, AScanRecordPointsAtItsOwnEntriesAndAShortOneIsRefused) {
  std::vector<uint32_t> record(9 + 2 * 150);
  record[2] = 40;
  record[7] = 150;
  record[8] = 0xDEAD0000;
  for (uint32_t i = 0; i < 150; ++i) record[9 + 2 * i] = i + 1;
  tmwEventCallback(nullptr, 12, record.data(), static_cast<uint32_t>(record.size() * 4));
  GuiMessage* m = next();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->event, 6u);
  EXPECT_EQ(word(m, 8), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(static_cast<uint32_t*>(m->params) + 9)));
  gui_message_free(m);

  // A count above the 100 entries a record carries needs those 100 only.
  record[7] = 150;
  tmwEventCallback(nullptr, 12, record.data(), 36 + 8 * 100);
  m = nullptr;
  ASSERT_EQ(wait(5, &m), 0) << "the record of 100 entries came through";
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->event, 6u);
  EXPECT_EQ(m->size, 36u + 8 * 100);
  gui_message_free(m);

  testing::internal::CaptureStdout();
  const uint32_t shorts[][2] = {{5, 8}, {3, 36 + 8 * 2}, {150, 36 + 8 * 99}};
  for (const auto& s : shorts) {
    record[7] = s[0];
    tmwEventCallback(nullptr, 6, record.data(), s[1]);
  }
  record[7] = 0;
  tmwEventCallback(nullptr, 10, record.data(), 36);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("short payload of 8 bytes refused"), std::string::npos) << log;
  m = next();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->event, 10u) << "only the whole record came through";
  EXPECT_EQ(word(m, 8), 0xDEAD0000u) << "no entries: the word stays";
  gui_message_free(m);
  EXPECT_EQ(wait_empty(5), 1);
}

TEST_F(Bridge, EventsAndKeysComeInTheOrderPostedAndEveryKeyIsKept) {
  // {event id, key code} as posted and as taken.
  const uint32_t posted[][2] = {{1, 35}, {17, 0}, {1, 35}, {18, 0}, {19, 0}, {1, 36}};
  for (const auto& p : posted) {
    if (p[0] == 1) {
      key(p[1]);
    } else {
      event(p[0]);
    }
  }
  for (const auto& p : posted) {
    GuiMessage* m = next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->event, p[0]);
    if (p[0] == 1) {
      EXPECT_EQ(word(m, 1), p[1]) << "every press";
    }
    gui_message_free(m);
  }
  EXPECT_EQ(wait_empty(5), 1);
  GuiMessage* k = nullptr;
  EXPECT_EQ(ew_read_key_queue(&k, 0), 1);
}

TEST_F(Bridge, AFullEventQueueHandsTheOldestOverAndLosesNothing) {
  for (uint32_t i = 0; i < kGuiEventQueueEntries + 3; ++i) event(4, i);
  key(30);
  for (uint32_t i = 0; i < kGuiEventQueueEntries + 3; ++i) {
    GuiMessage* m = next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->event, 4u);
    EXPECT_EQ(word(m, 0), i) << "in order";
    gui_message_free(m);
  }
  GuiMessage* m = next();
  EXPECT_EQ(m->event, 1u);
  gui_message_free(m);
}

TEST_F(Bridge, FullKeyQueuesKeepEveryKeyInOrderUpToTheBacklogsBound) {
  // {presses, dropped}: the queue and the hand-over hold 25 + 256 keys; a storm beyond loses its oldest, said.
  const uint32_t cases[][2] = {{kGuiKeyQueueEntries + 2, 0}, {kGuiKeyQueueEntries + kGuiKeysHandedOverMax + 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    testing::internal::CaptureStdout();
    for (uint32_t i = 0; i < c[0]; ++i) key(i);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("the oldest dropped") != std::string::npos, c[1] != 0) << log;
    for (uint32_t i = c[1]; i < c[0]; ++i) {
      GuiMessage* m = next();
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->event, 1u);
      EXPECT_EQ(word(m, 1), i) << "every press, in order";
      gui_message_free(m);
    }
    EXPECT_EQ(wait_empty(5), 1);
  }
}

TEST_F(Bridge, ProgressEventsWaitingOneBehindTheOtherAreMergedIntoTheNewest) {
  // The media scan's progress {scanned, photos, songs}, one other event between.
  auto progress = [](uint32_t scanned) {
    const uint32_t payload[3] = {scanned, scanned / 2, 0};
    tmwEventCallback(nullptr, 46, payload, sizeof payload);
  };
  // Merged across a key, which comes right after the merged count.
  for (uint32_t n : {5, 10}) progress(n);
  key(30);
  progress(15);
  event(49);
  for (uint32_t n : {20, 25}) progress(n);
  event(47);
  // {event id, first word}
  const uint32_t expected[][2] = {{46, 15}, {1, 30}, {49, 0}, {46, 25}, {47, 0}};
  for (const auto& e : expected) {
    GuiMessage* m = next();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->event, e[0]);
    if (e[0] != 49 && e[0] != 47) {
      EXPECT_EQ(word(m, e[0] == 1 ? 1 : 0), e[1]) << "the newest count, the key";
    }
    if (e[0] == 46) {
      EXPECT_EQ(word(m, 1), e[1] / 2);
    }
    gui_message_free(m);
  }
  EXPECT_EQ(wait_empty(5), 1);
  // Events taken one by one are each as posted.
  for (uint32_t n : {5, 10}) progress(n);
  for (uint32_t n : {5, 10}) {
    GuiMessage* m = nullptr;
    ASSERT_EQ(gui_take_event(&m, 0), 0);
    EXPECT_EQ(word(m, 0), n);
    gui_message_free(m);
  }
}

TEST_F(Bridge, AWaitWithoutLimitEndsWithAPostFromAnotherThread) {
  std::atomic<uint32_t> got{0};
  std::thread gui([&] {
    GuiMessage* m = nullptr;
    if (ew_wait_message(&m, -1) == 0) got = m->event;
    gui_message_free(m);
  });
  // Twenty ticks, each while the reader sleeps: it keeps waiting.
  EXPECT_TRUE(tick_until([&] { return got != 0; }, 20));
  EXPECT_EQ(got.load(), 0u);
  event(38);
  EXPECT_TRUE(tick_until([&] { return got != 0; }));
  gui.join();
  EXPECT_EQ(got.load(), 38u);
}

}  // namespace
