// The I2S outputs on the host board: port A shared by PRIMARY and TERTIARY,
// a sine through the DAC following the sampling frequency, the underflow
// notification, loopback into the I2S input, and the refusals.
#include "tvapp/chiplib/audio/i2so.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/audio/fw_audio.h"

namespace {

using chip::audio::Node;
using chip::audio::Output;
using namespace audiotest;

// The simulated clock counts nanoseconds, so 10 * kMs moves it by 10,000,000.
constexpr uint64_t kMs = 1000000;
constexpr uint32_t kFrame = 4;        // 16-bit stereo
constexpr uint32_t kDecoderFifo = 3;  // the output FIFO the tests feed the decoder's path from

uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }
bool bit(uint32_t offset, int b) { return (reg(offset) >> b) & 1u; }

// The calls of a step since the last clear, oldest first.
std::vector<steps::Entry> calls(const char* name) {
  // The journal is copied into a vector of its full capacity, which is then cut to the number of
  // entries it held.
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<steps::Entry> out;
  for (const steps::Entry& e : all) {
    if (std::strcmp(e.name, name) == 0) out.push_back(e);
  }
  return out;
}

// What the DAC-mute callback saw.
struct DacMutes {
  uint32_t calls = 0;
  uint32_t muted = 0;
  void* user = nullptr;
  HWL_HANDLE handle = nullptr;
};
// Needs no lock, unlike g_underflows: the callback runs inside I2SO_SetSamplingFreq, on the thread
// of the test that called it.
DacMutes g_mutes;
void on_dac_mute(void* user, HWL_HANDLE handle, uint32_t zero, uint32_t* muted) {
  ++g_mutes.calls;
  g_mutes.user = user;
  g_mutes.handle = handle;
  // 99 stands for wrong arguments, a non-zero third one or a null pointer. It is neither 0 nor 1,
  // so the tests' checks of `muted` fail on it.
  g_mutes.muted = zero == 0 && muted ? *muted : 99;
}

// What the underflow callback saw (on the interrupt queue's thread).
struct Underflows {
  std::mutex lock;
  // A flat list with four words to a callback: seen[0] to seen[3] are the first callback's, and 8
  // words are two callbacks.
  std::vector<uint32_t> seen;  // count, user value, status, count
};
Underflows g_underflows;
void on_underflow(HWL_HANDLE, uint32_t count, uint32_t user, uint32_t status, uint32_t count_again) {
  std::lock_guard<std::mutex> hold(g_underflows.lock);
  // All four words go in under one lock, so a reader sees whole callbacks and the size stays a
  // multiple of 4.
  g_underflows.seen.insert(g_underflows.seen.end(), {count, user, status, count_again});
}
// `n` counts words and not callbacks: 4 waits for the first one. The default argument is evaluated
// at the call, so a timeout is reported at the test's own line.
bool wait_underflows(size_t n, std::source_location where = std::source_location::current()) {
  // The lock is held just for the size, so the callback's thread can get in between two polls.
  const auto words = [] {
    std::lock_guard<std::mutex> hold(g_underflows.lock);
    return g_underflows.seen.size();
  };
  return vyrtest::wait_until([&] { return words() >= n; }, "the underflow callbacks",
                             [&] { return std::to_string(words() / 4) + " callbacks"; }, 0, where);
}

