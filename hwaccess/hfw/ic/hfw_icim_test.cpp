// The colour-converter tables on a host machine: stored entries, their
// writes to the converter with the firmware's register-write log, the
// read-back and dynamic chroma.
#include "hwaccess/hfw/ic/hfw_icim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"

namespace {

// Runs the table functions on a test machine and checks them by their result codes, by the global
// tables and by the registers or the log of register writes. SetUp builds a new machine and CPU
// for each test and starts the log; a test starts it again right before a call whose writes it
// wants to see alone. The tables are globals that the fixture does not clear, so tests store the
// entries they rely on or compare with a copy taken first.
class Icim : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<vyrtest::TestMachine>();
    // A fatal failure here keeps gtest from running the test body.
    ASSERT_TRUE(machine_->ok());
    cpu_ = std::make_unique<HkCpu>();
    hkdtest::event_tap_start();
  }
  void TearDown() override {
    // Torn down in the reverse of the order in which SetUp made them.
    cpu_.reset();
    machine_.reset();
  }
  tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }
  // Consecutive values make a swapped or dropped word visible: numbered(100) runs from w0 = 100 to
  // w11 = 111.
  static HFW_ICIM_ENTRY numbered(uint32_t base) {
    HFW_ICIM_ENTRY e;
    for (uint32_t i = 0; i < HFW_ICIM_WORDS; ++i) e.w[i] = base + i;
    return e;
  }
  // An entry whose six coefficient fields hold v, the other bits set.
  static HFW_ICIM_ENTRY coefficients(int32_t v) {
    HFW_ICIM_ENTRY e = numbered(0);
    const uint32_t f = static_cast<uint32_t>(v) & 0xFFFu;
    // For v = 300 the field is 0x12C, so even words become 0xF12CFFFF and odd words 0xFFFFF12C.
    for (uint32_t w = 0; w < 6; ++w) e.w[w] = w % 2 == 0 ? (0xF000FFFFu | f << 16) : (0xFFFFF000u | f);
    return e;
  }
  // The inverse of coefficients(): 0x7FF reads as 2047 and 0x800 as -2048.
  static int32_t field_of(uint32_t word, uint32_t value) {
    const uint32_t raw = (word % 2 == 0 ? value >> 16 : value) & 0xFFFu;
    return raw & 0x800u ? static_cast<int32_t>(raw) - 0x1000 : static_cast<int32_t>(raw);
  }
  static uint32_t reg(uint32_t ic, uint32_t word) {
    return chip::reg_peek(HFW_ICIM_REG[word] + (ic ? HFW_ICIM_IC1_OFFSET : 0));
  }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

// Both units get different entries at the same row and column, so a mix-up between the two tables
// would show.
TEST_F(Icim, EntriesAreStoredPerUnitRowAndColumn) {
  const HFW_ICIM_ENTRY a = numbered(100), b = numbered(200);
  ASSERT_EQ(HfwIcim_SetRegTable(dev(), 0, 8, 23, &a), HFW_ICIM_OK);
  ASSERT_EQ(HfwIcim_SetRegTable(dev(), 1, 8, 23, &b), HFW_ICIM_OK);
  HFW_ICIM_ENTRY out = {};
  ASSERT_EQ(HfwIcim_GetRegTable(dev(), 0, 8, 23, &out), HFW_ICIM_OK);
  EXPECT_EQ(std::vector<uint32_t>(out.w, out.w + 12), std::vector<uint32_t>(a.w, a.w + 12));
  ASSERT_EQ(HfwIcim_GetRegTable(dev(), 1, 8, 23, &out), HFW_ICIM_OK);
  EXPECT_EQ(out.w[0], 200u);
  EXPECT_EQ(gV0CurrentRegValsTable[8][23].w[11], 111u);
  EXPECT_EQ(gV1CurrentRegValsTable[8][23].w[11], 211u);
  // The reset keeps the tables.
  EXPECT_EQ(HfwIcim_ResetRegTables(dev(), 1), HFW_ICIM_OK);
  EXPECT_EQ(gV1CurrentRegValsTable[8][23].w[0], 200u);
  EXPECT_EQ(HfwIcim_ResetRegTables(nullptr, 0), HFW_ICIM_NULL);
  EXPECT_EQ(HfwIcim_ResetRegTables(dev(), 2), HFW_ICIM_RANGE);
  EXPECT_EQ(HfwIcim_SetRegTable(dev(), 0, 0, 0, nullptr), HFW_ICIM_NULL);
  EXPECT_EQ(HfwIcim_SetRegTable(nullptr, 0, 0, 0, &a), HFW_ICIM_NULL);
  EXPECT_EQ(HfwIcim_GetRegTable(dev(), 0, 0, 0, nullptr), HFW_ICIM_NULL);
  EXPECT_EQ(HfwIcim_SetRegTable(dev(), 2, 0, 0, &a), HFW_ICIM_RANGE);
}

