// The audio processor on the host board: instances, stream types, links,
// start and stop with the kernel's audio service, the synchroniser.
#include "tvapp/chiplib/audio/ap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/chip/models/audio/audio_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "platform/clock/clock.h"

namespace {

using namespace audiotest;

// These tests drive the processor's entries on a modelled board and check what they leave behind:
// registers by offset on chip 0, the shared records, the routing state and the messages sent to
// the kernel side. Processor supplies opening and record access, and its tests cover stream types,
// sharing, links, start and stop, and the synchroniser. PcmPath adds a stream buffer in video
// memory and compares the samples captured at the I2S output with reference audio. Time moves by
// explicit steps, so each capture covers a known span of frames.
uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }
void set_reg(uint32_t offset, uint32_t value) { VyrCore_WriteReg32(0, offset, value); }

// Looks for the word anywhere in the log, so order and repeats don't count. Tests that need the
// exact sequence compare sent_words() as a whole.
bool was_sent(uint32_t word) {
  for (uint32_t w : sent_words()) {
    if (w == word) return true;
  }
  return false;
}

class Processor : public AudioBoard {
 protected:
  // Uses EXPECT because a gtest ASSERT can't return from a function with a value. After a failed
  // open the test goes on with whatever handle the entry stored.
  HWL_HANDLE open(uint32_t name, uint32_t sharing = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlAp_Open(&h, context_, name, sharing, existed), 0) << console();
    return h;
  }
  // Points into the frame's shared block, so a test can still inspect the record after the last
  // close.
  ApSharedRecord* record(uint32_t name) { return Ap_SharedRecord(context_->frame, name); }
};

TEST_F(Processor, StreamTypesTakeTheFirstMatchingRowOfTheirInstance) {
  HWL_HANDLE spdif = open(HWL_AP_SPDIF), primary = open(HWL_AP_PRIMARY), secondary = open(HWL_AP_SECONDARY);
  // Starting from all ones makes the bits that a row clears visible, not just the ones it sets.
  set_reg(0x2414, 0xFFFFFFFF);
  // Bits 20 and 26 are preset for the same reason: the PES row has to take both away.
  set_reg(0x2404, 0x04100000);
  // PES AC-3 to an elementary stream: the PES row, not the AC-3 row.
  ASSERT_EQ(HwlAp_SetStreamType(spdif, 0x400100, 0x800000), 0);
  // Of bits 8 and 17, the SPDIF row sets the first and leaves the second clear.
  EXPECT_EQ(reg(0x240C) & 0x20100, 0x100u);
  EXPECT_EQ(reg(0x2414) & 0x1F6, 0x10u) << "the row's bits 2 and 8 clear, then PES AC-3: bit 4 alone of 1 and 4-7";
  EXPECT_EQ(reg(0x2404) & (1u << 20 | 1u << 26), 0u);
  EXPECT_EQ(reg(0x25D4) & 0x50, 0x50u) << "bit 6, and bit 4 for a PES input";
  // The 9s make sure that the zeros returned in a and b were really written by the entry.
  uint32_t a = 9, b = 9, in = 0, out = 0;
  ASSERT_EQ(HwlAp_GetStreamType(spdif, &a, &b, &in, &out), 0);
  EXPECT_EQ((std::vector<uint32_t>{a, b, in, out}), (std::vector<uint32_t>{0, 0, 0x400100, 0x800000}));

  // The same input without the PES bit 0x400000 now falls to the AC-3 row. Bit 20 of 0x2404 tells
  // the two rows apart: the PES row cleared it, this one sets it.
  ASSERT_EQ(HwlAp_SetStreamType(spdif, 0x100, 0x800000), 0);
  EXPECT_EQ(reg(0x2414) & 0x1F4, 0x10u);
  EXPECT_EQ(reg(0x2404) >> 20 & 1, 1u) << "the AC-3 row";
  ASSERT_EQ(HwlAp_SetStreamType(primary, HWL_STREAM_AUDIO_PCM, HWL_STREAM_AUDIO_PCM), 0);
  // PRIMARY's pair in the control register is bits 9 and 21: 21 set, 9 clear. SECONDARY's pair
  // below is 10 and 23.
  EXPECT_EQ(reg(0x240C) & 0x200200, 0x200000u);
  ASSERT_EQ(HwlAp_SetStreamType(secondary, 0x400, 0x400), 0);
  EXPECT_EQ(reg(0x240C) & 0x800400, 0x800000u);
  EXPECT_EQ(reg(0x2414) & 0x4008, 0u);

  // The secondary path takes PCM only: nothing is written otherwise.
  const uint32_t refused[][2] = {{0x100, 0x800000}, {0x400000, 0x400000}, {0x800, 0x400}, {0x400, 0x800000}};
  // The last two pairs each have one acceptable word, 0x400, next to a wrong one, so input and
  // output must both match the row.
  for (const auto& r : refused) {
    chip::audio::clear_writes();
    const uint32_t format = reg(0x2414);
    EXPECT_EQ(HwlAp_SetStreamType(secondary, r[0], r[1]), HWL_AP_ERROR_STREAM_TYPE) << std::hex << r[0];
    // Counting writes is stricter than comparing registers, since rewriting the same value would
    // also count.
    EXPECT_EQ(chip::audio::write_count(), 0u);
    EXPECT_EQ(reg(0x2414), format);
  }
  EXPECT_TRUE(printed("ApSetStreamType: Invalid stream type\n"));
  for (HWL_HANDLE h : {spdif, primary, secondary}) EXPECT_EQ(HwlAp_Close(h), 0);
}