class I2so : public AudioBoard {
 protected:
  void SetUp() override {
    AudioBoard::SetUp();
    // Both collectors are globals and outlive a test; what an earlier one left would spoil the
    // counts.
    g_mutes = {};
    std::lock_guard<std::mutex> hold(g_underflows.lock);
    g_underflows.seen.clear();
  }
  void TearDown() override {
    // The buffers go back before the base class tears down.
    for (uint8_t* b : buffers_) VyrCore_VideoMemFree(0, b);
    AudioBoard::TearDown();
  }
  // EXPECT lets the function return its value; after a failed open the caller gets whatever the
  // call left in `h`.
  HWL_HANDLE open(uint32_t name, uint32_t sharing = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlI2SO_Open(&h, context_, name, sharing, existed), 0) << console();
    return h;
  }
  // Mode and configuration are both needed before a start. A failing ASSERT leaves this helper
  // only, and the test goes on with the handle as it is.
  static void configure(HWL_HANDLE h, uint32_t pins = 0) {
    const HwlI2SODeviceMode mode{HWL_STREAM_AUDIO_PCM, 1, 0};
    const HwlI2SODeviceConfig config{0, pins, 0, 0};
    ASSERT_EQ(HwlI2SO_SetMode(h, &mode), 0);
    ASSERT_EQ(HwlI2SO_SetConfig(h, &config), 0);
  }
  // A pointer into the live shared record, so a test sees each change at its next read.
  I2soSharedRecord* record(uint32_t name) { return I2so_SharedRecord(context_->frame, name); }
  // The decoder's path carries `bytes` from an output FIFO.
  static void feed_decoder(const std::vector<uint8_t>& bytes) {
    chip::audio::attach_fifo(kDecoderFifo, Node::kDecoder);
    // The FIFO must take every byte; a short supply would show later as missing frames.
    ASSERT_EQ(chip::audio::supply_fifo(kDecoderFifo, bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
  }
  // The frames I2S out 1 captured since the last clear.
  static std::vector<uint32_t> out1() {
    // Reading also clears the capture, so each call returns the frames since the one before. Two
    // calls without a clock advance between them would find nothing the second time.
    std::vector<uint32_t> frames(chip::audio::kCaptureFrames);
    frames.resize(chip::audio::captured(Output::kI2sOut1, frames.data(), chip::audio::kCaptureFrames));
    chip::audio::clear_captures();
    return frames;
  }
  // A stream element writing into one video-memory buffer, started.
  uint8_t* stream_element(uint32_t element, uint32_t bytes) {
    uint32_t channel = 1, offset = 0;
    auto* p = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3));
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    buffers_.push_back(p);
    // The pattern marks what the stream has not written; the loopback test looks for it right
    // behind the last frame.
    std::memset(p, 0xEE, bytes);
    VyrSiElementConfig c{};
    c.direction = 1;
    c.linked = VYR_SI_NO_LINK;
    c.burst_code = 4;
    // No count is passed with the list: the second entry, with zero bytes and -1 in its third
    // field, closes it.
    VyrSiBufferEntry list[2] = {{offset, bytes, 0, VYR_SI_MEM_BUS, 0, VYR_SI_NO_INT_POINT, 1}, {0, 0, -1, 0, 0, 0, 1}};
    EXPECT_EQ(VyrCore_StreamControlElementInitialize(0, element, &c, list), 0);
    EXPECT_EQ(VyrCore_StreamBufferValidate(0, element, 0), 0);
    EXPECT_EQ(VyrCore_StreamStart(0, element), 0);
    return p;
  }
  std::vector<uint8_t*> buffers_;
};

// The frames of a byte stream from frame `first` on.
std::vector<uint32_t> frames_of(const std::vector<uint8_t>& bytes, size_t first, size_t count) {
  std::vector<uint32_t> out(count);
  std::memcpy(out.data(), bytes.data() + first * kFrame, count * kFrame);
  return out;
}

// ---- Port A ------------------------------------------------------------------------------------------

