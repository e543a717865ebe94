// The recording indexers against the transport model's latches: what one
// indexer interrupt reports, and how the messages choose it.
#include "hwaccess/hkd/stc/pvr.h"

#include <gtest/gtest.h>

#include "hwaccess/hkd/testing/tsp_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/transport/tps_model.h"

namespace {

using tsptest::Sent;

constexpr uint32_t kCatalogIds[9] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};

class Pvr : public tsptest::Harness {
 protected:
  static uint32_t msg(uint32_t pvr, uint32_t pipe, uint32_t command, bool payload = false) {
    return tsptest::word_of(HKD_COMPONENT_TSPF, pvr << 12 | pipe << 8 | command, payload ? 1 : 0);
  }
  void select(uint32_t pvr, uint32_t pipe, uint32_t selection) {
    ASSERT_EQ(put(msg(pvr, pipe, HKI_PVR_ELEMENT_SELECTION, true), {selection}), 0);
  }
  void start(uint32_t pvr, uint32_t pipe) { ASSERT_EQ(put(msg(pvr, pipe, HKI_PVR_START)), 0); }
  void stop(uint32_t pvr, uint32_t pipe) { ASSERT_EQ(put(msg(pvr, pipe, HKI_PVR_STOP)), 0); }
  // Entry e latches {0x100 e + 1, 0x100 e + 2, 0x100 e + 3} on PVR `pvr`.
  void latch(int pvr, int entry, int input = 0) {
    const uint32_t v = 0x100u * static_cast<uint32_t>(entry) + 0x1000u * static_cast<uint32_t>(pvr);
    chip::tps::pvr_latch(pvr, entry, input, v + 1, v + 2, v + 3);
  }
  // The record an entry's latch gives: catalog id, 0x7A68, 0x7A70, 0x7A6C.
  static std::vector<uint32_t> record(int pvr, int entry) {
    const uint32_t v = 0x100u * static_cast<uint32_t>(entry) + 0x1000u * static_cast<uint32_t>(pvr);
    return {kCatalogIds[entry], v + 1, v + 3, v + 2};
  }
  // The event reports sent since the last forget().
  std::vector<Sent> reports() {
    std::vector<Sent> out;
    for (const Sent& m : sent(HKD_COMPONENT_TSPF)) {
      if ((tsptest::command_of(m.word) & 0xFF) == HKI_PVR_EVENT && (m.word & 0x80000000u)) out.push_back(m);
    }
    return out;
  }
};

TEST_F(Pvr, TheTimeSelectionAloneReportsTheTimeRecordAlone) {
  select(0, 0, 0x200);
  start(0, 0);
  // The messages go back to user space as they came.
  ASSERT_EQ(sent(HKD_COMPONENT_TSPF).size(), 2u);
  EXPECT_EQ(sent(HKD_COMPONENT_TSPF)[0].payload, std::vector<uint32_t>{0x200});
  EXPECT_EQ(sent(HKD_COMPONENT_TSPF)[1].word, msg(0, 0, HKI_PVR_START));
  forget();
  latch(0, 4);
  latch(0, 0);
  const uint64_t now = hkd_timestamp64_of(info());
  tps_interrupt(0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].word, msg(0, 0, HKI_PVR_EVENT) | 0x80000000u | 4u);
  EXPECT_EQ(reports()[0].payload,
            (std::vector<uint32_t>{0x200, 0, static_cast<uint32_t>(now >> 32), static_cast<uint32_t>(now)}));
  // The indexer was acknowledged.
  EXPECT_EQ(chip::reg_read(0x7A64) & 0xC0000000u, 0u);
}

