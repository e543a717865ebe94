// The audio clock container and the audio FIFO arbiter on a host machine
// with hwaccess loaded and the chip open in this process, on the manual
// clock (sleeps move it on): the container's sampling frequencies, its
// single opening and the kernel's clean-up of a process that died with it
// open, the audio PLLs read back from the PLL model, FIFO and A2D ownership
// across two real processes, FIFO interrupt owners, flushes and drains. The
// I2S input's instance name is a scripted stand-in (link-time wrapping).
#include "tvapp/chiplib/audio/fw_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

// The I2S input's name query: answers through the journal of empty steps,
// so that a test scripts the name.
VYR_STANDIN(int, I2SI_GetInstanceName, (void* handle, uint32_t* name)) {
  if (name) *name = 0;
  return steps::step("I2SI_GetInstanceName", handle, name);
}
// The I2S outputs' tests hold what the sampling frequency does to them; here
// the journal records what the container tells them.
VYR_STANDIN(int, I2SO_SetSamplingFreq, (HwlProcessContext* context, uint32_t output, uint32_t code)) {
  return steps::step("I2SO_SetSamplingFreq", context, output, code);
}

namespace {

void board_sleep(uint32_t us) {
  if (pc::is_manual()) pc::advance(uint64_t{us} * 1000);
}

using vyrtest::eventually;

uint32_t frame_word(HwlProcessContext* ctx, uint32_t offset) {
  return *reinterpret_cast<volatile uint32_t*>(reinterpret_cast<uint8_t*>(ctx->frame) + offset);
}

// A process of its own on the board: forgets what it inherited and opens
// chip 0.
HwlProcessContext* open_as_child() { return chiptest::open_chip_as_own_process(); }

// The PLL service's reading of a PLL: {tuned frequency, divider base}.
struct PllReading {
  uint32_t hz;
  uint64_t base;
};
PllReading read_pll(uint32_t pll, uint32_t tap, uint32_t reference) {
  uint32_t desc[53] = {}, req[20] = {}, st[29] = {};
  req[0] = reference;
  req[1] = pll;
  req[5] = tap;
  req[10] = 1;  // read the hardware
  EXPECT_EQ(VyrCore_PllGet(0, desc, req, st), 0);
  return {st[2], uint64_t{st[2]} * (st[12] ? st[12] : 1)};
}
uint32_t divider(uint32_t tap) {
  uint32_t v = 0;
  EXPECT_EQ(VyrCore_PllGetPostDivider(0, tap, &v), 0);
  return v;
}

class FwAudio : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), board_sleep, &console_));
    ASSERT_EQ(Hwl_SetDebugLevel(context_, HWL_FRAMEWORK, 6, 0), 0);
    steps::clear();
  }
  void TearDown() override { end_board(); }
  FwAudioShared* shared() { return FwAudio_Shared(context_->frame); }

  ostest::ConsoleCapture console_;
};

// ---- The first open of the chip ----

TEST_F(FwAudio, TheFirstOpenSetsTheFifoAndClockDefaults) {
  for (uint32_t t = 0; t < kAfoFifos; ++t) {
    EXPECT_EQ(shared()->selectors[t], kAfoNoSelector);
    EXPECT_EQ(shared()->owners[t].kind, 0u);
    EXPECT_EQ(shared()->int_owners[t].sub, 0xFFFFFFFFu);
    EXPECT_EQ(chip::reg_peek(kAfoWindowReg + 4 * t) & 0x3FFFFu, 2u << 16 | (64 * t) << 8 | (64 * t + 63)) << t;
  }
  EXPECT_EQ(chip::reg_peek(0x0242C) & (0xFFu << 18), 0u);
  // 48 kHz at 256 fs on the internal clock.
  EXPECT_EQ(shared()->clock.mode, 1u);
  EXPECT_EQ(shared()->clock.code, 1u);
  EXPECT_EQ(shared()->oversampling, 256u);
  EXPECT_EQ(VyrCore_ReadPllReg(0, 44), 0x00198008u);
  EXPECT_EQ(chip::reg_peek(kAfoClockConfigReg) >> 28, 0u);
  EXPECT_EQ(chip::reg_peek(kAfoFsControlReg) & 0x1F000u, 0x1F000u);
  EXPECT_TRUE(chip::reg_peek(0x25C4) & 0x10000000u);
  EXPECT_EQ(chip::reg_peek(0x0B98) & 0x78u, 0x70u);
  EXPECT_EQ(read_pll(3, 8, VyrCore_GetXtalFreq()).hz, 27000000u);
  EXPECT_NEAR(read_pll(4, 9, 27000000).hz, 48000.0 * 3072, 48000.0 * 3072 * 50e-6);
}

