// For the tests of a layer's file of empty steps: a table of calls, each
// with the step it must record and the argument words it must leave, run
// against the journal. Every out-pointer of the calls points into one
// scratch record of the test; before each call the record is filled with
// 0xA5, and after an unscripted call every field the call was given must
// read zeros (over the size the step clears) while every other byte keeps
// its filler.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"

namespace steps_testing {

// The word a pointer argument leaves in the journal.
inline uint32_t W(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

template <typename... A>
std::vector<uint32_t> Ws(A... a) {
  return {static_cast<uint32_t>(a)...};
}

// What an entry returns in place of a result when it has none.
inline constexpr int64_t kNoResult = INT64_MIN;

struct StepCall {
  const char* step;  // the name the call must record
  std::vector<uint32_t> words;
  std::function<int64_t()> call;  // the entry's result, or kNoResult
  int line;
};

// A field of the scratch record and how many of its bytes an unscripted
// call clears.
struct OutField {
  const void* field;
  size_t cleared;
  size_t size;
};

#define STEP_CALL(expr, name, ...)                                                      \
  steps_testing::StepCall {                                                             \
    name, steps_testing::Ws(__VA_ARGS__), [&]() -> int64_t { return (expr); }, __LINE__ \
  }
#define STEP_VOID(expr, name, ...)         \
  steps_testing::StepCall {                \
    name, steps_testing::Ws(__VA_ARGS__),  \
        [&]() -> int64_t {                 \
          expr;                            \
          return steps_testing::kNoResult; \
        },                                 \
        __LINE__                           \
  }

// Each call leaves exactly one journal entry of its step with its words, and
// answers what the test scripts; unscripted, it answers 0 and clears
// exactly the out-fields it was given.
inline void check_calls(const std::vector<StepCall>& calls, const std::vector<OutField>& fields, void* scratch,
                        size_t scratch_size) {
  auto* base = static_cast<uint8_t*>(scratch);
  int scripted = 1000;
  for (const StepCall& c : calls) {
    SCOPED_TRACE(std::string(c.step) + " (table line " + std::to_string(c.line) + ")");
    // Scripted: the answer comes back (as the entry's own result type).
    steps::clear();
    std::memset(scratch, 0xA5, scratch_size);
    steps::answer(c.step, ++scripted);
    const int64_t r = c.call();
    if (r != kNoResult) {
      EXPECT_EQ(static_cast<int32_t>(r), scripted);
    }
    ASSERT_EQ(steps::count(), 1u) << "one journal entry per call";
    steps::Entry e{};
    ASSERT_TRUE(steps::last(c.step, &e));
    ASSERT_EQ(e.count, c.words.size());
    for (uint32_t i = 0; i < e.count; ++i) EXPECT_EQ(e.words[i], c.words[i]) << "word " << i;

    // Unscripted: 0, and the out-fields given are cleared, nothing else.
    steps::clear();
    std::memset(scratch, 0xA5, scratch_size);
    const int64_t r0 = c.call();
    if (r0 != kNoResult) {
      EXPECT_EQ(r0, 0);
    }
    std::vector<bool> given(scratch_size, false);
    for (const OutField& f : fields) {
      const uint32_t w = W(f.field);
      bool passed = false;
      for (uint32_t word : c.words) passed = passed || word == w;
      const size_t at = static_cast<const uint8_t*>(f.field) - base;
      for (size_t b = 0; b < f.size; ++b) {
        const bool cleared = passed && b < f.cleared;
        if (cleared) given[at + b] = true;
        EXPECT_EQ(base[at + b], cleared ? 0 : 0xA5) << "byte " << b << " of the field at offset " << at;
      }
    }
    for (size_t b = 0; b < scratch_size; ++b) {
      if (!given[b] && base[b] != 0xA5) {
        ADD_FAILURE() << "scratch byte " << b << " changed";
        break;
      }
    }
  }
  steps::clear();
}

}  // namespace steps_testing