TEST_F(Pvr, AnEntryMaskedByOneStartReportsAgainOnceAStartSelectsIt) {
  select(0, 1, 0x001);
  start(0, 1);
  latch(0, 0, 1);
  latch(0, 4, 1);
  tps_interrupt(1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].word, msg(0, 1, HKI_PVR_EVENT) | 0x80000000u | 4u);
  EXPECT_EQ(reports()[0].payload, record(0, 0));
  stop(0, 1);
  forget();

  select(0, 1, 0x010);
  start(0, 1);
  latch(0, 0, 1);
  latch(0, 4, 1);
  tps_interrupt(1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].payload, record(0, 4));
  // A selection while running: both again.
  select(0, 1, 0x011);
  forget();
  latch(0, 0, 1);
  latch(0, 4, 1);
  tps_interrupt(1);
  ASSERT_EQ(reports().size(), 1u);
  std::vector<uint32_t> both = record(0, 4);
  for (uint32_t w : record(0, 0)) both.push_back(w);
  EXPECT_EQ(reports()[0].payload, both);
}

TEST_F(Pvr, TwoIndexersOnOnePipeServePvr1First) {
  for (uint32_t pvr : {0u, 1u}) {
    select(pvr, 2, 0x1FF);
    start(pvr, 2);
  }
  forget();
  latch(0, 2, 2);
  latch(1, 3, 2);
  tps_interrupt(2);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].word, msg(1, 2, HKI_PVR_EVENT) | 0x80000000u | 4u);
  EXPECT_EQ(reports()[0].payload, record(1, 3));
  // PVR 0's latch waits for the next interrupt.
  EXPECT_NE(chip::reg_read(0x7A64) & 0x40000000u, 0u);
  forget();
  tps_interrupt(2);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].word, msg(0, 2, HKI_PVR_EVENT) | 0x80000000u | 4u);
  EXPECT_EQ(reports()[0].payload, record(0, 2));
}

TEST_F(Pvr, NineEntriesAndBothSyntheticRecordsArriveWhole) {
  select(1, 3, 0x7FF);
  ASSERT_EQ(put(msg(1, 3, HKI_PVR_CATALOG_SET_PICTURE_COUNT, true), {100}), 0);
  start(1, 3);
  forget();
  for (int e = 0; e < 9; ++e) latch(1, e, 3);
  const uint64_t now = hkd_timestamp64_of(info());
  tps_interrupt(3);
  std::vector<uint32_t> all;
  for (const Sent& m : reports()) {
    // A message's five-bit length holds seven records at most.
    EXPECT_LE(m.word & 0x1Fu, 28u);
    EXPECT_EQ(m.payload.size(), m.word & 0x1Fu);
    all.insert(all.end(), m.payload.begin(), m.payload.end());
  }
  EXPECT_EQ(reports().size(), 2u);
  std::vector<uint32_t> want;
  for (int e : {4, 5, 6, 7, 3, 0, 1, 2, 8}) {
    for (uint32_t w : record(1, e)) want.push_back(w);
  }
  for (uint32_t w : {0x400u, record(1, 4)[1], 0u, 100u}) want.push_back(w);
  for (uint32_t w : {0x200u, 0u, static_cast<uint32_t>(now >> 32), static_cast<uint32_t>(now)}) want.push_back(w);
  EXPECT_EQ(all, want);
  EXPECT_EQ(g_pvr[1].pictureCount, 101u);
}

TEST_F(Pvr, AnInterruptOfNoRunningIndexerIsDropped) {
  latch(0, 1, 0);
  tps_interrupt(0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(hkdtest::tap_count("Error: Unknown PVR Interrupt"), 1u);
  // Not acknowledged.
  EXPECT_NE(chip::reg_read(0x7A64) & 0x40000000u, 0u);
  // Stop: the report of the stop, and the indexer is idle again.
  start(0, 0);
  forget();
  stop(0, 0);
  ASSERT_FALSE(sent(HKD_COMPONENT_TSPF).empty());
  EXPECT_EQ(sent(HKD_COMPONENT_TSPF)[0].word, msg(0, 0, HKI_PVR_EVENT));
  EXPECT_EQ(g_pvr[0].pvrPipe, -1);
  EXPECT_EQ(g_pvr[0].elementSelection, 2047u);
}

}  // namespace