TEST_F(I2so, PrimaryAndTertiaryShareThePortUntilTheLastOfThemStops) {
  // 9 is not an answer the call gives, so the 0 expected below shows that the open wrote the
  // variable.
  uint32_t existed = 9;
  HWL_HANDLE primary = open(HWL_I2SO_PRIMARY, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  EXPECT_EQ(chip::audio::writes_to(kI2soPortAReg), 1u) << "the port is initialised by the first of the two";
  HWL_HANDLE tertiary = open(HWL_I2SO_TERTIARY);
  // The count is still 1, which means the second open did not touch the port register that its
  // partner may be using.
  EXPECT_EQ(chip::audio::writes_to(kI2soPortAReg), 1u) << "and not again by its partner";
  configure(primary);
  configure(tertiary);
  ASSERT_EQ(HwlI2SO_SetI2SOutputMode(tertiary, HWL_I2SO_USE_I2SO), 0) << "it has no DAC";
  ASSERT_EQ(HwlI2SO_StartStream(primary), 0);
  ASSERT_EQ(HwlI2SO_StartStream(tertiary), 0);
  EXPECT_TRUE(bit(kI2soPortAReg, 0));
  EXPECT_TRUE(bit(kI2soDacCommonReg, 4)) << "the tertiary serializer is on";

  // PRIMARY goes; the port stays enabled for TERTIARY.
  ASSERT_EQ(HwlI2SO_StopStream(primary), 0);
  // The enable bit belongs to the port and not to one output: it stays while TERTIARY streams,
  // through PRIMARY's stop and close.
  EXPECT_TRUE(bit(kI2soPortAReg, 0));
  // Emptied here so that the one power call found below can come from the close alone.
  steps::clear();
  ASSERT_EQ(HwlI2SO_Close(primary), 0);
  EXPECT_TRUE(bit(kI2soPortAReg, 0));
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->name, 0u);
  const auto power = calls("VyrCore_PmSetBlockPower");
  ASSERT_EQ(power.size(), 1u);
  EXPECT_EQ(power[0].words[1], 1u);
  EXPECT_EQ(power[0].words[2], kI2soPowerMaskPortA);
  ASSERT_EQ(HwlI2SO_StopStream(tertiary), 0);
  EXPECT_FALSE(bit(kI2soPortAReg, 0)) << "the last of the two to stop disables the port";

  // TERTIARY's close frees its record: after an exclusive open and its
  // close, the output opens again.
  ASSERT_EQ(HwlI2SO_Close(tertiary), 0);
  EXPECT_EQ(record(HWL_I2SO_TERTIARY)->name, 0u);
  EXPECT_EQ(record(HWL_I2SO_TERTIARY)->open_count, 0u);
  HWL_HANDLE exclusive = open(HWL_I2SO_TERTIARY, HWL_MODE_EXCLUSIVE);
  // A non-null start value, so that the nullptr expected below proves the refused open cleared it.
  HWL_HANDLE refused = reinterpret_cast<HWL_HANDLE>(1);
  EXPECT_EQ(HwlI2SO_Open(&refused, context_, HWL_I2SO_TERTIARY, HWL_MODE_SHARED, nullptr), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(refused, nullptr);
  ASSERT_EQ(HwlI2SO_Close(exclusive), 0);
  existed = 9;
  HWL_HANDLE again = open(HWL_I2SO_TERTIARY, HWL_MODE_SHARED, &existed);
  // 0 again: the exclusive open left no record behind that a shared one would join.
  EXPECT_EQ(existed, 0u);
  ASSERT_EQ(HwlI2SO_Close(again), 0);
  EXPECT_EQ(I2so_ProcessArea(context_)->mutex, 0u) << "the component mutex goes with the process's last close";
}

// ---- The DAC and the sampling frequency ----------------------------------------------------------------

TEST_F(I2so, ASineThroughTheDacFollowsTheSamplingFrequency) {
  const std::vector<uint8_t> sine = sox_sine(0.2);
  // 0.2 s at 48 kHz are 9600 frames of 4 bytes, far more than the steps below play.
  ASSERT_EQ(sine.size(), 9600u * kFrame) << "sox made no sine";
  HWL_HANDLE h = open(HWL_I2SO_PRIMARY);
  configure(h);
  int user = 0;
  // The address of `user` is all that matters; it comes back in g_mutes.user.
  ASSERT_EQ(HwlI2SO_DacMuteNotify(h, on_dac_mute, &user, 0), 0);
  feed_decoder(sine);
  ASSERT_EQ(HwlI2SO_StartStream(h), 0);

  // 48 kHz: 10 ms are 480 frames of the sine.
  pc::advance(10 * kMs);
  EXPECT_EQ(out1(), frames_of(sine, 0, 480));

  // A rate the DACs cannot play mutes them: zeros, one notification.
  clear_console();
  // The unplayable code is 7, as the console line checked further down shows.
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFsOther), 0);
  EXPECT_TRUE(printed("Internal DAC Muted. Sampling Frequency Not Supported!!\r\n"));
  EXPECT_EQ(g_mutes.calls, 1u);
  EXPECT_EQ(g_mutes.muted, 1u);
  EXPECT_EQ(g_mutes.user, &user);
  EXPECT_EQ(g_mutes.handle, h);
  pc::advance(10 * kMs);
  // Muted, the output still runs at 48 kHz and takes frames 480 to 959 from the FIFO while zeros
  // come out. That is why the sine goes on at frame 960 later.
  EXPECT_EQ(out1(), std::vector<uint32_t>(480, 0));
  clear_console();
  // The same rate a second time: the console was cleared, so a repeated mute would show both there
  // and in the callback count.
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFsOther), 0);
  EXPECT_TRUE(printed("New sampling frequency set is 7\r\n"));
  // The common start of both messages, so neither a mute nor an un-mute may have been printed.
  EXPECT_FALSE(printed("Internal DAC"));
  EXPECT_EQ(g_mutes.calls, 1u);

  // 44.1 kHz plays again: the sine goes on where it was, 441 frames in 10 ms.
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFs44100), 0);
  EXPECT_TRUE(printed("Internal DAC Un-Muted. Sampling Frequency Supported!!\r\n"));
  EXPECT_EQ(g_mutes.calls, 2u);
  EXPECT_EQ(g_mutes.muted, 0u);
  pc::advance(10 * kMs);
  // 480 heard and 480 muted frames came before, hence 960. This step uses 441, so the next one
  // starts at 1401.
  EXPECT_EQ(out1(), frames_of(sine, 960, 441));

  // Driving the external pins, nothing mutes; back on the DAC the stored
  // rate is programmed again.
  ASSERT_EQ(HwlI2SO_SetI2SOutputMode(h, HWL_I2SO_USE_I2SO), 0);
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFsOther), 0);
  EXPECT_EQ(g_mutes.calls, 2u);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->dac_muted, 0u);
  // Bit 0 is the DAC's mute bit; it stays clear although the rate is stored as unplayable.
  EXPECT_FALSE(bit(kI2soDacAReg, 0));
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->fs_code, kI2soFsOther);
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFs48000), 0);
  ASSERT_EQ(HwlI2SO_SetI2SOutputMode(h, HWL_I2SO_USE_DAC), 0);
  // Code 1 in bits 21-23 is 48 kHz.
  EXPECT_EQ((reg(kI2soDacAReg) >> 21) & 7u, 1u);
  pc::advance(10 * kMs);
  // The clock stood still through the mode changes, so no frame was lost: 960 + 441 = 1401.
  EXPECT_EQ(out1(), frames_of(sine, 1401, 480));

  ASSERT_EQ(HwlI2SO_StopStream(h), 0);
  ASSERT_EQ(HwlI2SO_Close(h), 0);
}

