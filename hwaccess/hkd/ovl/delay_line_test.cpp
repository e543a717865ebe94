// The field delay lines: pools, slots and shifting, the releases, the copy
// onto another pool, and the refusals with their assertions.
#include "hwaccess/hkd/ovl/delay_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"

namespace ovlk {
namespace {

constexpr uint32_t kLine = 12;  // a line no overlay of the board uses

class DelayLine : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    disptest::kernel([] {
      std::memset(&g_dl_lines[kLine], 0, sizeof g_dl_lines[kLine]);
      return 0;
    });
  }
  static std::array<void*, 5> slots(uint32_t line = kLine) {
    std::array<void*, 5> out{};
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = g_dl_lines[line].slot[i];
    return out;
  }
  alignas(8) uint8_t pool_[5 * 948] = {};
  uint8_t* at(uint32_t i) { return pool_ + 948 * i; }
};

TEST_F(DelayLine, InitFillsThePoolAtTheStrideAndRefusesAHundredElements) {
  disptest::kernel([&] {
    EXPECT_EQ(dl_init(kLine, pool_, 5, 948), 0u);
    const dl_line& l = g_dl_lines[kLine];
    EXPECT_EQ(l.num_elements, 5u);
    EXPECT_EQ(l.num_slots, 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(l.element[i], at(i)) << "element " << i;
    EXPECT_EQ(l.element[5], nullptr);
    EXPECT_EQ(dl_get_free(kLine), at(0));
    // 100 elements: refused, the line as it was.
    const dl_line before = l;
    EXPECT_EQ(dl_init(kLine, pool_, 100, 4), 12u);
    EXPECT_EQ(std::memcmp(&before, &l, sizeof l), 0);
    EXPECT_EQ(dl_init(kLine, pool_, 99, 4), 0u) << "99 is the most a pool holds";
    return 0;
  });
  EXPECT_EQ(trace_count("dl_init exceeded max number of allowed elements"), 1u);
  EXPECT_EQ(trace_count("ASSERT:delay_line:"), 1u);
}

// A fresh line of three elements A, B, C.
TEST_F(DelayLine, FreeElementsDelayedEntriesAndShifting) {
  disptest::kernel([&] {
    EXPECT_EQ(dl_init(kLine, pool_, 3, 948), 0u);
    void* const a = at(0);
    void* const b = at(1);
    EXPECT_EQ(dl_get_free(kLine), a);
    EXPECT_EQ(dl_get_free(kLine), nullptr) << "slot 0 is taken for this field";
    EXPECT_EQ(dl_shift(kLine), 0u);
    EXPECT_EQ(dl_get_free(kLine), b);
    EXPECT_EQ(dl_get_delayed(kLine, 1), a);
    EXPECT_EQ(dl_get(kLine), nullptr) << "the oldest slot is still empty";
    // Two more shifts: A drops out of the line and is free again.
    dl_shift(kLine);
    EXPECT_EQ(dl_get(kLine), a);
    dl_shift(kLine);
    EXPECT_EQ(dl_get_delayed(kLine, 2), b);
    EXPECT_EQ(dl_get_free(kLine), a);
    return 0;
  });
}

TEST_F(DelayLine, AFullLineHandsOutNothingUntilAnElementIsReleased) {
  disptest::kernel([&] {
    EXPECT_EQ(dl_init(kLine, pool_, 3, 948), 0u);
    // A shift always drops the oldest entry, so a line whose empty slot 0
    // leaves every element held is set up by hand: a pool of two, both held
    // by the older slots of a depth-3 line.
    dl_line& l = g_dl_lines[kLine];
    l.num_elements = 2;
    l.element[2] = nullptr;
    l.slot[1] = at(1);
    l.slot[2] = at(0);
    EXPECT_EQ(dl_get_free(kLine), nullptr) << "every element is held";
    EXPECT_EQ(l.slot[0], nullptr) << "slot 0 stays empty";
    EXPECT_EQ(dl_deref(kLine, at(1)), 0u);
    EXPECT_EQ(dl_get_free(kLine), at(1)) << "the released element is the next one handed out";
    EXPECT_EQ(l.slot[0], at(1));
    return 0;
  });
}

TEST_F(DelayLine, ReleasingToTheEndEmptiesTheFirstMatchAndEveryOlderSlot) {
  disptest::kernel([&] {
    EXPECT_EQ(dl_init(kLine, pool_, 5, 948), 0u);
    for (uint32_t i = 0; i < 5; ++i) g_dl_lines[kLine].slot[i] = at(4 - i);
    const std::array<void*, 5> full = slots();
    // Held nowhere: nothing changes.
    int outside = 0;
    EXPECT_EQ(dl_deref_to_end(kLine, &outside), 0u);
    EXPECT_EQ(slots(), full);
    // Held in slot 2 of 5: slots 2, 3 and 4 empty, 0 and 1 kept.
    EXPECT_EQ(dl_deref_to_end(kLine, at(2)), 0u);
    EXPECT_EQ(slots(), (std::array<void*, 5>{at(4), at(3), nullptr, nullptr, nullptr}));
    // dl_deref empties every slot that holds the element.
    g_dl_lines[kLine].slot[2] = at(4);
    EXPECT_EQ(dl_deref(kLine, at(4)), 0u);
    EXPECT_EQ(slots(), (std::array<void*, 5>{nullptr, at(3), nullptr, nullptr, nullptr}));
    // A null element is refused.
    EXPECT_EQ(dl_deref(kLine, nullptr), 6u);
    EXPECT_EQ(dl_deref_to_end(kLine, nullptr), 6u);
    EXPECT_EQ(slots(), (std::array<void*, 5>{nullptr, at(3), nullptr, nullptr, nullptr}));
    return 0;
  });
  EXPECT_EQ(trace_count("dl_deref null pointer"), 1u);
  EXPECT_EQ(trace_count("dl_deref_to_end null pointer"), 1u);
}

TEST_F(DelayLine, DelaysPastTheDepthAndLinesOfDepthZeroAnswerNull) {
  disptest::kernel([&] {
    EXPECT_EQ(dl_get(kLine), nullptr) << "depth 0";
    EXPECT_EQ(dl_shift(kLine), 0u);
    EXPECT_EQ(dl_init(kLine, pool_, 5, 948), 0u);
    EXPECT_EQ(dl_get_delayed(kLine, 5), nullptr);
    EXPECT_EQ(dl_get_delayed(kLine, 4), nullptr) << "in range, empty";
    // A reset empties the slots and the pool; the counts stay.
    dl_get_free(kLine);
    EXPECT_EQ(dl_reset(kLine), 0u);
    EXPECT_EQ(g_dl_lines[kLine].slot[0], nullptr);
    EXPECT_EQ(g_dl_lines[kLine].element[0], nullptr);
    EXPECT_EQ(g_dl_lines[kLine].num_slots, 5u);
    EXPECT_EQ(dl_ref(), 0u);
    return 0;
  });
  EXPECT_EQ(trace_count("dl_get_delayed exceeded number of elements"), 1u);
}

TEST_F(DelayLine, ACopyMovesItsPointersOntoTheNewPool) {
  alignas(8) static uint8_t other[5 * 948];
  disptest::kernel([&] {
    EXPECT_EQ(dl_init(kLine, pool_, 5, 948), 0u);
    dl_get_free(kLine);
    dl_shift(kLine);
    dl_shift(kLine);
    dl_get_free(kLine);  // slot 0 B, slot 2 A
    EXPECT_EQ(g_dl_lines[kLine].slot[0], at(1));
    std::memset(&g_dl_lines[kLine + 1], 0xA5, sizeof g_dl_lines[kLine + 1]);
    EXPECT_EQ(dl_replace(kLine + 1, kLine, other, pool_), 0u);
    const dl_line& d = g_dl_lines[kLine + 1];
    EXPECT_EQ(d.num_elements, 5u);
    EXPECT_EQ(d.num_slots, 5u);
    EXPECT_EQ(d.element[2], other + 1896) << "old base + 1896 becomes new base + 1896";
    EXPECT_EQ(d.slot[0], other + 948);
    EXPECT_EQ(d.slot[2], other);
    EXPECT_EQ(d.slot[1], nullptr) << "null entries stay null";
    EXPECT_EQ(d.element[5], nullptr);
    std::memset(&g_dl_lines[kLine + 1], 0, sizeof g_dl_lines[kLine + 1]);
    return 0;
  });
}

TEST_F(DelayLine, TheDebugPrintNamesEachSlot) {
  disptest::kernel([&] {
    dl_init(kLine, pool_, 2, 948);
    dl_get_free(kLine);
    dl_debug(kLine);
    return 0;
  });
  EXPECT_EQ(trace_count(" DlSlot = 0 Element = "), 1u);
  EXPECT_EQ(trace_count("[A]\n"), 1u);
  EXPECT_EQ(trace_count(" DlSlot = 1 Element = 0x0 [NA]\n"), 1u);
}

}  // namespace
}  // namespace ovlk
