#include "hwaccess/hkd/dbg/hkd_dbg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hkd/testing/hkd_testing.h"
#include "platform/clock/clock.h"

using hkdtest::frame_word;
using hkdtest::kTraceOffset;
using hkdtest::rec;

namespace {

TEST(Print, LevelsAndClassesFilter) {
  hkdtest::Fixture f;
  f.put(frame_word(FRAMEHKD_CONFIG_SET, 4), {HKD_CFG_TRACE_BUFFER, kTraceOffset, 32768, 8192});
  f.put(frame_word(FRAMEHKD_CONFIG_SET, 1), {HKD_CFG_PRINT_TO_TRACE});
  EXPECT_EQ(hki_printf(HKD_PRINT_ERROR, "quiet\n"), 0);  // minimum level 15 after start
  f.put(frame_word(FRAMEHKD_DEBUG_LEVEL, 1), {0x0000FFFF});
  EXPECT_EQ(hki_printf(0x40000000, "never\n"), 0);  // class bit 30 does not exist
  EXPECT_EQ(hki_printf(0x40002000, "class 0x2000\n"), 13);
  EXPECT_EQ(hki_dlevel(5), 0u);
  EXPECT_EQ(hki_printf(HKD_PRINT_CHATTER, "level 2\n"), 0);
  EXPECT_EQ(hki_printf(0x50000001, "level 5\n"), 8);
  hkd_flush_trace(f.info(), frame_word(FRAMEHKD_TRACE_CONSUMED, 1));
  auto reports = f.take_trace_reports();
  ASSERT_EQ(reports.size(), 1u);
  std::string text = f.trace_text(reports[0].first, reports[0].second);
  EXPECT_EQ(text.find("quiet"), std::string::npos);
  EXPECT_EQ(text.find("never"), std::string::npos);
  EXPECT_NE(text.find("] class 0x2000 *\n"), std::string::npos);
  EXPECT_NE(text.find("] level 5 *\n"), std::string::npos);
  EXPECT_EQ(text.substr(0, 3), "[0x");
  // Nothing prints without a print device.
  hkd_deinit_device();
  EXPECT_EQ(hki_printf(0x50000001, "gone\n"), 0);
}

TEST(Print, LongLinesAreCut) {
  hkdtest::Fixture f;
  f.enable_trace();
  std::string long_text(250, 'a');
  hki_printf(HKD_PRINT_ERROR, "%s\n", long_text.c_str());
  hkd_flush_trace(f.info(), 0);
  auto reports = f.take_trace_reports();
  ASSERT_EQ(reports.size(), 1u);
  std::string text = f.trace_text(reports[0].first, reports[0].second);
  ASSERT_EQ(text.size(), 256u);  // 253 characters, then " *\n"
  EXPECT_EQ(text.substr(253), " *\n");
  EXPECT_EQ(text[252], 'a');
}

TEST(Trace, FlushAndConsumption) {
  hkdtest::Fixture f;
  f.enable_trace(32768, 8192, false);
  hkd_flush_trace(f.info(), frame_word(FRAMEHKD_CONFIG_CLEAR, 1));  // empty trace
  EXPECT_EQ(f.take_trace_reports(),
            (std::vector<std::pair<uint32_t, uint32_t>>{{kTraceOffset, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu}}));
  hkd_log_to_trace(f.info(), "abc", 3);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_TRACE_CONSUMED, 1), {0xFFFFFFFFu}), 0);  // -1 flushes
  EXPECT_EQ(f.take_trace_reports(), (std::vector<std::pair<uint32_t, uint32_t>>{{kTraceOffset, 3}}));
  // Text after a report goes to a new block; the reported one comes back when consumed.
  hkd_log_to_trace(f.info(), "de", 2);
  f.put(frame_word(FRAMEHKD_TRACE_CONSUMED, 1), {3});
  hkd_flush_trace(f.info(), 0);
  auto reports = f.take_trace_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(kTraceOffset + 8192, 2u));
  EXPECT_EQ(f.trace_text(reports[0].first, 2), "de");
  // Four blocks: with none free the text is dropped, nothing is overwritten.
  std::string big(4 * 8192, 'z');
  hkd_log_to_trace(f.info(), big.data(), static_cast<uint32_t>(big.size()));
  EXPECT_EQ(f.take_trace_reports().size(), 3u);  // block 0 back, blocks 2 and 3: three free
  EXPECT_EQ(f.trace_text(kTraceOffset + 8192, 2), "de");
  // A zero block size configures nothing.
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 4), {HKD_CFG_TRACE_BUFFER, kTraceOffset, 32768, 0}), -1);
  // A trace buffer outside video memory is refused.
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 4), {HKD_CFG_TRACE_BUFFER, 0xFFFF0000u, 32768, 8192}), -1);
}