TEST_F(I2so, TheRevisedChipPlays32kHzWithItsOwnCoefficients) {
  HWL_HANDLE h = open(HWL_I2SO_PRIMARY);
  configure(h);
  // The revision is poked into the chip model, keeping the register's other bits. The rate step
  // reads it anew at each call, so it can change in mid-test.
  chip::reg_poke(kI2soRoutingReg, reg(kI2soRoutingReg) | 0x10000000u);
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFs32000), 0);
  EXPECT_EQ(reg(kI2soDacAReg + 8), 0xDFFFF000u);
  EXPECT_EQ(reg(kI2soDacAReg + 0xC), 0x49B77A31u);
  EXPECT_EQ(reg(kI2soDacAReg + 0x10), 0x3E000036u);
  // Code 3 with bit 11 is the revised chip's 32 kHz; the plain chip uses code 2.
  EXPECT_EQ((reg(kI2soDacAReg) >> 21) & 7u, 3u);
  EXPECT_TRUE(bit(kI2soDacAReg, 11));
  EXPECT_EQ(reg(kI2soDacAReg + 4) & 0x1Fu, 0x10u);
  // The configuration's clock programming knows one 32 kHz code only.
  const HwlI2SODeviceConfig config{0, 0, 0, 0};
  // The configuration keeps the stored 32 kHz but composes the control word anew, so the field
  // goes from 3 to 2 although the chip is still the revised one.
  ASSERT_EQ(HwlI2SO_SetConfig(h, &config), 0);
  EXPECT_EQ((reg(kI2soDacAReg) >> 21) & 7u, 2u);
  // The plain chip clears the coefficients.
  chip::reg_poke(kI2soRoutingReg, reg(kI2soRoutingReg) & 0x0FFFFFFFu);
  ASSERT_EQ(I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFs32000), 0);
  EXPECT_EQ(reg(kI2soDacAReg + 8), 0u);
  EXPECT_EQ(reg(kI2soDacAReg + 4) & 0x1Fu, 0x4u);
  ASSERT_EQ(HwlI2SO_Close(h), 0);
}

