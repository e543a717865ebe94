// The S/PDIF output on the host board: the channel status, user bit and
// mute carried by the frames, the refusals, the instance across processes
// and the underflow notification.
#include "tvapp/chiplib/audio/spdif.h"

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

using chip::audio::Node;
using chip::audio::SpdifFrame;
using namespace audiotest;

// Drives the S/PDIF entries on the simulated chip and checks them from three sides: the captured
// frames, the registers and the shared record. The frame test needs the mode and the channel
// status set before the stream starts. It then moves simulated time on so that frames appear, and
// captured() takes them and empties the capture. The underflow callback arrives on another thread,
// so it stores its words in g_underflows under a lock and the test waits for them. Helper
// processes show what a second opener gets, with an exit status that tells which step failed.
constexpr uint64_t kMs = 1000000;

uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }

// The channel-status block of 48 kHz consumer PCM (IEC 60958-3): consumer
// use, PCM, copying permitted; category general; 48 kHz; 16-bit words. A
// byte past the fifth is kept by the output but not sent.
constexpr std::array<uint8_t, kSpdifStatusBytes> kStatus48k = {0x04, 0x00, 0x00, 0x02, 0x02, 0x00, 0x5A};

// The block one run of 192 frames carries, from its first frame on.
std::array<uint8_t, kSpdifStatusBytes> decode_status(const SpdifFrame* frames) {
  std::array<uint8_t, kSpdifStatusBytes> block{};
  // Each frame carries one status bit, lowest bit of a byte first: frame 25 gives bit 1 of byte 3,
  // which is 0x02. `frames` must start at a block start and hold at least 192 entries, which fill
  // 24 bytes.
  for (uint32_t n = 0; n < 192; ++n) block[n / 8] |= static_cast<uint8_t>(frames[n].channel_status << (n % 8));
  return block;
}

std::vector<SpdifFrame> captured() {
  std::vector<SpdifFrame> frames(chip::audio::kCaptureFrames);
  frames.resize(chip::audio::captured_spdif(frames.data(), chip::audio::kCaptureFrames));
  // Emptying the capture here makes the next call return only frames sent after this one.
  chip::audio::clear_captures();
  return frames;
}

struct Underflows {
  std::mutex lock;
  // Each callback appends three words, so the first underflow is at indexes 0 to 2.
  std::vector<uint32_t> seen;  // count, user value, status
};
Underflows g_underflows;
void on_underflow(HWL_HANDLE, uint32_t count, uint32_t user, uint32_t status) {
  std::lock_guard<std::mutex> hold(g_underflows.lock);
  g_underflows.seen.insert(g_underflows.seen.end(), {count, user, status});
}

class Spdif : public AudioBoard {
 protected:
  HWL_HANDLE open(uint32_t sharing = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlSPDIF_Open(&h, context_, HWL_SPDIF_PRIMARY, sharing, existed), 0) << console();
    return h;
  }
  // This points into the shared frame block, not into the handle, so a test can still read it
  // after the close.
  SpdifSharedRecord* record() { return Spdif_SharedRecord(context_->frame, HWL_SPDIF_PRIMARY); }
};