TEST_F(Processor, OpensAcrossTheChipAndARefusedReservationLeavesNothingOpen) {
  uint32_t existed = 9;
  HWL_HANDLE a = open(HWL_AP_PRIMARY, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->standby, 0u);
  // An exclusive request succeeds on an instance that is already open as shared. The handle record
  // is per process and name, so the second open returns the same pointer and only raises the
  // counts.
  HWL_HANDLE b = open(HWL_AP_PRIMARY, HWL_MODE_EXCLUSIVE, &existed);
  EXPECT_EQ(existed, 1u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->open_count, 2u);
  // The first of two closes only lowers the count; the second frees the name and puts the block in
  // standby. Standby lies outside words 0-6 of the record, which are cleared, so it can still be
  // read as 1 afterwards.
  EXPECT_EQ(HwlAp_Close(a), 0);
  EXPECT_EQ(HwlAp_Close(b), 0);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->name, 0u);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->standby, 1u);

  HWL_HANDLE x = open(HWL_AP_SECONDARY, HWL_MODE_EXCLUSIVE);
  // Starting from a valid handle shows that a refused open overwrites the caller's variable with
  // null.
  HWL_HANDLE refused = x;
  EXPECT_EQ(HwlAp_Open(&refused, context_, HWL_AP_SECONDARY, HWL_MODE_SHARED, nullptr), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(HwlAp_Close(x), 0);
  // Closing SECONDARY's last handle switches its synchroniser off too.
  EXPECT_TRUE(was_sent(0x00E000C8));

  steps::clear();
  // Makes the reservation fail partway through the open. The checks below cover each thing that
  // has to be undone: shared name and count, power, the process-wide count and the handle's own
  // count.
  refuse_requests(1);
  HWL_HANDLE h = nullptr;
  EXPECT_EQ(HwlAp_Open(&h, context_, HWL_AP_SPDIF, HWL_MODE_EXCLUSIVE, &existed), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(record(HWL_AP_SPDIF)->name, 0u);
  EXPECT_EQ(record(HWL_AP_SPDIF)->open_count, 0u);
  EXPECT_EQ(record(HWL_AP_SPDIF)->standby, 1u) << "powered down again";
  EXPECT_EQ(Ap_ProcessArea(context_)->open_count, 0u);
  EXPECT_EQ(Ap_ProcessArea(context_)->handle[0].head.open_count, 0u);
  // Opening as shared right after the failed exclusive attempt would be refused if the exclusive
  // mode had stayed in the record.
  h = open(HWL_AP_SPDIF, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u) << "the refused exclusive open left no claim";
  EXPECT_EQ(HwlAp_Close(h), 0);
  EXPECT_EQ(reservations(HWL_AP, HWL_AP_SPDIF), 0u);
  // The handle record is part of the process area, so the old pointer still leads to memory that
  // the handle check can read and reject.
  EXPECT_EQ(HwlAp_Start(h), HWL_ERROR_INVALID_HANDLE) << "a closed handle";
  EXPECT_EQ(HwlAp_Open(&h, context_, 4, 0, nullptr), HWL_ERROR_INVALID_NAME);
}

TEST_F(Processor, LinksAreRefusedTwiceAndTheLastCloseRoutesThemOff) {
  HWL_HANDLE ap = open(HWL_AP_PRIMARY);
  HWL_HANDLE spdif_ap = open(HWL_AP_SPDIF);
  HWL_HANDLE am = nullptr;
  ASSERT_EQ(HwlAm_Open(&am, context_, HWL_AM_PRIMARY, HWL_MODE_SHARED, nullptr), 0);
  // A copy by value, taken before any link exists. Later comparisons cover the whole structure, so
  // a single multiplexer left switched would show.
  const ArRouteState idle = *Ar_State(context_->frame);
  ASSERT_EQ(HwlAp_Connect(ap, HWL_AM, am), 0) << console();
  EXPECT_EQ(record(HWL_AP_PRIMARY)->links, kApLinkAmPrimary);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->linked, 1u);
  EXPECT_EQ(Am_SharedRecord(context_->frame, HWL_AM_PRIMARY)->source_type, static_cast<uint32_t>(HWL_AP));
  EXPECT_EQ(Am_SharedRecord(context_->frame, HWL_AM_PRIMARY)->source_name, HWL_AP_PRIMARY);
  EXPECT_EQ(HwlAp_Connect(ap, HWL_AM, am), HWL_ERROR_ALREADY_CONNECTED);
  EXPECT_EQ(HwlAp_Connect(spdif_ap, HWL_SI, nullptr), HWL_ERROR_ALREADY_CONNECTED)
      << "the stream interface: PRIMARY only";
  // The processor is already linked to the mixer here, yet the unsupported component decides the
  // answer.
  EXPECT_EQ(HwlAp_Connect(ap, HWL_ADC, am), HWL_ERROR_INVALID_TYPE);
  EXPECT_TRUE(printed("HwlAp_Connect: Invalid component\n"));
  // The mixer is linked, but to PRIMARY. The SPDIF instance has no link of its own to remove.
  EXPECT_EQ(HwlAp_Disconnect(spdif_ap, HWL_AM, am), HWL_ERROR_NOT_CONNECTED);
  ASSERT_EQ(HwlAp_Disconnect(ap, HWL_AM, am), 0);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->linked, 0u);
  EXPECT_EQ(std::memcmp(&idle, Ar_State(context_->frame), sizeof idle), 0);

  // The chip's last close while linked gives the multiplexers back.
  ASSERT_EQ(HwlAp_Connect(ap, HWL_AM, am), 0);
  // Proves that the connection really changes the routing; otherwise the comparison after the
  // close would hold even if nothing had been undone.
  EXPECT_NE(std::memcmp(&idle, Ar_State(context_->frame), sizeof idle), 0);
  ASSERT_EQ(HwlAp_Close(ap), 0);
  EXPECT_EQ(std::memcmp(&idle, Ar_State(context_->frame), sizeof idle), 0);
  EXPECT_EQ(Am_SharedRecord(context_->frame, HWL_AM_PRIMARY)->source_type, 0u);
  // The variable now holds SECONDARY's handle. Connecting it to the same mixer works only if
  // PRIMARY's close also cleared the mixer's source.
  ap = open(HWL_AP_SECONDARY);
  EXPECT_EQ(HwlAp_Connect(ap, HWL_AM, am), 0) << "the mixer's input is free for the next route";
  EXPECT_EQ(HwlAp_Close(ap), 0);
  EXPECT_EQ(HwlAp_Close(spdif_ap), 0);
  EXPECT_EQ(HwlAm_Close(am), 0);
}