// ---- The container ----

int open_container_and_die(void*) {
  HwlProcessContext* ctx = open_as_child();
  if (!ctx) return 10;
  HWL_HANDLE h = nullptr;
  if (Hwl_AudioContainerOpen(ctx, kHwlAudioContainerPrimary, &h, 0, 256) != 0) return 11;
  _exit(0);  // dies with the container open
}

// Another process's view of the open container is not its handle.
int close_the_others_container(void*) {
  HwlProcessContext* ctx = open_as_child();
  if (!ctx) return 10;
  HwlAudioContainer* c = FwAudio_Container(ctx->frame, 0);
  if (c->number != 1) return 11;
  if (Hwl_AudioContainerClose(c) != 3) return 12;
  if (Hwl_AudioContainerSetFs(c, 48000, 0) != 3) return 13;
  if (c->number != 1) return 14;
  return HwlClose(ctx) == 0 ? 0 : 15;
}

TEST_F(FwAudio, ContainerOpensOnceAndIsFreedWhenItsProcessDies) {
  HWL_HANDLE h = nullptr;
  EXPECT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, nullptr, 0, 256), 1);
  EXPECT_EQ(Hwl_AudioContainerOpen(context_, 0x10002, &h, 0, 256), 21);
  EXPECT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, &h, 0, 512), 7);
  ASSERT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, &h, 0, -1), 0);
  EXPECT_EQ(frame_word(context_, 0x2EB98), 1u);
  EXPECT_EQ(static_cast<HwlAudioContainer*>(h)->oversampling, 256u);
  HWL_HANDLE second = nullptr;
  EXPECT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, &second, 0, 256), 24);

  EXPECT_EQ(Hwl_AudioContainerSetFs(h, 88200, 0), 7) << "88.2 kHz is not in the table";
  Hwl_AudioContainerSetFs(h, 88020, 0);
  EXPECT_EQ(static_cast<HwlAudioContainer*>(h)->fs_code, 20u);
  EXPECT_EQ(Hwl_AudioContainerSetFs(nullptr, 48000, 0), 3);
  EXPECT_EQ(vyrtest::run_in_child(close_the_others_container, nullptr), 0);

  ASSERT_EQ(Hwl_AudioContainerClose(h), 0);
  EXPECT_EQ(frame_word(context_, 0x2EB98), 0u);
  EXPECT_EQ(Hwl_AudioContainerClose(h), 3) << "closed";

  // A process that dies with it open: the kernel's clean-up clears its
  // number word, and the next open succeeds.
  EXPECT_EQ(vyrtest::run_in_child(open_container_and_die, nullptr), 0);
  ASSERT_TRUE(eventually([&] { return frame_word(context_, 0x2EB98) == 0; })) << "freed by the clean-up";
  EXPECT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, &h, 0, 256), 0);
}