// Rows and columns come from the user side's messages: one outside the
// table is refused before anything is read or written.
TEST_F(Icim, RowsAndColumnsOutsideTheTableAreRefused) {
  const HFW_ICIM_ENTRY table_before = gV1CurrentRegValsTable[0][0];
  const HFW_ICIM_ENTRY e = numbered(0x1000);
  // Each limit alone, both together, and two huge values that would pass an upper bound if they
  // were compared as signed numbers.
  const struct {
    uint32_t row, column;
  } outside[] = {{9, 0}, {0, 24}, {9, 24}, {0xFFFFFFFF, 0}, {0, 0x80000000}};
  for (const auto& o : outside) {
    SCOPED_TRACE(testing::Message() << o.row << " " << o.column);
    // Filled beforehand so that a refused get can be seen to leave the caller's entry alone.
    HFW_ICIM_ENTRY out = numbered(7);
    EXPECT_EQ(HfwIcim_SetRegTable(dev(), 1, o.row, o.column, &e), HFW_ICIM_RANGE);
    EXPECT_EQ(HfwIcim_GetRegTable(dev(), 1, o.row, o.column, &out), HFW_ICIM_RANGE);
    EXPECT_EQ(out.w[0], 7u) << "nothing copied out";
    EXPECT_EQ(HfwIcim_ApplyRegTable(dev(), 1, o.row, o.column, nullptr), HFW_ICIM_RANGE);
    EXPECT_EQ(HfwIcim_ApplyRegTable(dev(), 1, o.row, o.column, &e), HFW_ICIM_RANGE);
    EXPECT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 1, o.row, o.column, 2048, nullptr), HFW_ICIM_RANGE);
  }
  // The log has been running since SetUp, so it covers every call of the loop.
  EXPECT_TRUE(hkdtest::event_tap_read().empty()) << "no register written";
  // Entry [0][0] is where an index wrapped or forced to zero would land.
  EXPECT_EQ(std::memcmp(&gV1CurrentRegValsTable[0][0], &table_before, sizeof table_before), 0);
  // The last row and column are in the table.
  EXPECT_EQ(HfwIcim_SetRegTable(dev(), 1, 8, 23, &e), HFW_ICIM_OK);
}

TEST_F(Icim, ApplyWritesEveryWordInTheConvertersOrderAndQueryReadsThemBack) {
  const uint32_t order[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11};
  for (uint32_t ic : {0u, 1u}) {
    SCOPED_TRACE(ic);
    // IC 0 gets values from 0x100 and IC 1 from 0x200, so neither can pass with the other's data.
    const HFW_ICIM_ENTRY stored = numbered(0x100 * (ic + 1));
    ASSERT_EQ(HfwIcim_SetRegTable(dev(), ic, 3, 5, &stored), HFW_ICIM_OK);
    hkdtest::event_tap_start();
    ASSERT_EQ(HfwIcim_ApplyRegTable(dev(), ic, 3, 5, nullptr), HFW_ICIM_OK);
    // The window takes in both ICs: the highest register of IC 1 is 0x682C + 0x50 = 0x687C.
    const auto writes = hkdtest::event_tap_register_writes(0x6800, 0x6880);
    ASSERT_EQ(writes.size(), 12u);
    for (uint32_t i = 0; i < 12; ++i) {
      EXPECT_EQ(writes[i].id, HFW_ICIM_REG[order[i]] + (ic ? 0x50u : 0u)) << i;
      EXPECT_EQ(writes[i].value, stored.w[order[i]]) << "the value read back is logged";
    }
    HFW_ICIM_ENTRY back = {};
    ASSERT_EQ(HfwIcim_QueryRegTable(dev(), ic, &back), HFW_ICIM_OK);
    EXPECT_EQ(std::memcmp(&back, &stored, sizeof back), 0);
    // A given entry is written instead of the stored one.
    const HFW_ICIM_ENTRY given = numbered(0x9000);
    ASSERT_EQ(HfwIcim_ApplyRegTable(dev(), ic, 3, 5, &given), HFW_ICIM_OK);
    EXPECT_EQ(reg(ic, 9), 0x9009u);
  }
  EXPECT_EQ(HfwIcim_ApplyRegTable(nullptr, 0, 0, 0, nullptr), HFW_ICIM_NULL);
  EXPECT_EQ(HfwIcim_QueryRegTable(dev(), 0, nullptr), HFW_ICIM_NULL);
  // With a bad IC and a null entry together, the null is reported.
  EXPECT_EQ(HfwIcim_QueryRegTable(dev(), 2, nullptr), HFW_ICIM_NULL);
  HFW_ICIM_ENTRY out;
  EXPECT_EQ(HfwIcim_QueryRegTable(dev(), 2, &out), HFW_ICIM_RANGE);
}