TEST_F(Processor, StartRunsThePathAndAFailedStartLeavesNothingRunning) {
  HWL_HANDLE ap = open(HWL_AP_PRIMARY);
  // No stream type has been set since the open, so there is no path to start.
  EXPECT_EQ(HwlAp_Start(ap), HWL_AP_ERROR_STREAM_TYPE);
  EXPECT_TRUE(printed("HwlAp_Start: Invalid stream type\n"));
  ASSERT_EQ(HwlAp_SetStreamType(ap, 0x400, 0x400), 0);
  // The stream interface's link gives the instance its audio FIFO.
  EXPECT_EQ(ApSetConnect(ap, HWL_AM, 1), HWL_ERROR_INVALID_TYPE);
  ASSERT_EQ(ApSetConnect(ap, HWL_SI, 1), 0);
  EXPECT_EQ(ApSetConnect(ap, HWL_SI, 1), HWL_ERROR_STILL_CONNECTED);
  uint32_t fifo = 9;
  // The index is asked for instead of assumed, because the run bit checked below depends on it:
  // FIFO n runs at bit 27 + n of 0x240C, so FIFO 3 is bit 30.
  ASSERT_EQ(FwAfo_GetFifoIndex(context_, {HWL_AP, HWL_AP_PRIMARY}, &fifo), 0);

  steps::clear();
  ASSERT_EQ(HwlAp_Start(ap), 0) << console();
  EXPECT_EQ(record(HWL_AP_PRIMARY)->streaming, 1u);
  EXPECT_EQ(reg(0x240C) >> 20 & 1, 1u);
  EXPECT_EQ(reg(0x240C) >> (27 + fifo) & 1, 1u) << "its FIFO runs";
  EXPECT_EQ(reg(0x2404) >> 10 & 3, 1u) << "output select";
  // Exactly one message is expected: command 1, whose 1 << 5 gives the low part 0x20. The stop
  // below is command 3, 3 << 5 = 0x60.
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00E00020}));
  EXPECT_NE(Ar_State(context_->frame)->paths[0].runningSources & kArSourceAp2, 0u);
  steps::clear();
  ASSERT_EQ(HwlAp_Stop(ap), 0);
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00E00060}));
  // The mask covers bits 20 and 24, which must both be clear once stopped.
  EXPECT_EQ(reg(0x240C) & 0x01100000, 0u);
  EXPECT_EQ(reg(0x2404) >> 10 & 1, 0u);
  EXPECT_EQ(Ar_State(context_->frame)->paths[0].runningSources & kArSourceAp2, 0u);
  steps::clear();
  // Stopping an idle instance succeeds without a message, so callers may stop twice.
  EXPECT_EQ(HwlAp_Stop(ap), 0) << "not streaming";
  EXPECT_TRUE(sent_words().empty());

  // A refused FIFO start and a refused output select: nothing stays on
  // that a Stop (which needs the streaming word) could not reach.
  const struct {
    // One row for each point at which a start can fail, with the error that HwlAp_Start must hand
    // back.
    const char* what;
    int result;
    bool four_channels;
  } cases[] = {{"FIFO start refused", 7, false}, {"four channels on the wide path", HWL_ERROR_NOT_SUPPORTED, true}};
  // Both passes use the same open, configured and FIFO-linked instance, so each failed start must
  // leave it fit for the next attempt.
  for (const auto& k : cases) {
    steps::clear();
    if (k.four_channels) {
      // The mode has to be set before bit 16 of 0x2404, since Ap_SetChannelMode refuses four
      // channels while that bit is set. Raising the bit afterwards creates the combination that
      // HwlAp_Start must refuse.
      ASSERT_EQ(Ap_SetChannelMode(0, HWL_AP_FOUR_CHANNEL), 0);
      set_reg(0x2404, reg(0x2404) | 1u << 16);
    } else {
      // The prepared answer serves one call, so the next case gets the normal FIFO start again.
      steps::answer_once("FwAfo_Fifo_StartStream", 7);
    }
    EXPECT_EQ(HwlAp_Start(ap), k.result) << k.what;
    EXPECT_EQ(record(HWL_AP_PRIMARY)->streaming, 0u) << k.what;
    EXPECT_EQ(reg(0x240C) & 0x01100000, 0u) << k.what;
    EXPECT_EQ(reg(0x240C) >> (27 + fifo) & 1, 0u) << k.what;
    EXPECT_EQ(Ar_State(context_->frame)->paths[0].runningSources & kArSourceAp2, 0u) << k.what;
    // This failure comes after the kernel has been told to start, so a stop message must follow.
    // The log was cleared at the top of the pass, so the word can't come from an earlier stop.
    if (k.four_channels) {
      EXPECT_TRUE(was_sent(0x00E00060)) << "the kernel's start is taken back";
    }
  }
  // Takes the wide-path bit away again, so that it doesn't influence the checks that follow.
  set_reg(0x2404, reg(0x2404) & ~(1u << 16));
  EXPECT_EQ(Ap_SetChannelMode(0, 3), HWL_ERROR_INVALID_PARAMETER);
  // Gives the audio FIFO back. A second unlink is refused, just as a second link was.
  EXPECT_EQ(ApSetConnect(ap, HWL_SI, 0), 0);
  EXPECT_EQ(ApSetConnect(ap, HWL_SI, 0), HWL_ERROR_NOT_CONNECTED);
  ASSERT_EQ(HwlAp_Close(ap), 0);
  EXPECT_EQ(HwlAp_Start(ap), HWL_ERROR_INVALID_HANDLE);
  // After the chip's last close the block is in standby until a first open.
  HWL_HANDLE again = nullptr;
  ASSERT_EQ(HwlAp_Open(&again, context_, HWL_AP_PRIMARY, 0, nullptr), 0);
  // Suspends the block while the handle stays open: the handle remains valid and only the standby
  // word blocks the start. Event 2 lifts it without a new open.
  Ap_PMNotifier(again, 1);
  EXPECT_EQ(HwlAp_Start(again), HWL_ERROR_POWER_STANDBY);
  EXPECT_TRUE(printed("HwlAp_Enable: Standby mode\n"));
  Ap_PMNotifier(again, 2);
  EXPECT_EQ(record(HWL_AP_PRIMARY)->standby, 0u);
  EXPECT_EQ(HwlAp_Close(again), 0);
}