constexpr uint32_t kRing = 0x400000;
constexpr uint32_t kMask = 0x410000;

uint32_t* ring(hkdtest::Fixture& f) { return reinterpret_cast<uint32_t*>(f.fb() + kRing); }

TEST(Events, RingAndMask) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  ASSERT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 3), {HKD_CFG_EVENT_BUFFER, kRing, 16 + 4 * 16}), 0);
  uint32_t* r = ring(f);
  r[0] = 0;  // write offset 0: logging is off
  r[1] = 16;
  hkd_log_SwEvent(info, 0x123, 7);
  EXPECT_EQ(r[0], 0u);
  EXPECT_EQ(r[4], 0u);
  r[0] = 16;
  hkd_reg_write(info, 0x2900, 0);  // a register write record: id 0x2900 / 4
  EXPECT_EQ(r[0], 32u);
  EXPECT_EQ(r[4], 0x2900u / 4);
  EXPECT_EQ(r[7], 0u);
  hkd_log_SwEvent(info, 0x10000 | 0x55, 9);  // bits 16 and 17 are ignored for the range
  EXPECT_EQ(r[8], 0x10055u);
  hkd_log_SwEvent(info, 0x40000, 9);  // out of range
  EXPECT_EQ(r[0], 48u);
  // The mask: a cleared bit suppresses the timer register's records.
  std::memset(f.fb() + kMask, 0xFF, 8192);
  uint32_t id = 0x2900 / 4;
  reinterpret_cast<uint32_t*>(f.fb() + kMask)[id >> 5] &= ~(1u << (id & 31));
  ASSERT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 2), {HKD_CFG_EVENT_MASK, kMask}), 0);
  hkd_reg_write(info, 0x2900, 0);
  EXPECT_EQ(r[0], 48u);
  hkd_log_SwEvent(info, 0x124, 1);
  EXPECT_EQ(r[0], 64u);
  // Full ring: the record is dropped.
  r[1] = 16 + 16;
  hkd_log_SwEvent(info, 0x125, 1);
  EXPECT_EQ(r[0], 16u);  // wrapped to the first record
  hkd_log_SwEvent(info, 0x126, 1);
  EXPECT_EQ(r[0], 16u);
  // A write offset outside the ring is not followed.
  r[0] = 0x10000;
  hkd_log_SwEvent(info, 0x127, 1);
  EXPECT_EQ(r[0], 0x10000u);
}

TEST(Events, AssertionsPrintAndRecordTheFileName) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  f.put(frame_word(FRAMEHKD_CONFIG_SET, 3), {HKD_CFG_EVENT_BUFFER, kRing, 16 + 8 * 16});
  ring(f)[0] = 16;
  ring(f)[1] = 16;
  EXPECT_STREQ(hki_base_file("hkd/frame/vtimer"), "vtimer");
  HkiVTimer_IrqHandler(info, 4);  // no virtual timer on chip timer 4
  uint32_t* rec0 = ring(f) + 4;
  EXPECT_EQ(ring(f)[0], 16u + 3 * 16);  // line, "vtim", "er"
  EXPECT_EQ(rec0[0], HKD_EVENT_ASSERT);
  EXPECT_EQ(rec0[3], 429u | 0x80000000u);
  uint32_t vtim, er = 0;
  std::memcpy(&vtim, "vtim", 4);
  std::memcpy(&er, "er", 2);
  EXPECT_EQ(rec0[7], vtim);
  EXPECT_EQ(rec0[11], er);
  EXPECT_EQ(rec0[10], rec0[2] + 2);  // times t, t + 1, t + 2
}

}  // namespace
