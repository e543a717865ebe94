// The journal of empty steps: what a step records and how a test scripts
// its answers and outputs.
#include "platform/steps/step_journal.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Eight bytes, so it passes as two whole words, as the journal's record check demands.
struct Rect {
  uint16_t a, b, c, d;
};

// Fixes the word indexes the tests rely on: value 0, negative 1, rect 2 and 3, out 4, in 5, fn 6.
int probe(uint32_t value, int32_t negative, Rect rect, uint32_t* out, const uint32_t* in, void (*fn)()) {
  return steps::step("probe", value, negative, rect, out, in, fn);
}
void nothing() {}

// The journal outlives each test, so it is cleared on both sides to keep scripts and counts from
// leaking into the next one.
class StepJournal : public ::testing::Test {
 protected:
  void SetUp() override { steps::clear(); }
  void TearDown() override { steps::clear(); }
};

TEST_F(StepJournal, RecordsArgumentWordsInOrder) {
  uint32_t out = 0;
  const uint32_t in = 5;
  EXPECT_EQ(probe(7, -2, Rect{1, 2, 3, 4}, &out, &in, nothing), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("probe", &e));
  EXPECT_STREQ(e.name, "probe");
  EXPECT_EQ(e.seq, 1u);
  ASSERT_EQ(e.count, 7u);  // the record by value takes two words
  EXPECT_EQ(e.words[0], 7u);
  EXPECT_EQ(e.words[1], 0xFFFFFFFEu);
  // On a little-endian machine the first field fills the low half: a=1 and b=2 give 0x00020001.
  EXPECT_EQ(e.words[2], 0x00020001u);
  EXPECT_EQ(e.words[3], 0x00040003u);
  EXPECT_EQ(e.words[4], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&out)));
  EXPECT_EQ(e.words[5], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&in)));
  EXPECT_EQ(e.words[6], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&nothing)));
  EXPECT_EQ(steps::count("probe"), 1u);
  EXPECT_EQ(steps::count("other"), 0u);
  EXPECT_FALSE(steps::last("other", nullptr));
}

TEST_F(StepJournal, AnswersAsScriptedOnceQueuedBeforeTheStandingAnswer) {
  uint32_t out = 0;
  EXPECT_EQ(probe(0, 0, {}, &out, nullptr, nullptr), 0);
  steps::answer("probe", 13);
  steps::answer_once("probe", 3);
  steps::answer_once("probe", 7);
  std::vector<int> got;
  // The two queued answers come first, then 13 repeats. With the unscripted call above, that makes
  // the five calls counted below.
  for (int i = 0; i < 4; ++i) got.push_back(probe(0, 0, {}, &out, nullptr, nullptr));
  EXPECT_EQ(got, (std::vector<int>{3, 7, 13, 13}));
  EXPECT_EQ(steps::count("probe"), 5u);
  steps::clear();
  EXPECT_EQ(probe(0, 0, {}, &out, nullptr, nullptr), 0);
  EXPECT_EQ(steps::count("probe"), 1u);
}

TEST_F(StepJournal, AStepWithAFallbackAnswersItUntilScripted) {
  uint32_t out = 0;
  auto console = [&out] { return steps::step_or(1, "console", &out); };
  EXPECT_EQ(console(), 1);
  const uint32_t v = 9;
  steps::output("console", 0, &v, sizeof v);  // an output alone keeps the fallback
  EXPECT_EQ(console(), 1);
  EXPECT_EQ(out, 9u);
  // A queued 0 must win over the fallback of 1, and once it is used the fallback returns.
  steps::answer_once("console", 0);
  EXPECT_EQ(console(), 0);
  EXPECT_EQ(console(), 1);
  steps::answer("console", 4);
  EXPECT_EQ(console(), 4);
  steps::clear();
  EXPECT_EQ(console(), 1);
  EXPECT_EQ(steps::count("console"), 1u);
}

TEST_F(StepJournal, OutputsGoOnlyThroughWritablePointers) {
  const uint32_t v = 0x11223344;
  steps::output("probe", 4, &v, sizeof v);  // the out word
  steps::output("probe", 5, &v, sizeof v);  // a const pointer: never written
  steps::output("probe", 6, &v, sizeof v);  // a function pointer: never written
  // Word 0 holds the integer 1 in the call below; its pointer slot is null, so the script writes
  // nothing.
  steps::output("probe", 0, &v, sizeof v);  // not a pointer
  uint32_t out = 0;
  uint32_t in = 9;
  probe(1, 2, {}, &out, &in, nothing);
  EXPECT_EQ(out, v);
  EXPECT_EQ(in, 9u);
  // A null out-pointer is skipped; a later output for the word replaces it.
  probe(1, 2, {}, nullptr, &in, nothing);
  const uint32_t w = 0xAABBCCDD;
  // Replaces the earlier bytes for word 4. Were both kept and the older one written last, out
  // would still read v.
  steps::output("probe", 4, &w, sizeof w);
  probe(1, 2, {}, &out, &in, nothing);
  EXPECT_EQ(out, w);
}

TEST_F(StepJournal, KeepsTheNewestEntriesAndWholeCountsAcrossThreads) {
  // 4196 calls divide evenly into 1049 for each of four threads, so the total is exact and 100
  // entries must be evicted.
  const size_t total = steps::kMaxEntries + 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Threads 1 and 3 record "odd", 0 and 2 "even", so two threads contend for each name's
      // count.
      for (size_t i = 0; i < total / 4; ++i) steps::step(t % 2 ? "odd" : "even", static_cast<uint32_t>(i));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(steps::count(), total);
  EXPECT_EQ(steps::count("odd") + steps::count("even"), total);
  std::vector<steps::Entry> all(total);
  size_t n = steps::entries(all.data(), all.size());
  ASSERT_EQ(n, steps::kMaxEntries);
  // With 4196 calls and 4096 kept, the oldest surviving entry has seq 101.
  EXPECT_EQ(all[0].seq, total - steps::kMaxEntries + 1);
  // The number is assigned and the entry appended under one lock, so the order has no gaps even
  // with threads interleaving.
  for (size_t i = 1; i < n; ++i) EXPECT_EQ(all[i].seq, all[i - 1].seq + 1);
  // After 4193, only 4194, 4195 and 4196 remain.
  EXPECT_EQ(steps::entries(all.data(), all.size(), total - 3), 3u);
}

}  // namespace