TEST_F(Processor, TheSynchroniserKeepsItsRegistersAndMessages) {
  HWL_HANDLE spdif = open(HWL_AP_SPDIF), primary = open(HWL_AP_PRIMARY), secondary = open(HWL_AP_SECONDARY);
  steps::clear();
  // 7 splits into flag 1 and threshold 3, and the getter must put the same word together again.
  ASSERT_EQ(HwlAp_SetSyncThreshold(primary, 7), 0);
  EXPECT_EQ(reg(0x24AC), 3u);
  EXPECT_EQ(reg(0x24A8) >> 8 & 1, 1u);
  uint32_t word = 0;
  ASSERT_EQ(HwlAp_GetSyncThreshold(primary, &word), 0);
  EXPECT_EQ(word, 7u);
  // A negative offset checks that the sign survives the trip through an unsigned register.
  ASSERT_EQ(HwlAp_SetPtsOffset(primary, -900), 0);
  EXPECT_TRUE(sent_words().empty()) << "PRIMARY's threshold and offset stay in their registers";
  int32_t offset = 0;
  ASSERT_EQ(HwlAp_GetPtsOffset(primary, &offset), 0);
  EXPECT_EQ(offset, -900);
  ASSERT_EQ(HwlAp_SetPtsOffset(spdif, -4500), 0);
  steps::Entry e{};
  // The journal entry holds the message in its first word and the payload in the second. SPDIF's
  // offset goes to the kernel in addition to its register.
  ASSERT_TRUE(steps::last("FwHki_Send", &e));
  EXPECT_EQ(e.words[0], 0x80E00361u);
  EXPECT_EQ(static_cast<int32_t>(e.words[1]), -4500);
  ASSERT_EQ(HwlAp_SetSyncThreshold(spdif, 0x21), 0);
  EXPECT_EQ(reg(0x24B4), 0x10u);
  EXPECT_EQ(reg(0x24A8) >> 10 & 1, 1u);

  // On: the configuration registers and the kernel's enable bit.
  ASSERT_EQ(HwlAp_SetSyncControl(primary, 1), 0);
  EXPECT_EQ(reg(0x2484) >> 16, 50u);
  EXPECT_EQ(reg(0x2650) & 0xFFFF, 50u);
  EXPECT_EQ(reg(0x25C4) >> 24 & 1, 1u);
  EXPECT_TRUE(was_sent(0x00E000A4));
  uint32_t on = 0;
  // The driver never writes this bit itself, so reading 1 shows that the message was received and
  // acted on.
  ASSERT_EQ(HwlAp_GetSyncControl(primary, &on), 0);
  EXPECT_EQ(on, 1u) << "the kernel switched the synchroniser on";
  ASSERT_EQ(HwlAp_SetSyncControl(primary, 0), 0);
  ASSERT_EQ(HwlAp_GetSyncControl(primary, &on), 0);
  EXPECT_EQ(on, 0u);

  // The latched difference: -1 x 4 + 1.
  set_reg(0x24BC, 0xFFFFFFFF);
  // Puts 1 into bits 14-15, the lowest two bits of the difference, and keeps the rest. The entry
  // rewrites only the selector in bits 12-13, so the planted value survives until it is read.
  set_reg(0x24A8, (reg(0x24A8) & ~(3u << 14)) | 1u << 14);
  uint32_t delta[2] = {};
  ASSERT_EQ(HwlAp_GetPtsStcDelta(spdif, delta), 0);
  // The words are joined low first into 64 bits and then read as signed; without sign extension
  // the result would be a large positive number.
  EXPECT_EQ(static_cast<int64_t>(uint64_t{delta[1]} << 32 | delta[0]), -3);
  EXPECT_EQ(reg(0x24A8) >> 12 & 3, 3u) << "SPDIF's selector";

  // SECONDARY has no synchroniser entries.
  uint32_t flags = 0;
  EXPECT_EQ(HwlAp_SetSyncControl(secondary, 1), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlAp_GetSyncStatus(secondary, &flags), HWL_ERROR_NOT_SUPPORTED);
  // The same instance gets a different error here than from the two entries above.
  EXPECT_EQ(HwlAp_GetPesHeaderFlags(secondary, &flags), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlAp_GetSyncStatus(primary, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(printed("HwlAp_GetSyncStatus: Null pointer\n"));
  set_reg(0x24C8, 0x1234);
  ASSERT_EQ(HwlAp_GetPesHeaderFlags(primary, &flags), 0);
  EXPECT_EQ(flags, 0x1234u);
  for (HWL_HANDLE h : {spdif, primary, secondary}) EXPECT_EQ(HwlAp_Close(h), 0);
}

// ---- PCM from a stream buffer through the processor and the mixer ------------------------------------

constexpr uint64_t kMs = 1000000;

// A frame is two 16-bit samples, 4 bytes. samples_of(sine, 480, 480) copies bytes 1920 to 3839 and
// returns 960 samples. The range must lie within the bytes; it isn't checked.
std::vector<int16_t> samples_of(const std::vector<uint8_t>& bytes, size_t first_frame, size_t frames) {
  std::vector<int16_t> v(2 * frames);
  std::memcpy(v.data(), bytes.data() + 4 * first_frame, 4 * frames);
  return v;
}

class PcmPath : public Processor {
 protected:
  // The buffers are kept until the end of the test because element_done closes only the stream
  // interface. They are freed before the base fixture is taken down.
  void TearDown() override {
    for (void* b : video_) VyrCore_VideoMemFree(0, b);
    Processor::TearDown();
  }
  // The frames I2S out 1 captured since the last clear, as samples.
  static std::vector<int16_t> out1() {
    // The vector is sized for the largest capture first, then cut to the number of frames actually
    // delivered. Clearing afterwards makes each call return only what was played since the
    // previous one.
    std::vector<uint32_t> frames(chip::audio::kCaptureFrames);
    frames.resize(chip::audio::captured(chip::audio::Output::kI2sOut1, frames.data(), chip::audio::kCaptureFrames));
    chip::audio::clear_captures();
    std::vector<int16_t> v(2 * frames.size());
    if (!frames.empty()) std::memcpy(v.data(), frames.data(), 4 * frames.size());
    return v;
  }
  // A READ stream interface whose one continuous video-memory buffer holds
  // `bytes` in a ring, connected to the primary processor's parser and
  // started: the processor reads the ring through the stream element the
  // connection routes to it.
  void element_for(HWL_HANDLE ap, const std::vector<uint8_t>& bytes) {
    // The helper ends at its first failed ASSERT, but gtest returns only from the helper, so the
    // calling test carries on.
    uint32_t existed = 0;
    ASSERT_EQ(HwlSi_Open(&si_, context_, 0, HWL_MODE_SHARED, &existed, HWL_SI_BUFFER_READ), 0) << console();
    ASSERT_EQ(HwlSi_SetMemoryType(si_, HWL_SI_MEMORY_VIDEO), 0);
    uint32_t channel = 1, offset = 0;
    const auto size = static_cast<uint32_t>(bytes.size());
    void* p = VyrCore_VideoMemAlloc(0, &channel, size, 128, &offset, 3);
    ASSERT_NE(p, nullptr);
    // Recorded before the next assertions, so that TearDown frees the memory even if the setup
    // stops halfway.
    video_.push_back(p);
    std::memcpy(p, bytes.data(), size);
    const HWL_SI_BUFFER_INFO ring = {offset, size, 1, 1, -1};
    ASSERT_EQ(HwlSi_AppendBuffer(si_, 1, &ring), 0);
    // Linking the buffer to itself closes the ring: after the last byte, reading goes on at the
    // first.
    ASSERT_EQ(HwlSi_LinkBuffer(si_, &ring, &ring), 0);
    ASSERT_EQ(HwlSi_Connect(si_, HWL_AP, ap, HWL_AP_PRIMARY), 0) << console();
    uint32_t element = 0, unused = 0;
    ASSERT_EQ(HwlSi_GetStreamElementIndex(si_, &element, &unused), 0);
    // The element index is assigned at run time, so the seven-bit routing field at bits 8-14 is
    // compared with what the interface reports.
    EXPECT_EQ(reg(0x342C) >> 8 & 0x7F, element) << "the primary parser's routing field";
    ASSERT_EQ(HwlSi_Start(si_), 0) << console();
  }
  void element_done(HWL_HANDLE ap) {
    // Undoes element_for in reverse order: stop, disconnect, close. Clearing si_ leaves the
    // fixture ready for another element_for in the same test.
    ASSERT_EQ(HwlSi_Stop(si_), 0);
    ASSERT_EQ(HwlSi_Disconnect(si_, HWL_AP, ap), 0);
    ASSERT_EQ(HwlSi_Close(si_), 0);
    si_ = nullptr;
  }
  std::vector<void*> video_;
  HWL_HANDLE si_ = nullptr;
};

// Every sample within one step of the reference.
::testing::AssertionResult within_one(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
  // Sizes are compared first, because the loop indexes both vectors by the length of one.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " samples, want " << want.size();
  for (size_t i = 0; i < got.size(); ++i) {
    // The samples are promoted to int before the subtraction, so even opposite extremes can't
    // overflow.
    if (std::abs(got[i] - want[i]) > 1) {
      return ::testing::AssertionFailure() << "sample " << i << ": " << got[i] << ", want " << want[i];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PcmPath, ASineThroughTheProcessorAndMixerOneIsScaledByItsGainWord) {
  // 0.2 seconds at 48 kHz are 9600 frames of 4 bytes each.
  const std::vector<uint8_t> sine = sox_sine(0.2);
  ASSERT_EQ(sine.size(), 9600u * 4) << "sox made no sine";
  // The reference gain is 1000 / 1150 = 0.8695652, the level set below over the maximum. The mixer
  // and sox may round differently, hence the comparison within one step.
  const std::vector<uint8_t> quieter = sox_apply(sine, "vol 0.8695652");
  ASSERT_EQ(quieter.size(), sine.size()) << "sox applied no volume";

  HWL_HANDLE ap = open(HWL_AP_PRIMARY);
  // Has to come before HwlAp_Start, because connecting the stream interface is what gives the
  // processor its audio FIFO.
  element_for(ap, sine);
  ASSERT_EQ(HwlAp_SetStreamType(ap, HWL_STREAM_AUDIO_PCM, HWL_STREAM_AUDIO_PCM), 0);
  HWL_HANDLE am = nullptr, out = nullptr;
  ASSERT_EQ(HwlAm_Open(&am, context_, HWL_AM_PRIMARY, HWL_MODE_SHARED, nullptr), 0);
  ASSERT_EQ(HwlAm_SetVolumeConfig(am, 1150, 10, 1148, HWL_AM_STREAM_CHANNEL), 0);
  ASSERT_EQ(HwlAm_SetVolume(am, HWL_AM_STREAM_CHANNEL, 1000), 0);
  ASSERT_EQ(HwlI2SO_Open(&out, context_, HWL_I2SO_PRIMARY, HWL_MODE_SHARED, nullptr), 0);
  const HwlI2SODeviceMode mode{HWL_STREAM_AUDIO_PCM, 1, 0};
  const HwlI2SODeviceConfig config{0, 0, 0, 0};
  ASSERT_EQ(HwlI2SO_SetMode(out, &mode), 0);
  ASSERT_EQ(HwlI2SO_SetConfig(out, &config), 0);
  ASSERT_EQ(HwlAp_Connect(ap, HWL_AM, am), 0) << console();
  ASSERT_EQ(HwlAm_Connect(am, HWL_I2SO, out), 0) << console();
  ASSERT_EQ(HwlAm_Start(am), 0);
  ASSERT_EQ(HwlAp_Start(ap), 0) << console();
  ASSERT_EQ(HwlI2SO_StartStream(out), 0) << console();
  // No board time has been advanced since the start, so dropping earlier captures here lines the
  // first window up with frame 0 of the sine.
  chip::audio::clear_captures();

  // Level 1000 of 1150: 10 ms are 480 frames of the sine at 0.8695652.
  pc::advance(10 * kMs);
  EXPECT_TRUE(within_one(out1(), samples_of(quieter, 0, 480)));
  // The maximum level passes it unchanged; level 0 and the mute silence it.
  ASSERT_EQ(HwlAm_SetVolume(am, HWL_AM_STREAM_CHANNEL, 1150), 0);
  pc::advance(10 * kMs);
  // Compared exactly, since full level must not alter a sample. The second window starts at frame
  // 480.
  EXPECT_EQ(out1(), samples_of(sine, 480, 480));
  ASSERT_EQ(HwlAm_SetVolume(am, HWL_AM_STREAM_CHANNEL, 0), 0);
  pc::advance(10 * kMs);
  EXPECT_EQ(out1(), std::vector<int16_t>(960, 0));
  ASSERT_EQ(HwlAm_SetVolume(am, HWL_AM_STREAM_CHANNEL, 1150), 0);
  ASSERT_EQ(HwlAm_VolumeMute(am, HWL_AM_STREAM_CHANNEL, 1), 0);
  pc::advance(10 * kMs);
  EXPECT_EQ(out1(), std::vector<int16_t>(960, 0));
  ASSERT_EQ(HwlAm_VolumeMute(am, HWL_AM_STREAM_CHANNEL, 0), 0);
  pc::advance(10 * kMs);
  // Four windows have passed, so the sine continues at 4 * 480 = 1920. Silence and mute act on the
  // output only; the stream keeps being consumed meanwhile.
  EXPECT_EQ(out1(), samples_of(sine, 1920, 480));

  // The host pair from the stream interface's FIFO H sums in at its own
  // level: 575 of 1150 halves it.
  ASSERT_EQ(HwlAm_Stop(am, 0), 0);
  ASSERT_EQ(HwlAm_SetVolumeConfig(am, 1150, 10, 1148, HWL_AM_HOST_CHANNEL | HWL_AM_STREAM_CHANNEL), 0);
  ASSERT_EQ(HwlAm_SetVolume(am, HWL_AM_HOST_CHANNEL, 575), 0);
  FakeSi host_si = make_si(0);
  ASSERT_EQ(AmSetConnect(am, HWL_SI, &host_si, 1), 0);
  ASSERT_EQ(HwlAm_Start(am), 0);
  // Bit 30 is 27 + 3, the run bit of the FIFO with index 3 that is fed below.
  EXPECT_EQ(reg(0x240C) >> 30 & 1, 1u) << "FIFO H runs";
  chip::audio::attach_fifo(3, chip::audio::Node::kHost);
  const std::vector<int16_t> host(2 * 4800, 2000);
  // 4800 frames last 100 ms, far more than the 10 ms window needs, so the host side can't run dry.
  // The call returns the bytes accepted.
  ASSERT_EQ(chip::audio::supply_fifo(3, host.data(), 4 * 4800), 4u * 4800);
  chip::audio::clear_captures();
  pc::advance(10 * kMs);
  std::vector<int16_t> got = out1(), want = samples_of(sine, 2400, 480);
  ASSERT_EQ(got.size(), want.size());
  // 2000 * 575 / 1150 adds 1000 to each sample. Only the upper limit needs clamping, because the
  // addition is positive.
  for (size_t i = 0; i < want.size(); ++i) want[i] = static_cast<int16_t>(std::min(32767, want[i] + 1000));
  EXPECT_TRUE(within_one(got, want));
  ASSERT_EQ(HwlAm_Stop(am, 0), 0);
  ASSERT_EQ(AmSetConnect(am, HWL_SI, &host_si, 0), 0);
  // The host channel is dropped again so that the four-channel part hears the sine alone, still at
  // full level.
  ASSERT_EQ(HwlAm_SetVolumeConfig(am, 1150, 10, 1148, HWL_AM_STREAM_CHANNEL), 0);
  ASSERT_EQ(HwlAm_Start(am), 0);

  // Four channels: the processor reads frames of four samples and plays
  // their first pair.
  ASSERT_EQ(HwlI2SO_StopStream(out), 0);
  ASSERT_EQ(HwlAp_Stop(ap), 0);
  // The old ring holds 4-byte frames and can't serve four channels, so it is removed and a new one
  // is built.
  element_done(ap);
  ASSERT_EQ(Ap_SetChannelMode(0, HWL_AP_FOUR_CHANNEL), 0);
  std::vector<uint8_t> wide(2 * sine.size());
  for (size_t f = 0; f < sine.size() / 4; ++f) {
    std::memcpy(&wide[8 * f], &sine[4 * f], 4);
    // The second pair is filled with 0x7F7F, a loud value, so any leak into the output would break
    // the exact comparison. Frame f lies at byte 8 * f, with the sine in its first 4 bytes.
    std::memset(&wide[8 * f + 4], 0x7F, 4);
  }
  element_for(ap, wide);
  ASSERT_EQ(HwlAp_Start(ap), 0) << console();
  ASSERT_EQ(HwlI2SO_StartStream(out), 0);
  chip::audio::clear_captures();
  pc::advance(10 * kMs);
  // The new ring is read from its beginning, so the expected samples start at frame 0 again.
  EXPECT_EQ(out1(), samples_of(sine, 0, 480));
  ASSERT_EQ(HwlI2SO_StopStream(out), 0);
  ASSERT_EQ(HwlAp_Stop(ap), 0);
  element_done(ap);
  ASSERT_EQ(HwlAm_Stop(am, 0), 0);
  EXPECT_EQ(HwlAp_Close(ap), 0);
  EXPECT_EQ(HwlAm_Close(am), 0);
  EXPECT_EQ(HwlI2SO_Close(out), 0);
}

}  // namespace