// The audio clock container and the decoders report the rate from their own
// threads: the call waits for the component mutex that SetConfig and the
// other entries hold while they program the same DAC registers.
TEST_F(I2so, TheSamplingFrequencyWaitsForTheComponentMutex) {
  HWL_HANDLE h = open(HWL_I2SO_PRIMARY);
  configure(h);
  I2soProcessArea* area = I2so_ProcessArea(context_);
  // The open has made the mutex already; the guard below has to hold that very one, or the other
  // thread would not wait for it.
  ASSERT_NE(area->mutex, 0u);
  VyrCoreMutexGuard held(VyrCore_MutexMadeOnce(&area->mutex, I2soMutexKey(0)));
  ASSERT_TRUE(held.held());
  std::atomic<int> result{-1};
  std::thread reporter([&] { result = I2SO_SetSamplingFreq(context_, HWL_I2SO_PRIMARY, kI2soFsOther); });
  // Mutex values start at 1, with 0 for none, so the table index is one less.
  const lld_wait_q& queue = lld_sem_table()[area->mutex - 1].wq;
  // Waiting for a sleeper proves that the call has reached the mutex; an unchanged result alone
  // could mean the thread had not started. EXPECT is used because an ASSERT would return with the
  // thread still joinable, and its destructor would end the process.
  EXPECT_TRUE(vyrtest::wait_until([&] { return queue.sleepers == 1; }, "the call asleep on the component mutex"));
  EXPECT_EQ(result.load(), -1);
  // The rate is stored under the mutex as well, so the record still holds 48 kHz while the call
  // sleeps.
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->fs_code, kI2soFs48000);
  // Must come before the join, which would otherwise wait for a thread that waits for this mutex.
  held.release();
  reporter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->fs_code, kI2soFsOther);
  EXPECT_TRUE(bit(kI2soDacAReg, 0)) << "muted once it ran";
  ASSERT_EQ(HwlI2SO_Close(h), 0);
}

// ---- Underflow -------------------------------------------------------------------------------------------

