// The video loopback writer units VLB0W, VLB1W and VLB2W as their writers
// see them: the submit handshake and three error bits. Their register
// blocks (0x1200-0x13BC, 0x1A00-0x1BBC, 0x1600-0x16FC with 0x1F00-0x1FBC)
// are otherwise plain registers, whose writes the display block's log
// records (display_model.h).
//
// - Submit register (+0x124: 0x1324, 0x1B24, 0x1F24): bit 9, the submit
//   acknowledge, reads 1 while the request bit 8 is set and 0 once it is
//   cleared; a test can hold the acknowledge low (it never rises) or high
//   (it never falls). Bit 10 reads the illegal-submit error a test sets.
//   Software's writes to bits 9 and 10 are not stored.
// - Line-buffer status (+0x0FC: 0x12FC, 0x1AFC, 0x16FC): bit 28 reads the
//   bandwidth error a test sets; software's writes do not change it.
// - Fetch status (+0x198: 0x1398, 0x1B98, 0x1F98): bit 28 is the
//   instruction-fetch error; a test sets it, it stays until software writes
//   the bit as 0, and software cannot set it.
// - Passes (when a test switches them on): the submit request's rise runs
//   the pass the unit's registers describe at once: the source window
//   (+0x000, +0x004) of a format-11 (packed 4:2:2) or format-13 (luma at
//   +0x040, interleaved CbCr at +0x044) picture of pitch +0x058 bits 6-13 in
//   64 bytes, halved horizontally when the pre-down-scaler is on (+0x034 bit
//   4), resampled vertically by the increment (+0x024 bits 8-25, linear
//   between lines sampled at their centres), written packed 4:2:2 at the destination (+0x11C bits
//   7-27) with its height (+0x118 bits 0-10) and pitch (+0x120 bits 7-12 in
//   128 bytes). Accumulator phases, the filters and planar output are not
//   modelled.
#pragma once

#include <cstdint>

namespace chip::loopback {

inline constexpr uint32_t kLoopbackUnits = 3;
inline constexpr uint32_t kLoopbackSubmitRegs[kLoopbackUnits] = {0x1324, 0x1B24, 0x1F24};
inline constexpr uint32_t kLoopbackStatusRegs[kLoopbackUnits] = {0x12FC, 0x1AFC, 0x16FC};
inline constexpr uint32_t kLoopbackFetchRegs[kLoopbackUnits] = {0x1398, 0x1B98, 0x1F98};
inline constexpr uint32_t kLoopbackSubmitRequest = 1u << 8;
inline constexpr uint32_t kLoopbackSubmitAck = 1u << 9;
inline constexpr uint32_t kLoopbackIllegalSubmit = 1u << 10;
inline constexpr uint32_t kLoopbackBandwidthError = 1u << 28;
inline constexpr uint32_t kLoopbackFetchError = 1u << 28;

enum class LoopbackAck : uint32_t {
  kFollows,   // the acknowledge follows the request
  kHeldLow,   // it never rises
  kHeldHigh,  // it never falls
};

void install();

void set_ack(uint32_t unit, LoopbackAck ack);
// Submits run their passes (off after install); the passes a unit ran.
void set_run_passes(bool on);
uint32_t passes_run(uint32_t unit);
void set_bandwidth_error(uint32_t unit, bool on);
void set_illegal_submit(uint32_t unit, bool on);
// Raises the instruction-fetch error (software clears it).
void raise_fetch_error(uint32_t unit);

}  // namespace chip::loopback