TEST_F(FwAudio, SetFsProgramsTheAudioPllsFromTheBoardsCrystal) {
  HWL_HANDLE h = nullptr;
  ASSERT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, &h, 0, 256), 0);
  ASSERT_EQ(Hwl_AudioContainerBind(h, 0, 0), 0);
  steps::clear();
  for (uint32_t tap : {10u, 11u, 12u, 13u, 14u, 15u, 16u, 18u}) ASSERT_EQ(VyrCore_PllSetPostDivider(0, tap, 3), 0);
  ASSERT_EQ(Hwl_AudioContainerSetFs(h, 48000, 0), 0) << console_.text();

  // PLL 3: 27 MHz from the crystal the kernel reports; PLL 4: 48 kHz x 3072
  // from it, as close as its dividers come (54.1 MHz would put it 0.19 %
  // low).
  ASSERT_EQ(VyrCore_GetXtalFreq(), 54000000u);
  const PllReading system = read_pll(3, 8, VyrCore_GetXtalFreq());
  EXPECT_EQ(system.hz, 27000000u);
  const PllReading audio = read_pll(4, 9, system.hz);
  EXPECT_NEAR(audio.hz, 48000.0 * 3072, 48000.0 * 3072 * 50e-6);
  for (uint32_t tap : {10u, 11u, 12u, 13u, 14u, 15u}) EXPECT_EQ(divider(tap), 1u) << tap;
  EXPECT_EQ(divider(18), audio.base / (48000 * 1024));
  EXPECT_EQ(divider(16), audio.base / (48000 * 256));
  EXPECT_EQ(divider(19), 2u);
  EXPECT_EQ(divider(21), 2u);
  EXPECT_EQ(divider(20), 4u);
  EXPECT_EQ(divider(22), 64u);
  EXPECT_EQ((chip::reg_peek(kAfoFsControlReg) >> 12) & 0x1Fu, 1u);
  EXPECT_EQ((chip::reg_peek(kAfoFsControlReg) >> 7) & 7u, 4u) << "the audio PLL source, locked";
  EXPECT_EQ(shared()->clock.code, 1u);
  // The I2S outputs 1 to 3 are told 48 kHz (code 6).
  steps::Entry e[8];
  const size_t n = steps::entries(e, 8);
  uint32_t outputs = 0;
  for (size_t i = 0; i < n; ++i) {
    if (std::string(e[i].name) != "I2SO_SetSamplingFreq") continue;
    EXPECT_EQ(e[i].words[2], 6u);
    outputs |= 1u << e[i].words[1];
  }
  EXPECT_EQ(outputs, 0xEu);
}

TEST_F(FwAudio, BindingAnI2sInputChecksItsName) {
  HWL_HANDLE h = nullptr;
  ASSERT_EQ(Hwl_AudioContainerOpen(context_, kHwlAudioContainerPrimary, &h, 0, 256), 0);
  uint32_t source_record = 0;
  const uint32_t two = 2, one = 1;
  steps::output("I2SI_GetInstanceName", 1, &two, sizeof two);
  EXPECT_EQ(Hwl_AudioContainerBindEx1(h, kAudioKindI2si, 0, 1, &source_record), 8);
  EXPECT_EQ(Hwl_AudioContainerBindEx1(h, kAudioKindI2si, 0, 1, nullptr), 3) << "a source is needed";
  EXPECT_EQ(Hwl_AudioContainerBindEx1(h, 0x20, 0, 1, nullptr), 2);
  steps::output("I2SI_GetInstanceName", 1, &one, sizeof one);
  EXPECT_EQ(Hwl_AudioContainerBindEx1(h, kAudioKindI2si, 0, 1, &source_record), 0);
  auto* c = static_cast<HwlAudioContainer*>(h);
  EXPECT_EQ(c->mode, 5u) << "master with the port flag";
  EXPECT_EQ(c->kind, kAudioKindI2si);
  EXPECT_EQ(c->detail, 1u);
  EXPECT_TRUE(c->flags & kAudioContainerBound);
}

// ---- Ownership across processes ----

struct OwnershipOrders {
  int step;
};

