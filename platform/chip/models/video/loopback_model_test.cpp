// The loopback writer units: the submit acknowledge follows the request
// unless a test holds it, and the three error bits a test sets read as the
// writers expect them.
#include "platform/chip/models/video/loopback_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/screen2d_testing.h"

namespace {

// The chip model alone.
class LoopbackModel : public screen2dtest::ChipOnly {
 protected:
  static volatile uint8_t* regs() { return chip::kernel_view(chip::kRegWindowPhys, chip::kRegWindowSize); }
  static uint32_t rd(uint32_t off) { return chip::read32(regs() + off); }
  static void wr(uint32_t off, uint32_t v) { chip::write32(regs() + off, v); }
};

TEST_F(LoopbackModel, TheAcknowledgeRisesWhileTheRequestIsSetAndFallsAfterIt) {
  for (uint32_t n = 0; n < chip::loopback::kLoopbackUnits; ++n) {
    const uint32_t r = chip::loopback::kLoopbackSubmitRegs[n];
    wr(r, 0x123400FFu);
    EXPECT_EQ(rd(r), 0x123400FFu) << "no request, no acknowledge; unit " << n;
    // Setting bit 8 turns the low bits 0x0FF into 0x1FF as stored, and the read adds bit 9: 0x3FF.
    wr(r, rd(r) | chip::loopback::kLoopbackSubmitRequest);
    EXPECT_EQ(rd(r), 0x123403FFu) << "request and acknowledge; unit " << n;
    // The value read has the acknowledge in it, so this writes 0x123402FF, as a driver's
    // read-modify-write would.
    wr(r, rd(r) & ~chip::loopback::kLoopbackSubmitRequest);
    EXPECT_EQ(rd(r), 0x123400FFu) << "the acknowledge written back is not kept; unit " << n;
    wr(r, 0x12340600u);
    EXPECT_EQ(rd(r), 0x12340000u) << "software cannot set the status bits; unit " << n;
  }
}

TEST_F(LoopbackModel, ATestHoldsTheAcknowledgeLowOrHighOnOneUnit) {
  chip::loopback::set_ack(1, chip::loopback::LoopbackAck::kHeldLow);
  wr(0x1B24, chip::loopback::kLoopbackSubmitRequest);
  EXPECT_EQ(rd(0x1B24), chip::loopback::kLoopbackSubmitRequest) << "never rises";
  wr(0x1324, chip::loopback::kLoopbackSubmitRequest);
  EXPECT_EQ(rd(0x1324), chip::loopback::kLoopbackSubmitRequest | chip::loopback::kLoopbackSubmitAck)
      << "the other units answer";
  chip::loopback::set_ack(2, chip::loopback::LoopbackAck::kHeldHigh);
  wr(0x1F24, chip::loopback::kLoopbackSubmitRequest);
  wr(0x1F24, 0);
  EXPECT_EQ(rd(0x1F24), chip::loopback::kLoopbackSubmitAck) << "never falls";
  // The acknowledge is worked out at each read from the stored request, so unit 1 answers with no
  // new write.
  chip::loopback::set_ack(1, chip::loopback::LoopbackAck::kFollows);
  EXPECT_EQ(rd(0x1B24), chip::loopback::kLoopbackSubmitRequest | chip::loopback::kLoopbackSubmitAck) << "answers again";
}

TEST_F(LoopbackModel, TheBandwidthErrorAndTheIllegalSubmitReadAsATestSetsThem) {
  // Bit 29 is a plain bit beside the error at bit 28: the stored 0x20000000 reads 0x30000000 with
  // the error on.
  wr(0x1AFC, 0x20000000u);
  chip::loopback::set_bandwidth_error(1, true);
  EXPECT_EQ(rd(0x1AFC), 0x30000000u);
  wr(0x1AFC, 0x00000002u);
  EXPECT_EQ(rd(0x1AFC), 0x10000002u) << "software's writes do not clear it";
  EXPECT_EQ(rd(0x12FC) & chip::loopback::kLoopbackBandwidthError, 0u) << "only unit 1";
  chip::loopback::set_bandwidth_error(1, false);
  EXPECT_EQ(rd(0x1AFC), 0x00000002u);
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
  // Drops bit 31 only, so bit 28 goes back as 1 and the error stays; the model keeps a stored
  // error where the written value also has it.
  wr(0x1398, rd(0x1398) & ~0x80000000u);
  EXPECT_EQ(rd(0x1398), 0x10000001u) << "a write that keeps the bit keeps the error";
  wr(0x1398, rd(0x1398) & ~chip::loopback::kLoopbackFetchError);
  EXPECT_EQ(rd(0x1398), 0x00000001u) << "cleared";
  wr(0x1398, 0x10000000u);
  EXPECT_EQ(rd(0x1398), 0u) << "software cannot raise it";
}

// A format-11 source of width x 2 at kSource (pitch 128), its luma per
// column given, grey chroma; unit 0's pass into kDest (pitch 128).
constexpr uint32_t kSource = 0x03000000, kDest = 0x03100000;
uint8_t* memory(uint32_t at) { return chip::kernel_view(at, 4096); }

TEST_F(LoopbackModel, ASubmittedPassIsRunOnlyWhileATestSwitchesPassesOn) {
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      // Each pixel takes two bytes, luma first, so column x has its luma at 2x and a chroma byte
      // at 2x + 1.
      memory(kSource)[128 * y + 2 * x] = static_cast<uint8_t>(y == 0 ? 16 : 80);
      memory(kSource)[128 * y + 2 * x + 1] = 128;
    }
  }
  // The fill value is none of the expected outputs, so a byte the pass should not touch shows up
  // if it changes.
  std::memset(memory(kDest), 0xEE, 1024);
  wr(0x1220, 11u << 8 | 1u << 6);
  wr(0x1200, 0);              // columns and lines from 0
  // Both ends of the window are included: 4 columns and 2 lines.
  wr(0x1204, 1u << 16 | 3u);  // to column 3, line 1
  wr(0x1240, kSource);
  wr(0x1258, 2u << 6);     // pitch 128
  // The increment is in 1/4096 of a source line, so 2048 moves half a line per output line and 2
  // lines become 4.
  wr(0x1224, 2048u << 8);  // two lines out of each
  wr(0x1234, 0);
  wr(0x131C, kDest);
  wr(0x1318, 4);
  wr(0x1320, 1u << 7);
  // Off: the handshake only.
  wr(0x1324, chip::loopback::kLoopbackSubmitRequest);
  // A pass starts on the request's rise, so the bit must fall before the next submit can start
  // one.
  wr(0x1324, 0);
  EXPECT_EQ(chip::loopback::passes_run(0), 0u);
  EXPECT_EQ(memory(kDest)[0], 0xEE);
  chip::loopback::set_run_passes(true);
  wr(0x1324, chip::loopback::kLoopbackSubmitRequest);
  wr(0x1324, chip::loopback::kLoopbackSubmitRequest | 1u);  // no new rise
  wr(0x1324, 0);
  EXPECT_EQ(chip::loopback::passes_run(0), 1u);
  // Lines at their centres: (j + 0.5) / 2 - 0.5 clamped, 16 to 80 linearly.
  const uint8_t luma[4] = {16, 32, 64, 80};
  // For j = 1, 1.5 / 2 - 0.5 = 0.25 of the way from 16 to 80 gives 32; j = 0 falls at -0.25 and j
  // = 3 at 1.25, which clamp to the first and last line.
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(memory(kDest)[128 * j + 2 * x], luma[j]) << x << "," << j;
      EXPECT_EQ(memory(kDest)[128 * j + 2 * x + 1], 128) << x << "," << j;
    }
    // Four pixels of two bytes end at byte 7.
    EXPECT_EQ(memory(kDest)[128 * j + 8], 0xEE) << "nothing past the line";
  }
  EXPECT_EQ(memory(kDest)[128 * 4], 0xEE) << "nothing past the height";
  // The pre-down-scaler halves a ramp of 8 into ((8 + 3) / 4) x 2 + 2 = 6.
  for (uint32_t x = 0; x < 8; ++x) memory(kSource)[2 * x] = memory(kSource)[128 + 2 * x] = static_cast<uint8_t>(10 * x);
  wr(0x1204, 1u << 16 | 7u);
  wr(0x1224, 4096u << 8);
  wr(0x1234, 1u << 4);
  wr(0x1318, 1);
  wr(0x1324, chip::loopback::kLoopbackSubmitRequest);
  wr(0x1324, 0);
  // Each output is the mean of two columns, (0 + 10) / 2 = 5 up to (60 + 70) / 2 = 65. The last
  // two samples would start at columns 8 and 10, past the window, and repeat column 7, which holds
  // 70.
  const uint8_t halved[6] = {5, 25, 45, 65, 70, 70};
  for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(memory(kDest)[2 * x], halved[x]) << x;
  EXPECT_EQ(chip::loopback::passes_run(0), 2u);
  chip::loopback::set_run_passes(false);
}

}  // namespace
