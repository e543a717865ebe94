// The loopback writer units: the submit acknowledge follows the request
// unless a test holds it, and the three error bits a test sets read as the
// writers expect them.
#include "platform/chip/models/loopback_model.h"

#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "platform/chip/models/screen2d_testing.h"

namespace {

// The chip model alone.
class LoopbackModel : public screen2dtest::ChipOnly {
 protected:
  // Offsets given to rd and wr count from the start of the register window, like the kLoopback
  // register tables.
  static volatile uint8_t* regs() { return chip::kernel_view(chip::kRegWindowPhys, chip::kRegWindowSize); }
  static uint32_t rd(uint32_t off) { return chip::read32(regs() + off); }
  static void wr(uint32_t off, uint32_t v) { chip::write32(regs() + off, v); }
};

TEST_F(LoopbackModel, TheAcknowledgeRisesWhileTheRequestIsSetAndFallsAfterIt) {
  for (uint32_t n = 0; n < chip::loopback::kLoopbackUnits; ++n) {
    const uint32_t r = chip::loopback::kLoopbackSubmitRegs[n];
    // The low byte and the upper half are filled so that the test also sees the ordinary bits pass
    // through unchanged.
    wr(r, 0x123400FFu);
    EXPECT_EQ(rd(r), 0x123400FFu) << "no request, no acknowledge; unit " << n;
    // The request is bit 8 and the acknowledge bit 9, so 0x...00FF becomes 0x...03FF although
    // software set only one of them.
    wr(r, rd(r) | chip::loopback::kLoopbackSubmitRequest);
    EXPECT_EQ(rd(r), 0x123403FFu) << "request and acknowledge; unit " << n;
    // The value read still carries the acknowledge, so this write hands bit 9 back; the write hook
    // must strip it.
    wr(r, rd(r) & ~chip::loopback::kLoopbackSubmitRequest);
    EXPECT_EQ(rd(r), 0x123400FFu) << "the acknowledge written back is not kept; unit " << n;
    // 0x600 is the acknowledge and the illegal-submit bit together, without a request.
    wr(r, 0x12340600u);
    EXPECT_EQ(rd(r), 0x12340000u) << "software cannot set the status bits; unit " << n;
  }
}

TEST_F(LoopbackModel, ATestHoldsTheAcknowledgeLowOrHighOnOneUnit) {
  chip::loopback::set_ack(1, chip::loopback::LoopbackAck::kHeldLow);
  // 0x1B24 is the submit register of unit 1 and 0x1F24 that of unit 2; 0x1324 belongs to a unit
  // left in its default mode.
  wr(0x1B24, chip::loopback::kLoopbackSubmitRequest);
  EXPECT_EQ(rd(0x1B24), chip::loopback::kLoopbackSubmitRequest) << "never rises";
  wr(0x1324, chip::loopback::kLoopbackSubmitRequest);
  EXPECT_EQ(rd(0x1324), chip::loopback::kLoopbackSubmitRequest | chip::loopback::kLoopbackSubmitAck)
      << "the other units answer";
  chip::loopback::set_ack(2, chip::loopback::LoopbackAck::kHeldHigh);
  wr(0x1F24, chip::loopback::kLoopbackSubmitRequest);
  wr(0x1F24, 0);
  EXPECT_EQ(rd(0x1F24), chip::loopback::kLoopbackSubmitAck) << "never falls";
  chip::loopback::set_ack(1, chip::loopback::LoopbackAck::kFollows);
  // The request written earlier is still stored, so changing the mode alone is enough to raise the
  // acknowledge.
  EXPECT_EQ(rd(0x1B24), chip::loopback::kLoopbackSubmitRequest | chip::loopback::kLoopbackSubmitAck) << "answers again";
}

TEST_F(LoopbackModel, TheBandwidthErrorAndTheIllegalSubmitReadAsATestSetsThem) {
  wr(0x1AFC, 0x20000000u);
  chip::loopback::set_bandwidth_error(1, true);
  EXPECT_EQ(rd(0x1AFC), 0x30000000u);
  // The written word has bit 28 clear, yet the read adds it again from the unit's state.
  wr(0x1AFC, 0x00000002u);
  EXPECT_EQ(rd(0x1AFC), 0x10000002u) << "software's writes do not clear it";
  EXPECT_EQ(rd(0x12FC) & chip::loopback::kLoopbackBandwidthError, 0u) << "only unit 1";
  chip::loopback::set_bandwidth_error(1, false);
  EXPECT_EQ(rd(0x1AFC), 0x00000002u);
  // Another unit's status register, with no error set: the written bit 28 is dropped.
  wr(0x16FC, 0x10000000u);
  EXPECT_EQ(rd(0x16FC), 0u) << "nor set it";

  chip::loopback::set_illegal_submit(2, true);
  EXPECT_EQ(rd(0x1F24), chip::loopback::kLoopbackIllegalSubmit);
  chip::loopback::set_illegal_submit(2, false);
  EXPECT_EQ(rd(0x1F24), 0u);
}

TEST_F(LoopbackModel, TheFetchErrorStaysUntilSoftwareWritesItsBitAsZero) {
  wr(0x1398, 0x80000001u);
  chip::loopback::raise_fetch_error(0);
  EXPECT_EQ(rd(0x1398), 0x90000001u);
  // Clears only bit 31; bit 28, the fetch error, is written back as 1 and survives.
  wr(0x1398, rd(0x1398) & ~0x80000000u);
  EXPECT_EQ(rd(0x1398), 0x10000001u) << "a write that keeps the bit keeps the error";
  wr(0x1398, rd(0x1398) & ~chip::loopback::kLoopbackFetchError);
  EXPECT_EQ(rd(0x1398), 0x00000001u) << "cleared";
  // The error is already clear here, so a written 1 has no old bit to keep.
  wr(0x1398, 0x10000000u);
  EXPECT_EQ(rd(0x1398), 0u) << "software cannot raise it";
}

}  // namespace