int child_owns(void* arg) {
  HwlProcessContext* ctx = open_as_child();
  if (!ctx) return 10;
  FwAudioShared* sh = FwAudio_Shared(ctx->frame);
  switch (static_cast<OwnershipOrders*>(arg)->step) {
    case 0:
      // A kind-5 owner on FIFO A, and the analogue audio decoder on A2D 1.
      sh->owners[0] = {5, 1};
      sh->selectors[0] = 1;
      if (Fw_SetA2DOwner(ctx, HWL_AADC, 1, 1) != 0) return 11;
      break;
    case 1: {
      // A second pair on the FIFO whose interrupt the parent owns.
      uint32_t index = 0;
      if (FwAfo_AcquireFifoInt(ctx, {12, 3}, &index) != 20) return 12;
      if (index != kAfoNoFifo) return 13;
      break;
    }
    default: return 14;
  }
  return HwlClose(ctx) == 0 ? 0 : 15;
}

TEST_F(FwAudio, OwnershipAcrossTwoProcesses) {
  OwnershipOrders orders{0};
  ASSERT_EQ(vyrtest::run_in_child(child_owns, &orders), 0);
  EXPECT_EQ(Fw_SetA2DOwner(context_, HWL_FE, 1, 1), 23) << "the A2D is the analogue audio decoder's";
  EXPECT_EQ(Fw_SetA2DOwner(context_, HWL_FE, 1, 0), 7);
  EXPECT_EQ((chip::reg_peek(0xBA4) >> 8) & 7u, 7u);
  EXPECT_EQ(Fw_SetA2DOwner(context_, 5, 1, 1), 2);
  EXPECT_EQ(Fw_SetA2DOwner(context_, HWL_FE, 4, 1), 8);

  // FIFO A stopped: {7, 1} takes it and the kind-5 owner moves to B.
  ASSERT_EQ(Acquire_Fifo(context_, {7, 1}), 0);
  EXPECT_EQ(shared()->owners[0].kind, 7u);
  EXPECT_EQ(shared()->owners[1].kind, 5u);
  EXPECT_EQ(shared()->selectors[1], 1u) << "with its selector";
  EXPECT_EQ(shared()->selectors[2], 2u) << "C gets the first default selector left";
  EXPECT_EQ(chip::reg_peek(kAfoSelectReg) & 0x3Fu, 0u | 1u << 2 | 2u << 4);
  EXPECT_TRUE(chip::reg_peek(0x26D4) & (1u << 30)) << "the kind-5 owner sits on B";
  FwAfoPair owner{};
  ASSERT_EQ(FwAfo_GetFifoOwner(context_, 1, &owner), 0);
  EXPECT_EQ(owner.kind, 5u);

  // A running FIFO is not taken.
  ASSERT_EQ(Release_Fifo(context_, {7, 1}), 0);
  EXPECT_EQ(Release_Fifo(context_, {7, 1}), 7);
  shared()->owners[0] = {5, 2};
  chip::reg_poke(kAfoEnableReg, chip::reg_peek(kAfoEnableReg) | 1u << 27);
  EXPECT_EQ(Acquire_Fifo(context_, {7, 1}), 23);
  EXPECT_EQ(shared()->owners[0].sub, 2u);
  EXPECT_EQ(Acquire_Fifo(context_, {9, 1}), 2);

  // The interrupt of the FIFO that serves {12, 1}: the decoder's route
  // (kind 5 on B) with the mux flags 0x4 and 0x2.
  shared()->mux_flags = 0x6;
  uint32_t index = 9;
  ASSERT_EQ(FwAfo_GetFifoIndex(context_, {12, 1}, &index), 0);
  EXPECT_EQ(index, 1u);
  ASSERT_EQ(FwAfo_AcquireFifoInt(context_, {12, 1}, &index), 0);
  EXPECT_EQ(index, 1u);
  orders.step = 1;
  EXPECT_EQ(vyrtest::run_in_child(child_owns, &orders), 0);
  EXPECT_EQ(FwAfo_ReleaseFifoInt(context_, {12, 3}, 1), 7);
  EXPECT_EQ(FwAfo_ReleaseFifoInt(context_, {12, 1}, 4), 0) << "index 4: nothing to release";
  EXPECT_EQ(FwAfo_ReleaseFifoInt(context_, {12, 1}, 1), 0);
  EXPECT_EQ(FwAfo_AcquireFifoInt(context_, {5, 1}, &index), 2);
  // Without the mux flags the route is not possible now.
  shared()->mux_flags = 0;
  EXPECT_EQ(FwAfo_GetFifoIndex(context_, {12, 1}, &index), 15);
  EXPECT_EQ(index, kAfoNoFifo);
  EXPECT_EQ(FwAfo_GetFifoIndex(context_, {13, 1}, &index), 2);
}