TEST_F(I2so, AnUnderflowOfTheOutputsFifoReachesItsSubscriber) {
  HWL_HANDLE h = open(HWL_I2SO_PRIMARY);
  configure(h);
  // The FIFO service gives the output FIFO 3's interrupt.
  const uint32_t fifo = 3;
  // Scripts the call's output argument: the subscription below receives 3 as its FIFO index.
  steps::output("FwAfo_AcquireFifoInt", 3, &fifo, sizeof fifo);
  ASSERT_EQ(HwlI2SO_UnderflowNotify(h, on_underflow, 55), 0);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->fifo_index, 3u);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->notify_enabled, 1u);
  const auto acquired = calls("FwAfo_AcquireFifoInt");
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].words[1], static_cast<uint32_t>(HWL_I2SO));
  EXPECT_EQ(acquired[0].words[2], HWL_I2SO_PRIMARY);

  // Injected with FIFO 0's bit too: taken as FIFO 3.
  chip::intc::set_status(kI2soFifoStatusReg, 0x18);
  ASSERT_TRUE(wait_underflows(4));
  {
    std::lock_guard<std::mutex> hold(g_underflows.lock);
    EXPECT_EQ(g_underflows.seen[1], 55u);
    EXPECT_EQ(g_underflows.seen[2] & 0x08, 0x08u);
    // The count is passed twice, as the first and the last word of a callback.
    EXPECT_EQ(g_underflows.seen[0], g_underflows.seen[3]);
    EXPECT_EQ(record(HWL_I2SO_PRIMARY)->irq_count, g_underflows.seen[0]);
  }
  // Called directly with a count of 9: the record takes over the count it is given and does not
  // add to its own.
  I2SO_UnderflowCallback(h, 0, kI2soFifoStatusReg, 0x18, 9);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->irq_count, 9u);
  // Each row departs from the accepted call in one point: the block, the register, or a status
  // without bit 3. Had one been accepted, its count of 1 would have replaced the 9.
  for (const auto& other : {std::array<uint32_t, 3>{1, kI2soFifoStatusReg, 0x08},
                            {0, 0x2418, 0x08},
                            {0, kI2soFifoStatusReg, 0x10},
                            {0, kI2soFifoStatusReg, 0x04}}) {
    I2SO_UnderflowCallback(h, other[0], other[1], other[2], 1);
  }
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->irq_count, 9u) << "another block, register or FIFO is not the output's";
  ASSERT_EQ(HwlI2SO_ResetIRQCounter(h), 0);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->irq_count, 0u);

  // Another process cannot subscribe while this one holds it.
  const int status = run_in_process(
      [](HwlProcessContext* c, void*) -> int {
        HWL_HANDLE mine = nullptr;
        if (HwlI2SO_Open(&mine, c, HWL_I2SO_PRIMARY, HWL_MODE_SHARED, nullptr) != 0) return 1;
        if (HwlI2SO_UnderflowNotify(mine, on_underflow, 1) != HWL_I2SO_ERROR_MULTIPLE_PROCESSES) return 2;
        return HwlI2SO_Close(mine) == 0 ? 0 : 3;
      },
      nullptr);
  EXPECT_EQ(status, 0);

  // The FIFO runs dry while the output streams: the audio block raises it.
  // The start keeps the interrupt the output holds: the FIFO service would
  // answer a second request as taken, with no index.
  const uint32_t none = kI2soNoFifo;
  steps::output("FwAfo_AcquireFifoInt", 3, &none, sizeof none);
  steps::answer("FwAfo_AcquireFifoInt", HWL_ERROR_FIFO_INT_TAKEN);
  feed_decoder(std::vector<uint8_t>(100 * kFrame, 0x11));
  ASSERT_EQ(HwlI2SO_StartStream(h), 0);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->fifo_index, 3u);
  // Still the one request made by the subscription; a second one would have met the scripted
  // refusal.
  EXPECT_EQ(steps::count("FwAfo_AcquireFifoInt"), 1u);
  pc::advance(1 * kMs);
  // A null buffer of size 0 asks for the number of captured frames without copying or clearing
  // them. 1 ms at 48 kHz is 48 frames.
  EXPECT_EQ(chip::audio::captured(Output::kI2sOut1, nullptr, 0), 48u);
  pc::advance(2 * kMs);
  ASSERT_TRUE(wait_underflows(8)) << "the empty FIFO's bit raises the interrupt";
  // 3 ms would be 144 frames, but the FIFO held 100: the capture stops there, with no repeated or
  // zero frames added.
  EXPECT_EQ(chip::audio::captured(Output::kI2sOut1, nullptr, 0), 100u);

  steps::clear();
  ASSERT_EQ(HwlI2SO_StopStream(h), 0);
  const auto released = calls("FwAfo_ReleaseFifoInt");
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].words[3], 3u);
  // The stop gives the FIFO interrupt back and forgets its index, so a stale 3 cannot match a
  // later status.
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->fifo_index, kI2soNoFifo);
  ASSERT_EQ(HwlI2SO_Close(h), 0);
}

// ---- Loopback ----------------------------------------------------------------------------------------------

TEST_F(I2so, PrimaryLoopedBackArrivesWholeInTheInputsStreamBuffer) {
  constexpr uint32_t kElement = 20;
  // 0.01 s at 48 kHz are 480 frames, 1920 bytes. The stream buffer is much larger, so surplus data
  // would land in it and be seen.
  constexpr uint32_t kBytes = 480 * kFrame;
  const std::vector<uint8_t> sine = sox_sine(0.01);
  ASSERT_EQ(sine.size(), kBytes);
  uint8_t* buffer = stream_element(kElement, 32768);
  ASSERT_TRUE(buffer);
  FakeSi si = make_si(kElement);
  HWL_HANDLE input = nullptr;
  ASSERT_EQ(HwlI2SI_Open(&input, context_, HWL_I2SI_0, HWL_MODE_SHARED, nullptr), 0);
  const HwlI2SIMode mode{1, 2, 0, 0};
  ASSERT_EQ(HwlI2SI_SetMode(input, &mode), 0);
  ASSERT_EQ(HwlI2SI_Connect(input, HWL_SI, &si), 0);

  HWL_HANDLE out = open(HWL_I2SO_PRIMARY);
  configure(out);
  // The input is refused under the wrong type, and the valid connection right after it shows that
  // the attempt left nothing behind.
  EXPECT_EQ(HwlI2SO_Connect(out, HWL_SI, input), HWL_ERROR_INVALID_TYPE);
  ASSERT_EQ(HwlI2SO_Connect(out, HWL_I2SI, input), 0);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->connected, 1u);
  EXPECT_EQ(chip::audio::feeder(Node::kReceiver), Node::kI2sOut1);
  // The input starts before the output, so that it is listening when frame 0 is sent; the
  // comparison below begins at that frame.
  ASSERT_EQ(HwlI2SI_StartStream(input), 0);
  feed_decoder(sine);
  ASSERT_EQ(HwlI2SO_StartStream(out), 0);
  // Twice the length of the sine, which gives the last frames time to arrive.
  pc::advance(20 * kMs);
  EXPECT_EQ(std::memcmp(buffer, sine.data(), kBytes), 0);
  EXPECT_EQ(buffer[kBytes], 0xEE) << "nothing beyond what the output sent";

  ASSERT_EQ(HwlI2SO_StopStream(out), 0);
  // A refused disconnect must leave the link in place, or the valid one that follows would fail.
  EXPECT_EQ(HwlI2SO_Disconnect(out, HWL_I2SI, &si), HWL_ERROR_INVALID_HANDLE) << "not the connected input";
  ASSERT_EQ(HwlI2SO_Disconnect(out, HWL_I2SI, input), 0);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->connected, 0u);
  ASSERT_EQ(HwlI2SO_Close(out), 0);
  ASSERT_EQ(HwlI2SI_StopStream(input), 0);
  ASSERT_EQ(HwlI2SI_Disconnect(input, HWL_SI, &si), 0);
  ASSERT_EQ(HwlI2SI_Close(input), 0);
  // The element is taken down before TearDown frees the buffer it writes into.
  VyrCore_StreamElementCleanup(0, kElement);
}