TEST_F(Icim, DynamicChromaScalesAndSaturatesTheCoefficients) {
  // The halves show the truncation toward zero: -100 at 1024 gives (-102400 + 1024) / 2048 =
  // -49.5, stored as -49, and -1 at 2048 gives -0.5, stored as 0.
  const struct {
    int32_t in;
    uint32_t scale;
    int32_t out;
  } cases[] = {
      {-1, 2048, 0},      {-3, 2048, -2},       {5, 2048, 5},     {2047, 2048, 2047}, {-2048, 2048, -2047},
      {1200, 4096, 2047}, {-1200, 4096, -2048}, {100, 4096, 200}, {-100, 1024, -49},  {1023, 4096, 2046},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " x " << c.scale);
    const HFW_ICIM_ENTRY e = coefficients(c.in);
    // Column 8 scales w0 and w1 too, so one expected value holds for all six words.
    ASSERT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 0, 0, 8, c.scale, &e), HFW_ICIM_OK);
    for (uint32_t w = 0; w < 6; ++w) {
      EXPECT_EQ(field_of(w, reg(0, w)), c.out) << "w" << w;
      const uint32_t others = w % 2 == 0 ? 0xF000FFFFu : 0xFFFFF000u;
      EXPECT_EQ(reg(0, w) & others, others) << "the word's other bits are kept";
    }
  }
  // 1200 saturates to 0x7FF and -1200 to 0x800.
  HFW_ICIM_ENTRY e = coefficients(1200);
  ASSERT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 1, 0, 8, 4096, &e), HFW_ICIM_OK);
  EXPECT_EQ((reg(1, 0) >> 16) & 0xFFFu, 0x7FFu);
  e = coefficients(-1200);
  ASSERT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 1, 0, 8, 4096, &e), HFW_ICIM_OK);
  EXPECT_EQ(reg(1, 1) & 0xFFFu, 0x800u);
}

TEST_F(Icim, TheColumnDecidesWhetherTheFirstPairScales) {
  // At scale 4096 a field of 300 becomes 600, far from saturation, so scaled and unscaled words
  // are easy to tell apart.
  const HFW_ICIM_ENTRY e = coefficients(300);
  const uint32_t scaling[] = {8, 9, 10, 17, 18, 20, 21, 22, 23};
  for (uint32_t column = 0; column < HFW_ICIM_COLUMNS; ++column) {
    SCOPED_TRACE(column);
    // The apply call below passes a null entry and so takes its coefficients from this slot.
    ASSERT_EQ(HfwIcim_SetRegTable(dev(), 0, 2, column, &e), HFW_ICIM_OK);
    ASSERT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 0, 2, column, 4096, nullptr), HFW_ICIM_OK);
    const bool scales = std::find(std::begin(scaling), std::end(scaling), column) != std::end(scaling);
    EXPECT_EQ(field_of(0, reg(0, 0)), scales ? 600 : 300);
    EXPECT_EQ(field_of(1, reg(0, 1)), scales ? 600 : 300);
    for (uint32_t w = 2; w < 6; ++w) EXPECT_EQ(field_of(w, reg(0, w)), 600) << "w" << w;
    // Scaling must not build up: a later call with another scale starts from the same stored
    // coefficients.
    EXPECT_EQ(gV0CurrentRegValsTable[2][column].w[2], e.w[2]) << "the entry itself is not changed";
  }
  // w0 to w5 only, in that order; scale 0 writes nothing.
  chip::reg_poke(HFW_ICIM_REG[6], 0xABCD);
  // A new log leaves out the writes of the loop above.
  hkdtest::event_tap_start();
  ASSERT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 0, 2, 5, 2048, nullptr), HFW_ICIM_OK);
  std::vector<uint32_t> order;
  for (const auto& w : hkdtest::event_tap_register_writes(0x6800, 0x6880)) order.push_back(w.id);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x680C, 0x6810, 0x6814, 0x6818, 0x681C, 0x6820}));
  // The value poked into w6's register survives, as only w0 to w5 are written.
  EXPECT_EQ(chip::reg_peek(HFW_ICIM_REG[6]), 0xABCDu);
  hkdtest::event_tap_start();
  EXPECT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 0, 2, 5, 0, nullptr), HFW_ICIM_OK);
  EXPECT_TRUE(hkdtest::event_tap_read().empty());
  EXPECT_EQ(HfwIcim_ApplyDynamicChroma(nullptr, 0, 2, 5, 2048, nullptr), HFW_ICIM_NULL);
  EXPECT_EQ(HfwIcim_ApplyDynamicChroma(dev(), 2, 2, 5, 2048, nullptr), HFW_ICIM_RANGE);
}

}  // namespace