// ---- Flushes and drains ----

TEST_F(FwAudio, ADrainThatNeverEndsGivesUpAfterOneSecond) {
  ASSERT_EQ(FwAfo_Fifo_StartStream(context_, 0, 0, 5), 0);
  EXPECT_EQ(chip::reg_peek(kAfoEnableReg) & (1u << 13 | 1u << 31), 1u << 13 | 1u << 31);
  chip::audio::withhold_drained(1, true);
  const uint64_t t0 = VyrCore_GetTimeMs();
  EXPECT_EQ(FwAfo_Fifo_StopStream(context_, 5, 0), 21);
  const uint64_t waited = VyrCore_GetTimeMs() - t0;
  EXPECT_GE(waited, 1000u);
  EXPECT_LE(waited, 1002u);
  EXPECT_EQ(chip::reg_peek(kAfoEnableReg) & (1u << 31), 0u) << "the input is switched off";
  chip::audio::withhold_drained(1, false);
  ASSERT_EQ(FwAfo_Fifo_StartStream(context_, 0, 0, 5), 0);
  const uint64_t t1 = VyrCore_GetTimeMs();
  EXPECT_EQ(FwAfo_Fifo_StopStream(context_, 5, 0), 0);
  EXPECT_LT(VyrCore_GetTimeMs() - t1, 2u);
  EXPECT_EQ(FwAfo_Fifo_StartStream(context_, 0, 0, 4), 7);
  EXPECT_EQ(FwAfo_Fifo_StopStream(nullptr, 5, 0), 3);
}

TEST_F(FwAudio, AFlushWaitsThirtyMillisecondsForTheEmptyBit) {
  ASSERT_EQ(FwAfo_Fifo_StartStream(context_, 0, 0, 2), 0);
  uint32_t running = 0;
  ASSERT_EQ(FwAfo_GetStatus(0, 2, &running), 0);
  EXPECT_EQ(running, 1u);
  chip::audio::withhold_empty(2, true);
  const uint64_t t0 = VyrCore_GetTimeMs();
  EXPECT_EQ(FwAfo_Fifo_StopStream(context_, 2, 1), 1);
  EXPECT_GE(VyrCore_GetTimeMs() - t0, 30u);
  EXPECT_NE(console_.text().find("FIFO reset failed, ERROR! 1"), std::string::npos) << console_.text();
  ASSERT_EQ(FwAfo_GetStatus(0, 2, &running), 0);
  EXPECT_EQ(running, 0u) << "disabled all the same";
  EXPECT_EQ(chip::reg_peek(kAfoFlushReg) >> kAfoFlushRequestShift & 0xFu, 0u) << "the request dropped";

  chip::audio::withhold_empty(2, false);
  ASSERT_EQ(FwAfo_Fifo_StartStream(context_, 0, 0, 2), 0);
  EXPECT_EQ(FwAfo_Fifo_StopStream(context_, 2, 1), 0);
  ASSERT_EQ(FwAfo_GetStatus(0, 2, &running), 0);
  EXPECT_EQ(running, 0u);
  EXPECT_EQ(FwAfo_GetStatus(0, 4, &running), 7);
}

}  // namespace