// ---- Power -------------------------------------------------------------------------------------------

TEST_F(I2so, PowerManagementTakesTheBlockDownAndItsStateGuardsTheStart) {
  HWL_HANDLE h = open(HWL_I2SO_SECONDARY);
  // `pins` 1 puts the SECONDARY output on DAC B; its power mask and port are those of port B.
  configure(h, 1);
  const HwlComponentInterface* pm = Hwl_GetComponentInterface(HWL_I2SO);
  ASSERT_TRUE(pm && pm->notifier && pm->name_query);
  uint32_t name = 0;
  ASSERT_EQ(pm->name_query(h, &name), 0);
  EXPECT_EQ(name, HWL_I2SO_SECONDARY);
  // The open may have switched power too; from here on the journal holds the suspends alone.
  steps::clear();
  ASSERT_EQ(pm->notifier(h, 1), 0);
  ASSERT_EQ(pm->notifier(h, 1), 0);
  auto power = calls("VyrCore_PmSetBlockPower");
  ASSERT_EQ(power.size(), 1u) << "a second suspend changes nothing";
  EXPECT_EQ(power[0].words[1], 1u);
  EXPECT_EQ(power[0].words[2], kI2soPowerMaskPortB);
  // Suspended, the output refuses to start although its mode and configuration are set.
  EXPECT_EQ(HwlI2SO_StartStream(h), HWL_ERROR_POWER_STANDBY);
  ASSERT_EQ(pm->notifier(h, 2), 0);
  ASSERT_EQ(HwlI2SO_StartStream(h), 0);
  EXPECT_TRUE(bit(kI2soPortBReg, 0));

  // Standby cannot be entered while streaming; on again after the stop.
  EXPECT_EQ(HwlI2SO_SetPowerState(h, 1), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(HwlI2SO_Close(h), HWL_ERROR_STILL_STREAMING);
  ASSERT_EQ(HwlI2SO_StopStream(h), 0);
  ASSERT_EQ(HwlI2SO_SetPowerState(h, 1), 0);
  for (int b : {0, 11, 13, 12}) EXPECT_FALSE(bit(kI2soPortBReg, b)) << b;
  EXPECT_FALSE(bit(kI2soPinPowerReg, 23));
  ASSERT_EQ(HwlI2SO_SetPowerState(h, 2), 0);
  // Bit 0, the port's enable, is not among them: power returns, but the stream stays stopped until
  // it is started.
  for (int b : {11, 13, 12}) EXPECT_TRUE(bit(kI2soPortBReg, b)) << b;
  uint32_t state = 0;
  ASSERT_EQ(HwlI2SO_GetPowerState(h, &state), 0);
  EXPECT_EQ(state, 2u);
  EXPECT_EQ(HwlI2SO_SetPowerState(h, 3), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlI2SO_Close(h), 0);
}

// ---- Refusals ----------------------------------------------------------------------------------------------

TEST_F(I2so, RefusalsAnswerTheirCodesAndChangeNothing) {
  HWL_HANDLE tertiary = open(HWL_I2SO_TERTIARY);
  HWL_HANDLE primary = open(HWL_I2SO_PRIMARY);
  const char* const pins_message = "HwlI2SO_SetConfig: Incompatible Pins config for Tertiary\n";
  const char* const burst_message = "HwlI2SO_SetConfig: Incompatible Serial Burst setting\n";
  const struct {
    HwlI2SODeviceConfig config;
    const char* message;
    const char* not_message;
  } tertiary_configs[] = {
      {{0, 1, 0, 0}, pins_message, burst_message},
      {{0, 1, 0, 1}, burst_message, pins_message},  // the serial burst is refused first
  };
  for (const auto& c : tertiary_configs) {
    // Cleared for each row, or the message of the first would count as printed in the second.
    clear_console();
    EXPECT_EQ(HwlI2SO_SetConfig(tertiary, &c.config), HWL_ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(printed(c.message)) << c.message;
    EXPECT_FALSE(printed(c.not_message)) << c.message;
  }
  // A refused configuration must not mark the record as configured, or a start could go ahead with
  // it.
  EXPECT_EQ(record(HWL_I2SO_TERTIARY)->configured, 0u);
  HWL_HANDLE secondary = open(HWL_I2SO_SECONDARY);
  clear_console();
  const HwlI2SODeviceConfig burst{0, 1, 0, 1};
  EXPECT_EQ(HwlI2SO_SetConfig(secondary, &burst), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(console(), "") << "refused without a message";

  // Start before mode or configuration.
  EXPECT_EQ(HwlI2SO_StartStream(primary), HWL_I2SO_ERROR_MODE_NOT_SET);
  const HwlI2SODeviceMode mode{HWL_STREAM_AUDIO_PCM, 1, 0};
  ASSERT_EQ(HwlI2SO_SetMode(primary, &mode), 0);
  EXPECT_EQ(HwlI2SO_StartStream(primary), HWL_I2SO_ERROR_NOT_CONFIGURED);
  EXPECT_EQ(record(HWL_I2SO_PRIMARY)->streaming, 0u);

  // The CRC unit's bit count, the DAC-mute notification's reserved word and
  // the PLL mode.
  EXPECT_EQ(HwlI2SO_CRCCollectionSetBitCount(primary, 0), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HwlI2SO_CRCCollectionSetBitCount(primary, 4096), 0);
  EXPECT_EQ(reg(kI2soCrcAReg + 4), 4096u);
  EXPECT_EQ(HwlI2SO_DacMuteNotify(primary, on_dac_mute, nullptr, 1), HWL_ERROR_INVALID_PARAMETER);
  // The reserved word is tested before the handle: with both wrong the parameter error wins, and
  // with a zero word the handle error appears.
  EXPECT_EQ(HwlI2SO_DacMuteNotify(nullptr, on_dac_mute, nullptr, 1), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HwlI2SO_DacMuteNotify(nullptr, on_dac_mute, nullptr, 0), HWL_ERROR_INVALID_HANDLE);
  // Taken before the refused mode, so that the comparison shows the control register was not
  // written.
  const uint32_t control = reg(kI2soDacAReg);
  EXPECT_EQ(HwlI2SO_SetADACPLLMode(primary, 3), HWL_I2SO_ERROR_DAC);
  EXPECT_EQ(reg(kI2soDacAReg), control);
  EXPECT_EQ(HwlI2SO_SetADACPLLMode(tertiary, 1), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlI2SO_SetI2SOutputMode(tertiary, HWL_I2SO_USE_DAC), HWL_ERROR_NOT_SUPPORTED);

  // A handle of another component, or none.
  uint32_t words[10] = {};
  // A non-null pointer whose words do not carry the component's type word, so the handle check has
  // to look past the null test.
  EXPECT_EQ(HwlI2SO_StartStream(words), HWL_ERROR_INVALID_HANDLE);
  uint32_t name = 0;
  EXPECT_EQ(I2SO_GetInstanceName(primary, nullptr), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(I2SO_GetInstanceName(tertiary, &name), 0);
  EXPECT_EQ(name, HWL_I2SO_TERTIARY);
  for (HWL_HANDLE h : {primary, secondary, tertiary}) ASSERT_EQ(HwlI2SO_Close(h), 0);
}

}  // namespace