TEST_F(Spdif, TheFramesCarryTheChannelStatusTheUserBitAndTheMute) {
  const std::vector<uint8_t> sine = sox_sine(0.05);
  ASSERT_FALSE(sine.empty()) << "sox made no sine";
  HWL_HANDLE h = open();
  const HwlSPDIFDeviceMode pcm{0, 0, 0};
  const uint32_t output_a = 0;
  ASSERT_EQ(HwlSPDIF_SetMode(h, &pcm), 0);
  ASSERT_EQ(HwlSPDIF_SetConfig(h, &output_a), 0);
  ASSERT_EQ(HwlSPDIF_SetChannelStatus(h, 2, kStatus48k.data()), 0);
  // Bytes 0 to 3 go in lowest first: 04 00 00 02 reads as 0x02000004. Byte 4 has its place in the
  // control register.
  EXPECT_EQ(reg(kSpdifStatusReg), 0x02000004u);
  std::array<uint8_t, kSpdifStatusBytes> stored{};
  ASSERT_EQ(HwlSPDIF_GetChannelStatus(h, 2, stored.data()), 0);
  // All 24 bytes come back, even the 0x5A at index 6 that no frame carries.
  EXPECT_EQ(stored, kStatus48k);
  chip::audio::attach_fifo(0, Node::kDecoder);
  ASSERT_EQ(chip::audio::supply_fifo(0, sine.data(), static_cast<uint32_t>(sine.size())), sine.size());
  ASSERT_EQ(HwlSPDIF_StartStream(h), 0);

  // 10 ms at 48 kHz is 480 frames, enough for the two whole blocks of 192 checked below.
  pc::advance(10 * kMs);
  std::vector<SpdifFrame> frames = captured();
  ASSERT_GE(frames.size(), 384u);
  // decode_status counts from a block start, so both starts are checked before anything is
  // decoded.
  ASSERT_EQ(frames[0].block_start, 1u);
  ASSERT_EQ(frames[192].block_start, 1u);
  std::array<uint8_t, kSpdifStatusBytes> expected{};
  std::memcpy(expected.data(), kStatus48k.data(), 5);  // bytes 0-4 only
  EXPECT_EQ(decode_status(frames.data()), expected);
  EXPECT_EQ(decode_status(frames.data() + 192), expected);
  EXPECT_EQ(expected[0] & 1u, 0u);
  EXPECT_EQ(expected[3], 0x02u);
  for (size_t n = 0; n < frames.size(); ++n) {
    int16_t sample[2];
    // A stereo frame is two 16-bit samples, so frame n lies at byte n * 4, left sample first.
    std::memcpy(sample, sine.data() + n * 4, 4);
    ASSERT_EQ(frames[n].left, sample[0]) << n;
    ASSERT_EQ(frames[n].right, sample[1]) << n;
    ASSERT_EQ(frames[n].user, 0u);
  }

  // The user bit and the mute; a second mute writes nothing.
  ASSERT_EQ(HwlSPDIF_SetUserDataBit(h, 1), 0);
  // The user bit lives in the same register as the mute. Its write has to be forgotten first or
  // the count below would include it.
  chip::audio::clear_writes();
  ASSERT_EQ(HwlSPDIF_Mute(h, 1), 0);
  ASSERT_EQ(HwlSPDIF_Mute(h, 1), 0);
  EXPECT_EQ(chip::audio::writes_to(kSpdifControlReg), 1u);
  pc::advance(5 * kMs);
  frames = captured();
  ASSERT_FALSE(frames.empty());
  for (const SpdifFrame& f : frames) {
    // The OR is 0 only when both samples are 0. The user bit has to keep going out while the sound
    // is muted.
    ASSERT_EQ(f.left | f.right, 0);
    ASSERT_EQ(f.user, 1u);
  }
  uint32_t value = 9;
  ASSERT_EQ(HwlSPDIF_GetUserDataBit(h, &value), 0);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(HwlSPDIF_IsMuted(h, &value), 0);
  EXPECT_EQ(value, 1u);

  // A refused close leaves the handle open, so the same handle can still stop the stream and then
  // close.
  EXPECT_EQ(HwlSPDIF_Close(h), HWL_ERROR_STILL_STREAMING);
  ASSERT_EQ(HwlSPDIF_StopStream(h), 0);
  // With the journal emptied first, the power step found below must come from this close.
  steps::clear();
  ASSERT_EQ(HwlSPDIF_Close(h), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &e));
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(e.words[2], kSpdifPowerMask);
  EXPECT_EQ(record()->name, 0u);
  EXPECT_EQ(reg(kSpdifControlReg) & 0x5u, 0u) << "the last close clears mute and user bit";
}

TEST_F(Spdif, RefusalsAnswerTheirCodesAndWriteNothing) {
  HWL_HANDLE second = reinterpret_cast<HWL_HANDLE>(1);
  EXPECT_EQ(HwlSPDIF_Open(&second, context_, HWL_SPDIF_SECONDARY, HWL_MODE_SHARED, nullptr), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(printed("HwlSPDIF_Open: No hardware support\r\n"));
  EXPECT_EQ(Spdif_SharedRecord(context_->frame, HWL_SPDIF_SECONDARY)->name, 0u);
  HWL_HANDLE h = open();

  // The start looks for the mode first and then for the channel status, so each missing step shows
  // its own code.
  EXPECT_EQ(HwlSPDIF_StartStream(h), HWL_SPDIF_ERROR_MODE_NOT_SET);
  const HwlSPDIFDeviceMode deep{0, 3, 0}, dual{0, 0, 1}, pcm{0, 0, 0};
  EXPECT_EQ(HwlSPDIF_SetMode(h, &deep), HWL_SPDIF_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlSPDIF_SetMode(h, &dual), HWL_SPDIF_ERROR_NOT_SUPPORTED);
  ASSERT_EQ(HwlSPDIF_SetMode(h, &pcm), 0);
  EXPECT_EQ(HwlSPDIF_StartStream(h), HWL_SPDIF_ERROR_STATUS_NOT_SET);
  EXPECT_EQ(record()->streaming, 0u);

  // A marker value in the status register shows up any write made by a refused call.
  chip::reg_poke(kSpdifStatusReg, 0x12345678);
  const uint32_t control = reg(kSpdifControlReg);
  // 0x41 has both the professional bit (bit 0) and a non-zero mode (bits 6-7), so its message
  // shows that bit 0 is tested first. The last row has a good status and fails on the channel
  // count alone.
  const struct {
    uint8_t byte0;
    uint32_t channels;
    int result;
    const char* message;
  } refused[] = {
      {0x41, 2, HWL_SPDIF_ERROR_BAD_STATUS, "HwlSPDIF_SetChannelStatus: professional use not supported\r\n"},
      {0x40, 2, HWL_SPDIF_ERROR_BAD_STATUS, "HwlSPDIF_SetChannelStatus: Only mode 0 supported\r\n"},
      {0x04, 1, HWL_SPDIF_ERROR_NOT_SUPPORTED, "HwlSPDIF_SetChannelStatus: single channel selection not supported\r\n"},
  };
  for (const auto& r : refused) {
    std::array<uint8_t, kSpdifStatusBytes> status = kStatus48k;
    status[0] = r.byte0;
    // Without this, a message left by an earlier row could satisfy the check.
    clear_console();
    EXPECT_EQ(HwlSPDIF_SetChannelStatus(h, r.channels, status.data()), r.result) << r.message;
    EXPECT_TRUE(printed(r.message)) << r.message;
  }
  EXPECT_EQ(reg(kSpdifStatusReg), 0x12345678u);
  EXPECT_EQ(reg(kSpdifControlReg), control);
  EXPECT_EQ(record()->status_set, 0u);
  std::array<uint8_t, kSpdifStatusBytes> out{};
  EXPECT_EQ(HwlSPDIF_GetChannelStatus(h, 2, out.data()), HWL_SPDIF_ERROR_STATUS_NOT_SET);

  const uint32_t two = 2;
  EXPECT_EQ(HwlSPDIF_SetClockConfig(h, &two), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HwlSPDIF_StartCRCCalc(h, 0), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HwlSPDIF_CRCCollectionSetBitCount(h, 0), HWL_ERROR_INVALID_PARAMETER);
  // The unit runs and has no value yet: the output is left alone.
  ASSERT_EQ(HwlSPDIF_StartCRCCalc(h, 1024), 0);
  EXPECT_EQ(reg(kSpdifCrcCountReg), 1024u);
  uint32_t crc = 77;
  EXPECT_EQ(HwlSPDIF_ReadCRCValue(h, &crc), HWL_SPDIF_ERROR_CRC_NOT_READY);
  EXPECT_EQ(crc, 77u);
  // Plays the unit's part: bit 16 says ready and the low half holds the value. The read must
  // return 0xBEEF without the ready bit.
  chip::reg_poke(kSpdifCrcReg, reg(kSpdifCrcReg) | 1u << 16 | 0xBEEF);
  ASSERT_EQ(HwlSPDIF_ReadCRCValue(h, &crc), 0);
  EXPECT_EQ(crc, 0xBEEFu);
  // Eight zero words are as large as a handle record, but the type word is 0, so the handle check
  // refuses them.
  uint32_t words[8] = {};
  EXPECT_EQ(HwlSPDIF_StartStream(words), HWL_ERROR_INVALID_HANDLE);
  ASSERT_EQ(HwlSPDIF_Close(h), 0);
}

TEST_F(Spdif, OneProcessHoldsTheUnderflowSubscription) {
  {
    // The list is global and outlives a test, so old entries are dropped first.
    std::lock_guard<std::mutex> hold(g_underflows.lock);
    g_underflows.seen.clear();
  }
  HWL_HANDLE h = open(HWL_MODE_EXCLUSIVE);
  int status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        // Starting from a non-null value proves that the refused open writes null to the handle.
        HWL_HANDLE mine = reinterpret_cast<HWL_HANDLE>(1);
        if (HwlSPDIF_Open(&mine, c, HWL_SPDIF_PRIMARY, HWL_MODE_SHARED, nullptr) != HWL_ERROR_NOT_SHARED) return 1;
        return mine == nullptr ? 0 : 2;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(HwlSPDIF_Close(h), 0);

  h = open();
  const uint32_t fifo = 1;
  // Makes the FIFO service hand out FIFO 1, which decides the status bit that counts below.
  steps::output("FwAfo_AcquireFifoInt", 3, &fifo, sizeof fifo);
  ASSERT_EQ(HwlSPDIF_UnderflowNotify(h, on_underflow, 31), 0);
  EXPECT_EQ(record()->fifo_index, 1u);
  // FIFO n reports at bit 4 + n, so 0x20 is FIFO 1 and the 0x10 used later is FIFO 0.
  chip::intc::set_status(kSpdifFifoStatusReg, 0x20);
  ASSERT_TRUE(vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> hold(g_underflows.lock);
        return !g_underflows.seen.empty();
      },
      "the underflow's callback"));
  {
    std::lock_guard<std::mutex> hold(g_underflows.lock);
    EXPECT_EQ(g_underflows.seen[0], 1u) << "the count goes up by one per interrupt";
    EXPECT_EQ(g_underflows.seen[1], 31u);
    EXPECT_EQ(g_underflows.seen[2], 0x20u);
  }
  SPDIF_UnderflowCallback(h, 0, kSpdifFifoStatusReg, 0x10, 1);  // FIFO 0 is not the output's
  // The count stays at 1 because the call above carried only another FIFO's bit.
  EXPECT_EQ(record()->irq_count, 1u);
  status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        HWL_HANDLE mine = nullptr;
        uint32_t existed = 0;
        if (HwlSPDIF_Open(&mine, c, HWL_SPDIF_PRIMARY, HWL_MODE_SHARED, &existed) != 0 || existed != 1) return 1;
        // The first process still holds the subscription, so a second one is refused even though
        // the shared open worked.
        if (HwlSPDIF_UnderflowNotify(mine, on_underflow, 1) != HWL_SPDIF_ERROR_NOT_SUPPORTED) return 2;
        return HwlSPDIF_Close(mine) == 0 ? 0 : 3;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  // The helper's close took back its own open and left this process's count of 1.
  EXPECT_EQ(record()->open_count, 1u);
  // A null callback withdraws the subscription.
  ASSERT_EQ(HwlSPDIF_UnderflowNotify(h, nullptr, 0), 0);
  EXPECT_EQ(record()->notify_enabled, 0u);
  ASSERT_EQ(HwlSPDIF_Close(h), 0);
  EXPECT_EQ(reservations(HWL_SPDIF, HWL_SPDIF_PRIMARY), 0u);
}

}  // namespace
